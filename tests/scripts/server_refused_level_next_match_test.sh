#!/bin/bash
# The match after a refused level, on the real server binary with two game clients: the
# rotation's Quarry is a file of zeros after its magic (it reads, and makes no level), then
# TestLevel84. "Dedicated.StartMatch" loads Quarry: the console names the refusal and what comes
# next, and no result line follows, as no match ran. The players stay in the lobby, and
# TestLevel84's match, started next, reaches both of them (START_MATCH) and plays.
# Usage: server_refused_level_next_match_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_REFUSED_LEVEL_NEXT_MATCH_TEST_INNER:-}" ]; then
    SERVER_REFUSED_LEVEL_NEXT_MATCH_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server refused level next match test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_refused_level_next_match_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_REFUSED_LEVEL_NEXT_MATCH_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 "
LEVEL="envs/Quarry/Quarry.pc"
zero_level_file "$LEVEL" || exit 1

start_server_on_pipe
host_level 2 Quarry TestLevel84
CLIENT_SECONDS=150
start_client a --slot 0
start_client b --slot 1
wait_joined a b
type_lines "Dedicated.StartMatch"
expect_level_refused 'Could not load the level file "envs/Quarry/Quarry.pc": it holds no environment. The match is not started.' \
    "Test Level Eighty-Four (COOP)" "the level of zeros"
plain < "$OUT" | grep -aA1 "^Could not load the level file" | tail -1 |
    grep -qxF "The players go back to the lobby, and the rotation moves on to its next map." ||
    fail "the refusal did not say what comes next: $(plain < "$OUT" | grep -aA1 "Could not load" | tr '\n' '|')"
plain < "$OUT" | grep -aF "Match ended" && fail "the refused level, whose match never ran, got a result line"
plain < "$OUT" | grep -aF "Match started on Quarry" && fail "the refused level was said to have started a match"
plain < "$OUT" | grep -aF "connection terminated/failed" && fail "the refusal was followed by a bare disconnect reason"
plain < "$OUT" | grep -aE "Player [0-9]+ .*lost" && fail "a player was lost to the refused level"

# The same players, back in the lobby, get the next map's match.
for c in a b; do
    wait_for 60 "$WORK/$c/out" "lobby state Pre Game" 2 || fail "client $c did not come back to the lobby"
done
type_lines "Dedicated.StartMatch"
wait_for 60 "$OUT" "Match started on Test Level Eighty-Four (COOP) with 2 players." 1 ||
    fail "TestLevel84's match was not started for the two players"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || fail "START_MATCH of TestLevel84 did not reach both clients"
wait_for 60 "$LOG" "Loading finished." || fail "TestLevel84 did not finish loading"
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ended: ended by the operator." || fail "TestLevel84's match did not end as the operator asked"
[ "$(plain < "$OUT" | grep -caF "Match ended")" -eq 1 ] || fail "not one result line for the one match that ran"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server refused level next match test passed"
exit "$FAILURES"
