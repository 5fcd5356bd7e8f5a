#!/bin/bash
# The level's tank on the real server binary: two test clients in a match, b in player slot 0 and
# a in slot 1. Each client gets the tank's create message (153) and its 124-byte updates (152):
# alive, not destroyed, no destroyed wheels, a german crew of five, the driver alive, and both
# players' vision timers between 0 and 1. Then client a walks its actor to 14 m from the tank and
# throws one of the level's demolition charges it holds at it, as a game client throws: a charge
# held in the hand (0x803F), then its launch (0x8040) from the hand, thrown to come down beside the
# tank. The server's own detonation of it, 2000 within 3 m, destroys the tank: each client gets
# one destroy-via-explosive message (0x8078: the hit position, the charge as the attacker, a's
# actor as the instigator), and any update after one that says destroyed says so too; a second
# charge thrown at the wreck sends nothing more. The tank leaves a wreck container, an entity of
# class 83 whose GUID is a game-created one.
# Usage: server_vehicles_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_VEHICLES_TEST_INNER:-}" ]; then
    SERVER_VEHICLES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server vehicles test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_vehicles_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_VEHICLES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The level's demolition charge names no skin: held in a hand, it has no look and no bone to hang from.
EXPECTED_REPORTS+=("Projectile 1369924867 has no skin"
    "Child entity doesn't have an animation to link to")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
TANK=7450
TANK_CLASS=32791

start_server_on_pipe

host_level 2 TestLevel1

# Each message line ends with the server's stamp (--sent-times); a's walk and two throws take a while.
CLIENT_OPTIONS+=(--sent-times)
CLIENT_SECONDS=150
start_client b
wait_joined b
f32() { python3 -c 'import struct, sys; print(struct.pack("<f", float(sys.argv[1])).hex())' "$1"; }
# a stands 18 m from the tank, its hand 1.5 m above its feet (y points down); the blast (none beyond
# 8 m) leaves it be.
STAND_X=27
STAND_Z=27
# The level's demolition charge (0x51A76503) held in the hand: the hand's position, orientation
# (0, 0, 0, 1), multiplier 1, not launched, the data's fuse.
HELD="rawas:myactor:myactor:803f:$(f32 $STAND_X)$(f32 -1.5)$(f32 $STAND_Z)000000000000000000000000"
HELD+="000000000000000000000000""0000803f""0000803f""0365a751""00000000""e7030000""00000000"
# Its launch from within the hand's reach, out of a's body towards the tank, at the charge's throw
# speed (its data's 20 m/s), lobbed at the higher pitch that brings it down 11 m off, 3 m short of
# the tank's centre, from 1.5 m up (gravity 10 m/s2: 82.2 degrees up, 4 s in the air), with the
# data's whole fuse (5 s).
LAUNCH="rawas:myactor:myactor:8040:0b800000{projectile}$(f32 28.5)$(f32 -1.5)$(f32 28.5)"
LAUNCH+="000000000000000000000000""0000803f""$(f32 1.9264)$(f32 -19.8135)$(f32 1.9264)""0000803f""$(f32 5)"
GATE="$WORK/gate"
: > "$GATE"
# a's loadout holds two of the level's demolition charges: one for the tank, one for its wreck. Its
# first message, a hit of nothing on its own actor, lets the gated ones go.
start_client a --hold 3 --slot 1 --loadout 0x51A76750,0,0,0,0,0,1,0,0x51A76503,2 --projectiles --send-on-start \
    --send "victim:myactor:0" --revive "$STAND_X,$STAND_Z" --action-gate "$GATE" --gated-send "$HELD" --gated-send "$LAUNCH" \
    --gated-send "$HELD" --gated-send "$LAUNCH"
wait_joined a
type_lines "Dedicated.StartMatch"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "create id 153 class $TANK_CLASS " || fail "client $c got no create message of the tank"
    wait_for 30 "$WORK/$c/out" "entity id 152 class $TANK_CLASS size 124 from $TANK " ||
        fail "client $c got no 124-byte update of the tank"
done
wait_for 90 "$WORK/a/out" "revive place reached" || fail "client a's actor did not walk to the tank"
# One charge: held, and once a is told of it (a projectile it had not seen), thrown.
PROJECTILE=" entity id 152 class 32779 "
charges_seen() {
    grep -a "$PROJECTILE" "$WORK/a/out" | awk '{ for (i = 1; i < NF; ++i) if ($i == "from") print $(i + 1) }' | sort -u | wc -l
}
throw_charge() { # nth
    local end=$((SECONDS + 30))
    echo held >> "$GATE"
    wait_for_match 30 "$WORK/a/out" "rawas [0-9]+ [0-9]+ 803f sent size 60" "$1" || fail "client a did not ask for charge $1"
    while [ "$(charges_seen)" -lt "$1" ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
    [ "$(charges_seen)" -ge "$1" ] || fail "client a was told of no charge $1 held"
    echo launch >> "$GATE"
    wait_for_match 30 "$WORK/a/out" "rawas [0-9]+ [0-9]+ 8040 sent size 56" "$1" || fail "client a did not throw charge $1"
}
throw_charge 1
ACTOR_A="$(grep -a "rawas [0-9]* [0-9]* 803f sent" "$WORK/a/out" | head -1 | awk '{ print $3 }')"
[ -n "$ACTOR_A" ] && [ "$ACTOR_A" != 999 ] || fail "client a knew no actor of its own to name"
DESTROY_ID=$((0x8078))
for c in a b; do
    wait_for 60 "$WORK/$c/out" "entity id $DESTROY_ID class $TANK_CLASS size 20 from $TANK " ||
        fail "client $c got no destroy message of the tank"
done
CHARGE="$(grep -a "$PROJECTILE" "$WORK/a/out" | head -1 | awk '{ for (i = 1; i < NF; ++i) if ($i == "from") print $(i + 1) }')"
throw_charge 2
# Time for the second charge's fuse and its blast's messages, had it sent any, and for updates
# after the destruction: eight seconds of the server's play after the second throw.
for c in a b; do
    wait_server_seconds 8 "$WORK/$c/out" || fail "client $c did not see the server play eight seconds more"
done
for c in a b; do
    python3 - "$WORK/$c/out" "$TANK" "$DESTROY_ID" "$CHARGE" "$ACTOR_A" << 'EOF' || fail "client $c: the tank's messages are not what it holds"
import struct, sys
path, tank, destroy_id = sys.argv[1], sys.argv[2], sys.argv[3]
attacker, instigator = int(sys.argv[4]), int(sys.argv[5])
create = None
alive_updates = 0
destroyed_updates = 0
destroys = 0
for line in open(path, errors="replace"):
    words = line.split()
    if len(words) < 14 or words[1] not in ("entity", "create") or words[9] != tank:
        continue
    data = bytes.fromhex(words[words.index("data") + 1])
    if words[3] == "153" and create is None:
        create = data
    elif words[3] == destroy_id:
        destroys += 1
        x, y, z, by, through = struct.unpack("<3f2I", data)
        if by != attacker or through != instigator:
            sys.exit("destroy message: attacker %u instigator %u, not %u and %u" % (by, through, attacker, instigator))
        if abs(x - 40.0) > 6.0 or abs(z - 40.0) > 6.0:
            sys.exit("destroy message: hit at (%g, %g, %g), away from the tank" % (x, y, z))
    elif words[3] == "152":
        health, = struct.unpack_from("<f", data, 32)
        destroyed, wheels, passengers = struct.unpack_from("<3I", data, 64)
        driver, = struct.unpack_from("<I", data, 108)
        timers = struct.unpack_from("<2f", data, 112)
        # Records and the guaranteed destroy message travel apart, so either may come first; once a
        # record says destroyed, every later one does.
        if destroyed:
            destroyed_updates += 1
            continue
        if destroyed_updates:
            sys.exit("update after a destroyed one: not destroyed")
        alive_updates += 1
        if not health > 0.0 or destroyed or wheels or passengers != 5 or driver:
            sys.exit("update: health %g destroyed %u wheels %u crew %u driver %u" % (health, destroyed, wheels, passengers, driver))
        # b is in slot 0, a in slot 1: both timers are a player's, unit floats (1 while no crew
        # member knows the player; the crew sees now, so a player in view lowers its timer).
        if not all(-0.01 <= t <= 1.01 for t in timers):
            sys.exit("update: vision timers %g %g, not in [0, 1]" % timers)
if create is None or alive_updates == 0:
    sys.exit("create %s, %d updates before the blast" % (create is not None, alive_updates))
if destroys != 1:
    sys.exit("%d destroy messages, not one" % destroys)
# The destroyed tank hands over to its wreck and leaves the client-update lists: an update sent
# before that says destroyed, none after it says otherwise (checked above).
EOF
done
# The destroyed tank left its wreck: a container entity made at run time, whose GUID is a
# game-created one (10,000,000 and up).
WRECK_LINES=()
for g in $(seq 10000000 10000063); do WRECK_LINES+=("Entity.GetProperty $g Classification"); done
type_lines "${WRECK_LINES[@]}" "Entity.GetProperty $TANK guid"
wait_for 60 "$OUT" "Guid: $TANK" || fail "the server did not answer the wreck search"
WRECK=""
for g in $(seq 10000000 10000063); do
    answer "$OUT" "Entity.GetProperty $g Classification" | grep -qxF "Classification: 83" && WRECK="$g"
done
[ -n "$WRECK" ] || fail "the destroyed tank left no container entity with a game-created GUID"
# The server's own client tank read the creation data whole: the vehicle's fields, the tank's and the guns'.
plain < "$WORK/logfiles/debugger_output.txt" | grep -aF "Failed to read all data in client creation chunk" &&
    fail "a client copy did not read its creation data whole"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the requests"

[ "$FAILURES" -eq 0 ] && echo "server vehicles test passed"
exit "$FAILURES"
