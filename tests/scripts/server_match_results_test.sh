#!/bin/bash
# What the console tells an operator about a match, on the default level as an operator hosts it
# ("Quarry", co-op), for four matches in a row with two new test clients each:
# - each player's join of the lobby, once, with its name, slot and network player ID, and its join
#   of the match, once, with its player GUID and name;
# - the match's start, with its map and its number of players;
# - the match's end, one line with its result in words: completed when the kill-all cheat has
#   killed every soldier, ended by the operator ("Dedicated.EndMatch"), the time limit (TL=12),
#   and lost when the soldiers have killed a player who stood in the open.
# Usage: server_match_results_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_MATCH_RESULTS_TEST_INNER:-}" ]; then
    SERVER_MATCH_RESULTS_TEST_INNER=1 exec timeout 900 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server match results test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_match_results_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
RESULT_PREFIX="Match ended: "

# How many console lines are exactly <line>.
count_lines() { plain < "$OUT" | grep -caxF -- "$1"; }

start_server_on_pipe
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap Quarry COOP TL=600" "MapRotation.AddMap Quarry COOP TL=600" \
    "MapRotation.AddMap Quarry COOP TL=12" "MapRotation.AddMap Quarry COOP TL=600" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || { fail "hosting did not start the game server"; exit 1; }
find_hosted_lobby

CLIENT_SECONDS=240
CLIENT_OPTIONS=(--loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
MATCH=0
# One match: two new clients join the lobby and the match, the end comes from <ending>, and the
# console gives <result> as the match's one result line.
play_match() { # ending result
    local ending="$1" result="$2" joined results
    MATCH=$((MATCH + 1))
    joined="$(plain < "$OUT" | grep -caE '^Player "[^"]*" joined the lobby \(slot [01], player ID [0-9a-f]{16}\)\.$')"
    start_client "a$MATCH" --slot 0
    start_client "b$MATCH" --slot 1
    wait_joined "a$MATCH" "b$MATCH"
    wait_for_match 20 "$OUT" '^Player "[^"]*" joined the lobby \(slot 1, player ID [0-9a-f]{16}\)\.$' \
        $((MATCH)) || fail "match $MATCH: the second client's lobby join was not said"
    type_lines "Dedicated.StartMatch"
    wait_for 90 "$OUT" "Match started on Quarry (COOP) with 2 players." "$MATCH" ||
        { fail "match $MATCH: its start was not said with its map and players"; return; }
    wait_for_match 90 "$OUT" '^Player [0-9]+ "[^"]*" joined the match\.$' $((2 * MATCH)) ||
        fail "match $MATCH: both players' joins of the match were not said"
    wait_all 90 "$START_MATCH" "$WORK/a$MATCH/out" "$WORK/b$MATCH/out" || fail "match $MATCH: START_MATCH did not reach both clients"
    case "$ending" in
    kill-all) type_lines "Cheat.Player.ImmunityToDamage 1" "Cheat.Global.KillAll 1" ;;
    operator)
        # Refused ("Match still starting.") until the match runs.
        local ends tries
        ends="$(count_lines "Ending the match...")"
        for tries in $(seq 30); do
            type_lines "Dedicated.EndMatch"
            wait_for 2 "$OUT" "Ending the match..." $((ends + 1)) && break
        done
        ;;
    time-limit) type_lines "Cheat.Player.ImmunityToDamage 1" ;;
    soldiers) ;;
    esac
    wait_all 200 "$END_LEVEL" "$WORK/a$MATCH/out" "$WORK/b$MATCH/out" || fail "match $MATCH: END_LEVEL did not reach both clients"
    wait_for 30 "$OUT" "$RESULT_PREFIX" "$MATCH" || fail "match $MATCH: no result line"
    wait_for 60 "$OUT" "Entering Dedicated Lobby" $((MATCH + 1)) || fail "match $MATCH: the server did not go back to its lobby"
    end_clients
    results="$(plain < "$OUT" | grep -aF -- "$RESULT_PREFIX" | sed -n "${MATCH}p")"
    [[ "$results" =~ ^$result$ ]] || fail "match $MATCH ($ending): the result line is '$results', not /$result/"
    [ "$(plain < "$OUT" | grep -caF -- "$RESULT_PREFIX")" -eq "$MATCH" ] || fail "match $MATCH: more than one result line"
    # However the match ended, "Match ending." came first, once.
    [ "$(count_lines "Match ending.")" -eq "$MATCH" ] || fail "match $MATCH ($ending): not one \"Match ending.\" a match"
    [ "$(plain < "$OUT" | grep -caE '^Player "[^"]*" joined the lobby')" -eq $((joined + 2)) ] ||
        fail "match $MATCH: not one lobby join line per client"
}

play_match kill-all "Match ended: completed: every soldier dead\."
play_match operator "Match ended: ended by the operator\."
play_match time-limit "Match ended: time limit\."
play_match soldiers "Match ended: lost: (player [0-9]+ dead|every player down)\."
[ "$(count_lines "Match started on Quarry (COOP) with 2 players.")" -eq 4 ] || fail "not one start line per match"

type_lines "Quit"
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "Quit ended the server with $rc"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server_match_results_test: all checks passed"
