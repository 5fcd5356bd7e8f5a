#!/bin/bash
# Times an unlooped 1 s animation from its start by level logic to its finish as the clients hear
# them, on the real server binary, in a hosted match on the generated "TestLevel15"
# (tools/leveldata/talmor_leveldata_turnmoves.h). When the test client names the level's action,
# its trigger sends an AI soldier a 108-byte AI cover entry record that plays the level's 1 s
# "TurnSoldier_CoverEntry" animation once and takes the duration of its position and orientation
# tracks from that animation. The server actor relays the start to every client (message 186 from
# the soldier, the whole record); when the soldier's client twin on the server finishes the entry,
# its chained cover hold starts and announces itself (message 186 from the soldier, 8 bytes, the
# hold's hash, flag bit 0), which the server relays too. The test client must hear that
# announcement no earlier than 0.9 s and no later than 1.9 s after the relayed start, exactly once,
# and the soldier's records must show it at the entry's target by then.
# Usage: server_animation_finish_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ANIMATION_FINISH_TEST_INNER:-}" ]; then
    SERVER_ANIMATION_FINISH_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server animation finish test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_animation_finish_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ANIMATION_FINISH_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
SOLDIER=9200
ACTION=51a79c30
LOGIC_MESSAGE=32769
# The hash of "Talmor_Move_AICover_In", the entry's chained next move.
HOLD_MOVE=7da488e7

start_server_on_pipe
host_level 2 TestLevel15
start_client a --sent-times --action-wait 8 --action "$ACTION"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

CLIENT_OUT="$WORK/a/out"
wait_all 30 "from $SOLDIER to 1 " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client did not hear from soldier $SOLDIER's tree: $(grep -a " id $LOGIC_MESSAGE " "$CLIENT_OUT" | tail -3)"
wait_for 40 "$CLIENT_OUT" "action $ACTION sent" || fail "the client did not name the entry's action"
# Long enough for a finish well past the window to show up as late rather than missing.
wait_server_seconds 4 "$CLIENT_OUT" || fail "the server did not play 4 s more"

CHECK="$(python3 - "$CLIENT_OUT" "$SOLDIER" "$HOLD_MOVE" << 'PY'
import math, struct, sys
path, soldier, hold = sys.argv[1], sys.argv[2], sys.argv[3]
TARGET = (8.0, 0.0, -9.0)
def field(words, key): return words[words.index(key) + 1]
starts, finishes, records = [], [], []
for line in open(path, errors="replace"):
    w = line.split()
    if "from" not in w or "id" not in w or "data" not in w or field(w, "from") != soldier:
        continue
    # The server's own stamp (--sent-times), not when a loaded machine let the client read it.
    t = round(float(field(w, "sent")) * 1000) if "sent" in w[:-1] else int(w[0])
    data = bytes.fromhex(field(w, "data"))
    if field(w, "id") == "152" and len(data) >= 32:
        records.append((t, struct.unpack_from("<3f", data, 20)))
    elif field(w, "id") == "186":
        if len(data) == 108:
            starts.append(t)
        elif len(data) == 8 and data[:4].hex() == bytes.fromhex(hold)[::-1].hex():
            finishes.append(t)
problems = []
if len(starts) != 1:
    problems.append("the client heard %d starts of the entry, not 1" % len(starts))
elif not finishes:
    problems.append("the client never heard the entry finish")
else:
    start = starts[0]
    after = [t for t in finishes if t >= start]
    if len(finishes) != 1 or len(after) != 1:
        problems.append("the client heard the entry finish %d times (%d after its start), not once" % (len(finishes), len(after)))
    else:
        took = after[0] - start
        print("finish %d ms after the start" % took, file=sys.stderr)
        if took < 900:
            problems.append("the entry finished %d ms after its start, earlier than 900" % took)
        # The stamps are the server's clock, and a loaded server plays its game slower than that
        # clock runs; a second play of the 1 s entry would still end past 2 s.
        elif took > 1900:
            problems.append("the entry finished %d ms after its start, later than 1900" % took)
        at_end = [p for t, p in records if t >= after[0]]
        if not at_end or math.dist(at_end[-1], TARGET) > 0.1:
            problems.append("the soldier is not at the entry's target after it finished: %s" % (at_end[-1:] or "no record",))
print("; ".join(problems))
PY
)"
[ -z "$CHECK" ] || fail "$CHECK"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server animation finish test passed"
exit "$FAILURES"
