#!/bin/bash
# Blocked and threatened routes of AI soldiers on the real server binary, in a hosted match on the
# generated "TestLevel16" (tools/leveldata/talmor_leveldata_blockedroutes.h). The soldiers' bodies
# are the generated skin whose walk carries its root 1.5 m a second, so only the animation moves
# them.
# - The blocked soldier and a waypoint blocker volume over its row's only middle link start
#   inactive: until a player names the level's action both stay so, and the soldier neither moves
#   nor fails. The action trigger then sends one block activating the blocker and then the
#   soldier. The soldier's Move To to the row's end finds no route: its tree's failure branch
#   sends the level's message from it, once and only after the action, and it never moves.
# - Two soldiers walk threat courses of the same shape under a Modify Path Find naming a threat at
#   the course's middle waypoint: straight along +z past three waypoints whose line-of-fire records
#   give them an exposure radius of 10 m, or round a detour more than 10 m from the threat. With the
#   game's search kind 2001 the first reaches its goal by the detour's waypoints while its
#   replicated positions never enter the exposed waypoints; with kind 10 the second crosses all
#   three on its way to its goal.
# Usage: server_soldier_routes_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SOLDIER_ROUTES_TEST_INNER:-}" ]; then
    SERVER_SOLDIER_ROUTES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server soldier routes test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_soldier_routes_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SOLDIER_ROUTES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
# The test clients confirm no loadout, so the players' actors on the soldiers' skin stand unarmed.
EXPECTED_REPORTS+=("has no current weapon")
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's soldiers, its blocker and the message their events send.
BLOCKED=8650
AVOIDING=8652
DIRECT=8653
BLOCKER=8660
LOGIC_MESSAGE=32769
# The action that sets the level's trigger off, named by client a once the test has looked at
# the level before it (the gate file has a line).
CLOSE_ACTION=51a79330
GATE="$WORK/gate"

start_server_on_pipe
host_level 2 TestLevel16
# Client a shows the server's stamps, by which the test waits for a stretch of its play.
start_client a --action-gate "$GATE" --gated-action "$CLOSE_ACTION" --sent-times
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# What the server answers to one typed line.
answer_since() { # typed-line pattern
    local at answers
    at="$(stat -c %s "$OUT")"
    answers="$(plain < "$OUT" | grep -caiE "$2")"
    type_lines "$1"
    local end=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$end" ] && [ "$(plain < "$OUT" | grep -caiE "$2")" -le "$answers" ]; do sleep 0.2; done
    tail -c +$((at + 1)) "$OUT" | plain | grep -aiE "$2" | head -n 1
}
CLIENT_OUT="$WORK/a/out"
# Before the action: after three seconds of the server's play, the blocker and the soldier
# inactive, the soldier at its start, no failure.
wait_server_seconds 3 "$CLIENT_OUT" || fail "the server did not play on: no message stamped 3 s later"
BEFORE_BLOCKER="$(answer_since "Entity.GetProperty $BLOCKER is active" "^Is Active: ")"
BEFORE_SOLDIER="$(answer_since "Entity.GetProperty $BLOCKED is active" "^Is Active: ")"
BEFORE_AT="$(answer_since "Entity.GetProperty $BLOCKED Position" "^Position: ")"
echo "before the action: the blocker $BEFORE_BLOCKER; the soldier $BEFORE_SOLDIER, $BEFORE_AT"
echo "$BEFORE_BLOCKER" | grep -qiE "Is Active: (false|0)\b" || fail "the blocker is active before the level's event: '$BEFORE_BLOCKER'"
echo "$BEFORE_SOLDIER" | grep -qiE "Is Active: (false|0)\b" || fail "the blocked soldier is active before the level's event: '$BEFORE_SOLDIER'"
grep -qaE " id $LOGIC_MESSAGE .*from $BLOCKED to 1 " "$WORK/a/out" "$WORK/b/out" &&
    fail "the blocked soldier's failure branch ran before the level's event"

echo "close" >> "$GATE"
wait_for 60 "$CLIENT_OUT" "action $CLOSE_ACTION sent" || fail "client a did not name the action that closes the row"
wait_all 60 "from $BLOCKED to 1 " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client did not get the blocked soldier's failure message: $(grep -a " id $LOGIC_MESSAGE " "$CLIENT_OUT" | tail -3)"
for mover in "$DIRECT" "$AVOIDING"; do
    wait_all 120 "from $mover to 1 " "$WORK/a/out" "$WORK/b/out" ||
        fail "soldier $mover did not arrive: $(grep -a " id $LOGIC_MESSAGE " "$CLIENT_OUT" | tail -3)"
done

# Once the soldiers have arrived.
BLOCKED_AT="$(answer_since "Entity.GetProperty $BLOCKED Position" "^Position: ")"
BLOCKER_ACTIVE="$(answer_since "Entity.GetProperty $BLOCKER is active" "^Is Active: ")"
SOLDIER_ACTIVE="$(answer_since "Entity.GetProperty $BLOCKED is active" "^Is Active: ")"
echo "the blocked soldier: $BLOCKED_AT, $SOLDIER_ACTIVE; the blocker: $BLOCKER_ACTIVE"
echo "$BLOCKER_ACTIVE" | grep -qiE "Is Active: (true|1)\b" || fail "the blocker is not active: '$BLOCKER_ACTIVE'"
echo "$SOLDIER_ACTIVE" | grep -qiE "Is Active: (true|1)\b" || fail "the blocked soldier is not active: '$SOLDIER_ACTIVE'"

# The blocked soldier's failure reached each client once, after client a named the action.
ACTION_LINE="$(grep -naF "action $CLOSE_ACTION sent" "$CLIENT_OUT" | head -1 | cut -d: -f1)"
FAILED_LINE="$(grep -naE "id $LOGIC_MESSAGE .*from $BLOCKED to 1 " "$CLIENT_OUT" | head -1 | cut -d: -f1)"
[ -n "$ACTION_LINE" ] && [ -n "$FAILED_LINE" ] && [ "$FAILED_LINE" -gt "$ACTION_LINE" ] ||
    fail "client a heard of the blocked soldier's failure (line ${FAILED_LINE:-none}) before it named the action (line ${ACTION_LINE:-none})"
for c in a b; do
    [ "$(grep -caE " id $LOGIC_MESSAGE .*from $BLOCKED to 1 " "$WORK/$c/out")" -eq 1 ] ||
        fail "client $c got the blocked soldier's message other than once: $(grep -a " id $LOGIC_MESSAGE " "$WORK/$c/out")"
    for mover in "$DIRECT" "$AVOIDING"; do
        [ "$(grep -caE " id $LOGIC_MESSAGE .*from $mover to 1 " "$WORK/$c/out")" -eq 1 ] ||
            fail "client $c got soldier $mover's arrival other than once: $(grep -a " id $LOGIC_MESSAGE " "$WORK/$c/out")"
    done
done

# The soldiers' records (id 152 of the actors' class 32769, the position at bytes 20 to 31)
# against their rows and courses.
CHECK="$(python3 - "$CLIENT_OUT" "$BLOCKED" "$AVOIDING" "$DIRECT" "$BLOCKED_AT" << 'PY'
import math, re, struct, sys
path, blocked, avoiding, direct, blocked_at = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
RADIUS = 2.0
ROW_START = (20.0, -40.0)
ORIGINS = {avoiding: (40.0, -40.0), direct: (60.0, -40.0)}
def course(guid, dz):
    ox, oz = ORIGINS[guid]
    return (ox, oz + dz)
def field(words, key): return words[words.index(key) + 1]
records = {blocked: [], avoiding: [], direct: []}
for line in open(path, errors="replace"):
    w = line.split()
    if "data" not in w or "from" not in w or "id" not in w or "class" not in w:
        continue
    guid = int(field(w, "from"))
    if guid not in records or field(w, "id") != "152" or field(w, "class") != "32769":
        continue
    data = bytes.fromhex(field(w, "data"))
    if len(data) >= 32:
        x, _, z = struct.unpack_from("<3f", data, 20)
        records[guid].append((x, z))
def numbers(text): return [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?", text)]
problems = []
# The blocked soldier never left its start.
if not records[blocked]:
    problems.append("no records of the blocked soldier")
moved = [p for p in records[blocked] if math.hypot(p[0] - ROW_START[0], p[1] - ROW_START[1]) > 0.5]
if moved:
    problems.append("the blocked soldier moved: %s" % [(round(x, 2), round(z, 2)) for x, z in moved[-4:]])
n = numbers(blocked_at)
if len(n) < 3 or math.hypot(n[0] - ROW_START[0], n[2] - ROW_START[1]) > 0.5:
    problems.append("the server's blocked soldier stands at '%s', not at its start" % blocked_at)
# The threat courses.
for guid, name in ((avoiding, "kind 2001"), (direct, "kind 10")):
    walk = records[guid]
    if len(walk) < 10:
        problems.append("%s: only %d records" % (name, len(walk)))
        continue
    start, goal = course(guid, 0.0), course(guid, 20.0)
    if math.hypot(walk[0][0] - start[0], walk[0][1] - start[1]) > 0.5:
        problems.append("%s: the first record is at %.2f, %.2f, not its start" % ((name,) + walk[0]))
    if math.hypot(walk[-1][0] - goal[0], walk[-1][1] - goal[1]) > 0.5:
        problems.append("%s: the last record is at %.2f, %.2f, not within 0.5 m of the goal" % ((name,) + walk[-1]))
    exposed = [course(guid, dz) for dz in (5.0, 10.0, 15.0)]
    nearest = [min(math.hypot(x - wx, z - wz) for x, z in walk) for wx, wz in exposed]
    if guid == avoiding and min(nearest) <= RADIUS:
        problems.append("%s: entered an exposed waypoint (%s m from them)" % (name, ", ".join("%.2f" % d for d in nearest)))
    # The avoiding soldier went round by the detour's waypoints.
    detour = [(ORIGINS[guid][0] + dx, ORIGINS[guid][1] + dz) for dx, dz in ((-8.0, 3.0), (-11.0, 10.0), (-8.0, 17.0))]
    passed = [min(math.hypot(x - wx, z - wz) for x, z in walk) for wx, wz in detour]
    if guid == avoiding and max(passed) > RADIUS:
        problems.append("%s: did not walk by every detour waypoint (%s m from them)" % (name, ", ".join("%.2f" % d for d in passed)))
    if guid == direct and max(nearest) > RADIUS:
        problems.append("%s: did not cross every exposed waypoint (%s m from them)" % (name, ", ".join("%.2f" % d for d in nearest)))
print("; ".join(problems))
PY
)"
[ -z "$CHECK" ] || fail "$CHECK"
# Nothing about the threat's line-of-fire data or the settings' blocks was reported.
grep -qaE "LOF Data needs to be included|test parameters of type" "$ASSERTS" 2> /dev/null &&
    fail "the settings or the line-of-fire data were refused: $(grep -aE "LOF Data|test parameters of type" "$ASSERTS" | head -3)"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server soldier routes test passed"
exit "$FAILURES"
