#!/bin/bash
# Actor bodies on the real server binary. "TestLevel1" carries the actors' collision-proxy
# blueprints (type 0x5BCDCA76) and an AI actor placed 1 m above the floor: in a match the
# clients' records of that actor show it falling onto the floor and resting there within 2 s
# of its first record, and "Entity.GetProperty <guid> Position" agrees; its proxy is found, so
# nothing about collision proxies is reported. "TestLevel2" has the same actor but no proxy
# blueprints: the AI soldier's missing standing proxy 0x33E5E679 is reported once in Assert!.txt,
# and the actor still comes to rest on the floor on the built-in 0.2 m box, whose middle is at its
# origin: it rests 0.1 m up.
# Usage: server_actor_body_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ACTOR_BODY_TEST_INNER:-}" ]; then
    SERVER_ACTOR_BODY_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server actor body test skipped: no python3"; exit 0; }

WORK_ROOT="$(mktemp -d /tmp/server_actor_body_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ACTOR_BODY_TEST_KEEP:-}" ] || rm -rf "$WORK_ROOT"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
# The falling actor of the level data (tools/leveldata/talmor_leveldata_writer.h).
ACTOR=7410
MISSING_STANDING="Unable to get collision proxy BP with hash ID 0x33e5e679"

# Plays a match of one level with two clients and asks the actor's position a few seconds in;
# leaves the server's output in $WORK/out and its reports in $WORK/logfiles.
play_level() { # level, resting height
    WORK="$WORK_ROOT/$1"
    OUT="$WORK/out"
    mkdir -p "$WORK"
    install_server "$SERVER" "$DATA" "$WORK"
    start_server_on_pipe
    host_level 2 "$1"
    CLIENT_SECONDS=40
    CLIENT_PIDS=()
    # Each line carries the server's stamp of its message: the fall is timed on the server's frames.
    start_client a --sent-times
    start_client b --sent-times
    wait_joined a b
    type_lines "Dedicated.StartMatch"
    wait_all 40 " id 32862 " "$WORK/a/out" "$WORK/b/out" || fail "$1: a client did not get the match start"
    wait_for 20 "$WORK/a/out" "from $ACTOR " || fail "$1: client a got nothing of actor $ACTOR"
    # The body falls for a few tenths of a second: asked once both clients have seen it rest.
    local end=$((SECONDS + 30))
    until { [ -z "$(check_fall "$WORK/a/out" "$2")" ] && [ -z "$(check_fall "$WORK/b/out" "$2")" ]; } ||
        [ "$SECONDS" -ge "$end" ]; do
        sleep 0.2
    done
    type_lines "Entity.GetProperty $ACTOR Position"
    wait_for 20 "$OUT" "Position: " || fail "$1: the actor did not answer its position"
    type_lines "Quit"
    exec 7>&-
    wait "$SERVER_PID"
    SERVER_PID=""
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    CLIENT_PIDS=()
}

# The height of the actor in each client-update record a client logged ("<ms> ... id 152 class
# 32769 ... from <guid> ... data HEX", the position at bytes 20 to 31): it starts 1 m up, falls,
# and from within 2 s of the first record on rests at the height its box gives (up is -y).
check_fall() { # client output, resting height
    python3 - "$1" "$ACTOR" "$2" << 'PY'
import re, struct, sys
path, actor, rest = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
def field(words, key): return words[words.index(key) + 1]
heights = []
heard = []
for line in open(path, errors="replace"):
    w = line.split()
    if len(w) > 2 and w[-2] == "sent":
        heard.append(float(w[-1]) * 1000.0)
    if not re.match(r"^\d+$", w[0] if w else "") or "data" not in w or "from" not in w or "id" not in w:
        continue
    if field(w, "id") != "152" or field(w, "class") != "32769" or int(field(w, "from")) != actor:
        continue
    data = bytes.fromhex(field(w, "data"))
    if len(data) < 32:
        print("a record of %d bytes" % len(data)); sys.exit(0)
    # In milliseconds: the server's stamp when the client shows it, else when the record came.
    t = float(w[-1]) * 1000.0 if w[-2] == "sent" else int(w[0])
    heights.append((t, struct.unpack_from("<3f", data, 20)[1]))
if not heights:
    print("no record of the actor"); sys.exit(0)
# Timed from the last record at its start height: records come during the match's fade-in, when
# the server's game does not run, and a loaded machine can draw that out for seconds.
first = next((t0 for (t0, y0), (_, y1) in zip(heights, heights[1:]) if abs(y1 - heights[0][1]) > 0.001), heights[0][0])
resting = [t for t, y in heights if abs(y - rest) < 0.02]
problems = []
# A loaded machine can stall the server itself: a stretch in which the client heard nothing at
# all from it is no time of the fall.
heard.sort()
def stalled(t1, t2):
    inside = [t for t in heard if t1 <= t <= t2]
    return sum(max(0.0, b - a - 200.0) for a, b in zip(inside, inside[1:]))
if not resting or resting[0] - first - stalled(first, resting[0]) > 2000:
    problems.append("not resting on the floor within 2 s of its fall: heights %s" % [round(y, 3) for _, y in heights[:12]])
if any(y < -1.01 for _, y in heights):
    problems.append("above its start: %s" % min(y for _, y in heights))
if any(y2 < y1 - 0.01 for (_, y1), (_, y2) in zip(heights, heights[1:])):
    problems.append("rose on the way down: %s" % [round(y, 3) for _, y in heights[:12]])
if resting and any(abs(y - rest) >= 0.02 for t, y in heights if t >= resting[0]):
    problems.append("left the floor after resting: %s" % [round(y, 3) for t, y in heights if t >= resting[0]][:12])
print("; ".join(problems))
PY
}
check_position() { # level, resting height
    local answer
    answer="$(answer "$OUT" "Entity.GetProperty $ACTOR Position")"
    python3 - "$answer" "$2" << 'PY' || fail "$1: the actor answered '$answer', not its resting place at -6, $2, 6"
import sys
words = sys.argv[1].replace("Position:", "").replace(",", " ").split()
x, y, z = (float(v) for v in words[:3])
rest = float(sys.argv[2])
sys.exit(0 if abs(x + 6.0) < 0.05 and abs(y - rest) < 0.02 and abs(z - 6.0) < 0.05 else 1)
PY
}

# --- TestLevel1: the proxies are there.
play_level TestLevel1 0
for c in a b; do
    CHECK="$(check_fall "$WORK/$c/out" 0)"
    [ -z "$CHECK" ] || fail "TestLevel1, client $c: $CHECK"
done
check_position TestLevel1 0
grep -qaF "Unable to get collision proxy BP" "$WORK/logfiles/Assert!.txt" 2> /dev/null &&
    fail "TestLevel1 reported a missing collision proxy: $(grep -aF "Unable to get collision proxy BP" "$WORK/logfiles/Assert!.txt")"
grep -qaF "physics won't be set up" "$WORK/logfiles/Assert!.txt" 2> /dev/null && fail "TestLevel1 set up an actor without physics"

# --- TestLevel2: no proxies; the small built-in box still carries the actor onto the floor.
play_level TestLevel2 -0.1
for c in a b; do
    CHECK="$(check_fall "$WORK/$c/out" -0.1)"
    [ -z "$CHECK" ] || fail "TestLevel2, client $c: $CHECK"
done
check_position TestLevel2 -0.1
grep -qaF "physics won't be set up" "$WORK/logfiles/Assert!.txt" 2> /dev/null && fail "TestLevel2 set up an actor without physics"
[ "$(grep -caF "$MISSING_STANDING" "$WORK/logfiles/Assert!.txt" 2> /dev/null)" -eq 1 ] ||
    fail "TestLevel2 did not report the missing standing proxy exactly once: $(grep -caF "$MISSING_STANDING" "$WORK/logfiles/Assert!.txt" 2> /dev/null)"

[ "$FAILURES" -eq 0 ] && echo "server actor body test passed"
exit "$FAILURES"
