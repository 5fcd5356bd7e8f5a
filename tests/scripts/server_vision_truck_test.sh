#!/bin/bash
# A truck whose target comes from what it sees, on the real server binary, in a hosted match on the
# generated "TestLevel90" (tools/leveldata/talmor_leveldata_visionvehicles.h): the truck (GUID
# 13400) stands on a skin whose three markers carry the sensors its blueprint's vehicle-sensor
# blueprint gives (45 m each), drives a chain of four game-scene nodes along x at z 30, from x -70
# to x 50, past the players' actors (at x -2 and 2, z 0), and is told to unload once its AI has a
# target, which also stops it for its nearest threat. Its event of a first nearest target (10005)
# starts a camera shake on every client machine. Both clients are sent that shake once, and only
# after the truck has come within its sensors' reach of a player's actor; the truck is then told
# to stop (its stop animation) and stands short of the chain's third node, on the server too,
# three seconds of the server's play later. Away from the road stand an inactive turret (13430)
# and an inactive german soldier (13431) whose tree is a Mount Turret node: client a's actions
# activate the turret, send the soldier the AI use-turret message naming it and activate the
# soldier, whose mount move start (186) both clients get once, naming the turret, after its create;
# the soldier then sits on the turret, whose event starts a second shake on every client machine,
# which both clients get once, after the move start.
# Usage: server_vision_truck_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_VISION_TRUCK_TEST_INNER:-}" ]; then
    SERVER_VISION_TRUCK_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server vision truck test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_vision_truck_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_VISION_TRUCK_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
# The test clients hold none of the level's blueprints, not even the shake its event starts.
EXPECTED_CLIENT_REPORTS=("Couldn't find blueprint 0x51a7b407 for camera shake"
    "Couldn't find blueprint 0x51a7b40e for camera shake")
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
# The clients play until the test ends them: a loaded machine may start the match late.
CLIENT_SECONDS=280
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
TRUCK=13400
TRUCK_CLASS=32790
STOP_ANIM=32885
# The shake's payload as the clients print it: the truck's mark, then no source (999).
SEEN_DATA=07b4a751e7030000
THIRD_NODE_X=10
# The soldier beside the turret and the turret; the actions that activate the turret, send the
# (inactive) soldier the use-turret message naming it, and activate the soldier.
GUNNER=13431
TURRET=13430
TURRET_CLASS=32792
TURRET_ACTION=51a7b410
USE_TURRET_ACTION=51a7b40d
GUNNER_ACTION=51a7b411
# The shake the soldier's event starts once it sits on the turret: its mark, then no source.
MOUNTED_DATA=0eb4a751e7030000

start_server_on_pipe
host_level 2 TestLevel90
start_client a --watch "$TRUCK" --received 118 --received 153 --received 186 --sent-times --action-wait 2 --action "$TURRET_ACTION" --action-gap 1 --action "$USE_TURRET_ACTION" --action "$GUNNER_ACTION"
start_client b --received 118 --received 153 --received 186 --sent-times
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "id 153 class $TRUCK_CLASS size " || fail "the client got no create message of the truck"
wait_all 60 "received id 186 class 0 size 60 from $GUNNER " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client was not told of the soldier's mount move"
wait_all 60 "received id 118 class 0 size 8 from $GUNNER to 1 data $MOUNTED_DATA" "$WORK/a/out" "$WORK/b/out" ||
    fail "a client was sent no shake of the soldier seated on the turret"
wait_all 120 "received id 118 class 0 size 8 from " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client was sent no shake of the truck's first sighting"
wait_for 60 "$WORK/a/out" "entity id $STOP_ANIM class $TRUCK_CLASS size 0 from $TRUCK " ||
    fail "the client was not told of the truck's stop"
wait_server_seconds 3 "$WORK/a/out" || fail "the client did not see the server play three seconds more"
AT=$(stat -c %s "$OUT")
type_lines "Entity.GetProperty $TRUCK Position"
end=$((SECONDS + 60))
while [ "$SECONDS" -lt "$end" ] && ! tail -c +$((AT + 1)) "$OUT" | plain | grep -qaF "Position: "; do sleep 0.2; done
SERVER_AT="$(tail -c +$((AT + 1)) "$OUT" | plain | grep -aF "Position: " | head -1)"
end_clients

for c in a b; do
    shakes="$(grep -a "received id 118 " "$WORK/$c/out")"
    got="$(grep -caE "received id 118 class 0 size 8 from [0-9]+ to [0-9]+ data $SEEN_DATA( sent [0-9.]+)?\$" <<< "$shakes")"
    [ "$got" -eq 1 ] || fail "client $c was sent $got shakes of the truck's sighting, not one: $shakes"
done

# The soldier's move start (186): the mount move's animation key at 44 naming the turret at 52,
# starting at the turret's place facing its front, after the turret's create message, and once;
# then, once, the shake of the soldier seated.
for c in a b; do
    python3 - "$WORK/$c/out" "$GUNNER" "$TURRET" "$TURRET_CLASS" "$MOUNTED_DATA" << 'PYEOF' || fail "client $c was not told of the soldier's mount onto the turret"
import struct, sys
path, gunner, turret, turret_class, mounted_data = sys.argv[1:6]
created, moves, seated = None, [], []
for n, line in enumerate(open(path, errors="replace")):
    w = line.split()
    if len(w) < 12 or w[1] != "received":
        continue
    if w[3] == "153" and w[5] == turret_class and w[9] == turret and created is None:
        created = n
    elif w[3] == "186" and w[9] == gunner:
        moves.append((n, bytes.fromhex(w[w.index("data") + 1])))
    elif w[3] == "118" and w[w.index("data") + 1] == mounted_data:
        seated.append(n)
if created is None or len(moves) != 1:
    sys.exit("turret created at line %s, %d move starts of the soldier" % (created, len(moves)))
if len(seated) != 1 or seated[0] < moves[0][0]:
    sys.exit("%d shakes of the soldier seated (lines %s), the move start at line %d" % (len(seated), seated, moves[0][0]))
n, data = moves[0]
start = struct.unpack_from("<3f", data, 8)
facing = struct.unpack_from("<3f", data, 20)
key, target = struct.unpack_from("<I", data, 44)[0], struct.unpack_from("<I", data, 52)[0]
problems = []
if n < created:
    problems.append("the move came before the turret's create message")
if key != 0x892B4CE9 or target != int(turret):
    problems.append("animation key %08x, target %d" % (key, target))
if max(abs(a - b) for a, b in zip(start, (0.0, 0.0, -20.0))) > 1e-3 or abs(facing[2] - 1.0) > 1e-3:
    problems.append("start %s facing %s" % (start, facing))
sys.exit("; ".join(problems) if problems else 0)
PYEOF
done

# The truck's records (id 152, the position at bytes 20 to 31) before the shake, at the shake and
# after its stop; the players' actors' start positions.
python3 - "$WORK/a/out" "$TRUCK" "$SEEN_DATA" "$STOP_ANIM" "$THIRD_NODE_X" "$SERVER_AT" << 'EOF' ||
import math, re, struct, sys
path, truck, seen_data, stop_anim, third_x, server = sys.argv[1:7]
third_x = float(third_x)
players = [(-2.0, 0.0), (2.0, 0.0)]
positions, seen_at, stop_at = [], None, None
for n, line in enumerate(open(path, errors="replace")):
    w = line.split()
    if len(w) < 6:
        continue
    if w[1] == "received" and w[3] == "118" and "data" in w and w[w.index("data") + 1] == seen_data and seen_at is None:
        seen_at = n
    if w[1] != "entity" or len(w) < 13 or w[9] != truck:
        continue
    if w[3] == stop_anim and stop_at is None:
        stop_at = n
    elif w[3] == "152":
        x, y, z = struct.unpack_from("<3f", bytes.fromhex(w[w.index("data") + 1]), 20)
        positions.append((n, x, z))
if seen_at is None or stop_at is None or not positions:
    sys.exit("sighting at line %s, stop at line %s, %d positions" % (seen_at, stop_at, len(positions)))
reach = lambda x, z: min(math.hypot(x - px, z - pz) for px, pz in players)
before = [p for p in positions if p[0] < seen_at]
problems = []
# The truck drove up to the players and saw none of them while out of its sensors' reach.
if not before or before[0][1] > -60.0:
    problems.append("the truck was not seen at its start before the sighting: %s" % before[:1])
last_before = before[-1] if before else None
if last_before and reach(last_before[1], last_before[2]) > 50.0:
    problems.append("the sighting came with the truck %.1f m from the players" % reach(last_before[1], last_before[2]))
after = [p for p in positions if p[0] > stop_at]
if after and max(p[1] for p in after) >= third_x:
    problems.append("the truck drove on to x %.1f after its stop" % max(p[1] for p in after))
m = re.search(r"Position: *\(?\s*(-?[0-9.]+)[ ,]+(-?[0-9.]+)[ ,]+(-?[0-9.]+)", server)
if not m:
    problems.append("the server gave no position of the truck: %r" % server)
elif float(m.group(1)) >= third_x:
    problems.append("the server has the truck at x %s, past the third node" % m.group(1))
print("the truck was seen first at line %d (%d of its records before, the last at %s); stopped at line %d; "
      "server: %s" % (seen_at, len(before), last_before[1:] if last_before else None, stop_at, server))
sys.exit("; ".join(problems) if problems else 0)
EOF
    fail "the truck did not stop for the players it saw"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server vision truck test passed"
exit "$FAILURES"
