#!/bin/bash
# Dynamic music on the real server binary: the generated "TestLevel52" holds a play trigger of a
# track the level lacks, an automation preset whose trigger node names it, and two music trigger
# entities fired by action triggers, one starting the preset on the server (134), one sending a
# join/release trigger to every client machine (107). Client a first sends a 134 of its own to
# the server (GUID 0), which is dropped and starts nothing; then it names both actions. The
# server's automation then queues the play trigger, whose missing track is reported in a few
# lines of Assert!.txt (the trigger retries every frame), and both clients get the one 107.
# Usage: server_dynamic_music_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_DYNAMIC_MUSIC_TEST_INNER:-}" ]; then
    SERVER_DYNAMIC_MUSIC_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server dynamic music test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_dynamic_music_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_DYNAMIC_MUSIC_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's trigger that names a track no data holds, on purpose.
EXPECTED_REPORTS=(
    "Failed to find track (hash 0x51a7b0c3)"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
AUTOMATION_ACTION=51a7b0c4
TRACK_ACTION=51a7b0c5
TRACK_ENTITY=11603
# The join/release trigger's hash, little-endian, the stop-automation flag 1 and three zeros.
TRACK_DATA=c6b0a75101000000
MISSING="Failed to find track"

start_server_on_pipe

host_level 2 TestLevel52

CLIENT_SECONDS=90
start_client a --send "rawas:self:0:86:c1b0a751" --action-wait 8 --action "$TRACK_ACTION" \
    --action "$AUTOMATION_ACTION" --received 107 --sent-times
start_client b --received 107 --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The client's own automation request is dropped, and starts no preset.
wait_for 30 "$WORK/a/out" "rawas " || fail "client a did not send its automation request"
wait_for 15 "$LOG" "dropped KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION from machine" ||
    fail "the server did not drop the client's automation request"
grep -qaF "$MISSING" "$ASSERTS" 2> /dev/null &&
    fail "a client's automation request ran the preset before any action: $(grep -a "$MISSING" "$ASSERTS" | head -3)"

wait_for 45 "$WORK/a/out" "action $AUTOMATION_ACTION sent" || fail "client a did not name its actions"
wait_for 30 "$ASSERTS" "$MISSING" || fail "the preset's play trigger did not report its missing track"
# Frames go on while the trigger retries: three seconds of the server's play.
for c in a b; do
    wait_server_seconds 3 "$WORK/$c/out" || fail "client $c did not see the server play three seconds more"
done

for c in a b; do
    got="$(grep -caE "received id 107 class 0 size 8 from $TRACK_ENTITY to [0-9]+ data $TRACK_DATA( sent [0-9.]+)?\$" "$WORK/$c/out")"
    [ "$got" -eq 1 ] || fail "client $c got $got music triggers, not one: $(grep -a 'id 107' "$WORK/$c/out")"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

# The retried trigger's report is limited to a few lines, whatever the number of frames.
got="$(grep -caF "$MISSING" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -ge 1 ] && [ "${got:-0}" -le 16 ] ||
    fail "the missing track was reported in ${got:-0} lines, not a few"
grep -qaF "Failed to find automation preset" "$ASSERTS" 2> /dev/null && fail "the level's preset was not found"

[ "$FAILURES" -eq 0 ] && echo "server dynamic music test passed"
exit "$FAILURES"
