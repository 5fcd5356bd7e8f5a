#!/bin/bash
# The AI tank of the generated "TestLevel17" on the real server binary, in a co-op match: its
# tree is the Tank Turret node firing on command only, and the level gives its turret a shoot-at
# entity aimed at the players. With the client's actor in the level, the tank fires only when the
# level's own clock tells it: the test client's own fire order (0x8020) sent to the tank is dropped
# and reported and brings no shot; the level's repeating timer, which a one-shot timer starts 25 s
# into the level, orders a shot every 3 s, and each order brings the client word of a main-gun shot
# (its begin-usage, 0x8043, usage 3): its guns are ready again (five shots, none before the level's
# 25th second, none less than a period after the one before). Its turret aims at the nearest player
# through the shoot-at entity, and its shots land: after the first shot (and never before it) both
# clients are told of a hit on a player's actor (the damage applied to it, 0x8057 or 0x8056, sent
# from that actor; nothing else in the level shoots), and that actor's health falls in its records.
# Its shots leave from its skin's muzzle: each hit lies on a level line back through it.
# Usage: server_vehicle_guns_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_VEHICLE_GUNS_TEST_INNER:-}" ]; then
    SERVER_VEHICLE_GUNS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server vehicle guns test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_vehicle_guns_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_VEHICLE_GUNS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
# The level's tank (tools/leveldata/talmor_leveldata_vehicledriving_ids.h).
TANK=8710
TANK_CLASS=32791
# The level's clock (tools/leveldata/talmor_leveldata_vehicledriving_ids.h): the fire timer starts
# 25 s into the level and orders a shot every 3 s.
ARM_SECONDS=25
FIRE_PERIOD=3
# The tank's main-gun group (Talmor_ServerVehicle_Tank::uMAIN_GUN_GROUP), as item messages carry it.
MAIN_GUN_GROUP=a4ee0986
BEGIN_USING=32835
ACTOR_CLASS=32769

start_server_on_pipe
host_level 2 TestLevel17
# The client orders the tank to fire itself as soon as the match starts.
SHOTS=5
start_client a --send-on-start --send "rawto:$TANK:8020:" --watch "$TANK" --sent-times --hits
start_client b --sent-times
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "id 153 class $TANK_CLASS size " || fail "the client got no create message of the tank"
wait_for 60 "$WORK/a/out" "create id 153 class $ACTOR_CLASS " || fail "the client was told of no actor in the level"
wait_for 60 "$LOG" "Dropped TALMOR_MSGID_FIRE_TANK_GUN from machine" ||
    fail "the client's fire order to the tank was not reported as dropped"
# Reads the client's output: 1 when the tank fired before the level's clock could order it, or two
# main-gun shots came less than a period apart; 2 while fewer than <count> main-gun shots came.
cat > "$WORK/shots.py" << 'EOF'
import struct, sys
path, tank, begin_using, group, arm, period, count = sys.argv[1:8]
shots = []  # (server stamp, group, usage) of the tank's items' begin-usage messages
for line in open(path, errors="replace"):
    words = line.split()
    if len(words) >= 14 and words[1] == "entity" and words[3] == begin_using and words[9] == tank and "sent" in words:
        data = bytes.fromhex(words[words.index("data") + 1])
        shots.append((float(words[words.index("sent") + 1]), data[:4][::-1].hex(),
                      (struct.unpack_from("<I", data, 8)[0] >> 8) & 0xF))
print("the tank's begin-usage messages: %s" % shots)
early = [s for s in shots if s[0] < float(arm)]
if early:
    sys.exit("the tank fired before the level's clock ordered it: %s" % early)
main = [s[0] for s in shots if s[1] == group and s[2] == 3]
close = [(a, b) for a, b in zip(main, main[1:]) if b - a < float(period) - 0.5]
if close:
    sys.exit("main-gun shots closer than the timer's period: %s" % close)
sys.exit(0 if len(main) >= int(count) else 2)
EOF
end=$((SECONDS + 120))
while :; do
    python3 "$WORK/shots.py" "$WORK/a/out" "$TANK" "$BEGIN_USING" "$MAIN_GUN_GROUP" "$ARM_SECONDS" "$FIRE_PERIOD" \
        "$SHOTS" > "$WORK/shots" 2>&1
    rc=$?
    [ "$rc" -eq 2 ] && [ "$SECONDS" -lt "$end" ] || break
    sleep 0.5
done
cat "$WORK/shots"
[ "$rc" -eq 0 ] || fail "the level's clock did not bring $SHOTS main-gun shots of the tank, each in its turn"
# The shots land: a hit on a player's actor, told to both clients after the first shot, and the
# actor's health falls.
wait_for 30 "$WORK/a/out" "entity id 32855 class 0 " || wait_for 1 "$WORK/a/out" "entity id 32854 class 0 " ||
    fail "client a was told of no hit"
wait_for 30 "$WORK/b/out" "entity id 32855 class 0 " || wait_for 1 "$WORK/b/out" "entity id 32854 class 0 " ||
    fail "client b was told of no hit"
python3 - "$WORK/a/out" "$WORK/b/out" "$TANK" "$BEGIN_USING" "$ACTOR_CLASS" << 'EOF' ||
import struct, sys
paths, tank, begin_using, actor_class = sys.argv[1:3], sys.argv[3], sys.argv[4], sys.argv[5]
# The first shot's server stamp (--sent-times): the clients hear of a shot and of its hit in the
# same frame's datagrams, so their arrival times do not order them, the server's stamps do.
order_at = None
for line in open(paths[0], errors="replace"):
    words = line.split()
    if len(words) >= 10 and words[1] == "entity" and words[3] == begin_using and words[9] == tank and "sent" in words:
        order_at = float(words[words.index("sent") + 1])
        break
if order_at is None:
    sys.exit("client a was told of no shot of the tank")
out = []
for name, path in zip("ab", paths):
    actors, hits, health = set(), [], {}
    for line in open(path, errors="replace"):
        words = line.split()
        if len(words) < 6 or words[1] not in ("create", "entity"):
            continue
        field = lambda key: words[words.index(key) + 1] if key in words else None
        if words[1] == "create" and field("id") == "153" and field("class") == actor_class:
            actors.add(field("from"))
        # The server's stamp (--sent-times) orders a hit against the health records: they come in
        # datagrams of their own, in either order.
        made = float(field("sent") or "nan")
        if words[1] == "entity" and words[3] in ("32855", "32854"):
            hits.append((int(words[0]), field("from"), made))
        if words[1] == "entity" and words[3] == "152" and field("class") == actor_class:
            data = bytes.fromhex(field("data"))
            if len(data) >= 36:
                health.setdefault(field("from"), []).append((made, struct.unpack_from("<f", data, 32)[0]))
    early = [h for h in hits if h[2] < order_at]
    if early:
        out.append("%s: hits before the tank's first shot: %s" % (name, early))
    victims = {g for t, g, m in hits if m >= order_at}
    if not victims or not victims <= actors:
        out.append("%s: the hits came from %s, not only from the players' actors %s" % (name, sorted(victims), sorted(actors)))
        continue
    for g in victims:
        # The records made in the first hit's frame count as after it.
        first = min(m for t, v, m in hits if v == g)
        before = [h for m, h in sorted(health.get(g, [])) if m < first]
        after = [h for m, h in sorted(health.get(g, [])) if m >= first]
        if not before or not after or min(after) >= before[-1]:
            out.append("%s: actor %s was hit but its health did not fall (%s, then %s)" % (name, g, before[-1:], after[-1:]))
    print("%s: hits on the players' actors %s" % (name, [g for t, g, m in hits]))
if out:
    sys.exit("; ".join(out))
EOF
    fail "the tank's shots did not land on a player's actor"
# The shots leave from the muzzle of the tank's skin, 1 m up (the level's -y) and 2.5 m ahead of the
# tank at (20, 0, 20), whose hull faces the nearer player's start at (2, 0, 0), and fly level: each
# hit client a is told of (--hits: where the shot met the actor and its direction) lies at the
# muzzle's height on a line back through the muzzle.
python3 - "$WORK/a/out" << 'PYEOF' || fail "the tank's shots did not leave from its muzzle"
import math, sys
tank, faces = (20.0, 20.0), (2.0, 0.0)
length = math.hypot(faces[0] - tank[0], faces[1] - tank[1])
muzzle = tuple(t + 2.5 * (f - t) / length for t, f in zip(tank, faces))
hits = [[float(x) for x in line.split()[5:8] + line.split()[9:12]]
        for line in open(sys.argv[1], errors="replace") if line.split()[1:3] == ["hit", "from"]]
problems = []
for x, y, z, dx, dy, dz in hits:
    # The horizontal distance of the muzzle from the line back along the shot.
    off = abs((muzzle[0] - x) * dz - (muzzle[1] - z) * dx) / max(math.hypot(dx, dz), 1e-6)
    if abs(y + 1.0) > 0.05 or abs(dy) > 0.01 or off > 1.0:
        problems.append("hit at (%.2f, %.2f, %.2f) towards (%.3f, %.3f, %.3f): %.2f m from the muzzle's line"
                        % (x, y, z, dx, dy, dz, off))
if not hits:
    sys.exit("client a read no hit's record")
if problems:
    sys.exit("; ".join(problems))
print("%d hits told to client a, each from the muzzle at (%.2f, %.2f)" % (len(hits), muzzle[0], muzzle[1]))
PYEOF
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the shots"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server vehicle guns test passed"
exit "$FAILURES"
