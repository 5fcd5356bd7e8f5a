#!/bin/bash
# A tank and an armoured car whose targets come from what they see, on the real server binary, in a hosted match on the
# generated "TestLevel91" (tools/leveldata/talmor_leveldata_visionvehicles.h): the tank (GUID
# 13410) stands at (20, 0, 20) with its hull facing -z, the players' starts (at x -2 and 2, z 0)
# 42 and 48 degrees to its right, on a skin whose three markers carry the sensors its blueprint's
# vehicle-sensor blueprint gives, and whose turret bone carries its guns' barrel and muzzle. No
# shoot-at entity and no order: its tree runs a Tank Turret node that fires on its own and a Tank
# Machine Gun node side by side. Its turret's target-acquired event (10001, sent once the turret
# points at its target) starts a camera shake on every client machine. Both clients are sent that
# shake, and told of main-gun and machine-gun shots of the tank (its items' begin-usage, 0x8043,
# usage 3, of each gun's group) and of hits on a player's actor. Beside it, an armoured car (GUID
# 13420) at (-20, 0, 20), its hull facing -z too, the starts to its left, on the same skin and
# sensors, whose tree is one Car Turret node that fires on its own and whose target-acquired event
# starts the same shake: the clients are told of its vehicle gun's shots too. The hits land on a
# player's actor (the damage applied to it, 0x8057 or 0x8056, sent from that actor; nothing else in
# the level shoots), whose health then falls in its records. Neither hull faces a start: the guns
# aim and fire only once their turret has turned. The vehicles' records show each turret at rest
# along its hull, then turned (the turret animation's time and side, which every machine's
# animation handler turns the turret bone by) and aimed at a player's start, before its first shot.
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

# The vehicles' records (152; client a watches both), ordered by the server's stamps, carry their
# turret's state: the turret animation's time (the turn, in half turns, of the turret from the
# hull's front: 8 bits over -1 to 1), its side (left, 1, turns it to the hull's +x here) and the
# aim (target minus turret base). At first each turret rests along its hull (time 0, aim -z);
# once it has seen the players it turns to a player's start (at x -2 and 2, z 0): time, side and
# aim all of that start, from the vehicle's turret base, before the vehicle's first shot.
python3 - "$WORK/a/out" "$TANK" "$CAR" "$BEGIN_USING" << 'PYEOF' ||
    fail "the vehicles' records did not show their turrets turning to a player"
import math, struct, sys
path, tank, car, begin_using = sys.argv[1:5]
# Per vehicle: its position, the offsets of its turret's time, side and aim in its record.
vehicles = {tank: ("the tank", (20.0, 20.0), 76, 80, 96), car: ("the armoured car", (-20.0, 20.0), 104, 108, 112)}
starts = ((-2.0, 0.0), (2.0, 0.0))
records = {g: [] for g in vehicles}
first_shot = {}
for line in open(path, errors="replace"):
    w = line.split()
    if len(w) < 12 or w[1] != "entity" or w[9] not in vehicles or "sent" not in w:
        continue
    made = float(w[w.index("sent") + 1])
    if w[3] == begin_using:
        data = bytes.fromhex(w[w.index("data") + 1])
        if len(data) >= 12 and (struct.unpack_from("<I", data, 8)[0] >> 8) & 0xF == 3:
            first_shot[w[9]] = min(made, first_shot.get(w[9], made))
    if w[3] != "152":
        continue
    time_at, side_at, aim_at = vehicles[w[9]][2:]
    data = bytes.fromhex(w[w.index("data") + 1])
    if len(data) >= aim_at + 12:
        records[w[9]].append((made, struct.unpack_from("<f", data, time_at)[0],
                              struct.unpack_from("<I", data, side_at)[0], struct.unpack_from("<3f", data, aim_at)))
out = []
for g, (name, (vx, vz), time_at, side_at, aim_at) in vehicles.items():
    rows = sorted(records[g])
    # At rest: no turn, aimed along the hull's front (the records before its tree first runs carry
    # no aim yet).
    resting = [r for r in rows if abs(r[1]) < 0.01 and abs(r[3][2] + 1.0) < 1e-3 and abs(r[3][0]) < 1e-3]
    turned = []
    for made, turn, left, aim in rows:
        for sx, sz in starts:
            dx, dz = sx - vx, sz - vz
            # The hull faces -z: the turn is the start's angle from it, over a half turn.
            bearing = math.acos(-dz / math.hypot(dx, dz)) / math.pi
            aim_error = abs((math.degrees(math.atan2(aim[0], aim[2]) - math.atan2(dx, dz)) + 180.0) % 360.0 - 180.0)
            if abs(turn - bearing) < 0.02 and left == (1 if dx > 0 else 0) and aim_error < 3.0:
                turned.append((made, turn, left, (sx, sz)))
    print("%s: %d records at rest, then turned %s"
          % (name, len(resting), sorted({(round(t, 3), l, s) for m, t, l, s in turned})))
    if not turned:
        out.append("%s: no record of its turret turned to a player's start: %s" % (name, rows[-3:]))
        continue
    if not resting or resting[0][0] >= turned[0][0]:
        out.append("%s: no record of its turret at rest before it turned (%s)" % (name, rows[:3]))
    if g not in first_shot:
        out.append("%s: told of no shot" % name)
    elif first_shot[g] <= turned[0][0]:
        out.append("%s: its first shot (at %.3f) came before a record of its turned turret (at %.3f)"
                   % (name, first_shot[g], turned[0][0]))
if out:
    sys.exit("; ".join(out))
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
