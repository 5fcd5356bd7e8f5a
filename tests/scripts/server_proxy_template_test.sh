#!/bin/bash
# Messages to groups on the real server binary: in a match on the generated "TestLevel1" a
# game client (of the two a match needs) names an action whose trigger sends a trigger message to a proxy trigger; the
# proxy passes it on to both counted triggers it stands for, which count one each. A second
# action sends a static deactivation to a template: its member, active on its own, is then
# inactive.
# Usage: server_proxy_template_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PROXY_TEMPLATE_TEST_INNER:-}" ]; then
    SERVER_PROXY_TEMPLATE_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server proxy template test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_proxy_template_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_PROXY_TEMPLATE_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
PROXY_ACTION=51a70009
TEMPLATE_ACTION=51a7000a
TARGETS=(5402 5403)
MEMBER=5405

since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
# Asks the lines again until an answer since the first asking matches the pattern (AT is where
# the answers start), at most 30 s: the server takes a client's action in the frame it comes.
ask_until() { # pattern lines...
    local pattern="$1" end=$((SECONDS + 30))
    shift
    AT="$(size "$OUT")"
    until since "$AT" | grep -qiE "$pattern"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        type_lines_and_wait 20 "$@" || sleep 0.2
        since "$AT" | grep -qiE "$pattern" || sleep 0.2
    done
}

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_SECONDS=90
# A match needs two players. The first names the proxy's action, then the template's, well
# after the match has started; the second only plays.
start_client a --action "$PROXY_ACTION" --action "$TEMPLATE_ACTION" --action-wait 8
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" 2> /dev/null | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# Before the actions: nothing counted, the member active.
AT="$(size "$OUT")"
type_lines_and_wait 20 "Entity.GetProperty ${TARGETS[0]} trigger counter" "Entity.GetProperty $MEMBER is active" ||
    fail "the server did not answer"
since "$AT" | grep -qiE "Trigger Counter: 0\b" || fail "a proxy target counted before the action: $(since "$AT")"
since "$AT" | grep -qiE "Is Active: (true|1)\b" || fail "the template's member is not active at first: $(since "$AT")"

wait_for 30 "$WORK/a/out" "action $TEMPLATE_ACTION sent" || fail "the client did not name its actions"
for target in "${TARGETS[@]}"; do
    ask_until "Trigger Counter: 1\b" "Entity.GetProperty $target trigger counter" ||
        fail "proxy target $target did not count one: $(since "$AT")"
done
ask_until "Is Active: (false|0)\b" "Entity.GetProperty $MEMBER is active" ||
    fail "the template's member is still active after the template's deactivation: $(since "$AT")"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server proxy template test passed"
exit "$FAILURES"
