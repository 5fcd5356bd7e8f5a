#!/bin/bash
# Camera shakes started by level logic on the real server binary: the generated "TestLevel32"
# holds a camera-shake blueprint and two action triggers whose static messages start shakes on
# every client machine (KELTO_MSG_START_SHAKE_EVENT, the blueprint's hash and source 999, none).
# A game client names both actions. Every client machine, the server's own client handler among
# them, gets each 8-byte message; the server's shake system starts the level's shake without a
# report, and reports once the shake whose blueprint no data holds: the report that shows the
# messages reached it, since a shake that runs shows nothing on a console server.
# Usage: server_camera_shakes_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CAMERA_SHAKES_TEST_INNER:-}" ]; then
    SERVER_CAMERA_SHAKES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server camera shakes test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_camera_shakes_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CAMERA_SHAKES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The shake whose blueprint no data holds, started on purpose; the test clients hold none of the
# level's blueprints, not even its own shake's.
EXPECTED_REPORTS=(
    "Couldn't find blueprint 0x51a79e2f for camera shake"
)
EXPECTED_CLIENT_REPORTS=(
    "Couldn't find blueprint 0x51a79e20 for camera shake"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
SHAKE_ACTION=51a79e21
MISSING_SHAKE_ACTION=51a79e22
NO_ACTION=51a7fffe
# The payloads as the clients print them: the blueprint's hash, then source 999, little-endian.
SHAKE_DATA=209ea751e7030000
MISSING_SHAKE_DATA=2f9ea751e7030000
SHAKE_TRIGGER=9750
MISSING_SHAKE_TRIGGER=9751

start_server_on_pipe

host_level 2 TestLevel32

CLIENT_SECONDS=90
# Actions named in the first moments of the match may come before the server plays it, so an
# action no trigger answers goes first.
start_client a --hold 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" \
    --action "$SHAKE_ACTION" --action "$MISSING_SHAKE_ACTION" --received 118 --sent-times
start_client b --received 118 --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 30 "$WORK/a/out" "action $MISSING_SHAKE_ACTION sent" || fail "the client did not name its actions"
# Two seconds more of the server's play: both shakes answered, and a repeat would show.
for c in a b; do
    wait_server_seconds 2 "$WORK/$c/out" || fail "client $c did not see the server play two seconds more"
done

for c in a b; do
    for sent in "$SHAKE_TRIGGER $SHAKE_DATA" "$MISSING_SHAKE_TRIGGER $MISSING_SHAKE_DATA"; do
        read -r from data <<< "$sent"
        got="$(grep -caE "received id 118 class 0 size 8 from $from to 1 data $data( sent [0-9.]+)?\$" "$WORK/$c/out")"
        [ "$got" -eq 1 ] || fail "client $c got $got shake messages from $from, not one: $(grep -a 'id 118' "$WORK/$c/out")"
    done
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

# The level's shake started quietly; the missing blueprint was reported, once: the shake
# system's only report (each report names its source file).
got="$(grep -caF "Couldn't find blueprint 0x51a79e2f for camera shake" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 1 ] || fail "the missing shake blueprint was reported ${got:-0} times, not once"
got="$(grep -caF "kelto_shake_system.cpp @ " "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 1 ] || fail "the shake system made ${got:-0} reports, not one: $(grep -a -B4 "kelto_shake_system.cpp @ " "$ASSERTS")"
grep -qaF "0x51a79e20" "$ASSERTS" 2> /dev/null && fail "the level's shake blueprint was reported"

[ "$FAILURES" -eq 0 ] && echo "server camera shakes test passed"
exit "$FAILURES"
