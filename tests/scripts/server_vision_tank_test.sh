#!/bin/bash
# A tank and an armoured car whose targets come from what they see, on the real server binary, in a hosted match on the
# generated "TestLevel91" (tools/leveldata/talmor_leveldata_visionvehicles.h): the tank (GUID
# 13410) stands at (20, 0, 20) facing +z, with the players' actors 27 m behind it and to its left,
# on a skin whose three markers carry the sensors its blueprint's vehicle-sensor blueprint gives;
# the third sensor looks both ways. No shoot-at entity and no order: its tree runs a Tank Turret
# node that fires on its own and a Tank Machine Gun node side by side. Its turret's target-acquired
# event (10001, sent once the turret points at its target) starts a camera shake on every client
# machine. Both clients are sent that shake, and told of main-gun and machine-gun shots of the tank
# (its items' begin-usage, 0x8043, usage 3, of each gun's group) and of hits on
# a player's actor. Beside it, an armoured car (GUID 13420) at (-20, 0, 20), facing the other
# player's start, on the same skin and sensors, whose tree is one Car Turret node that fires on its
# own and whose target-acquired event starts the same shake: the clients are told of its vehicle
# gun's shots too. The hits land on a player's actor (the damage applied to it, 0x8057 or 0x8056, sent from that actor; nothing else
# in the level shoots), whose health then falls in its records. The tank's records show its turret
# aimed at a player's start once it has seen them.
# Usage: server_vision_tank_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_VISION_TANK_TEST_INNER:-}" ]; then
    SERVER_VISION_TANK_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server vision tank test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_vision_tank_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_VISION_TANK_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The test clients hold none of the level's blueprints, not even the shake its event starts.
EXPECTED_CLIENT_REPORTS=("Couldn't find blueprint 0x51a7b408 for camera shake")
REPORT_CHECK_TEST_DEFAULT=on
# The test clients confirm no loadout, so the players' actors on the soldiers' skin stand unarmed.
EXPECTED_REPORTS+=("has no current weapon")
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
# The clients play until the test ends them: a loaded machine may start the match late.
CLIENT_SECONDS=280
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
TANK=13410
TANK_CLASS=32791
CAR=13420
ACTOR_CLASS=32769
BEGIN_USING=32835
# The tank's main-gun and machine-gun groups (Talmor_ServerVehicle_Tank::uMAIN_GUN_GROUP,
# uMACHINE_GUN_GROUP), as item messages carry them.
MAIN_GUN_GROUP=a4ee0986
MACHINE_GUN_GROUP=d0cdc21c
# The shake's payload as the clients print it: the tank's mark, then no source (999).
AIMED_DATA=08b4a751e7030000

start_server_on_pipe
host_level 2 TestLevel91
start_client a --watch "$TANK" --watch "$CAR" --received 118 --sent-times
start_client b --received 118 --sent-times
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "id 153 class $TANK_CLASS size " || fail "the client got no create message of the tank"
wait_all 120 "received id 118 class 0 size 8 from " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client was sent no shake of a turret's aim"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "entity id 32855 class 0 " || wait_for 1 "$WORK/$c/out" "entity id 32854 class 0 " ||
        fail "client $c was told of no hit"
done
cat > "$WORK/shots.py" << 'EOF'
import struct, sys
paths, tank, begin_using, actor_class, car = sys.argv[1:3], sys.argv[3], sys.argv[4], sys.argv[7], sys.argv[8]
# The guns looked for: the tank's main gun and machine gun, the armoured car's vehicle gun (of the
# main gun's group).
guns = {(tank, sys.argv[5]): "the tank's main gun", (tank, sys.argv[6]): "the tank's machine gun",
        (car, sys.argv[5]): "the armoured car's gun"}
out = []
# The shots of each gun, as client a (which watches both vehicles) is told of them.
shots = {name: [] for name in guns.values()}
for line in open(paths[0], errors="replace"):
    words = line.split()
    if len(words) >= 14 and words[1] == "entity" and words[3] == begin_using:
        data = bytes.fromhex(words[words.index("data") + 1])
        gun = (words[9], data[:4][::-1].hex())
        if gun in guns and (struct.unpack_from("<I", data, 8)[0] >> 8) & 0xF == 3:
            shots[guns[gun]].append(int(words[0]))
for name, times in shots.items():
    if not times:
        out.append("a: told of no shot of %s" % name)
for name, path in zip("ab", paths):
    actors, hits, health = set(), [], {}
    for line in open(path, errors="replace"):
        words = line.split()
        if len(words) < 6 or words[1] not in ("create", "entity"):
            continue
        field = lambda key: words[words.index(key) + 1] if key in words else None
        if words[1] == "create" and field("id") == "153" and field("class") == actor_class:
            actors.add(field("from"))
        # Ordered by the server's stamps (--sent-times): a hit's message and the record of the frame
        # that applied it come in datagrams of their own, in either order.
        made = float(field("sent") or "nan")
        if words[1] == "entity" and words[3] in ("32855", "32854"):
            hits.append((made, field("from")))
        if words[1] == "entity" and words[3] == "152" and field("class") == actor_class:
            data = bytes.fromhex(field("data"))
            if len(data) >= 36:
                health.setdefault(field("from"), []).append((made, struct.unpack_from("<f", data, 32)[0]))
    victims = {g for t, g in hits}
    if not victims or not victims <= actors:
        out.append("%s: the hits came from %s, not only from the players' actors %s" % (name, sorted(victims), sorted(actors)))
        continue
    for g in victims:
        first = min(t for t, v in hits if v == g)
        # The records the server made in the first hit's frame count as after it: two guns may hit
        # in one frame, and the record may show what both did.
        before = [h for t, h in sorted(health.get(g, [])) if t < first]
        after = [h for t, h in health.get(g, []) if t >= first]
        if not before or not after or min(after) >= before[-1]:
            out.append("%s: actor %s was hit but its health did not fall (%s, then %s)" % (name, g, before[-1:], after[-1:]))
    print("%s: hits on the players' actors %s" % (name, [g for t, g in hits]))
print("shots: %s" % {name: len(times) for name, times in shots.items()})
if out:
    sys.exit("; ".join(out))
EOF
# Each gun's shots and the hits' health records come as the match goes on (it ends once both
# players are down): read until they are all there, at most 60 s.
end=$((SECONDS + 60))
while :; do
    python3 "$WORK/shots.py" "$WORK/a/out" "$WORK/b/out" "$TANK" "$BEGIN_USING" "$MAIN_GUN_GROUP" "$MACHINE_GUN_GROUP" \
        "$ACTOR_CLASS" "$CAR" > "$WORK/shots" 2>&1
    rc=$?
    [ "$rc" -ne 0 ] && [ "$SECONDS" -lt "$end" ] || break
    sleep 0.5
done
cat "$WORK/shots"
[ "$rc" -eq 0 ] || fail "the vehicles did not shoot at the players they saw"
end_clients

# The tank's records (152, client a watches it) carry its turret's aim (bytes 96 to 107): once it
# has seen them, horizontally towards a player's start (at x -2 and 2, z 0) from the tank at
# (20, 0, 20).
python3 - "$WORK/a/out" "$TANK" << 'PYEOF' || fail "the tank's records did not show its turret aimed at a player"
import math, struct, sys
path, tank = sys.argv[1:3]
aims = []
for line in open(path, errors="replace"):
    w = line.split()
    if len(w) > 12 and w[1] == "entity" and w[3] == "152" and w[9] == tank:
        data = bytes.fromhex(w[w.index("data") + 1])
        if len(data) >= 108:
            aims.append(struct.unpack_from("<3f", data, 96))
yaw = lambda x, z: math.degrees(math.atan2(x, z))
players = [yaw(px - 20.0, pz - 20.0) for px, pz in ((-2.0, 0.0), (2.0, 0.0))]
aimed = [a for a in aims if math.hypot(a[0], a[2]) > 1e-3]
print("the tank's turret aims in its records: %s" % sorted({round(yaw(a[0], a[2]), 1) for a in aimed}))
if not [a for a in aimed if min(abs(yaw(a[0], a[2]) - p) for p in players) < 10.0]:
    sys.exit("no aim towards a player's start (at yaw %s): %s" % (players, aimed[:3]))
PYEOF

for c in a b; do
    got="$(grep -caE "received id 118 class 0 size 8 from [0-9]+ to [0-9]+ data $AIMED_DATA( sent [0-9.]+)?\$" "$WORK/$c/out")"
    [ "$got" -ge 1 ] || fail "client $c was sent no shake of a turret's aim: $(grep -a "received id 118 " "$WORK/$c/out")"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server vision tank test passed"
exit "$FAILURES"
