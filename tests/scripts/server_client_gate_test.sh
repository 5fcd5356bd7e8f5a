#!/bin/bash
# What one client can make the real server do for it, with two test clients in a match on the
# generated "TestLevel1". Client a asks the level's proxy trigger (GUID 5401, which has no
# client half) for its create message, and sends the server a radial force (201) as only the
# server's own containers do: both are dropped with a report, no create message comes back and
# neither proxy target counts anything. Then client a sends 3,000 each of kill scores and item
# uses to its own actor and of reward events and cutscene skips to the server, one kind after
# the other at 1,000 a second: client b receives no reward event, some kill scores and skips,
# and of each kind no more than the server's relay budget allows (64 a second for one machine).
# Usage: server_client_gate_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CLIENT_GATE_TEST_INNER:-}" ]; then
    SERVER_CLIENT_GATE_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server client gate test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_client_gate_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CLIENT_GATE_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The bursts are past the relay budget on purpose.
EXPECTED_REPORTS+=("wait for a later frame: what they made this server send since the last send tick is past its budget")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
PROXY=5401
TARGETS=(5402 5403)
BUDGET=64
COUNT=3000
RATE=1000
# A radial force at the origin of FORCES blueprint 0x12345678, ignoring nobody, on everything.
FORCE="0000000000000000000000007856341297030000e7030000"

since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_SECONDS=100
# Client b shows the server's stamps, by which the test waits for a stretch of its play.
start_client b --received 32891 --received 32835 --received 140 --received 177 --sent-times
wait_joined b
start_client a --send-on-start --send "rawto:$PROXY:9c:" --send "raw:c9:$FORCE" \
    --burst "$COUNT:$RATE:rawto:myactor:807b:a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1" \
    --burst "$COUNT:$RATE:rawto:myactor:8043:000000000000000000000000" \
    --burst "$COUNT:$RATE:raw:8c:c9290c960a000000" \
    --burst "$COUNT:$RATE:raw:b1:"
wait_joined a
LOADS="$(plain < "$LOG" 2> /dev/null | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

wait_for 60 "$WORK/a/out" "rawto $PROXY 009c sent" || fail "client a did not ask the proxy for its create message"
wait_for 60 "$WORK/a/out" "raw 00c9 sent" || fail "client a did not send its radial force"
wait_for 30 "$LOG" "Dropped KELTO_MSG_CLIENT_REQUESTCREATEMSG from machine" ||
    fail "the create request to the proxy trigger was not reported as dropped"
wait_for 30 "$LOG" "dropped KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED from machine" ||
    fail "the client's radial force was not reported as dropped"
grep -aE " id 153 .* from $PROXY " "$WORK/a/out" > /dev/null && fail "the proxy trigger answered a client's create request"
for target in "${TARGETS[@]}"; do
    AT="$(size "$OUT")"
    type_lines_and_wait 30 "Entity.GetProperty $target trigger counter" || fail "the server did not answer the operator"
    since "$AT" | grep -qiE "Trigger Counter: 0\b" || fail "proxy target $target counted: $(since "$AT")"
done

# The bursts run for COUNT / RATE seconds; what b received is counted after they ended.
wait_for 90 "$WORK/a/out" "burst raw:b1: sent $COUNT" || fail "client a did not finish its bursts"
for spec in 807b 8043 8c:; do
    grep -qaF -- "$spec" <(grep -aF " sent $COUNT" "$WORK/a/out") || fail "client a's burst of $spec did not finish"
done
# The last relays reach b within the budget's second after the bursts: b is given two seconds of
# the server's play.
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on: no message stamped 2 s later"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the bursts"
CHECK="$(python3 - "$WORK/a/out" "$WORK/b/out" "$BUDGET" << 'PYEOF'
import re, sys
def lines(path):
    return [l.split() for l in open(path, errors="replace") if re.match(r"^\d+ ", l)]
a, b = lines(sys.argv[1]), lines(sys.argv[2])
budget = int(sys.argv[3])
bursts = {}
for l in a:
    if len(l) > 3 and l[1] == "burst" and l[3] in ("started", "sent"):
        bursts.setdefault(l[2], {})[l[3]] = int(l[0])
kinds = {"807b": "32891", "8043": "32835", "8c": "140", "b1": "177"}
received = [l for l in b if len(l) > 3 and l[1] == "received" and l[2] == "id"]
out = []
for spec, times in bursts.items():
    kind = next(v for k, v in kinds.items() if (":" + k + ":") in spec)
    if "sent" not in times:
        out.append("burst %s did not end" % spec); continue
    seconds = (times["sent"] - times["started"]) / 1000.0
    # Each second of the burst, and the one in which b's last copies were on their way.
    allowed = budget * (int(seconds) + 2)
    got = sum(1 for l in received if l[3] == kind and times["started"] <= int(l[0]) <= times["sent"] + 1500)
    if got > allowed:
        out.append("b received %d of a's %s in %.1f s, more than %d" % (got, kind, seconds, allowed))
    if kind in ("32891", "177") and got == 0:
        out.append("none of a's %s reached b" % kind)
if len(bursts) != 4: out.append("client a ran %d bursts, not 4" % len(bursts))
# The server's own reward events (a soldier sighting a player: reward 0x88DE0FD1) are not a's.
forged = sum(1 for l in received if l[3] == "140" and not l[l.index("data") + 1].startswith("d10fde88"))
if forged: out.append("b received %d reward events a forged" % forged)
print("; ".join(out))
PYEOF
)"
[ -z "$CHECK" ] || fail "$CHECK"
plain < "$LOG" | grep -qaF "relays a second" || fail "the relays past the budget were not reported"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server client gate test passed"
exit "$FAILURES"
