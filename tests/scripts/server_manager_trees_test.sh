#!/bin/bash
# Behaviour trees of the Probability, Reference and Continuous managers on the real server
# binary, in a hosted match on the generated "TestLevel4". Object A's tree draws between two
# Set Variable nodes weighted 1 and 0 under a Probability stored with the policy "all"; object
# B's tree is a Reference naming a second tree, whose Serial writes a blueprint and then
# reaches a Reference to that same second tree. Loading reports the Probability's change of
# policy and writes the Continuous manager's (a third tree) to the debug output; each object's
# blueprint is the one its tree wrote (A's the first child's, never the second's, B's the
# referenced tree's); the self-reference is refused and reported once, and the allocation
# listing counts the two running trees' own behaviours, no copy of the referenced tree more.
# Usage: server_manager_trees_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_MANAGER_TREES_TEST_INNER:-}" ]; then
    SERVER_MANAGER_TREES_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server manager trees test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_manager_trees_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_MANAGER_TREES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's Probability manager of another policy and its tree that refers to itself, on purpose.
EXPECTED_REPORTS=(
    "Changed Probability manager 'Probability' to use EXECUTE_ONE execution scheme."
    "refers to tree 0x51A78230, which already runs above it"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's objects and blueprints (tools/leveldata/talmor_leveldata_writer.h).
OBJECT_A=8110
OBJECT_B=8111
WRITTEN_A="Blueprint: 0x51A78200.0x51a78211"
NEVER_A="Blueprint: 0x51A78200.0x51a78222"
WRITTEN_B="Blueprint: 0x51A78200.0x51a78233"
SELF_REFERENCE="refers to tree 0x51A78230, which already runs above it"

printf '%s\n' "AI.System.PrintAllocations" > "$WORK/listings.cfg"

start_server_on_pipe
host_level 2 TestLevel4
# Client a shows the server's stamps, by which the test waits for a stretch of its play.
start_client a --sent-times
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# The brains run once the objects' client copies exist; asked until both trees have written,
# for 30 s at most.
for _ in $(seq 60); do
    type_lines "Entity.GetProperty $OBJECT_A Blueprint" "Entity.GetProperty $OBJECT_B Blueprint"
    wait_for 1 "$OUT" "$WRITTEN_A" && plain < "$OUT" | grep -qxF "$WRITTEN_B" && break
done
plain < "$OUT" | grep -qxF "$WRITTEN_A" ||
    fail "object A's Probability did not run its first child: $(plain < "$OUT" | grep -a "^Blueprint: 0x51A78200" | tail -2)"
plain < "$OUT" | grep -qxF "$NEVER_A" && fail "object A's Probability ran the child of weight 0"
plain < "$OUT" | grep -qxF "$WRITTEN_B" ||
    fail "object B's Reference did not run the referenced tree: $(plain < "$OUT" | grep -a "^Blueprint: 0x51A78200" | tail -2)"
# Loading: the Probability's change of policy is an assertion report (on the terminal and in the
# log); the Continuous manager's is a note in the debug output, not a report.
PROBABILITY_TEXT="Changed Probability manager 'Probability' to use EXECUTE_ONE execution scheme."
grep -qaF -- "Assertion failed: false: $PROBABILITY_TEXT" "$WORK/err" || fail "the terminal does not show '$PROBABILITY_TEXT'"
grep -qaF -- "$PROBABILITY_TEXT" "$ASSERTS" 2> /dev/null || fail "Assert!.txt does not hold '$PROBABILITY_TEXT'"
CONTINUOUS_TEXT="Changed Continuous manager 'Continuous' to use EXECUTE_CONTINUOUSLY execution scheme."
plain < "$LOG" | grep -qaF -- "$CONTINUOUS_TEXT" || fail "debugger_output.txt does not hold '$CONTINUOUS_TEXT'"
grep -qaF -- "$CONTINUOUS_TEXT" "$ASSERTS" 2> /dev/null && fail "the Continuous manager's change was an assertion report"

# The self-reference: refused with one report.
[ "$(grep -caF -- "$SELF_REFERENCE" "$ASSERTS" 2> /dev/null)" -eq 1 ] ||
    fail "the self-reference was not reported once: $(grep -caF -- "$SELF_REFERENCE" "$ASSERTS" 2> /dev/null)"

# The running trees: A's Serial, Probability, two Set Variables and True; B's Reference with the
# referenced tree's Serial, Set Variable, refused Reference and True. Nothing more over time.
type_lines "Exec $WORK/listings.cfg"
wait_for 20 "$OUT" "Mempool contents (type, name, size, count):" 3 || fail "the allocation listing did not come"
ALLOCATIONS="$(answer "$OUT" "Exec $WORK/listings.cfg")"
grep -qxF "Small behaviours: 10 (=1760 bytes)" <<< "$ALLOCATIONS" || fail "the trees' behaviours are not counted: $ALLOCATIONS"
for row in "701, Vesk_Behaviour_BTM_Serial, [0-9]+, 2" "702, Vesk_Behaviour_BTM_Probability, [0-9]+, 1" \
    "705, Vesk_Behaviour_BTM_Reference, [0-9]+, 2" "110, Vesk_Behaviour_BTA_SetVariable, [0-9]+, 3" \
    "916, Vesk_Behaviour_BTC_True, [0-9]+, 2"; do
    grep -qE "^$row$" <<< "$ALLOCATIONS" || fail "the pool contents lack '$row': $ALLOCATIONS"
done
# A second of the server's play later, the same.
wait_server_seconds 1 "$WORK/a/out" || fail "the server did not play on: no message stamped a second later"
type_lines "Entity.GetProperty $OBJECT_A Blueprint" "Exec $WORK/listings.cfg"
wait_for 20 "$OUT" "Mempool contents (type, name, size, count):" 6 || fail "the second allocation listing did not come"
plain < "$OUT" | grep -caxF "Small behaviours: 10 (=1760 bytes)" | grep -qx 2 || fail "the trees grew: $(plain < "$OUT" | grep -a "Small behaviours")"
[ "$(grep -caF -- "$SELF_REFERENCE" "$ASSERTS" 2> /dev/null)" -eq 1 ] || fail "the self-reference was reported again"
[ "$(plain < "$OUT" | grep -a "^Blueprint: 0x51A78200" | tail -1)" = "$WRITTEN_A" ] ||
    fail "object A's blueprint changed: $(plain < "$OUT" | grep -a "^Blueprint: 0x51A78200" | tail -1)"
plain < "$OUT" | grep -qxF "$NEVER_A" && fail "object A's Probability ran the child of weight 0 later"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_Brain::ShutdownStatic" "$ASSERTS" 2> /dev/null && fail "behaviours were left at Quit"
grep -qaF "Vesk_Brain::ShutdownStatic" "$WORK/err" && fail "behaviours were left at Quit (terminal)"

[ "$FAILURES" -eq 0 ] && echo "server manager trees test passed"
exit "$FAILURES"
