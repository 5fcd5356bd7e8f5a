#!/bin/bash
# A shell's blast claimed in the name of a turret a player mans is that player's side, on the real
# server binary in a co-op match of the generated "TestLevel90" with friendly fire off: its shell
# turret 113440 at (4, 0, -21), activated by the action 0x51A7B41C, whose gun fires shells (a blast
# of 40 within 1 m, none from 4 m), and soldier 13431 at (0, 0, -23), activated by the action
# 0x51A7B411. Client b walks to (-2, -23), 2 m from the soldier; client a walks to (4, -20), mounts
# the turret and claims two shells' blasts 0.5 m above b's feet as the game's shot from a turret
# claims one (sent from the turret, its gun's blueprint as the item, the shells' damage type, a
# shot's sequence id, the gun's blast): first the game's own claim, a's actor the attacker and the
# turret the instigator; then a forged one, the turret both attacker and instigator. Shown, through
# b's client:
# - the server takes and applies each blast: b is told of its mark on the floor in the attacker's
#   name, and of the soldier's hurt by it;
# - b stays whole through both (its records say 100 and not down, and it is told of no hit on it):
#   a blast in the name of a's actor, or of the turret a mans, spares a's partner.
# Then a claims one from the truck's turret 13430, which it does not man, a's actor the attacker and
# that turret the instigator: a level's entity numbered in the players' range, which the transport
# takes for no player, so the claim reaches the radial row, which drops it, as a's actor mans
# another turret, and nothing of it is applied.
# Usage: server_turret_blast_sides_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TURRET_BLAST_SIDES_TEST_INNER:-}" ]; then
    SERVER_TURRET_BLAST_SIDES_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server turret blast sides test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_turret_blast_sides_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TURRET_BLAST_SIDES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The level's shakes have no blueprint on the clients (as in server_vision_truck_test.sh).
EXPECTED_CLIENT_REPORTS=("Couldn't find blueprint 0x51a7b407 for camera shake"
    "Couldn't find blueprint 0x51a7b40e for camera shake")
# The soldier the blasts hurt has neither a hit reaction nor blood on this level, which the
# server's own client side reports.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "Null DecalSet pointer")
# The claim from the turret a does not man, which the radial row drops with a note.
RANGE_TURRET=13430
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
# A refusal of what a client sent is a note of the debug output, not an assertion report.
LOG="$WORK/logfiles/debugger_output.txt"
# tools/leveldata/talmor_leveldata_visionvehicles.h
TURRET=113440
TURRET_ACTION=51a7b41c
SOLDIER=13431
SOLDIER_ACTION=51a7b411
# The blast's mark on the floor (TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED), sent
# in the attacker's name.
BLAST_MARK=32857
hexf() { python3 -c "import struct,sys; print(b''.join(struct.pack('<f', float(v)) for v in sys.argv[1:]).hex())" "$@"; }
hexu() { python3 -c "import struct,sys; print(b''.join(struct.pack('<I', int(v, 0)) for v in sys.argv[1:]).hex())" "$@"; }
# A 60-byte move start: the move, no flags, the start position, facing +z, a zero vector, no key or
# move blueprint, the target (hex), no stow flag.
move_start() { # move x y z target-hex
    echo "$(hexu "$1")00000000$(hexf "$2" "$3" "$4" 0 0 1 0 0 0)$(hexu 0 0)$5$(hexu 0)"
}
MOUNT="$(move_start 0xE7E91C19 4 0 -20 "$(hexu $TURRET)")"
GATE_A="$WORK/gate_a"
: > "$GATE_A"

# An actor's records in a client's output: "HEALTH down|up" for each 172-byte record of it (health
# at byte 32, the incapacitated flag bit 9 of the word at byte 124).
records_of() { # client actor
    python3 - "$WORK/$1/out" "$2" << 'PYEOF'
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
    print("%g" % health, "down" if down else "up")
PYEOF
}
# The hits b was told of on a victim (--hits lines).
hits_on() { grep -ac " hit from [0-9]* at .* victim $1 " "$WORK/b/out"; } # victim
marks_from() { grep -acE " id $BLAST_MARK class [0-9]+ size [0-9]+ from $1 " "$WORK/b/out"; } # attacker
# b is whole: every record of its actor says 100 and up, and no hit on it was told.
b_is_whole() { # what
    local seen
    seen="$(records_of b "$ACTOR_B" | sort -u | tr '\n' ' ')"
    [ -n "$seen" ] || fail "b was told of no record of its actor"
    [ -z "$seen" ] || [ "$seen" = "100 up " ] || fail "b's actor was hurt by $1: its records say '$seen'"
    [ "$(hits_on "$ACTOR_B")" -eq 0 ] || fail "b was told of a hit on its actor by $1"
}

start_server_on_pipe
# Friendly fire off, as the operator sets it: the partner is what the claims would hurt with it on.
type_lines "Frontend.Lobby.FriendlyFire 0"
host_level 2 TestLevel90

start_client b --slot 0 --sent-times --hits --revive -2,-23 --send-on-start --send "raw:8064:"
wait_joined b
start_client a --slot 1 --sent-times --revive 4,-20 --action-wait 2 --action "$TURRET_ACTION" \
    --action "$SOLDIER_ACTION" --action-gate "$GATE_A" --send-on-start --send "raw:8064:" \
    --gated-send "rawto:myactor:ba:$MOUNT" --gated-send "turretshell:myactor:$TURRET:otheractor" \
    --gated-send "turretshell:$TURRET:$TURRET:otheractor" --gated-send "turretshell:myactor:$RANGE_TURRET:otheractor"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "action $SOLDIER_ACTION sent" || fail "client a did not name the turret's and the soldier's actions"
wait_for 90 "$WORK/a/out" "revive place reached" || fail "client a did not reach the turret"
wait_for 90 "$WORK/b/out" "revive place reached" || fail "client b did not reach the soldier"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on"
ACTOR_A="$(actor_of a)"
ACTOR_B="$(actor_of b)"
[ -n "$ACTOR_A" ] && [ -n "$ACTOR_B" ] || fail "the clients' actors are not known"

# a mounts the turret from beside it.
echo mount >> "$GATE_A"
wait_for 30 "$WORK/a/out" "rawto $ACTOR_A 00ba sent size 60" || fail "client a did not send its mount"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on after a's mount"
grep -qaE "Move start 0xE7E91C19 for actor $ACTOR_A from machine [0-9]+: [^;]*; dropped" "$LOG" &&
    fail "a's mount from beside the turret was dropped"

# The game's own claim: a's actor the attacker, the turret the instigator.
echo shell >> "$GATE_A"
wait_for 30 "$WORK/a/out" "turret shell sent attacker $ACTOR_A instigator $TURRET" || fail "client a did not send the game's claim"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on after the game's claim"
[ "$(marks_from "$ACTOR_A")" -ge 1 ] || fail "b was told of no mark of the blast in a's actor's name: the game's claim was not applied"
[ "$(hits_on "$SOLDIER")" -ge 1 ] || fail "b was told of no hit on the soldier by the game's claim"
b_is_whole "the blast in a's actor's name"

# The forged claim: the turret the attacker and the instigator.
SOLDIER_HITS="$(hits_on "$SOLDIER")"
echo forged >> "$GATE_A"
wait_for 30 "$WORK/a/out" "turret shell sent attacker $TURRET instigator $TURRET" || fail "client a did not send the forged claim"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on after the forged claim"
[ "$(marks_from "$TURRET")" -ge 1 ] || fail "b was told of no mark of the blast in the turret's name: the forged claim was not applied"
[ "$(hits_on "$SOLDIER")" -gt "$SOLDIER_HITS" ] || fail "b was told of no hit on the soldier by the forged claim"
b_is_whole "the blast in the name of the turret a mans"

# The claim from a turret numbered in the players' range that a does not man: its row judges it.
MARKS_A="$(marks_from "$ACTOR_A")"
echo range >> "$GATE_A"
wait_for 30 "$WORK/a/out" "turret shell sent attacker $ACTOR_A instigator $RANGE_TURRET" ||
    fail "client a did not send the claim from turret $RANGE_TURRET"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on after the claim from turret $RANGE_TURRET"
grep -qaF "(From $RANGE_TURRET, To 0): a player that is not on the sending machine" "$WORK/logfiles/debugger_output.txt" &&
    fail "the transport took turret $RANGE_TURRET for a player of another machine"
grep -qaE "Radial damage request from machine [0-9]+ for attacker $ACTOR_A and instigator $RANGE_TURRET; dropped" "$LOG" ||
    fail "the radial row did not judge the claim from turret $RANGE_TURRET"
[ "$(marks_from "$ACTOR_A")" -eq "$MARKS_A" ] || fail "the claim from turret $RANGE_TURRET was applied"
b_is_whole "the claim from turret $RANGE_TURRET"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server turret blast sides test passed"
exit "$FAILURES"
