#!/bin/bash
# The game's cover manager on the real server binary, in a match on the generated "TestLevel13"
# (tools/leveldata/talmor_leveldata_coversoldiers.h). A german soldier's tree is a Cover manager
# whose six phases are each a Send Messages decorator over a True condition: every phase
# finishes as soon as it starts, and each start tells every client machine (message 0x8001).
# The manager goes round at most one cycle per update, so the client hears the phases at every
# update while the server goes on answering its console. A second soldier selects an emerge
# point of a cover point that has none, which is reported in Assert!.txt with its GUID.
# Usage: server_cover_soldiers_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_COVER_SOLDIERS_TEST_INNER:-}" ]; then
    SERVER_COVER_SOLDIERS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server cover soldiers test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_cover_soldiers_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_COVER_SOLDIERS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
SOLDIER=8500
# TALMOR_MSGID_SAVECHECKPOINT, which the soldier's static-message block sends.
EVENT=32769
HEARD="received id $EVENT class 0 size 1 from $SOLDIER "

start_server_on_pipe
host_level 2 TestLevel13
start_client a --received "$EVENT"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# Entering Cover, then one cycle of In Cover, Emerging, At Emerge Point, Returning and In Cover
# again at the first update, and more at the next ones.
wait_for 60 "$WORK/a/out" "$HEARD" 12 || fail "the soldier's cover phases were not heard at two updates"
# The server's frame comes back between the updates: its console still answers.
printf '%s\n' "AI.Actor.Breakpoints.Toggle $SOLDIER" > "$WORK/toggle.cfg"
type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Actor $SOLDIER breakpoints disabled." || fail "the server stopped answering its console"
HEARD_BEFORE="$(grep -caF -- "$HEARD" "$WORK/a/out")"
wait_for 20 "$WORK/a/out" "$HEARD" $((HEARD_BEFORE + 12)) || fail "the soldier's cover cycle did not go on"

wait_for 20 "$ASSERTS" "Coverpoint 8510 has no emerge points" ||
    fail "Assert!.txt does not say that the cover point has no emerge points"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server cover soldiers test passed"
exit "$FAILURES"
