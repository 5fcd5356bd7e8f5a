#!/bin/bash
# A flow-graph block on the real server binary: the generated "TestLevel1" holds a block with
# the input "Door" and an action trigger whose message block sends it "set input on" with
# the input's hash. The input reads false until a game client names the trigger's action,
# and true afterwards.
# Usage: server_flowgraph_block_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FLOWGRAPH_BLOCK_TEST_INNER:-}" ]; then
    SERVER_FLOWGRAPH_BLOCK_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server flow-graph block test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_flowgraph_block_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FLOWGRAPH_BLOCK_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
DOOR_ACTION=51a70003
NO_ACTION=51a7fffe
BLOCK=3005

since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_SECONDS=90
# The door's action goes once the test has read the input before it (the gate file has a line for
# each; client a shows the server's stamps). Actions named in the first moments of the match may come before the server plays it,
# so an action no trigger answers goes first, and the door's action is named twice (setting an
# input twice leaves it as once).
GATE="$WORK/gate"
start_client a --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" --action-gate "$GATE" \
    --gated-action "$DOOR_ACTION" --gated-action "$DOOR_ACTION" --sent-times
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
AT="$(size "$OUT")"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
type_lines_and_wait 30 "Entity.GetProperty $BLOCK door" || fail "the server did not answer"
since "$AT" | grep -qiE "Door: false" || fail "the input did not read false before the action: $(since "$AT")"
# The door's actions go once the server has played a second of the match.
wait_server_seconds 1 "$WORK/a/out" || fail "the server did not play on: no message stamped a second later"
printf '%s\n' door door >> "$GATE"

wait_for 30 "$WORK/a/out" "action $DOOR_ACTION sent" 2 || fail "the client did not name the action"
# The server takes the action in the frame it comes: asked again until the input reads true, at
# most 30 s.
end=$((SECONDS + 30))
while [ "$SECONDS" -lt "$end" ]; do
    AT="$(size "$OUT")"
    type_lines_and_wait 20 "Entity.GetProperty $BLOCK door"
    since "$AT" | grep -qiE "Door: true" && break
    sleep 0.2
done
since "$AT" | grep -qiE "Door: true" || fail "the input did not read true after the action: $(since "$AT")"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server flow-graph block test passed"
exit "$FAILURES"
