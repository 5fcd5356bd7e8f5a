#!/bin/bash
# Players the server removes or drops leave its lobby, and a lobby leave ends only its own
# player, on the real server binary with test clients on 127.0.0.1 that go back to the lobby
# after a match (--next-match). A two-player server, on TestLevel2:
# 1. Match 1, players a (GUID 1001) and b: the operator removes b by the name ListPlayers
#    prints; b leaves the lobby at once, and a new joiner c takes its place at once (it is not
#    refused "the server is full"). The match ends: the lobby comes back without waiting for b
#    (no "Host timed out waiting for Client(s)").
# 2. Match 2: a stalls in the lobby before the start and never joins; c joins and is given GUID
#    1001, a's GUID of match 1. The lobby's removal of a ends nobody's game: c plays the match.
# 3. c stalls in the match and is dropped by its time-out: the console says so at once, c is
#    told once it runs again, it leaves the lobby, and the lobby after the match does not wait
#    for it. c's player ID is refused to a joiner from another address while c is in the lobby,
#    and free once c is out of it.
# 4. Match 3, players d and e: d stalls while keep-alives forged from its game port keep its game
#    connection up (as root only: a raw socket): the lobby's own time-out drops it, the console
#    says "(time-out)", and d is told once it runs again.
# Usage: server_lobby_removals_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LOBBY_REMOVALS_TEST_INNER:-}" ]; then
    SERVER_LOBBY_REMOVALS_TEST_INNER=1 exec timeout 480 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lobby removals test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lobby_removals_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
FORGE_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    [ -n "$FORGE_PID" ] && kill "$FORGE_PID" 2> /dev/null
    # A stopped client takes no other signal.
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_LOBBY_REMOVALS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")
# The join with a present player's ID is refused with this note.
EXPECTED_REPORTS+=("player ID already in lobby")
# The removed b's lobby ends by its removal, the dropped c's and the stalled a's by their time-outs.
EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with KELTO_NDR_SERVERKICK"
    "Kelto_Lobby_System terminated with KELTO_NDR_TIMEOUT")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
DEBUG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 "
CLIENT_SECONDS=400

start_server_on_pipe
host_level 2 TestLevel2
# Each client's log folder gives its lobby name a number of its own: "<user>(N)".
start_client a --slot 0 --next-match --logdir logfiles1
wait_joined a
# b joins the game after a, so that a is player 1001.
start_client b --slot 1 --next-match --logdir logfiles2 --join-wait 3
wait_joined b
# Each line of a client's output starts with its clock.
name_of() { awk '$2 == "lobby" && $3 == "name" { print $4; exit }' "$WORK/$1/out"; }
guids_of() { awk '$2 == "guid" { print $3 }' "$WORK/$1/out" | tr '\n' ' '; }
console_count() { plain < "$OUT" | grep -caF -- "$1"; }
NAME_A="$(name_of a)"
NAME_B="$(name_of b)"
[ -n "$NAME_A" ] && [ -n "$NAME_B" ] && [ "$NAME_A" != "$NAME_B" ] ||
    { fail "the clients' lobby names '$NAME_A' and '$NAME_B' are not two names"; exit 1; }

# After "Match ended" number <n>, the lobby names the next map without the post-game's wait
# for a player still in the game (15 s), and writes no report of it.
lobby_back_at_once() { # n what
    local waited=-1 end=$((SECONDS + 60))
    while [ "$waited" -lt 0 ] && [ "$SECONDS" -lt "$end" ]; do
        waited="$(python3 - "$WORK/logfiles/dedicated_console.txt" "$1" << 'PYEOF'
import sys
t = lambda s: sum(float(x) * f for x, f in zip(s.split(":"), (3600, 60, 1)))
ended, seen = None, 0
for l in open(sys.argv[1], errors="replace"):
    if "Match ended" in l:
        seen += 1
        if seen == int(sys.argv[2]):
            ended = t(l.split()[0])
    elif ended is not None and "Next map will be" in l:
        print(int(t(l.split()[0]) - ended))
        sys.exit()
print(-1)
PYEOF
)"
        [ "$waited" -ge 0 ] || sleep 0.5
    done
    echo "the lobby named the next map $waited s after the match ended ($2)"
    # The post-game's own 15 s come before "Entering Dedicated Lobby"; a wait for a player
    # still in the game adds up to 15 s more.
    [ "$waited" -ge 0 ] && [ "$waited" -le 24 ] || fail "after $2 the lobby named the next map $waited s after the match ended"
    grep -qaF "Host timed out waiting for Client(s)" "$DEBUG" && fail "after $2 the post-game waited for a player out of the game"
}

# --- 1. Match 1: the operator removes b by its listed name; c takes its place at once.
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
type_lines "Cheat.Player.ImmunityToDamage 1"
GUID_A="$(guids_of a | awk '{ print $1 }')"
GUID_B="$(guids_of b | awk '{ print $1 }')"
[ "$GUID_A" = 1001 ] || { fail "a joined first but is player $GUID_A (b is $GUID_B)"; exit 1; }
type_lines_and_wait 30 "ListPlayers"
plain < "$OUT" | answer /dev/stdin "ListPlayers" | grep -qE "^ +$GUID_B $(sed 's/[()]/\\&/g' <<< "$NAME_B")$" ||
    fail "ListPlayers did not list $GUID_B as $NAME_B"
type_lines "RemovePlayer $NAME_B"
wait_for 20 "$OUT" "Removing $NAME_B (#$GUID_B)..." || fail "RemovePlayer $NAME_B did not find the listed player"
wait_for 20 "$OUT" "Player $GUID_B lost (removed by the server)." || fail "the removed player was not said to be lost"
wait_for 10 "$OUT" "Player \"$NAME_B\" left the lobby" || fail "the removed player kept its place in the lobby"
start_client c --slot 1 --next-match --logdir logfiles3
wait_for 30 "$WORK/c/out" " lobby name " || fail "the next joiner did not get the removed player's place"
[ "$(console_count "was refused: the server is full")" -eq 0 ] || fail "the next joiner was refused: the server is full"
NAME_C="$(name_of c)"
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ended" || fail "the match did not end"
lobby_back_at_once 1 "the removal"
wait_for 60 "$WORK/a/out" "back to the lobby for the next match" || fail "a did not go back to the lobby"

# --- 2. Match 2: a, player 1001 of match 1, stalls in the lobby; c joins and is given 1001.
in_lobby() { awk '$2 == "lobby" && $3 == "state" { s = $0 } END { exit !(s ~ /Pre Game$/) }' "$WORK/$1/out"; }
end=$((SECONDS + 60))
until in_lobby a && in_lobby c || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
in_lobby a && in_lobby c || fail "a and c were not both back in the lobby after match 1"
STARTS_C="$(grep -caF "$START_MATCH" "$WORK/c/out")"
GIVEN_UP="game given up by its host before the match started"
GIVEN_UP_C="$(grep -caF "$GIVEN_UP" "$WORK/c/out")"
A_PID="${CLIENT_PIDS[0]}"
C_PID="${CLIENT_PIDS[2]}"
kill -STOP "$A_PID"
LEFT_BEFORE="$(console_count "Player \"$NAME_A\" left the lobby")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/c/out" " guid 1001" || fail "c was not given GUID 1001 in match 2 (its GUIDs: $(guids_of c))"
wait_for 90 "$OUT" "Player \"$NAME_A\" left the lobby" $((LEFT_BEFORE + 1)) || fail "the lobby did not remove the stalled a"
wait_for 40 "$WORK/c/out" "$START_MATCH" $((STARTS_C + 1)) || fail "c did not get the start of match 2"
records_c="$(grep -caF " entity " "$WORK/c/out")"
wait_for 20 "$WORK/c/out" " entity " $((records_c + 20)) || fail "c did not see match 2 play"
[ "$(grep -caF "$GIVEN_UP" "$WORK/c/out")" -eq "$GIVEN_UP_C" ] ||
    fail "the lobby's removal of the stalled a ended c's game"
plain < "$OUT" | grep -aF "Player 1001 lost" && fail "the lobby's removal of a member of match 1 dropped player 1001 of match 2"
kill -KILL "$A_PID" 2> /dev/null
# c's player ID is c's while its lobby connection lasts: a join with it from another address is refused.
ID_C="$(plain < "$OUT" | grep -aF "Player \"$NAME_C\" joined the lobby" | tail -1 | sed -n 's/.*player ID \([0-9a-f]\{16\}\).*/\1/p')"
TWIN="$(python3 "$PEER" join-as "$LOBBY_PORT" "$ID_C" 127.0.0.2 5)"
case "$TWIN" in f002:*) ;; *) fail "a join with c's player ID ($ID_C) from another address was taken while c is in the lobby: $TWIN" ;; esac

# --- 3. c stalls in match 2: dropped by its time-out, told, out of the lobby; no post-game wait.
LOST_C="$(console_count "Player 1001 lost (time-out).")"
kill -STOP "$C_PID"
wait_for 40 "$OUT" "Player 1001 lost (time-out)." $((LOST_C + 1)) || fail "the stalled c was not said to be lost to its time-out"
wait_for 10 "$OUT" "Player \"$NAME_C\" left the lobby" || fail "the dropped c kept its place in the lobby"
kill -CONT "$C_PID"
wait_for 20 "$WORK/c/out" "game connection ended" || fail "c was not told of its drop once it ran again"
# Out of the lobby, c holds its player ID no more.
TWIN="$(python3 "$PEER" join-as "$LOBBY_PORT" "$ID_C" 127.0.0.2 5)"
case "$TWIN" in f002:* | none) fail "c's player ID was not free once c was dropped: $TWIN" ;; esac
type_lines "Dedicated.EndMatch"
wait_for 60 "$OUT" "Match ended" 2 || fail "match 2 did not end"
lobby_back_at_once 2 "the time-out drop"

# --- 4. Match 3: d stalls while datagrams from its game port keep its game connection up; the
# lobby's own time-out drops it, and says so (not "quit"); d is told once it runs again.
if [ "$(id -u)" -eq 0 ]; then
    start_client d --slot 0 --next-match --logdir logfiles4
    wait_joined d
    start_client e --slot 1 --next-match --logdir logfiles5 --join-wait 3
    wait_joined e
    STARTS_D="$(grep -caF "$START_MATCH" "$WORK/d/out")"
    type_lines "Dedicated.StartMatch"
    wait_for 90 "$WORK/d/out" "$START_MATCH" $((STARTS_D + 1)) || fail "d did not get the start of match 3"
    GUID_D="$(guids_of d | awk '{ print $NF }')"
    D_PID="${CLIENT_PIDS[3]}"
    # d's game port: the one of its UDP sockets that the server accepted a connection from.
    D_PORT=""
    for port in $(ss -Huanp | awk -v pid="pid=$D_PID," 'index($0, pid) { n = split($4, a, ":"); print a[n] }'); do
        grep -qaF "connection from 127.0.0.1:$port accepted" "$DEBUG" && D_PORT="$port"
    done
    [ -n "$D_PORT" ] || fail "d's game port was not found"
    LOST_D="$(console_count "Player $GUID_D lost (")"
    kill -STOP "$D_PID"
    python3 "$SOURCE/tests/scripts/lib/forge_datagram.py" "$D_PORT" "$GAME_PORT" keepalive 200 &
    FORGE_PID=$!
    wait_for 45 "$OUT" "Player $GUID_D lost (" $((LOST_D + 1)) || fail "the stalled d was not dropped by its lobby"
    plain < "$OUT" | grep -aF "Player $GUID_D lost (" | tail -1 | grep -qF "(time-out)" ||
        fail "the lobby's drop of the stalled d was said to be: $(plain < "$OUT" | grep -aF "Player $GUID_D lost (" | tail -1)"
    kill "$FORGE_PID" 2> /dev/null
    wait "$FORGE_PID" 2> /dev/null
    FORGE_PID=""
    kill -CONT "$D_PID"
    wait_for 20 "$WORK/d/out" "game connection ended" || fail "d was not told of its drop once it ran again"
    type_lines "Dedicated.EndMatch"
    wait_for 60 "$OUT" "Match ended" 3 || fail "match 3 did not end"
    lobby_back_at_once 3 "the lobby's drop"
else
    echo "the forged keep-alives of section 4 need a raw socket (root): skipped"
fi

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
end_clients

[ "$FAILURES" -eq 0 ] && echo "server lobby removals test passed"
exit "$FAILURES"
