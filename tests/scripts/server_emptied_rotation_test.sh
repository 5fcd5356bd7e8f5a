#!/bin/bash
# A rotation the operator empties while a match runs changes only what comes after the match: the
# match plays on, its end says in one line that the lobby waits for a map, "Dedicated.StartMatch"
# is refused as "Dedicated.Host" is with no map (the played map is not started again unnamed), and
# a map added then is announced and is what the next match plays.
# Usage: server_emptied_rotation_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
if [ -z "${SERVER_EMPTIED_ROTATION_TEST_INNER:-}" ]; then
    SERVER_EMPTIED_ROTATION_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi
SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server emptied rotation test skipped: no python3"; exit 0; }
WORK="$(mktemp -d /tmp/server_emptied_rotation_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
CLIENT_SECONDS=150
EMPTY_LINE="The map rotation is empty: no match starts until MapRotation.AddMap adds a map."
REFUSAL="Cannot start the match: no maps in map rotation (MapRotation.AddMap adds one)."

start_server_on_pipe
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap Quarry COOP TL=600" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || { fail "hosting did not start the game server"; exit 1; }
find_hosted_lobby

# Match 1 on Quarry; the rotation is emptied while it runs, and the match goes on.
start_client a1
start_client b1
wait_joined a1 b1
type_lines "Dedicated.StartMatch"
wait_for 60 "$OUT" "Match started on Quarry (COOP) with 2 players." || { fail "the first match did not start on Quarry"; exit 1; }
for c in a1 b1; do
    wait_for 90 "$WORK/$c/out" " id 32862 " || { fail "START_MATCH of the first match did not reach client $c"; exit 1; }
done
type_lines_and_wait 30 "MapRotation.ClearMapRotation" "Dedicated.MatchInfo"
expect_answer "$OUT" "MapRotation.ClearMapRotation" "Map rotation list is now empty."
plain < "$OUT" | answer /dev/stdin "Dedicated.MatchInfo" | grep -qF "Current Map: Quarry (COOP)" ||
    fail "the running match lost its map when the rotation was emptied: $(plain < "$OUT" | answer /dev/stdin "Dedicated.MatchInfo")"
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ended: " || fail "the first match did not end as the operator asked"
wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || { fail "the match's end did not bring the lobby back"; exit 1; }
wait_for 10 "$OUT" "$EMPTY_LINE" || fail "the lobby did not say that it waits for a map ('$EMPTY_LINE')"
end_clients

# Two players in the lobby: no match starts on the emptied rotation.
start_client a2
start_client b2
wait_joined a2 b2
type_lines_and_wait 30 "Dedicated.StartMatch"
# The answer to this second "Dedicated.StartMatch" (the first one's came before it).
refused="$(plain < "$OUT" | awk '$0 == "> Dedicated.StartMatch" { on = ++n == 2; next } /^> / { on = 0 } on')"
[ "$refused" = "$REFUSAL" ] || fail "'Dedicated.StartMatch' on the emptied rotation answered '$refused', not '$REFUSAL'"
sleep 3
[ "$(plain < "$OUT" | grep -caF "Match started")" -eq 1 ] ||
    fail "a match started on the emptied rotation: $(plain < "$OUT" | grep -aF "Match started" | tail -1)"
[ "$(plain < "$OUT" | grep -caxF "$EMPTY_LINE")" -eq 1 ] || fail "the lobby said more than once that it waits for a map"

# A map added now is the next match's.
type_lines "MapRotation.AddMap TestLevel84 COOP TL=600"
wait_for 30 "$OUT" "Next map will be Test Level Eighty-Four (COOP)" || fail "the added map was not announced"
type_lines "Dedicated.StartMatch"
wait_for 60 "$OUT" "Match started on Test Level Eighty-Four (COOP) with 2 players." ||
    fail "the next match did not start on the added map: $(plain < "$OUT" | grep -aF "Match started" | tail -1)"
for c in a2 b2; do
    wait_for 90 "$WORK/$c/out" " id 32862 " || fail "START_MATCH of the added map's match did not reach client $c"
done
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ended: " 2 || fail "the second match did not end as the operator asked"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
[ "$FAILURES" -eq 0 ] && echo "server emptied rotation test passed"
exit "$FAILURES"
