#!/bin/bash
# Level sound emitters on the real server binary: the generated "TestLevel70" holds 301 enabled
# looping phonons at the origin, where the server's listener stands, all on one looping event
# ("TestLevel70Hum"). Looping sounds keep their handles on this server, so in a match the first
# 300 take every sound handle and the 301st finds none: "logfiles/SoundEvents.txt" then holds
# exactly one instance dump whose only run is "[300] TestLevel70Hum" (and, the 128 playback
# controllers having run out first, one controller dump), and the assertion log holds the
# run-out report a few times, not once a frame.
# Usage: server_sound_handles_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SOUND_HANDLES_TEST_INNER:-}" ]; then
    SERVER_SOUND_HANDLES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server sound handles test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_sound_handles_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SOUND_HANDLES_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
ASSERTS="$WORK/logfiles/Assert!.txt"
DUMP="$WORK/logfiles/SoundEvents.txt"
RUN_OUT="ran out of event instances to allocate"

start_server_on_pipe

host_level 2 TestLevel70

CLIENT_SECONDS=60
start_client a --sent-times
start_client b --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 30 "$DUMP" "End dump of sound event instances" || fail "no instance dump was written"
# Some seconds of play (many updates, each asking again for the 301st phonon's sound).
for c in a b; do
    wait_server_seconds 4 "$WORK/$c/out" || fail "client $c did not see the server play four seconds more"
done

python3 - "$DUMP" << 'PYEOF' || fail "the instance dump is not the one expected: $(tr '\n' '|' < "$DUMP")"
import sys
text = open(sys.argv[1], errors="replace").read()
if text.count("Start dump of sound event instances") != 1:
    sys.exit("%d instance dumps" % text.count("Start dump of sound event instances"))
body = text.split("Start dump of sound event instances", 1)[1].split("End dump of sound event instances", 1)[0]
runs = [l.strip() for l in body.splitlines() if l.strip().startswith("[") or l.strip().startswith("TestLevel70")]
if runs != ["[300] TestLevel70Hum"]:
    sys.exit("runs %s" % runs)
if "Handles used by range culled events {R}:  0" not in body:
    sys.exit("range-culled handles counted")
if "128/128 Event Controllers used" not in body:
    sys.exit("not every controller in use")
# The 129th controller found none: the controllers are dumped once, every one on the event.
if text.count("Start dump of sound event controllers") != 1:
    sys.exit("%d controller dumps" % text.count("Start dump of sound event controllers"))
controllers = text.split("Start dump of sound event controllers", 1)[1].split("End dump of sound event controllers", 1)[0]
names = [l.strip() for l in controllers.splitlines() if l.strip().startswith("- ")]
if "128 sound-event controllers present:" not in controllers or names != ["- TestLevel70Hum"] * 128:
    sys.exit("controller dump %s" % names[:3])
PYEOF
# The first four and then one at every power of two: even an hour of frames writes fewer than
# 20, while a report every frame would pass 20 within the seconds above.
reports="$(grep -caF "$RUN_OUT" "$ASSERTS" 2> /dev/null)"
[ "${reports:-0}" -ge 1 ] && [ "${reports:-0}" -le 20 ] ||
    fail "the run-out report was written ${reports:-0} times, not a few"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server sound handles test passed"
exit "$FAILURES"
