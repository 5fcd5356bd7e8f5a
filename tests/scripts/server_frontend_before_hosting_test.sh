#!/bin/bash
# The operator types the frontend's searching, creating and browsing items on the real server
# before "Dedicated.Host": none of them brings the net link up, makes a lobby, searches or starts
# matchmaking (the link and lobby queries still answer 0 for three seconds afterwards, and the
# report check finds no report of a lobby made without a link, of a box page that failed or of
# matchmaking that could not start, which is what a search begun before hosting reports). Then "Exec host.cfg" hosts "Quarry" as an operator does: hosting brings
# its own link up without a report, two test clients join, and the match starts on both.
# Usage: server_frontend_before_hosting_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FRONTEND_BEFORE_HOSTING_TEST_INNER:-}" ]; then
    SERVER_FRONTEND_BEFORE_HOSTING_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server frontend before hosting test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_frontend_before_hosting_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FRONTEND_BEFORE_HOSTING_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
QUERIES=(Talmor.NetLink.IsConnected Talmor.NetLink.IsConnectedFull Network.Lobby.IsCreating Network.Lobby.IsPreGame)

start_server_on_pipe
# The searching, creating and browsing pages as a player's menus would run them, and the main
# menu's presses that would go online for one.
type_lines "DVS.AllowFromConsole 1" "FrontEnd.SearchingGame.OnInit" "FrontEnd.SearchingGame.OnUpdate" \
    "FrontEnd.CreatingGame.OnInit" "FrontEnd.CreatingGame.OnUpdate" "Frontend.Lobby.Initialise" \
    "Frontend.Lobby.CreateGame" "Frontend.Browse.Init" "Frontend.Browse.EnterBrowse" "Frontend.Browse.Refresh" \
    "Frontend.Browse.FindQuickmatch" "FrontEnd.Main.OnCoopPressed" "FrontEnd.Main.OnLeaderboardsPressed" \
    "Talmor.NetLink.Connect 0"
# Asked again for three seconds: a link asked for comes up in that time, a search or lobby starts.
end=$((SECONDS + 3))
while :; do
    at="$(stat -c %s "$OUT")"
    type_lines_and_wait 30 "${QUERIES[@]}" || { fail "the server did not answer before hosting"; break; }
    tail -c +$((at + 1)) "$OUT" | plain > "$WORK/before"
    for query in "${QUERIES[@]}"; do
        answer "$WORK/before" "$query" | grep -qx "0" ||
            fail "before hosting '$query' answered '$(answer "$WORK/before" "$query" | head -1)', not 0"
    done
    [ "$FAILURES" -eq 0 ] && [ "$SECONDS" -lt "$end" ] || break
    sleep 0.5
done

type_lines "Exec host.cfg"
wait_for 30 "$OUT" "Server listening on" || { fail "host.cfg did not start the game server"; exit 1; }
find_hosted_lobby
CLIENT_SECONDS=120
start_client a --slot 1
start_client b --slot 0
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || fail "START_MATCH did not reach both clients"
wait_for 60 "$WORK/logfiles/debugger_output.txt" "Loading finished." || fail "Quarry did not load"
type_lines_and_wait 30 "Network.Lobby.IsPreGame" || fail "the server did not answer in the match"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server frontend before hosting test passed"
exit "$FAILURES"
