#!/bin/bash
# Carries an AI soldier through a game scene on the real server binary, in a hosted match on the
# generated "TestLevel23" (tools/leveldata/talmor_leveldata_gamescene.h): two game-scene nodes
# joined by a straight 7 m link whose own tree moves its actor along the curve on the link's
# timing (4 s), and a soldier whose brain starts it at the first node, whose own tree holds it
# there for 2 s. The test client's records of the soldier show it standing at the first node,
# then along the link, then at the end node about 4 s after it set off; the link's event 3.5 m
# along sends its level block, which every client machine gets once, from the link, while the
# soldier is on its way. The server's soldier then stands at the end node.
# Usage: server_game_scene_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GAME_SCENE_TEST_INNER:-}" ]; then
    SERVER_GAME_SCENE_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server game scene test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_game_scene_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_GAME_SCENE_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
# The level's soldier, its link, and the message the link's event sends.
SOLDIER=9050
LINK=9053
LOGIC_MESSAGE=32769

start_server_on_pipe
host_level 2 TestLevel23
# Each line carries the server's stamp of its message: the records' gaps are the server's own.
start_client a --sent-times
start_client b --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

wait_all 60 "from $LINK to 1 " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client did not get the link event's message: $(grep -a " id $LOGIC_MESSAGE " "$WORK/a/out" | tail -3)"

# Records of the soldier standing at the end node, then a while more, so that a second
# message or a move on would show.
at_end() { # client
    python3 - "$WORK/$1/out" "$SOLDIER" << 'PY'
import struct, sys
last = None
for line in open(sys.argv[1], errors="replace"):
    w = line.split()
    if "data" not in w or "from" not in w or "id" not in w or "class" not in w:
        continue
    f = lambda k: w[w.index(k) + 1]
    if f("from") == sys.argv[2] and f("id") == "152" and f("class") == "32769":
        data = bytes.fromhex(f("data"))
        if len(data) >= 32:
            last = struct.unpack_from("<3f", data, 20)
sys.exit(0 if last and abs(last[0] + 20.0) < 0.15 and abs(last[2] - 27.0) < 0.15 else 1)
PY
}
end=$((SECONDS + 20))
until at_end a && at_end b; do
    [ "$SECONDS" -lt "$end" ] || { fail "the clients did not see the soldier reach the end node"; break; }
    sleep 0.5
done
for c in a b; do
    wait_server_seconds 2 "$WORK/$c/out" || fail "client $c did not see the server play two seconds more"
done

answer_position() { # guid
    local at answers
    at="$(stat -c %s "$OUT")"
    answers="$(plain < "$OUT" | grep -caE "^Position: ")"
    type_lines "Entity.GetProperty $1 Position"
    wait_for 10 "$OUT" "Position: " "$((answers + 1))" || return
    tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n 1
}
SOLDIER_AT="$(answer_position "$SOLDIER")"
echo "the server's soldier: $SOLDIER_AT"

# Each client's records of the soldier (id 152 of the actors' class 32769, the position at bytes
# 20 to 31, each line led by its wall-clock time in ms) and the link's message.
for c in a b; do
    CHECK="$(python3 - "$WORK/$c/out" "$SOLDIER" "$LINK" "$LOGIC_MESSAGE" "$SOLDIER_AT" << 'PY'
import math, re, struct, sys
path, soldier, link, message, soldier_at = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
START, END = (-20.0, 20.0), (-20.0, 27.0)
LINK_SECONDS, EVENT_AT = 4.0, 3.5
def field(w, key): return w[w.index(key) + 1]
# When the server made the message (its stamp), else when the client got it.
def stamp(w): return float(field(w, "sent")) if "sent" in w else int(w[0]) / 1000.0
records, messages = [], []
for line in open(path, errors="replace"):
    w = line.split()
    if "data" not in w or "from" not in w or "id" not in w or "class" not in w:
        continue
    if field(w, "id") == message and field(w, "from") == link:
        messages.append(stamp(w))
    if field(w, "from") != soldier or field(w, "id") != "152" or field(w, "class") != "32769":
        continue
    data = bytes.fromhex(field(w, "data"))
    if len(data) >= 32:
        x, _, z = struct.unpack_from("<3f", data, 20)
        records.append((stamp(w), x, z))
def near(r, p, d): return math.hypot(r[1] - p[0], r[2] - p[1]) <= d
# Where the game scene hands the soldier back to its own physics it slides on a few cm.
AT_END = 0.15
problems = []
if len(records) < 5:
    problems.append("only %d records of the soldier" % len(records))
else:
    shown = [(round(x, 2), round(z, 2)) for _, x, z in records[::max(1, len(records) // 10)]]
    if not near(records[0], START, 0.1):
        problems.append("the soldier's first record is at %.2f, %.2f, not at the first node" % records[0][1:])
    if not near(records[-1], END, AT_END):
        problems.append("the soldier's last record is at %.2f, %.2f, not at the end node" % records[-1][1:])
    if any(abs(x - START[0]) > 0.1 for _, x, _ in records):
        problems.append("the soldier left the link's line: %s" % shown)
    if any(b[2] < a[2] - 0.01 for a, b in zip(records, records[1:])):
        problems.append("the soldier went back along the link: %s" % shown)
    between = [r for r in records if START[1] + 0.5 < r[2] < END[1] - 0.5]
    if len(set(round(r[2], 1) for r in between)) < 3:
        problems.append("the records show no move along the link: %s" % shown)
    left = [r[0] for r in records if near(r, START, 0.05)]
    arrived = [r[0] for r in records if r[2] >= END[1] - 0.05]
    if left and arrived:
        seconds = arrived[0] - left[-1]
        print("set off at %.2f, arrived %.2f s later" % (left[-1], seconds), file=sys.stderr)
        # The updates and the records' sends lag the traversal by a frame or a send each.
        if not LINK_SECONDS - 0.6 <= seconds <= LINK_SECONDS + 1.0:
            problems.append("the soldier took %.2f s from the first node to the end node, not about %.1f" % (seconds, LINK_SECONDS))
        if len(messages) == 1:
            # At 1.75 m a second the event is passed 2 s after setting off.
            after = messages[0] - left[-1]
            if not 1.2 <= after <= LINK_SECONDS - 1.0:
                problems.append("the link's message came %.2f s after the soldier set off, not on its way past %.1f m" % (after, EVENT_AT))
            # Where the records put the soldier when the message came: the records and the
            # message cross the same connection, so they lag alike.
            # The event fires in the frame that passes its point, so a loaded server's long frames
            # put the soldier up to a frame's walk past it.
            before = [r for r in records if r[0] <= messages[0]]
            if before and not EVENT_AT - 0.5 <= before[-1][2] - START[1] <= EVENT_AT + 0.6:
                problems.append("the link's message came with the soldier %.2f m along the link, not at %.1f m" % (before[-1][2] - START[1], EVENT_AT))
if len(messages) != 1:
    problems.append("%d messages from the link, not one" % len(messages))
n = [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?", soldier_at)]
if len(n) < 3 or math.hypot(n[0] - END[0], n[2] - END[1]) > AT_END:
    problems.append("the server's soldier stands at '%s', not at the end node" % soldier_at)
print("; ".join(problems))
PY
)"
    [ -z "$CHECK" ] || fail "client $c: $CHECK"
done
grep -qaF "unexpected params type" "$ASSERTS" 2> /dev/null &&
    fail "a game-scene behaviour was given the wrong parameters: $(grep -aF "unexpected params type" "$ASSERTS" | head -3)"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server game scene test passed"
exit "$FAILURES"
