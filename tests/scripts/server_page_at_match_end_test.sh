#!/bin/bash
# A menu page the operator opens during a match holds the focus when the match ends: the server
# has no player to show the game-error box to, so it opens none, and neither the match's end nor
# the level reset that follows writes a report ("Failed to open page", "Failed to close menu page").
# The match is on "TestLevel92", the level that carries menu pages (the default level has none for
# the operator to open), with two test clients on 127.0.0.1; the operator opens "ServerPage3",
# which takes the focus, then ends the match ("Dedicated.EndMatch"), and the server goes back to
# its lobby and quits cleanly.
# Usage: server_page_at_match_end_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PAGE_AT_MATCH_END_TEST_INNER:-}" ]; then
    SERVER_PAGE_AT_MATCH_END_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server page at match end test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_page_at_match_end_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_PAGE_AT_MATCH_END_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The page's animation element names a skin no level holds (server_guimenu_elements_test.sh).
EXPECTED_REPORTS+=("Skin '0xf8ad2617' not found.")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 class 0 size 12 from "

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1"
host_level 2 TestLevel92
CLIENT_SECONDS=120
start_client a
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
wait_for 60 "$LOG" "Loading finished." || fail "the level did not load"

type_lines "GUIMenu.OpenPage ServerPage3"
focused=""
end=$((SECONDS + 30))
while [ "$SECONDS" -lt "$end" ]; do
    at="$(stat -c %s "$OUT")"
    type_lines_and_wait 20 "GUIMenu.FocusedPage" || break
    focused="$(tail -c +$((at + 1)) "$OUT" | plain | answer /dev/stdin "GUIMenu.FocusedPage")"
    [ -n "$focused" ] && [ "$focused" != "GUIMenu.FocusedPage: 0" ] && break
    sleep 0.2
done
[ -n "$focused" ] && [ "$focused" != "GUIMenu.FocusedPage: 0" ] || fail "ServerPage3 did not take the focus"

type_lines "Dedicated.EndMatch"
wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not go back to its lobby"
type_lines_and_wait 30 "GUIMenu.FocusedPage" || fail "the server did not answer in its lobby"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server page at match end test passed"
exit "$FAILURES"
