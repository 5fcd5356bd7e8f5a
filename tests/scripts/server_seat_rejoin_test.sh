#!/bin/bash
# A player's match belongs to its seat, on the real server binary with test clients on 127.0.0.1.
# In a Quarry co-op match with a pause budget of 12 s, client a (slot 0) downs its own actor and
# pauses twice a second until its budget is spent; then it leaves. A new client of a's user (so a's
# kept player ID, for whom the seat is held) joins the running match in the same seat: its actor
# comes back down (as a's was, not on its feet at full health) and its pauses are refused for the
# budget a spent, while play goes on.
# Usage: server_seat_rejoin_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SEAT_REJOIN_TEST_INNER:-}" ]; then
    SERVER_SEAT_REJOIN_TEST_INNER=1 exec timeout 280 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server seat rejoin test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_seat_rejoin_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# Quarry's soldiers shoot at the players, whose clients hold no hit reactions.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
CLIENT_SECONDS=200
CLIENT_OPTIONS=(--sent-times)
PAUSE="rawas:self:0:8063:"

# An actor's records in a client's output: "STAMP HEALTH down|up" for each 172-byte record of it
# (health at byte 32, the incapacitated flag bit 9 of the word at byte 124).
RECORDS="$WORK/records.py"
cat > "$RECORDS" << 'PYEOF'
import struct, sys
for l in open(sys.argv[1], errors="replace"):
    w = l.split()
    if len(w) < 14 or not w[0][:1].isdigit() or w[1] != "entity":
        continue
    f = lambda k: w[w.index(k) + 1] if k in w else None
    if f("id") != "152" or f("class") != "32769" or f("size") != "172" or f("from") != sys.argv[2]:
        continue
    data = bytes.fromhex(f("data"))
    health = struct.unpack_from("<f", data, 32)[0]
    down = (struct.unpack_from("<I", data, 124)[0] >> 9) & 1
    print(w[0], "%g" % health, "down" if down else "up")
PYEOF
guid_of() { awk '$2 == "guid" { print $3; exit }' "$WORK/$1/out"; }
# Waits for the client to be told of its own actor, into ACTOR.
find_actor() { # client
    local end=$((SECONDS + 30))
    ACTOR=""
    while [ -z "$ACTOR" ] && [ "$SECONDS" -lt "$end" ]; do
        ACTOR="$(actor_of "$1")"
        [ -n "$ACTOR" ] || sleep 0.5
    done
    [ -n "$ACTOR" ] || { fail "client $1 was not told of its own actor"; exit 1; }
}
# Until the client has seen at least <count> records of the actor (at most 30 s).
wait_records() { # client actor count
    local end=$((SECONDS + 30))
    while [ "$(python3 "$RECORDS" "$WORK/$1/out" "$2" | wc -l)" -lt "$3" ] && [ "$SECONDS" -lt "$end" ]; do
        sleep 0.5
    done
}

start_server_on_pipe
type_lines "MapRotation.AddMap Quarry COOP TL=600" "Dedicated.PauseLimitSeconds 30" "Dedicated.PauseBudgetSeconds 12"
host_level 2
# a downs its own actor and pauses twice a second from a second into play; b stands.
start_client a --slot 0 --send-on-start --send "victim:myactor:500" --burst "40:2:$PAUSE"
wait_joined a
start_client b --slot 1
wait_joined b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
GUID_A="$(guid_of a)"
find_actor a
ACTOR_A="$ACTOR"

# a's own claim downs its actor; from then on nobody is hurt, so that neither the soldiers nor
# a's bleeding out ends the match while its seat is empty.
end=$((SECONDS + 30))
while ! grep -q " down$" <<< "$(python3 "$RECORDS" "$WORK/a/out" "$ACTOR_A")" && [ "$SECONDS" -lt "$end" ]; do
    sleep 0.5
done
grep -q " down$" <<< "$(python3 "$RECORDS" "$WORK/a/out" "$ACTOR_A")" || { fail "a's own claim did not down its actor"; exit 1; }
type_lines "Cheat.Player.ImmunityToDamage 1"
BUDGET="Play goes on: player $GUID_A's pauses reached their budget of 12 seconds for this match."
wait_for 60 "$OUT" "$BUDGET" || { fail "a's pauses did not spend its budget of 12 s"; exit 1; }

# a leaves; a new client takes its seat in the running match.
A_PID="${CLIENT_PIDS[0]}"
kill "$A_PID"
wait "$A_PID" 2> /dev/null
wait_for 30 "$OUT" "Player $GUID_A lost (quit)." || fail "the console did not say that player $GUID_A quit"
start_client c --slot 0 --send-on-start --burst "20:2:$PAUSE"
wait_joined c
wait_for 60 "$WORK/c/out" "$START_MATCH" || { fail "c did not join the running match"; exit 1; }
GUID_C="$(guid_of c)"
[ -n "$GUID_C" ] && [ "$GUID_C" != "$GUID_A" ] || fail "c did not join as a new player (GUID '$GUID_C')"
find_actor c
ACTOR_C="$ACTOR"

# c's actor is a's as it was: down, at a's health, not a fresh one on its feet.
wait_records c "$ACTOR_C" 5
seen="$(python3 "$RECORDS" "$WORK/c/out" "$ACTOR_C")"
seen="$(head -n 5 <<< "$seen")"
[ -n "$seen" ] || fail "c saw no record of its actor $ACTOR_C"
grep -q " up$" <<< "$seen" && fail "c's actor came back on its feet: $(tr '\n' ' ' <<< "$seen")"
health="$(head -n 1 <<< "$seen" | awk '{ print $2 }')"
awk -v h="$health" 'BEGIN { exit !(h > 0 && h < 50) }' || fail "c's actor came back with health $health, not a's"
partner="$(python3 "$RECORDS" "$WORK/b/out" "$ACTOR_C")"
grep -q " up$" <<< "$(head -n 5 <<< "$partner")" && fail "b saw c's actor on its feet: $(head -n 3 <<< "$partner" | tr '\n' ' ')"

# c's pauses are refused: its seat spent the budget; play goes on.
REFUSED="Player $GUID_C's pause refused: its pauses have held this match for their budget of 12 seconds."
wait_for 30 "$OUT" "$REFUSED" || fail "c's pause was not refused for the budget its seat spent"
grep -qaF "Player $GUID_C paused the match" "$OUT" && fail "c's pause held the match again: its seat's budget was whole"
[ "$(time_scale)" = 1 ] || fail "play was held after c joined (time scale $(time_scale))"

type_lines "Quit"
wait_for 30 "$OUT" "Bye!" || fail "Quit did not end the server"
end_clients
[ "$FAILURES" -eq 0 ] || exit 1
echo "server_seat_rejoin_test: all checks passed"
