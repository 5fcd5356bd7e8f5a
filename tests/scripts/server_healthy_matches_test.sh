#!/bin/bash
# Hosted matches as an operator runs them, on the real server binary: a rotation of the default
# level "Quarry" and two levels with AI soldiers ("TestLevel7", whose soldiers fire at the
# players, and "TestLevel12", whose soldier perceives them), each with a time limit of 12 s.
# For each level two test clients join the lobby, the operator starts the match, both clients
# get START_MATCH from the server, about 10 s of play run, the time limit ends the match at
# both clients, and the server returns to its lobby with the next map of the rotation. During
# each match "Dedicated.MatchInfo" names the map being played and its limits. The server then
# quits, and the shared report check reads what it wrote: once the check is switched on
# (tests/scripts/lib/server_reports.sh), a report outside the README's lists or a
# "Memleaks.txt" fails this test.
# Usage: server_healthy_matches_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_HEALTHY_MATCHES_TEST_INNER:-}" ]; then
    SERVER_HEALTHY_MATCHES_TEST_INNER=1 exec timeout 400 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server healthy matches test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_healthy_matches_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_HEALTHY_MATCHES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel7" reports its newer and unreadable tree chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL7_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
LEVELS=(Quarry TestLevel7 TestLevel12)
declare -A NAMES=([Quarry]="Quarry" [TestLevel7]="Test Level Seven" [TestLevel12]="Test Level Twelve")
START_MATCH=" id 32862 class 0 size 12 from 0 to "
END_LEVEL=" id 32774 class 0 size 16 from 0 to "

# The test clients confirm the loadout every level offers, as a player does at the loading screen.
CLIENT_OPTIONS+=(--loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
start_server_on_pipe
for level in "${LEVELS[@]}"; do type_lines "MapRotation.AddMap $level COOP TL=12"; done
type_lines "Dedicated.MaxPlayers 2" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || { fail "hosting did not start the game server"; exit 1; }
find_hosted_lobby

match=0
for level in "${LEVELS[@]}"; do
    match=$((match + 1))
    wait_for 60 "$OUT" "Entering Dedicated Lobby" "$match" || { fail "match $match: the lobby was not entered"; break; }
    start_client "a$match"
    start_client "b$match"
    # A lobby just back from a match can take a loaded machine a while to take joiners.
    wait_all 90 " lobby name " "$WORK/a$match/out" "$WORK/b$match/out" ||
        { fail "match $match: the clients did not join the lobby"; break; }
    type_lines "Dedicated.StartMatch"
    wait_all 90 "$START_MATCH" "$WORK/a$match/out" "$WORK/b$match/out" ||
        { fail "$level: START_MATCH from the server did not reach both clients"; break; }
    type_lines "Dedicated.MatchInfo"
    wait_for 10 "$OUT" "Current Map: ${NAMES[$level]} (COOP)  (2  players max)" ||
        fail "$level: Dedicated.MatchInfo did not name the map being played"
    wait_for 10 "$OUT" " Map time limit: 12 seconds" "$match" || fail "$level: Dedicated.MatchInfo did not give the limit"
    wait_for 60 "$OUT" "Match ending." "$match" || { fail "$level: the time limit did not end the match"; break; }
    wait_all 30 "$END_LEVEL" "$WORK/a$match/out" "$WORK/b$match/out" ||
        fail "$level: the match end did not reach both clients"
    wait_all 30 "done" "$WORK/a$match/out" "$WORK/b$match/out" || fail "$level: the clients did not end after the match"
    end_clients
done
wait_for 60 "$OUT" "Entering Dedicated Lobby" $((match + 1)) || fail "the server did not return to its lobby after the last match"
grep -qaF "Next map will be Quarry (COOP)" "$OUT" || fail "the rotation did not come back to Quarry"
type_lines "Quit"
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the server ended with $rc"

[ "$FAILURES" -eq 0 ] || exit 1
echo "server healthy matches test passed"
