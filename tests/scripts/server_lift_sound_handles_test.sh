#!/bin/bash
# A lift's sound held on the real server binary: the generated "TestLevel80" holds 299 enabled
# looping phonons at the origin, where the server's listener stands (one sound handle short of
# all 300), a lift whose looping start sound is heard there, and a sound controller whose phonon
# it enables when activated. A game client starts the lift and, while it rides, activates the
# controller. The server's own client half of the lift plays the start sound and holds its
# handle; the controller's phonon then finds no handle left, so "logfiles/SoundEvents.txt" holds
# exactly one instance dump, listing the phonons' run "[299] TestLevel80Hum" and the lift's
# "TestLevel80LiftStart" (in the events' hash order), and nothing of the controller's sound.
# Usage: server_lift_sound_handles_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LIFT_SOUND_HANDLES_TEST_INNER:-}" ]; then
    SERVER_LIFT_SOUND_HANDLES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lift sound handles test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lift_sound_handles_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LIFT_SOUND_HANDLES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The level's phonons take every sound handle on purpose: the one left without says so, as do
# the sound events and their playback controllers, each a few times.
EXPECTED_REPORTS+=("ran out of event instances to allocate" "Failed to create sound for phonon."
    "Run out of sound event controllers; possible leak?")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
DUMP="$WORK/logfiles/SoundEvents.txt"
# The level's lift, its action and the controller's action
# (tools/leveldata/talmor_leveldata_liftsoundhandles.h).
LIFT=13053
LIFT_ACTION=51a7b284
CONTROLLER_ACTION=51a7b285
NO_ACTION=51a7fffe

start_server_on_pipe

host_level 2 TestLevel80

CLIENT_SECONDS=60
# The lift rides 6 s: the controller is activated 2 s after the lift started.
start_client a --action-wait 4 --action-gap 2 --action "$NO_ACTION" --action "$LIFT_ACTION" \
    --action "$CONTROLLER_ACTION" --received 191
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 30 "$WORK/a/out" "received id 191 class 21 size 4 from $LIFT" ||
    fail "the lift did not start: $(grep -a "id 191" "$WORK/a/out" | head -3)"
wait_for 30 "$WORK/a/out" "action $CONTROLLER_ACTION sent" || fail "the client did not name the controller's action"
wait_for 20 "$DUMP" "End dump of sound event instances" || fail "no instance dump was written"

python3 - "$DUMP" << 'PYEOF' || fail "the instance dump is not the one expected: $(tr '\n' '|' < "$DUMP")"
import sys
text = open(sys.argv[1], errors="replace").read()
if text.count("Start dump of sound event instances") != 1:
    sys.exit("%d instance dumps" % text.count("Start dump of sound event instances"))
body = text.split("Start dump of sound event instances", 1)[1].split("End dump of sound event instances", 1)[0]
runs = [l.strip() for l in body.splitlines() if l.strip().startswith("[") or l.strip().startswith("TestLevel80")]
if runs != ["[299] TestLevel80Hum", "TestLevel80LiftStart"]:
    sys.exit("runs %s" % runs)
PYEOF

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server lift sound handles test passed"
exit "$FAILURES"
