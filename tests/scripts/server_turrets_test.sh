#!/bin/bash
# Turrets on the real server binary, in a match on the generated "TestLevel1": an active turret
# (GUID 7550) whose blueprint gives it the level's rifle and no aim ranges, an inactive turret
# (7551), an infantry squad (7552) and two action triggers that send the squad the use-turret
# message (0x8010) naming one turret each. Both client machines get the active turret's create
# message (153, class 0x8018): the ranges of 90 and 30 degrees in radians (about 1.5708 and
# 0.5236), the mount position at the turret's place, the inventory with the rifle, and the
# server's body handle. A client names both actions: the message naming the inactive turret is
# reported with that turret's GUID, the one naming the active turret is not.
# Usage: server_turrets_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TURRETS_TEST_INNER:-}" ]; then
    SERVER_TURRETS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server turrets test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_turrets_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TURRETS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The squad is sent to the inactive turret on purpose.
EXPECTED_REPORTS+=("TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET - Turret Guid is either not set, or turret entity is Inactive")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's turrets and actions (tools/leveldata/talmor_leveldata_turrets.h).
TURRET=7550
INACTIVE_TURRET=7551
USE_ACTION=51a77551
USE_INACTIVE_ACTION=51a77552
TURRET_CLASS=32792

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_OPTIONS=(--received 153)
start_client a --action-wait 4 --action "$USE_ACTION" --action "$USE_INACTIVE_ACTION"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The active turret's create message on both machines, decoded from its end: the two ranges, the
# mount position (-20, 0, 30), the inventory block naming the rifle, and a body handle.
for c in a b; do
    wait_for 30 "$WORK/$c/out" " from $TURRET to 2 data " ||
        fail "client $c got no create message of the turret"
    python3 - "$WORK/$c/out" "$TURRET_CLASS" "$TURRET" << 'PYEOF' || fail "client $c's turret create message is not the turret's"
import re, struct, sys
lines = [l for l in open(sys.argv[1], errors="replace")
         if re.search(r" id 153 class %s size \d+ from %s " % (sys.argv[2], sys.argv[3]), l)]
if len(lines) != 1:
    sys.exit("%d create messages of the turret" % len(lines))
data = bytes.fromhex(lines[0].split(" data ")[1].strip())
mount = struct.pack("<3f", -20.0, 0.0, 30.0)
at = data.rfind(mount)
if at < 8:
    sys.exit("no mount position after the ranges")
yaw, pitch = struct.unpack("<2f", data[at - 8:at])
if abs(yaw - 1.5708) > 1e-4 or abs(pitch - 0.5236) > 1e-4:
    sys.exit("ranges %f %f" % (yaw, pitch))
inventory = data[at + 12:-4]
if struct.pack("<I", 0x51A76751) not in inventory:
    sys.exit("the inventory block does not name the rifle")
(body,) = struct.unpack("<I", data[-4:])
if body == 0xFFFFFFFF:
    sys.exit("no body handle")
PYEOF
done

wait_for 40 "$WORK/a/out" "action $USE_INACTIVE_ACTION sent" || fail "the client did not name both actions"
wait_for 20 "$ASSERTS" "check you tools setups. Turret Guid $INACTIVE_TURRET" ||
    fail "the squad's message naming the inactive turret was not reported"
grep -aF "Talmor_ServerEntity_Squad::HandleMessage," -A2 "$ASSERTS" | grep -qaF "TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET - " ||
    fail "the report did not name the squad's use-turret message"
grep -qaF "Turret Guid $TURRET" "$ASSERTS" && fail "the message naming the active turret was reported"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server turrets test passed"
exit "$FAILURES"
