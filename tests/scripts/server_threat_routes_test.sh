#!/bin/bash
# Routes under a threat on the real server binary, in a hosted match on the generated
# "TestLevel8" (tools/leveldata/talmor_leveldata_movement.h). Two movers (physics objects with
# brains: a soldier's body moves only by its animations, which the generated levels do not carry)
# walk courses of the same shape: from a start to a goal 20 m on, straight past three waypoints
# whose line-of-fire records give them an exposure radius of 10 m, with the threat at the middle
# one, or round a detour 8 m off. Both walk under a Modify Path Find whose settings (a threat
# object, kind 1000) name that waypoint. With the game's search kind 2001 the first reaches its
# goal while its replicated positions never enter the exposed waypoints; with kind 10 the second
# crosses them on its way to its goal.
# Usage: server_threat_routes_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_THREAT_ROUTES_TEST_INNER:-}" ]; then
    SERVER_THREAT_ROUTES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server threat routes test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_threat_routes_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_THREAT_ROUTES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The movers (kind 2001, kind 10), the origins of their courses and the message their arrival sends.
AVOIDING=8252
DIRECT=8253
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
for mover in "$DIRECT" "$AVOIDING"; do
    wait_for 120 "$CLIENT_OUT" "from $mover to 1 " ||
        fail "mover $mover did not arrive: $(grep -a " id $LOGIC_MESSAGE " "$CLIENT_OUT" | tail -3)"
done

# Each mover's records (id 152 of class 7, the position at bytes 20 to 31) against its course.
CHECK="$(python3 - "$CLIENT_OUT" "$AVOIDING" "$DIRECT" << 'PY'
import math, struct, sys
path, avoiding, direct = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
RADIUS = 2.0
ORIGINS = {avoiding: (50.0, -20.0), direct: (50.0, -50.0)}
def course(guid, dx):
    ox, oz = ORIGINS[guid]
    return (ox + dx, oz)
def field(words, key): return words[words.index(key) + 1]
records = {avoiding: [], direct: []}
for line in open(path, errors="replace"):
    w = line.split()
    if "data" not in w or "from" not in w or "id" not in w or "class" not in w:
        continue
    guid = int(field(w, "from"))
    if guid not in records or field(w, "id") != "152" or field(w, "class") != "7":
        continue
    data = bytes.fromhex(field(w, "data"))
    if len(data) >= 32:
        x, _, z = struct.unpack_from("<3f", data, 20)
        records[guid].append((x, z))
problems = []
for guid, name in ((avoiding, "kind 2001"), (direct, "kind 10")):
    walk = records[guid]
    if len(walk) < 10:
        problems.append("%s: only %d records" % (name, len(walk)))
        continue
    goal = course(guid, 20.0)
    if math.hypot(walk[-1][0] - goal[0], walk[-1][1] - goal[1]) > 0.5:
        problems.append("%s: the last record is at %.2f, %.2f, not within 0.5 m of the goal" % ((name,) + walk[-1]))
    exposed = [course(guid, dx) for dx in (5.0, 10.0, 15.0)]
    nearest = [min(math.hypot(x - wx, z - wz) for x, z in walk) for wx, wz in exposed]
    if guid == avoiding and min(nearest) <= RADIUS:
        problems.append("%s: entered an exposed waypoint (%s m from them)" % (name, ", ".join("%.2f" % d for d in nearest)))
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

[ "$FAILURES" -eq 0 ] && echo "server threat routes test passed"
exit "$FAILURES"
