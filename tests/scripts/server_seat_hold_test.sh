#!/bin/bash
# A seat is its own player's, on the real server binary with test clients on 127.0.0.1. In a Quarry
# co-op match, client b (slot 1) hurts its own actor, walks off its start and leaves: its seat is
# held for its player ID. A client of another user (its own kept player ID) that joins while the
# hold runs is refused as the server being full and gets no seat; b started again (the same user,
# so the same kept ID), asking for the other slot, takes its own seat back as it left it: its place
# and its health. Then b leaves again with a hold of 5 s: once the hold has ended, the other user's
# client joins in that seat and starts afresh (its seat's start, full health), not where b was.
# Usage: server_seat_hold_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SEAT_HOLD_TEST_INNER:-}" ]; then
    SERVER_SEAT_HOLD_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <path of talmor_server> <path of talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server seat hold test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_seat_hold_test.XXXXXX)"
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
# The other user's client refused while the seat is held ends its lobby with the refusal.
EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with KELTO_NDR_SERVERFULL")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
CLIENT_SECONDS=240
CLIENT_OPTIONS=(--sent-times)
# Another user of this machine: its own data folder, so its own kept player ID.
OTHER_USER="$WORK/other_user"

# An actor's records in a client's output: "STAMP HEALTH X Z down|up" for each 172-byte record of
# it (health at byte 32, the place at byte 20, the incapacitated flag bit 9 of the word at byte 124).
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
    x, _, z = struct.unpack_from("<3f", data, 20)
    down = (struct.unpack_from("<I", data, 124)[0] >> 9) & 1
    print(w[0], "%g" % health, "%.2f" % x, "%.2f" % z, "down" if down else "up")
PYEOF
guid_of() { awk '$2 == "guid" { print $3; exit }' "$WORK/$1/out"; }
# The player ID of the <n>th lobby join line.
joined_id() { # n
    plain < "$OUT" | grep -aoE 'joined the lobby \(slot [0-9], player ID [0-9a-f]{16}\)' | sed -n "$1p" |
        grep -oE '[0-9a-f]{16}'
}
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
records() { python3 "$RECORDS" "$WORK/$1/out" "$2"; }
# Until the client has seen at least <count> records of the actor (at most 30 s).
wait_records() { # client actor count
    local end=$((SECONDS + 30))
    while [ "$(records "$1" "$2" | wc -l)" -lt "$3" ] && [ "$SECONDS" -lt "$end" ]; do
        sleep 0.5
    done
}
# Whether two places "X Z" lie within <metres> of each other.
near() { # "x z" "x z" metres
    awk -v a="$1" -v b="$2" -v m="$3" 'BEGIN { split(a, p); split(b, q); exit !((p[1] - q[1]) ^ 2 + (p[2] - q[2]) ^ 2 <= m * m) }'
}
# Ends one client the way a player quits, and forgets it.
quit_client() { # pid
    kill "$1"
    wait "$1" 2> /dev/null
    local kept=() pid
    for pid in "${CLIENT_PIDS[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    CLIENT_PIDS=("${kept[@]}")
}
HOLD_LINE='Slot 1 is held for player '

start_server_on_pipe
type_lines "MapRotation.AddMap Quarry COOP TL=600" "Dedicated.SeatHoldSeconds 300"
host_level 2
# b hurts its own actor once play began and walks 5 m off its start, where it stays.
start_client a --slot 0
wait_joined a
start_client b --slot 1 --send-on-start --send "victim:myactor:30" --revive 5,4
wait_joined b
ID_B="$(joined_id 2)"
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
# The soldiers see nobody, so that no fight goes on while the seats change hands: a client that
# joins a running fight can be sent a shot's messages for an actor it has not been told of yet.
type_lines "Cheat.Player.Invisible 1"
GUID_B="$(guid_of b)"
find_actor b
ACTOR_B="$ACTOR"
wait_records b "$ACTOR_B" 1
START_B="$(records b "$ACTOR_B" | head -n 1 | awk '{ print $3, $4 }')"

# Once b's actor is hurt and stands at its place, nobody is hurt any more: neither the soldiers nor
# anything else ends the match while b's seat is empty.
end=$((SECONDS + 60))
until records b "$ACTOR_B" | tail -n 1 | awk '$2 > 0 && $2 < 100 { ok = 1 } END { exit !ok }' &&
    near "$(records b "$ACTOR_B" | tail -n 1 | awk '{ print $3, $4 }')" "5 4" 0.5 || [ "$SECONDS" -ge "$end" ]; do
    sleep 0.5
done
type_lines "Cheat.Player.ImmunityToDamage 1"
LEFT_B="$(records b "$ACTOR_B" | tail -n 1)"
awk -v h="$(awk '{ print $2 }' <<< "$LEFT_B")" 'BEGIN { exit !(h > 0 && h < 100) }' ||
    { fail "b's actor was not hurt by its own claim: $LEFT_B"; exit 1; }
near "$(awk '{ print $3, $4 }' <<< "$LEFT_B")" "5 4" 0.5 || { fail "b's actor did not walk to 5,4: $LEFT_B"; exit 1; }
near "$START_B" "5 4" 2 && { fail "b's start $START_B is too near its walk's end to tell them apart"; exit 1; }

# b leaves: its seat is held for it.
quit_client "${CLIENT_PIDS[1]}"
wait_for 30 "$OUT" "Player $GUID_B lost (quit)." || fail "the console did not say that player $GUID_B quit"
wait_for 30 "$OUT" "$HOLD_LINE$GUID_B (player ID $ID_B) until " ||
    fail "the console did not say that slot 1 is held for player $GUID_B (player ID $ID_B)"
plain < "$OUT" | grep -aF "$HOLD_LINE$GUID_B " | grep -qE " until [0-9]{2}:[0-9]{2}:[0-9]{2} \(300 s\)\.$" ||
    fail "the hold's line did not give the operator's bound: $(plain < "$OUT" | grep -aF "$HOLD_LINE")"

# Another user's client, while the hold runs, is refused and takes no seat.
XDG_DATA_HOME="$OTHER_USER" start_client c --slot 1
C_PID="${CLIENT_PIDS[-1]}"
REFUSED='^A joiner "[^"]*" from 127\.0\.0\.1:[0-9]+ was refused: the server is full \(a seat is held for a player who left\)\.$'
if wait_for_match 60 "$OUT" "$REFUSED"; then
    wait "$C_PID"
    rc=$?
    CLIENT_PIDS=("${CLIENT_PIDS[@]:0:${#CLIENT_PIDS[@]}-1}")
    [ "$rc" -eq 1 ] || fail "the refused client ended with $rc, not 1 (a failed join)"
    grep -qa "join failed: KELTO_NDR_SERVERFULL" "$WORK/c/out" ||
        fail "the refused client was not told the server is full: $(grep -a "join failed" "$WORK/c/out")"
else
    # It plays on in b's seat, as b comes back.
    fail "the other user's client was not refused while b's seat is held"
fi
ls "$OTHER_USER"/*/player_id_0.txt > /dev/null 2>&1 || fail "the other user's client kept no ID of its own"
grep -qaF " guid " "$WORK/c/out" && fail "the other user's client got a player in the match: $(guid_of c)"

# b started again by the same user (its kept ID), asking for slot 0, gets its own seat back as it left it.
start_client b2 --slot 0
wait_joined b2
wait_for 60 "$WORK/b2/out" "$START_MATCH" || { fail "b started again did not join the running match"; exit 1; }
GUID_B2="$(guid_of b2)"
[ "$(joined_id 3)" = "$ID_B" ] || fail "b started again joined as player ID $(joined_id 3), not b's $ID_B"
wait_for 30 "$OUT" "Player $GUID_B2 (player ID $ID_B) took back slot 1 as player $GUID_B left it." ||
    fail "the console did not say that player $GUID_B2 took back b's seat"
find_actor b2
ACTOR_B2="$ACTOR"
wait_records b2 "$ACTOR_B2" 3
BACK="$(records b2 "$ACTOR_B2" | head -n 1)"
[ -n "$BACK" ] || fail "b started again saw no record of its actor $ACTOR_B2"
[ "$(awk '{ print $2 }' <<< "$BACK")" = "$(awk '{ print $2 }' <<< "$LEFT_B")" ] ||
    fail "b's actor came back with health $(awk '{ print $2 }' <<< "$BACK"), not the $(awk '{ print $2 }' <<< "$LEFT_B") it left with"
near "$(awk '{ print $3, $4 }' <<< "$BACK")" "$(awk '{ print $3, $4 }' <<< "$LEFT_B")" 0.5 ||
    fail "b's actor came back at $(awk '{ print $3, $4 }' <<< "$BACK"), not where it left ($(awk '{ print $3, $4 }' <<< "$LEFT_B"))"

# b leaves again with a hold of 5 s; once it has ended, the other user's client starts afresh in that seat.
type_lines "Dedicated.SeatHoldSeconds 5"
LEFT_B2="$(records b2 "$ACTOR_B2" | tail -n 1)"
quit_client "${CLIENT_PIDS[-1]}"
wait_for 30 "$OUT" "$HOLD_LINE$GUID_B2 (player ID $ID_B) until " || fail "b's second leave did not hold its seat"
wait_for 30 "$OUT" "Slot 1 is no longer held for player $GUID_B2 (player ID $ID_B): its hold ended, the next joiner starts afresh." ||
    fail "the console did not say that b's seat was released after its hold of 5 s"
XDG_DATA_HOME="$OTHER_USER" start_client c2 --slot 1
wait_joined c2
wait_for 60 "$WORK/c2/out" "$START_MATCH" || { fail "the other user's client did not join once the hold ended"; exit 1; }
GUID_C2="$(guid_of c2)"
find_actor c2
ACTOR_C2="$ACTOR"
wait_records c2 "$ACTOR_C2" 3
FRESH="$(records c2 "$ACTOR_C2" | head -n 1)"
[ -n "$FRESH" ] || fail "the other user's client saw no record of its actor $ACTOR_C2"
[ "$(awk '{ print $2 }' <<< "$FRESH")" = 100 ] || fail "the other user's actor started with health $(awk '{ print $2 }' <<< "$FRESH"), not full"
grep -q " up$" <<< "$FRESH" || fail "the other user's actor started down: $FRESH"
near "$(awk '{ print $3, $4 }' <<< "$FRESH")" "$(awk '{ print $3, $4 }' <<< "$LEFT_B2")" 2 &&
    fail "the other user's actor started where b left ($FRESH)"
near "$(awk '{ print $3, $4 }' <<< "$FRESH")" "$START_B" 1 ||
    fail "the other user's actor started at $(awk '{ print $3, $4 }' <<< "$FRESH"), not at slot 1's start ($START_B)"
plain < "$OUT" | grep -aF "took back slot" | grep -qF "Player $GUID_C2 " && fail "the other user's client took back b's seat"

type_lines "Quit"
wait_for 30 "$OUT" "Bye!" || fail "Quit did not end the server"
end_clients
[ "$FAILURES" -eq 0 ] || exit 1
echo "server_seat_hold_test: all checks passed"
