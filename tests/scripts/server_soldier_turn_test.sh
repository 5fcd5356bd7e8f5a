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
# A second soldier gets two 108-byte AI cover entry records (no animation, a 1 s track to 3 m
# ahead of it, facing back):
# - the first, with a NaN target x, is reported "Invalid target position for move" once and the
#   soldier does not move;
# - after the second the records show it at the target (short of it by at most a frame's travel),
#   facing back, within 1.2 s of setting off,
#   and staying there; the server's "Entity.GetProperty" answer agrees.
# A third soldier's tree moves it to a point 8 m behind it: its records show it turn on the spot
# to face the point (within 10 degrees) before it has moved 0.2 m, then walk there (within 0.5 m)
# along its row without going back, and its tree then tells the clients it arrived.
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
# The level's first AI turn record (a NaN angle) and first AI cover entry (a NaN target), which
# the test counts below.
EXPECTED_REPORTS+=("Invalid turn angle for move." "Invalid target position for move")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's soldier, its actions and the message its tree sends.
SOLDIER=8600
NAN_ACTION=51a79130
QUARTER_ACTION=51a79131
COVER_SOLDIER=8602
NAN_COVER_ACTION=51a79132
COVER_ACTION=51a79133
WALKER=8603
LOGIC_MESSAGE=32769

start_server_on_pipe
host_level 2 TestLevel15
# The actions go well after the soldiers' trees have started, 2 s apart; the order is checked below.
start_client a --action-wait 8 --action-gap 2 --action "$NAN_ACTION" --action "$QUARTER_ACTION" \
    --action "$NAN_COVER_ACTION" --action "$COVER_ACTION" --sent-times
start_client b --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

CLIENT_OUT="$WORK/a/out"
for guid in "$SOLDIER" "$COVER_SOLDIER"; do
    wait_all 30 "from $guid to 1 " "$WORK/a/out" "$WORK/b/out" ||
        fail "a client did not hear from soldier $guid's tree: $(grep -a " id $LOGIC_MESSAGE " "$CLIENT_OUT" | tail -3)"
done
wait_all 60 "from $WALKER to 1 " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client did not hear the walker arrive: $(grep -a " id $LOGIC_MESSAGE " "$CLIENT_OUT" | tail -3)"
wait_for 40 "$CLIENT_OUT" "action $COVER_ACTION sent" || fail "the client did not name the cover entry's action"
# The cover entry's track runs 1 s; the records of the seconds after it are what is checked.
for c in a b; do
    wait_server_seconds 3 "$WORK/$c/out" || fail "client $c did not see the server play three seconds more"
done
answer_position() { # guid
    local at answers
    at="$(stat -c %s "$OUT")"
    answers="$(plain < "$OUT" | grep -caE "^Position: ")"
    type_lines "Entity.GetProperty $1 Position"
    wait_for 10 "$OUT" "Position: " "$((answers + 1))" || return
    tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n 1
}
COVER_AT="$(answer_position "$COVER_SOLDIER")"
echo "the server's cover soldier: $COVER_AT"

# The soldier's records (id 152 of the actors' class 32769): the orientation at bytes 4 to 19
# (x, y, z, w), the position at 20 to 31. Each record is placed against the moments the client
# named its actions.
CHECK="$(python3 - "$CLIENT_OUT" "$SOLDIER" "$COVER_SOLDIER" "$COVER_AT" "$WALKER" \
    "$NAN_ACTION" "$QUARTER_ACTION" "$NAN_COVER_ACTION" "$COVER_ACTION" << 'PY'
import math, re, struct, sys
path, soldier, cover, cover_at, walker = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
actions = sys.argv[6:]
TARGET = (16.0, 0.0, -9.0)
def field(words, key): return words[words.index(key) + 1]
def yaw(q):
    x, y, z, w = q
    # The forward (0, 0, 1) turned by the quaternion, on the ground plane.
    fx = 2.0 * (x * z + w * y)
    fz = 1.0 - 2.0 * (x * x + y * y)
    return math.degrees(math.atan2(fx, fz))
def apart(a, b): return abs((a - b + 180.0) % 360.0 - 180.0)
# Records by soldier and by the last action named before them: (time in ms, yaw, position).
phase = 0
records = {soldier: [[] for _ in range(5)], cover: [[] for _ in range(5)], walker: [[] for _ in range(5)]}
for line in open(path, errors="replace"):
    w = line.split()
    for i, action in enumerate(actions):
        if "action %s sent" % action in line:
            phase = i + 1
    if "data" not in w or "from" not in w or "id" not in w or "class" not in w:
        continue
    guid = int(field(w, "from"))
    if guid not in records or field(w, "id") != "152" or field(w, "class") != "32769":
        continue
    data = bytes.fromhex(field(w, "data"))
    if len(data) >= 32:
        records[guid][phase].append((int(w[0]), yaw(struct.unpack_from("<4f", data, 4)),
                                     struct.unpack_from("<3f", data, 20)))
problems = []
turner = records[soldier]
if not turner[0] or not turner[2]:
    problems.append("no record of the turning soldier before the actions or after its turn")
else:
    _, start_yaw, start_pos = turner[0][-1]
    moved = [r for r in turner[1] if apart(r[1], start_yaw) > 2.0]
    if moved:
        problems.append("the NaN turn turned the soldier to %.1f from %.1f" % (moved[0][1], start_yaw))
    _, last_yaw, last_pos = (turner[4] or turner[3] or turner[2])[-1]
    if abs(apart(last_yaw, start_yaw) - 90.0) > 2.0:
        problems.append("the soldier faces %.1f after the turn, %.1f degrees from its %.1f, not 90" % (last_yaw, apart(last_yaw, start_yaw), start_yaw))
    if any(math.isnan(v) for v in last_pos) or math.dist(last_pos, start_pos) > 0.3:
        problems.append("the turning soldier moved from %s to %s" % (start_pos, last_pos))
entrant = records[cover]
before = [r for p in range(4) for r in entrant[p]]
if not before or not entrant[4]:
    problems.append("no record of the cover soldier before its actions or after its entry")
else:
    _, start_yaw, start_pos = before[0]
    strayed = [r for r in before if any(math.isnan(v) for v in r[2]) or math.dist(r[2], start_pos) > 0.05]
    if strayed:
        problems.append("the cover soldier moved before its entry, to %s (the NaN entry?)" % (strayed[0][2],))
    # The track's last step falls short of its end by up to one frame's travel (3 m/s times the
    # server's frame time, which grows on a loaded machine): 0.2 m allows a 15 Hz frame. Where it
    # stopped is its last record; it arrived at the first record there.
    stop = entrant[4][-1]
    if math.dist(stop[2], TARGET) > 0.2:
        problems.append("the cover soldier never reached the target: last at %s" % (stop[2],))
    else:
        first = next(r for r in entrant[4] if math.dist(r[2], stop[2]) <= 0.02)
        # Timed from the first record that shows the entry under way, so that the trigger's and
        # the network's delays do not count.
        began = next(r for r in entrant[4] if math.dist(r[2], start_pos) > 0.01)
        if first[0] - began[0] > 1200:
            problems.append("the cover soldier reached the target %d ms after it set off, not within 1200" % (first[0] - began[0]))
        later = [r for r in entrant[4] if r[0] >= first[0]]
        if any(math.dist(r[2], stop[2]) > 0.05 for r in later):
            problems.append("the cover soldier left the target: %s" % [tuple(round(v, 2) for v in r[2]) for r in later][-3:])
        # The track ends at its last step before the end, a few degrees short of its final turn.
        if apart(later[-1][1], 180.0) > 5.0:
            problems.append("the cover soldier faces %.1f at the target, not back (180)" % later[-1][1])
walk = [r for p in records[walker] for r in p]
WALK_START, WALK_END = (24.0, 0.0, -12.0), (24.0, 0.0, -20.0)
if len(walk) < 10:
    problems.append("only %d records of the walker" % len(walk))
else:
    _, walk_yaw, first_pos = walk[0]
    if math.dist(first_pos, WALK_START) > 0.2 or apart(walk_yaw, 0.0) > 2.0:
        problems.append("the walker starts at %s facing %.1f, not at its start facing +z" % (first_pos, walk_yaw))
    # Facing the point is 180 degrees: reached while still on the spot.
    left = next((r for r in walk if math.dist(r[2], WALK_START) > 0.2), None)
    if left is None:
        problems.append("the walker never left its start")
    elif apart(left[1], 180.0) > 10.0:
        problems.append("the walker left its start facing %.1f, not turned to the point behind it (180)" % left[1])
    if math.dist(walk[-1][2], WALK_END) > 0.5:
        problems.append("the walker's last record is at %s, not within 0.5 m of the point" % (walk[-1][2],))
    if any(b[2][2] > a[2][2] + 0.3 for a, b in zip(walk, walk[1:])):
        problems.append("the walker went back along its row")
    if any(abs(r[2][0] - WALK_START[0]) > 2.0 for r in walk):
        problems.append("the walker left its row")
n = [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?", cover_at)]
if len(n) < 3 or math.dist(n[:3], TARGET) > 0.2:
    problems.append("the server's cover soldier stands at '%s', not at the target" % cover_at)
print("; ".join(problems))
PY
)"
[ -z "$CHECK" ] || fail "$CHECK"
[ "$(grep -caF "Invalid turn angle for move." "$ASSERTS" 2> /dev/null)" -eq 1 ] ||
    fail "the NaN turn was reported other than once: $(grep -aF "turn angle" "$ASSERTS" 2> /dev/null | head -3)"
[ "$(grep -caF "Invalid target position for move" "$ASSERTS" 2> /dev/null)" -eq 1 ] ||
    fail "the NaN cover entry was reported other than once: $(grep -aF "target position" "$ASSERTS" 2> /dev/null | head -3)"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server soldier turn test passed"
exit "$FAILURES"
