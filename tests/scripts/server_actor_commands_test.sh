#!/bin/bash
# Players' actors on the real server binary: two test clients in a match. Each client's player
# is told once that its actor is its own (TALMOR_MSGID_PLAYERINITIALISE, 0x8036). Once the match
# has started, client a sends its actor, through its player, plain player commands (0x8034)
# whose position is not a number: the actor drops them with one report in Assert!.txt (the
# report is rate-limited: a client that keeps sending them costs a handful of lines). Its sound
# commands that follow come back to client b in a's actor record (its position, the client-position
# flag, bit 5, and the commands' time). Client a's kill score and move start (its actor's fall) to
# its own actor reach client b, but not its start of a move no actor's set holds; the kill score and
# move start sent by client b to a's actor are dropped, one report each. Both clients get
# the 172-byte records of both players' actors and of the level's three AI actors at least once a
# second.
# Usage: server_actor_commands_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ACTOR_COMMANDS_TEST_INNER:-}" ]; then
    SERVER_ACTOR_COMMANDS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server actor commands test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_actor_commands_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ACTOR_COMMANDS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The move of no level, the short kill score and the commands' NaN position that a sends are refused;
# the move and the commands with notes of the debug output.
EXPECTED_REPORTS+=("TALMOR_MSGID_KILLSCORE from 10000001 carries 4 bytes of data, 16 needed"
    "From: 10000001 ID:KELTO_MSG_MOVE_START)")
# The fall a starts is one of its actor's set, but the test level holds no move data to play it with.
EXPECTED_REPORTS+=("Unable to get Moves blueprint, move will not start")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"

start_server_on_pipe

host_level 2 TestLevel1

# A plain record: direction (0, 0, 1), no velocity, a position whose y is a NaN, the identity
# rotation, move speed 1, nothing else set.
NAN_COMMANDS="00000000000000000000803f000000000000000000000000000000000000c07f000000000000000000000000000000000000803f0100000000000000000000000000000000000000"
# The same record at (3, -1, 4).
GOOD_COMMANDS="${NAN_COMMANDS:0:48}00004040000080bf00008040${NAN_COMMANDS:72}"
# Each line carries the server's stamp of its message: the records' gaps are the server's own.
CLIENT_OPTIONS+=(--sent-times)
start_client b --send-on-start --send "rawto:otheractor:807b:b2b2b2b2" --send "rawto:otheractor:ba:b2b2b2b2b2b2b2b2"
wait_joined b
start_client a --send-on-start --send "rawto:self:8034:$NAN_COMMANDS" --send "rawto:self:8034:$GOOD_COMMANDS" \
    --send "rawto:myactor:807b:a1a1a1a1" --send "rawto:myactor:ba:a1a1a1a1a1a1a1a1" \
    --send "rawto:myactor:ba:0d03655700000000"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "rawto" || fail "client a did not send its commands"
DROPPED="hold values no client sends; dropped."
wait_for 20 "$LOG" "$DROPPED" || fail "the commands holding a NaN were not noted"
# Two seconds more of the server's play, so that a second note would show.
wait_server_seconds 2 "$WORK/a/out" || fail "client a did not see the server play two seconds more"

[ "$(grep -caF -- "$DROPPED" "$LOG")" -eq 1 ] || fail "the dropped commands were not noted exactly once"
for c in a b; do
    wait_for 20 "$WORK/$c/out" " id 32822 " || fail "client $c was not told that its actor is its own"
    [ "$(grep -ca " id 32822 " "$WORK/$c/out")" -eq 1 ] || fail "client $c was told more than once that its actor is its own"
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the commands"

# True once every file holds a message the server stamped <seconds> after its match start.
ran_for() { # seconds files...
    python3 - "$@" << 'PYEOF'
import sys
for path in sys.argv[2:]:
    start = last = None
    for line in open(path, errors="replace"):
        w = line.split()
        if len(w) < 2 or w[-2] != "sent":
            continue
        t = float(w[-1])
        if start is None and " id 32862 " in line:
            start = t
        last = t
    if start is None or last < start + float(sys.argv[1]):
        sys.exit(1)
PYEOF
}
# What the clients saw of the actors, once the server has played 8 s of the match.
wait_for 60 "$WORK/b/out" "rawto" || fail "client b did not send its messages"
end=$((SECONDS + 60))
until ran_for 8 "$WORK/a/out" "$WORK/b/out" || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
ran_for 8 "$WORK/a/out" "$WORK/b/out" || fail "the clients did not see 8 s of the match"
CHECK="$(python3 - "$WORK/a/out" "$WORK/b/out" << 'PYEOF'
import re, sys
def lines(path):
    return [l.split() for l in open(path, errors="replace") if re.match(r"^\d+ ", l)]
a, b = lines(sys.argv[1]), lines(sys.argv[2])
guid_a = next((int(l[2]) for l in a if l[1] == "guid"), None)
def field(l, k): return l[l.index(k) + 1]
# In milliseconds: the server's stamp of the message where the client shows it, else when it came.
def when(l): return float(l[-1]) * 1000.0 if l[-2] == "sent" else int(l[0])
def records(ls):
    return [l for l in ls if len(l) > 12 and l[2] == "id" and field(l, "id") == "152" and field(l, "class") == "32769"]
recs_b = records(b)
actor_a = next((int(field(l, "from")) for l in recs_b if int(field(l, "data")[280:288][6:8] + field(l, "data")[280:288][4:6] + field(l, "data")[280:288][2:4] + field(l, "data")[280:288][0:2], 16) == guid_a), None)
out = []
if actor_a is None:
    print("no record of a's actor reached b"); sys.exit(0)
echo = [l for l in recs_b if int(field(l, "from")) == actor_a and field(l, "data")[40:64] == "00004040000080bf00008040"]
if not echo: out.append("a's commands did not come back to b in a's record")
elif not all(int(field(l, "data")[248:250], 16) & 0x20 and field(l, "data")[272:280] != "00000000" for l in echo):
    out.append("a's record lacks the client-position flag or the commands' time")
def seen(ls, mid, data):
    return [l for l in ls if len(l) > 12 and l[2] == "id" and field(l, "id") == mid and int(field(l, "from")) == actor_a and field(l, "data").startswith(data)]
if not seen(b, "32891", "a1a1a1a1"): out.append("a's kill score did not reach b")
if not seen(b, "186", "0d036557"): out.append("a's move start did not reach b")
if seen(b, "186", "a1a1a1a1"): out.append("a's move start of a move its actor has not reached b")
if any("b2b2b2b2" in " ".join(l) for l in a + b): out.append("b's messages to a's actor were not dropped")
# A loaded server sends each actor's record less often, as its frames are longer: the bound is
# 1.5 s, or three times this client's usual spacing of one actor's records where that is longer.
bound = {}
for name, ls in (("a", a), ("b", b)):
    spacing = []
    for guid in {int(field(l, "from")) for l in records(ls)}:
        ts = sorted(when(l) for l in records(ls) if int(field(l, "from")) == guid)
        spacing += [t2 - t1 for t1, t2 in zip(ts, ts[1:])]
    spacing.sort()
    bound[name] = max(1500, 3 * spacing[len(spacing) // 2]) if spacing else 1500
for name, ls in (("a", a), ("b", b)):
    start = next((when(l) for l in ls if len(l) > 3 and l[2] == "id" and field(l, "id") == "32862"), None)
    if start is None: out.append("client " + name + " saw no match start"); continue
    recs = records(ls)
    last = max(when(l) for l in ls if len(l) > 3 and l[2] == "id")
    # The players' actors and the level's own AI actors alike; an AI actor that never sent one counts too.
    for guid in sorted({int(field(l, "from")) for l in recs} | {7403, 7404, 7405}):
        # The match's first 1.5 s are its fade-in, when neither the server's game nor a client's plays.
        begun = start + 2000
        times = [begun] + [when(l) for l in recs if int(field(l, "from")) == guid and when(l) >= begun] + [last]
        # A loaded machine can stall the server itself: a stretch in which the client heard nothing
        # at all from it is no missing record.
        heard = sorted(when(l) for l in ls if len(l) > 3 and l[2] == "id")
        def stalled(t1, t2):
            inside = [t for t in heard if t1 <= t <= t2]
            return sum(max(0.0, b - a - 500.0) for a, b in zip(inside, inside[1:]))
        gap = max(t2 - t1 - stalled(t1, t2) for t1, t2 in zip(times, times[1:]))
        if gap > bound[name]: out.append("client %s went %d ms without a record of actor %d (at most %d)" % (name, gap, guid, bound[name]))
print("; ".join(out))
PYEOF
)"
[ -z "$CHECK" ] || fail "$CHECK"
for ID in TALMOR_MSGID_KILLSCORE KELTO_MSG_MOVE_START; do
    [ "$(cat "$OUT" "$WORK"/logfiles/*.txt 2> /dev/null | plain | grep -caF "Dropped $ID from machine")" -eq 1 ] ||
        fail "b's $ID to a's actor was not reported exactly once"
done

[ "$FAILURES" -eq 0 ] && echo "server actor commands test passed"
exit "$FAILURES"
