#!/bin/bash
# The map rotation changed while a match runs, on the real server binary with two game clients
# a match: rotation Quarry (600 s), TestLevel84 (15 s), Quarry (600 s).
# - "MapRotation.RotateMapIndex 1" during the first Quarry match announces TestLevel84; the
#   running match keeps its map and its 600 s ("Dedicated.MatchInfo"), is not ended by the
#   chosen map's 15 s, and its end brings TestLevel84, as announced;
# - "MapRotation.RemoveMap 1" during that TestLevel84 match (its own slot) announces Quarry; the
#   match keeps its map and its 15 s, ends by them, and its end brings Quarry, as announced.
# Usage: server_rotation_during_match_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ROTATION_DURING_MATCH_TEST_INNER:-}" ]; then
    SERVER_ROTATION_DURING_MATCH_TEST_INNER=1 exec timeout 420 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server rotation during match test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_rotation_during_match_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ROTATION_DURING_MATCH_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 "
# They fight (each soldier shot once, so that it goes on), and the records keep coming.
CLIENT_OPTIONS=(--wound --sent-times)
CLIENT_SECONDS=150

start_server_on_pipe
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap Quarry COOP TL=600" "MapRotation.AddMap TestLevel84 COOP TL=15" \
    "MapRotation.AddMap Quarry COOP TL=600" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || { fail "hosting did not start the game server"; exit 1; }
find_hosted_lobby

MATCH=0
# Two new clients join, "Dedicated.StartMatch" starts the match on <map> and it reaches both of them;
# the players cannot be downed (an idle player is downed within half a minute).
play_match() { # map clients...
    local map="$1" c
    shift
    MATCH=$((MATCH + 1))
    for c in "$@"; do start_client "$c"; done
    wait_joined "$@"
    type_lines "Dedicated.StartMatch"
    wait_for 60 "$OUT" "Match started on $map (COOP) with 2 players." ||
        { fail "match $MATCH did not start on $map: $(plain < "$OUT" | grep -a "Match started" | tail -1)"; exit 1; }
    for c in "$@"; do
        wait_for 90 "$WORK/$c/out" "$START_MATCH" || { fail "START_MATCH of match $MATCH did not reach client $c"; exit 1; }
    done
    type_lines "Cheat.Player.ImmunityToDamage 1"
}
# What "Dedicated.MatchInfo" says of the running match.
expect_match_info() { # map seconds
    type_lines_and_wait 30 "Dedicated.MatchInfo"
    local info
    info="$(plain < "$OUT" | answer /dev/stdin "Dedicated.MatchInfo" | tail -3)"
    grep -qF "Current Map: $1 (COOP)" <<< "$info" || fail "match $MATCH's MatchInfo named another map: $info"
    grep -qxF " Map time limit: $2 seconds" <<< "$info" || fail "match $MATCH's MatchInfo gave another time limit: $info"
}
# After the match's end, the lobby names <map> next, and it is that map's match that starts next.
expect_next_after_end() { # map
    wait_for 60 "$OUT" "Entering Dedicated Lobby" "$((MATCH + 1))" || { fail "match $MATCH's end did not bring the lobby back"; exit 1; }
    wait_for 30 "$OUT" "Next map will be $1 (COOP)" "$NEXT_LINES" ||
        fail "after match $MATCH the lobby did not name $1: $(plain < "$OUT" | grep -a "Next map will be" | tail -1)"
    NEXT_LINES=$((NEXT_LINES + 1))
    end_clients
}

# Match 1: Quarry, slot 0. TestLevel84 chosen while it runs.
play_match Quarry a1 b1
type_lines "MapRotation.RotateMapIndex 1"
wait_for 30 "$OUT" "Next map will be Test Level Eighty-Four (COOP)" 1 ||
    fail "RotateMapIndex 1 did not announce TestLevel84"
expect_match_info Quarry 600
# Past the chosen map's 15 s by the server's own clock: the running match keeps its 600 s.
wait_server_seconds 20 "$WORK/b1/out" || fail "client b1 did not see match 1 play for 20 s"
plain < "$OUT" | grep -aF "Match ended" && fail "match 1 ended before the operator ended it"
expect_match_info Quarry 600
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ended: ended by the operator." 1 || fail "match 1 did not end as the operator asked"
NEXT_LINES=2
expect_next_after_end "Test Level Eighty-Four"

# Match 2: TestLevel84, slot 1, its own slot removed while it runs.
play_match "Test Level Eighty-Four" a2 b2
type_lines "MapRotation.RemoveMap 1"
wait_for 30 "$OUT" "Next map will be Quarry (COOP)" 2 || fail "RemoveMap 1 did not announce Quarry"
expect_match_info "Test Level Eighty-Four" 15
wait_for 90 "$OUT" "Match ended: time limit." 1 || fail "match 2 did not end by its own 15 s"
expect_next_after_end Quarry
type_lines_and_wait 30 "MapRotation.ListMapRotation"
[ "$(plain < "$OUT" | answer /dev/stdin "MapRotation.ListMapRotation" | head -1)" = "2 maps in rotation:" ] ||
    fail "the removed entry is still in the rotation"

# Match 3: the announced Quarry.
play_match Quarry a3 b3
expect_match_info Quarry 600
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ended: ended by the operator." 2 || fail "match 3 did not end as the operator asked"
wait_for 60 "$OUT" "Entering Dedicated Lobby" 4 || fail "match 3's end did not bring the lobby back"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server rotation during match test passed"
exit "$FAILURES"
