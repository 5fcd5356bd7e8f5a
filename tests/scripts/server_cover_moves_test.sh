#!/bin/bash
# Brings an AI soldier into cover by a level-authored move start on the real server binary, in a
# hosted match on the generated "TestLevel26" (tools/leveldata/talmor_leveldata_covermoves.h): the
# soldier carries the default rifle, whose state data names the level's animation set, in which
# the standing soldier's cover-entry key names a generated 1 s animation. Once the soldier's tree
# has told the clients it runs, the test client names two actions:
# - the first trigger sends the soldier a Talmor_Move_EnterCover start record cut to 40 bytes: the
#   server reports it once as shorter than the 60 bytes the move reads, and the soldier does not move;
# - the second sends the whole 60-byte record, its start position 1 m ahead of the soldier and its
#   start direction back toward it: the server actor passes it on to its client twin, whose
#   movement system plays the entry; the test client's records of the soldier show it at the start
#   position within 0.6 s of setting off (the position track takes half the animation's length),
#   facing back, and staying there while the held animation lasts and after.
# Usage: server_cover_moves_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_COVER_MOVES_TEST_INNER:-}" ]; then
    SERVER_COVER_MOVES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server cover moves test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_cover_moves_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_COVER_MOVES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The test clients confirm the loadout every level offers, as a player does at the loading screen.
CLIENT_OPTIONS+=(--loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
# The start record cut to 40 bytes that the level sends is refused.
EXPECTED_REPORTS+=("Move start data for move 0x1BC5F3DF is 40 bytes, fewer than the 60 its move reads")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's soldier and its two actions.
SOLDIER=9300
SHORT_ACTION=51a79d34
WHOLE_ACTION=51a79d35
LOGIC_MESSAGE=32769
SHORT_REPORT="is 40 bytes, fewer than the 60 its move reads"

start_server_on_pipe
host_level 2 TestLevel26
# The actions go well after the soldier's tree has started, 2 s apart.
start_client a --sent-times --action-wait 8 --action-gap 2 --action "$SHORT_ACTION" --action "$WHOLE_ACTION"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

CLIENT_OUT="$WORK/a/out"
wait_all 30 "from $SOLDIER to 1 " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client did not hear from the soldier's tree: $(grep -a " id $LOGIC_MESSAGE " "$CLIENT_OUT" | tail -3)"
wait_for 40 "$CLIENT_OUT" "action $WHOLE_ACTION sent" || fail "the client did not name the whole entry's action"
# The entry's animation runs 1 s and is then held; the records of the seconds after are checked.
# The server's stamps measure it: 6 s of its play after the action left the client leave room for
# a loaded server's late start of the entry before the 2 s it is checked over.
wait_server_seconds 6 "$CLIENT_OUT" || fail "the server did not play 6 s more"

# The soldier's records (id 152 of the actors' class 32769): the orientation at bytes 4 to 19
# (x, y, z, w), the position at 20 to 31. Each record is placed against the moments the client
# named its actions.
CHECK="$(python3 - "$CLIENT_OUT" "$SOLDIER" "$SHORT_ACTION" "$WHOLE_ACTION" << 'PY'
import math, struct, sys
path, soldier = sys.argv[1], int(sys.argv[2])
actions = sys.argv[3:]
START, TARGET = (12.0, 0.0, -12.0), (12.0, 0.0, -11.0)
def field(words, key): return words[words.index(key) + 1]
def yaw(q):
    x, y, z, w = q
    fx = 2.0 * (x * z + w * y)
    fz = 1.0 - 2.0 * (x * x + y * y)
    return math.degrees(math.atan2(fx, fz))
def apart(a, b): return abs((a - b + 180.0) % 360.0 - 180.0)
phase = 0
records = [[] for _ in range(3)]
for line in open(path, errors="replace"):
    w = line.split()
    for i, action in enumerate(actions):
        if "action %s sent" % action in line:
            phase = i + 1
    if "data" not in w or "from" not in w or "id" not in w or "class" not in w:
        continue
    if int(field(w, "from")) != soldier or field(w, "id") != "152" or field(w, "class") != "32769":
        continue
    data = bytes.fromhex(field(w, "data"))
    if len(data) >= 32:
        # Timed by the server's stamp (--sent-times), in ms: when the client read a record
        # depends on the machine's load.
        made = int(float(w[w.index("sent") + 1]) * 1000) if "sent" in w else int(w[0])
        records[phase].append((made, yaw(struct.unpack_from("<4f", data, 4)), struct.unpack_from("<3f", data, 20)))
problems = []
before = records[0] + records[1]
if not records[0] or not records[2]:
    problems.append("no record of the soldier before the actions or after the whole entry")
else:
    _, start_yaw, start_pos = records[0][-1]
    if math.dist(start_pos, START) > 0.1 or apart(start_yaw, 0.0) > 2.0:
        problems.append("the soldier starts at %s facing %.1f, not at its place facing +z" % (start_pos, start_yaw))
    strayed = [r for r in before if any(math.isnan(v) for v in r[2]) or math.dist(r[2], start_pos) > 0.05]
    if strayed:
        problems.append("the soldier moved before the whole entry, to %s (the short record?)" % (strayed[0][2],))
    after = records[2]
    at_target = [r for r in after if math.dist(r[2], TARGET) <= 0.05]
    if not at_target:
        problems.append("the soldier never reached the start position: last at %s" % (after[-1][2],))
    else:
        first = at_target[0]
        # Timed from the first record that shows the entry under way, so that the trigger's and
        # the network's delays do not count.
        began = next(r for r in after if math.dist(r[2], start_pos) > 0.01)
        if first[0] - began[0] > 600:
            problems.append("the soldier reached the start position %d ms after it set off, not within 600" % (first[0] - began[0]))
        later = [r for r in after if r[0] >= first[0]]
        if any(math.dist(r[2], TARGET) > 0.05 for r in later):
            problems.append("the soldier left the start position: %s" % [tuple(round(v, 2) for v in r[2]) for r in later][-3:])
        if later[-1][0] - first[0] < 1500:
            problems.append("only %d ms of records at the start position" % (later[-1][0] - first[0]))
        if apart(later[-1][1], 180.0) > 5.0:
            problems.append("the soldier faces %.1f in cover, not back toward where it stood (180)" % later[-1][1])
print("; ".join(problems))
PY
)"
[ -z "$CHECK" ] || fail "$CHECK"
[ "$(grep -caF "$SHORT_REPORT" "$ASSERTS" 2> /dev/null)" -eq 1 ] ||
    fail "the short record was reported other than once: $(grep -aF "bytes, fewer" "$ASSERTS" 2> /dev/null | head -3)"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server cover moves test passed"
exit "$FAILURES"
