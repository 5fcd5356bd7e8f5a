#!/bin/bash
# The vehicles of the generated "TestLevel28" on the real server binary, in a co-op match: an AI
# truck whose blueprint names no skin and an AI tank whose blueprint names no parts (so it has no
# tracks), each driving a chain of game-scene nodes of its own. Each vehicle's start-animation
# message (0x8079) reaches its client half, whose blueprint names no start animation: nothing
# plays. "Assert!.txt" reports the truck's missing skin parameter with its GUID and the tank's
# missing track animations, the latter a handful of times over 10 s of driving, not once a frame;
# the vehicles go on driving and the server stays up.
# Usage: server_vehicle_animation_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_VEHICLE_ANIMATION_TEST_INNER:-}" ]; then
    SERVER_VEHICLE_ANIMATION_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server vehicle animation test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_vehicle_animation_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_VEHICLE_ANIMATION_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
# The level's vehicles are broken on purpose. The truck names no skin: its handler's report, its
# model made without a skin, that model's box, and its wheels' and steering's controllers, which
# it never made.
EXPECTED_REPORTS+=("Cannot find the skin parameter in blueprint for vehicle 9400"
    "Kelto_Animation::Initialise() called with no skin."
    "UpdateBoundingBox() failed - NULL Skin pointer"
    "Talmor_Truck_AnimationHandler::UpdateWheelMoveAnims - Wheel Anims Are Invalid"
    "Talmor_Truck_AnimationHandler::UpdateWheelTurnAnims - Anim Controllers are invalid")
# The tank names a skin the level does not hold and no parts: the missing skin, then its tracks',
# track wheels', turret's and guns' controllers.
EXPECTED_REPORTS+=("Skin 'unknown' (0x51a79d63) not found"
    "Talmor_Tank_AnimationHandler::Update - Track Anims Are Invalid"
    "Talmor_Tank_AnimationHandler::UpdateWheelAnims - Track  Wheel Anims Are Invalid"
    "Talmor_Tank_AnimationHandler::UpdateTurretTurnAnims - Turret anim controller is invalid"
    "Talmor_Tank_AnimationHandler::UpdateTurretGunElevationAnims - Turret Elevation Anim Controller is invalid"
    "Talmor_Tank_AnimationHandler::UpdateHorizontalMGAnims - Horizontal Secondary Weapon Anim Controller is invalid"
    "Talmor_Tank_AnimationHandler::UpdateVerticalMGAnims - Vertical Secondary Weapon Anim Controller is invalid")
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's vehicles (tools/leveldata/talmor_leveldata_vehicleanimation.h).
TRUCK=9400
TANK=9410
TRUCK_CLASS=32790
TANK_CLASS=32791
START_ANIM=32889
SKIN_REPORT="Cannot find the skin parameter in blueprint for vehicle $TRUCK - initialisation failed."
TRACK_REPORT="Talmor_Tank_AnimationHandler::Update - Track Anims Are Invalid"

start_server_on_pipe
host_level 2 TestLevel28
start_client a --watch "$TRUCK" --watch "$TANK" --sent-times
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "id 153 class $TRUCK_CLASS size " || fail "the client got no create message of the truck"
wait_for 60 "$WORK/a/out" "id 153 class $TANK_CLASS size " || fail "the client got no create message of the tank"
wait_for 60 "$WORK/a/out" "entity id $START_ANIM class $TRUCK_CLASS size 0 from $TRUCK " ||
    fail "the truck did not drive off"
wait_for 60 "$WORK/a/out" "entity id $START_ANIM class $TANK_CLASS size 0 from $TANK " ||
    fail "the tank did not drive off"
wait_for 30 "$ASSERTS" "$TRACK_REPORT" || fail "the tank's missing tracks were not reported"
REPORTS_AT_START=$(grep -caF "$TRACK_REPORT" "$ASSERTS")
OUT_AT=$(stat -c %s "$WORK/a/out")
# 10 s of the server's play, both vehicles driving.
wait_server_seconds 10 "$WORK/a/out" || fail "client a did not see the server play 10 s more"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the drive"

grep -qaF "$SKIN_REPORT" "$ASSERTS" || fail "the truck's missing skin parameter was not reported"
REPORTS=$(grep -caF "$TRACK_REPORT" "$ASSERTS")
# Over 10 s the server runs hundreds of frames; the report is written the first few times and then
# at each power of two of its count: a handful of lines, where one a frame would be hundreds.
[ "$REPORTS" -le $((REPORTS_AT_START + 12)) ] && [ "$REPORTS" -le 24 ] ||
    fail "the tank's report grew by $((REPORTS - REPORTS_AT_START)) lines in 10 s ($REPORTS in all)"

python3 - "$WORK/a/out" "$TRUCK" "$TANK" "$OUT_AT" << 'PYEOF' || fail "the vehicles did not go on driving for the 10 s"
import struct, sys
path, truck, tank, at = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
seen = {truck: [], tank: []}
with open(path, "rb") as f:
    f.seek(at)
    for line in f.read().decode(errors="replace").splitlines():
        words = line.split()
        if len(words) < 13 or words[1] != "entity" or words[3] != "152" or words[9] not in seen:
            continue
        x, y, z = struct.unpack_from("<3f", bytes.fromhex(words[words.index("data") + 1]), 20)
        seen[words[9]].append(x)
problems = []
for guid, xs in seen.items():
    if len(xs) < 3 or xs[-1] - xs[0] < 2.0:
        problems.append("vehicle %s: %d updates from x %s to %s" % (guid, len(xs), xs[:1], xs[-1:]))
print("updates in the 10 s: truck %d, tank %d" % (len(seen[truck]), len(seen[tank])))
if problems:
    sys.exit("; ".join(problems))
PYEOF

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server vehicle animation test passed"
exit "$FAILURES"
