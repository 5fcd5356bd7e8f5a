#!/bin/bash
# Turns an AI soldier on the spot by a level-authored move start on the real server binary, in a
# hosted match on the generated "TestLevel15" (tools/leveldata/talmor_leveldata_turnmoves.h): the
# soldier carries the default rifle, whose state data names the six turns of a generated 1 s
# turn. Once the soldier's tree has told the clients it runs, the test client names two actions:
# - the first trigger sends the soldier a 64-byte AI turn record with a NaN angle: the server
#   reports "Invalid turn angle for move." once, and the soldier does not turn;
# - the second sends the same record with +pi/2: the level's message reaches the server actor,
#   which passes it on to its client twin, whose movement system plays the turn; the test
#   client's records of the soldier show its facing turned by 90 degrees (within 2) from where
#   it stood, and its position unchanged.
# Usage: server_soldier_turn_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SOLDIER_TURN_TEST_INNER:-}" ]; then
    SERVER_SOLDIER_TURN_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server soldier turn test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_soldier_turn_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SOLDIER_TURN_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's soldier, its actions and the message its tree sends.
SOLDIER=8600
NAN_ACTION=51a79130
QUARTER_ACTION=51a79131
LOGIC_MESSAGE=32769

start_server_on_pipe
host_level 2 TestLevel15
# The actions go well after the soldier's tree has started; the order is checked below.
start_client a --action-wait 8 --action "$NAN_ACTION" --action "$QUARTER_ACTION"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

CLIENT_OUT="$WORK/a/out"
wait_all 30 "from $SOLDIER to 1 " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client did not hear from the soldier's tree: $(grep -a " id $LOGIC_MESSAGE " "$CLIENT_OUT" | tail -3)"
wait_for 30 "$CLIENT_OUT" "action $QUARTER_ACTION sent" || fail "the client did not name the turn's action"
# The turn's track runs 0.2 s; the records of a few seconds after it are what is checked.
sleep 4

# The soldier's records (id 152 of the actors' class 32769): the orientation at bytes 4 to 19
# (x, y, z, w), the position at 20 to 31. Each record is placed against the moments the client
# named its actions.
CHECK="$(python3 - "$CLIENT_OUT" "$SOLDIER" "$NAN_ACTION" "$QUARTER_ACTION" << 'PY'
import math, struct, sys
path, soldier, nan_action, quarter_action = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
def field(words, key): return words[words.index(key) + 1]
def yaw(q):
    x, y, z, w = q
    # The forward (0, 0, 1) turned by the quaternion, on the ground plane.
    fx = 2.0 * (x * z + w * y)
    fz = 1.0 - 2.0 * (x * x + y * y)
    return math.degrees(math.atan2(fx, fz))
phase = 0
records = [[], [], []]
for line in open(path, errors="replace"):
    if "action %s sent" % nan_action in line:
        phase = 1
        continue
    if "action %s sent" % quarter_action in line:
        phase = 2
        continue
    w = line.split()
    if "data" not in w or "from" not in w or "id" not in w or "class" not in w:
        continue
    if int(field(w, "from")) != soldier or field(w, "id") != "152" or field(w, "class") != "32769":
        continue
    data = bytes.fromhex(field(w, "data"))
    if len(data) >= 32:
        records[phase].append((yaw(struct.unpack_from("<4f", data, 4)), struct.unpack_from("<3f", data, 20)))
problems = []
before, after_nan, after_turn = records
if not before:
    problems.append("no record of the soldier before the actions")
elif not after_turn:
    problems.append("no record of the soldier after the turn's action")
else:
    start_yaw, start_pos = before[-1]
    def turned(y): return abs((y - start_yaw + 180.0) % 360.0 - 180.0)
    moved = [r for r in after_nan if turned(r[0]) > 2.0]
    if moved:
        problems.append("the NaN turn turned the soldier to %.1f from %.1f" % (moved[0][0], start_yaw))
    last_yaw, last_pos = after_turn[-1]
    if abs(turned(last_yaw) - 90.0) > 2.0:
        problems.append("the soldier faces %.1f after the turn, %.1f degrees from its %.1f, not 90" % (last_yaw, turned(last_yaw), start_yaw))
    if any(math.isnan(v) for v in last_pos) or math.dist(last_pos, start_pos) > 0.3:
        problems.append("the soldier moved from %s to %s" % (start_pos, last_pos))
print("; ".join(problems))
PY
)"
[ -z "$CHECK" ] || fail "$CHECK"
[ "$(grep -caF "Invalid turn angle for move." "$ASSERTS" 2> /dev/null)" -eq 1 ] ||
    fail "the NaN turn was reported other than once: $(grep -aF "turn angle" "$ASSERTS" 2> /dev/null | head -3)"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server soldier turn test passed"
exit "$FAILURES"
