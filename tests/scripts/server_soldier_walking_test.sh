#!/bin/bash
# Walks along waypoint routes on the real server binary, in a hosted match on the generated
# "TestLevel8" (tools/leveldata/talmor_leveldata_movement.h). The walker (a physics object with a
# brain: a soldier's body moves only by its animations, which the generated levels do not carry)
# runs a tree that moves it to the end of an L of waypoints: the test client's records of the
# walker show it moving along the waypoints (never farther from the L than a waypoint's radius,
# passing each of them) until it stands within 0.5 m of the point, and its tree's next branch then
# sends the level's message.
# The blocked soldier's route to the end of its row has one link, which an active waypoint blocker
# holds: its Move To fails, its tree's failure branch sends the level's message from it, and it
# stays where it stood.
# Usage: server_soldier_walking_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SOLDIER_WALKING_TEST_INNER:-}" ]; then
    SERVER_SOLDIER_WALKING_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server soldier walking test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_soldier_walking_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SOLDIER_WALKING_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's soldiers and the message their events send.
WALKER=8250
BLOCKED=8251
LOGIC_MESSAGE=32769

start_server_on_pipe
host_level 2 TestLevel8
start_client a
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

CLIENT_OUT="$WORK/a/out"
wait_all 90 "from $WALKER to 1 " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client did not get the walker's arrival message: $(grep -a " id $LOGIC_MESSAGE " "$CLIENT_OUT" | tail -3)"
wait_all 30 "from $BLOCKED to 1 " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client did not get the blocked soldier's failure message: $(grep -a " id $LOGIC_MESSAGE " "$CLIENT_OUT" | tail -3)"

# What the server's copies answer once the walker has arrived.
answer_position() { # guid
    local at answers
    at="$(stat -c %s "$OUT")"
    # Counted before the line goes in: the answer may come before a later count is taken.
    answers="$(plain < "$OUT" | grep -caE "^Position: ")"
    type_lines "Entity.GetProperty $1 Position"
    wait_for 10 "$OUT" "Position: " "$((answers + 1))" || return
    tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n 1
}
WALKER_AT="$(answer_position "$WALKER")"
BLOCKED_AT="$(answer_position "$BLOCKED")"

# The walker's records (id 152 of class 7, the position at bytes 20 to 31) against its L, and the
# blocked soldier's (class 32769) against its start; the server's answers against the ends.
CHECK="$(python3 - "$CLIENT_OUT" "$WALKER" "$BLOCKED" "$WALKER_AT" "$BLOCKED_AT" << 'PY'
import math, re, struct, sys
path, walker, blocked, walker_at, blocked_at = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
L = [(20.0, -20.0), (25.0, -20.0), (30.0, -20.0), (30.0, -15.0), (30.0, -10.0)]
RADIUS = 2.0
ROW_START = (20.0, -40.0)
def field(words, key): return words[words.index(key) + 1]
records = {walker: [], blocked: []}
for line in open(path, errors="replace"):
    w = line.split()
    if "data" not in w or "from" not in w or "id" not in w or "class" not in w:
        continue
    guid = int(field(w, "from"))
    if field(w, "id") != "152" or field(w, "class") != {walker: "7", blocked: "32769"}.get(guid):
        continue
    data = bytes.fromhex(field(w, "data"))
    if guid in records and len(data) >= 32:
        records[guid].append(struct.unpack_from("<3f", data, 20))
def segment_distance(p, a, b):
    ax, az = a; bx, bz = b; px, pz = p
    dx, dz = bx - ax, bz - az
    t = max(0.0, min(1.0, ((px - ax) * dx + (pz - az) * dz) / (dx * dx + dz * dz)))
    return math.hypot(px - (ax + t * dx), pz - (az + t * dz))
def to_route(p): return min(segment_distance(p, a, b) for a, b in zip(L, L[1:]))
def numbers(text): return [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?", text)]
problems = []
walk = [(x, z) for x, _, z in records[walker]]
if len(walk) < 10:
    problems.append("only %d records of the walker" % len(walk))
else:
    far = max(walk, key=to_route)
    if to_route(far) > RADIUS + 0.1:
        problems.append("the walker left its waypoints at %.2f, %.2f (%.2f m from the L)" % (far[0], far[1], to_route(far)))
    # A walk that cut the corner from the first waypoint to the last would pass (25, -15).
    for i, wp in enumerate(L):
        if min(math.hypot(x - wp[0], z - wp[1]) for x, z in walk) > RADIUS:
            problems.append("the walker never came within %.1f m of waypoint %d" % (RADIUS, i))
    end = L[-1]
    if math.hypot(walk[0][0] - L[0][0], walk[0][1] - L[0][1]) > 0.5:
        problems.append("the walker's first record is at %.2f, %.2f, not its start" % walk[0])
    if math.hypot(walk[-1][0] - end[0], walk[-1][1] - end[1]) > 0.5:
        problems.append("the walker's last record is at %.2f, %.2f, not within 0.5 m of the point" % walk[-1])
    progress = [math.hypot(x - end[0], z - end[1]) for x, z in walk]
    if len(set(round(d, 1) for d in progress)) < 5:
        problems.append("the walker's records show no walk: %s" % walk[:8])
n = numbers(walker_at)
if len(n) < 3 or math.hypot(n[0] - L[-1][0], n[2] - L[-1][1]) > 0.5:
    problems.append("the server's walker stands at '%s', not within 0.5 m of the point" % walker_at)
n = numbers(blocked_at)
if len(n) < 3 or math.hypot(n[0] - ROW_START[0], n[2] - ROW_START[1]) > 0.5:
    problems.append("the blocked soldier stands at '%s', not at its start" % blocked_at)
if any(math.hypot(x - ROW_START[0], z - ROW_START[1]) > 0.5 for x, _, z in records[blocked]):
    problems.append("the blocked soldier moved: %s" % [(round(x, 2), round(z, 2)) for x, _, z in records[blocked]][-4:])
print("; ".join(problems))
PY
)"
[ -z "$CHECK" ] || fail "$CHECK"
# The failure came from the search, not from a walk that got stuck: a soldier that found a route
# turns towards it first, and its turn move reaches no animation on this server.
grep -qaF "From: $BLOCKED ID:KELTO_MSG_MOVE_START" "$ASSERTS" 2> /dev/null &&
    fail "the blocked soldier started a walk past the blocker"
# Each mover took one branch only.
for c in a b; do
    [ "$(grep -caE " id $LOGIC_MESSAGE .*from $WALKER to 1 " "$WORK/$c/out")" -eq 1 ] ||
        fail "client $c got the walker's message other than once: $(grep -a " id $LOGIC_MESSAGE " "$WORK/$c/out")"
    [ "$(grep -caE " id $LOGIC_MESSAGE .*from $BLOCKED to 1 " "$WORK/$c/out")" -eq 1 ] ||
        fail "client $c got the blocked soldier's message other than once: $(grep -a " id $LOGIC_MESSAGE " "$WORK/$c/out")"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_Brain::ShutdownStatic" "$ASSERTS" 2> /dev/null && fail "behaviours were left at Quit"

[ "$FAILURES" -eq 0 ] && echo "server soldier walking test passed"
exit "$FAILURES"
