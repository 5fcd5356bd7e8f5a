#!/bin/bash
# Test clients that go back to the lobby after a match (--next-match) steer the actor of the
# match they play (their rifle's use goes to it), on the real server binary with two test
# clients on 127.0.0.1, hosting Quarry:
# 1. Match 1: a joins the game first (player 1001), b after it (1002); each fires its rifle
#    (--shot) through its own actor (the one whose create data names its player).
# 2. Match 2: a stalls in the lobby as the match starts, so that b joins first and is given
#    1001, and a, running again, 1002; b stalls while the level's creates reach it, so that a's
#    actor is made first, as in match 1: each player GUID's actor is the other one of match 1.
#    Each fires again, through the actor the create data of this match gives its player.
# Usage: server_next_match_actors_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_NEXT_MATCH_ACTORS_TEST_INNER:-}" ]; then
    SERVER_NEXT_MATCH_ACTORS_TEST_INNER=1 exec timeout 400 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server next match actors test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_next_match_actors_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    # A stopped client takes no other signal.
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_NEXT_MATCH_ACTORS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 "

start_server_on_pipe
type_lines "Exec host.cfg"
wait_for 30 "$OUT" "Server listening on" || { fail "host.cfg did not start the game server"; exit 1; }
find_hosted_lobby
wait_for 30 "$OUT" "Next map will be Quarry (COOP)" || fail "host.cfg did not put Quarry next"

# The players' rifle in its slot.
CLIENT_SECONDS=300
CLIENT_OPTIONS=(--next-match --shot --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
start_client a --slot 0
wait_joined a
# b joins the game after a, so that a is player 1001 in match 1.
start_client b --slot 1 --join-wait 3
wait_joined b
A_PID="${CLIENT_PIDS[0]}"
B_PID="${CLIENT_PIDS[1]}"
guids_of() { awk '$2 == "guid" { print $3 }' "$WORK/$1/out" | tr '\n' ' '; }
in_lobby() { awk '$2 == "lobby" && $3 == "state" { s = $0 } END { exit !(s ~ /Pre Game$/) }' "$WORK/$1/out"; }
# The actor client <c> was given in match <n>: of the actors created in that match, the one whose
# create data names its player (its GUID of that match) at byte 167.
own_actor() { # c n
    python3 - "$WORK/$1/out" "$2" << 'PYEOF'
import sys
match, guid, actor = 1, None, "none"
for line in open(sys.argv[1], errors="replace"):
    words = line.split()
    if "back to the lobby for the next match" in line:
        match += 1
    elif match == int(sys.argv[2]) and len(words) >= 3 and words[1] == "guid":
        guid = int(words[2])
    elif (match == int(sys.argv[2]) and guid is not None and words[1:6] == ["create", "id", "153", "class", "32769"]
          and "data" in words):
        data = bytes.fromhex(words[words.index("data") + 1])
        if len(data) >= 171 and int.from_bytes(data[167:171], "little") == guid:
            actor = words[words.index("from") + 1]
print(actor)
PYEOF
}
# The actor client <c> fired through in match <n>.
fired_through() { # c n
    awk -v n="$2" '/shot fired by actor/ && ++seen == n { print $NF; exit }' "$WORK/$1/out"
}
# Each client fired through the actor it was given in match <n>.
check_own_actors() { # n
    local c mine fired
    for c in a b; do
        mine="$(own_actor "$c" "$1")"
        fired="$(fired_through "$c" "$1")"
        [ "$mine" != none ] && [ "$fired" = "$mine" ] ||
            fail "in match $1 $c fired through actor '$fired', not its own actor '$mine'"
    done
}
# One match: its start reaches both, the players are kept alive, both fire, the operator ends it
# and both are back in the lobby.
play_match() { # n
    local c
    for c in a b; do
        wait_for 90 "$WORK/$c/out" "$START_MATCH" "$1" || { fail "the start of match $1 did not reach $c"; exit 1; }
    done
    type_lines "Cheat.Player.ImmunityToDamage 1"
    for c in a b; do
        wait_for 60 "$WORK/$c/out" "shot fired" "$1" || fail "$c did not fire in match $1"
    done
    # The shot's use and its return to idling reach the server before the end.
    sleep 2
    local lobbies
    lobbies="$(plain < "$OUT" | grep -caF "Entering Dedicated Lobby")"
    type_lines "Dedicated.EndMatch"
    wait_for 30 "$OUT" "Match ended" "$1" || { fail "match $1 did not end"; exit 1; }
    wait_for 60 "$OUT" "Entering Dedicated Lobby" $((lobbies + 1)) || fail "the lobby did not come back after match $1"
    for c in a b; do
        wait_for 60 "$WORK/$c/out" "back to the lobby for the next match" "$1" || fail "$c did not go back to the lobby after match $1"
    done
}

# --- 1. Match 1: a is 1001, b 1002.
type_lines "Dedicated.StartMatch"
play_match 1
[ "$(guids_of a)" = "1001 " ] && [ "$(guids_of b)" = "1002 " ] ||
    fail "in match 1 a was given '$(guids_of a)' and b '$(guids_of b)', not 1001 and 1002"
check_own_actors 1

# --- 2. Match 2: b joins first and is given 1001, a 1002.
end=$((SECONDS + 60))
until in_lobby a && in_lobby b || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
in_lobby a && in_lobby b || fail "a and b were not both back in the lobby after match 1"
kill -STOP "$A_PID"
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/b/out" " guid 1001" || fail "b was not given GUID 1001 in match 2 (its GUIDs: $(guids_of b))"
# b stalls before the level's creates have all reached it, so that a's actor is made first: the
# actors keep their clients while the player GUIDs swap.
kill -STOP "$B_PID"
kill -CONT "$A_PID"
wait_for 60 "$WORK/a/out" " guid 1002" || fail "a was not given GUID 1002 in match 2 (its GUIDs: $(guids_of a))"
# Until a's own actor of this match has reached it: a fixed wait was too short on a loaded machine,
# and b's actor, made first, took back the GUID of match 1.
end=$((SECONDS + 60))
until [ "$(own_actor a 2)" != none ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.5; done
[ "$(own_actor a 2)" != none ] || fail "a's actor of match 2 did not reach it while b stalled"
kill -CONT "$B_PID"
play_match 2
# Each player GUID's actor is another than in match 1 (a table kept from match 1 would steer the
# partner's), and each client fired through the actor of this match.
[ "$(own_actor b 2)" != "$(own_actor a 1)" ] ||
    fail "player 1001's actor of match 2 ($(own_actor b 2)) is its actor of match 1: the test shows nothing"
check_own_actors 2

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
end_clients

[ "$FAILURES" -eq 0 ] && echo "server next match actors test passed"
exit "$FAILURES"
