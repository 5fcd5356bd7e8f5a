#!/bin/bash
# The game's cutscenes on the real server binary: the generated "TestLevel68" holds a cutscene
# of version 21 (without the game's own word) and one of version 22 (with it), each with a
# stop-replacing event, and a stop-replacing event stored with version 1 between the second's
# events. Loading the level reads both cutscenes in step, without a report, and refuses only
# the newer event, once.
# Usage: server_game_cutscenes_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GAME_CUTSCENES_TEST_INNER:-}" ]; then
    SERVER_GAME_CUTSCENES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server game cutscenes test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_game_cutscenes_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_GAME_CUTSCENES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
REFUSED="Unknown chunk version (1) in Talmor_Cutscene_Event_StopReplacing"
count() { grep -caF "$1" "$ASSERTS" 2> /dev/null; }

start_server_on_pipe
host_level 2 TestLevel68

CLIENT_SECONDS=60
start_client a
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
BEFORE="$(count " @ ")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 10 "$ASSERTS" "$REFUSED" || fail "the stop-replacing event of version 1 was not refused"
LOADED="$(count " @ ")"
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

got="$(count "$REFUSED")"
[ "${got:-0}" -eq 1 ] || fail "'$REFUSED' was reported ${got:-0} times, not once"
# Each report names its source file: the refusal is the load's only cutscene report, and no
# cutscene chunk was left with words unread or read past its end.
for site in "talmor_cutscene_event_stopreplacing.cpp @ " "kelto_chunk_cutscene.cpp @ " \
    "kelto_chunk_cutsceneevent.cpp @ " "Unexpected end position for chunk CUTS" \
    "Unexpected end position for chunk CTEV" "Unknown event type"; do
    want=0
    [ "$site" = "talmor_cutscene_event_stopreplacing.cpp @ " ] && want=1
    got="$(count "$site")"
    [ "${got:-0}" -eq "$want" ] || fail "'$site' is in the reports ${got:-0} times, not $want: $(tail -c 2000 "$ASSERTS")"
done
[ "$((LOADED - BEFORE))" -eq 1 ] || fail "loading TestLevel68 made $((LOADED - BEFORE)) reports, not one: $(tail -c 2000 "$ASSERTS")"

[ "$FAILURES" -eq 0 ] && echo "server game cutscenes test passed"
exit "$FAILURES"
