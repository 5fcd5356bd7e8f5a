#!/bin/bash
# A breakpoint in a behaviour tree on the real server binary, in a hosted match on the generated
# "TestLevel5". Object D runs a Serial of a breakpoint and a Set Variable writing the owner's
# "Blueprint": the brain stops at the breakpoint, so the blueprint stays the object's own, until
# "AI.Actor.Breakpoints.Unpause" resumes it and the tree writes it. The size listing names
# every decorator and debug action class of the node library.
# Usage: server_breakpoint_trees_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_BREAKPOINT_TREES_TEST_INNER:-}" ]; then
    SERVER_BREAKPOINT_TREES_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server breakpoint trees test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_breakpoint_trees_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_BREAKPOINT_TREES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's objects and blueprints (tools/leveldata/talmor_leveldata_writer.h).
OBJECT_A=8120
OBJECT_D=8123
OWN="Blueprint: 0x51A78300.0x51a78303"
WRITTEN="Blueprint: 0x51A78300.0x51a78355"
A_WRITTEN="Blueprint: 0x51A78300.0x51a78377"

printf '%s\n' "AI.System.PrintBehaviourSizes" > "$WORK/listings.cfg"
# The breakpoint commands are for configuration files, as an operator's would be.
printf '%s\n' "AI.Actor.Breakpoints.Unpause $OBJECT_D" > "$WORK/unpause.cfg"

start_server_on_pipe
host_level 2 TestLevel5
# Client a shows the server's stamps, by which the test waits for a stretch of its play.
start_client a --sent-times
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# The brains run once the objects' client copies exist: object A's tree writing its blueprint
# shows that they do, by then D's has reached its breakpoint.
for _ in $(seq 60); do
    type_lines "Entity.GetProperty $OBJECT_A Blueprint"
    wait_for 1 "$OUT" "$A_WRITTEN" && break
done
plain < "$OUT" | grep -qxF "$A_WRITTEN" || fail "the brains did not run"
# Asked twice, a second of the server's play apart.
type_lines_and_wait 30 "Entity.GetProperty $OBJECT_D Blueprint" || fail "the server did not answer"
wait_server_seconds 1 "$WORK/a/out" || fail "the server did not play on: no message stamped a second later"
type_lines_and_wait 30 "Entity.GetProperty $OBJECT_D Blueprint" || fail "the server did not answer"
wait_for 1 "$OUT" "$OWN" 2 || fail "object D's tree went past its breakpoint: $(plain < "$OUT" | grep -a "^Blueprint: " | tail -2)"
plain < "$OUT" | grep -qxF "$WRITTEN" && fail "object D's tree wrote its blueprint at a breakpoint"

type_lines "Exec $WORK/unpause.cfg"
wait_for 20 "$OUT" "Actor $OBJECT_D unpaused." || fail "the unpause was not acknowledged: $(plain < "$OUT" | tail -3)"
for _ in $(seq 30); do
    type_lines "Entity.GetProperty $OBJECT_D Blueprint"
    wait_for 1 "$OUT" "$WRITTEN" && break
done
plain < "$OUT" | grep -qxF "$WRITTEN" ||
    fail "object D's tree did not go on after the unpause: $(plain < "$OUT" | grep -a "^Blueprint: " | tail -1)"

type_lines "Exec $WORK/listings.cfg"
wait_for 20 "$OUT" "Vesk Behaviour Sizes" || fail "the size listing did not come"
wait_for 10 "$OUT" "923, Vesk_Behaviour_BTC_WaypointZoneCheck" || fail "the size listing did not end"
LISTINGS="$(answer "$OUT" "Exec $WORK/listings.cfg")"
for class in 116,Vesk_Behaviour_BTA_Dbg_OutputToLog 119,Vesk_Behaviour_BTA_Dbg_OutputToActor \
    120,Vesk_Behaviour_BTA_Dbg_Breakpoint 801,Vesk_Behaviour_BTD_Timer 805,Vesk_Behaviour_BTD_Blackboard \
    806,Vesk_Behaviour_BTD_LockNode 807,Vesk_Behaviour_BTD_Dbg_OutputToLog 808,Vesk_Behaviour_BTD_TimerFilter \
    809,Vesk_Behaviour_BTD_SendMessages 810,Vesk_Behaviour_BTD_SetVariable 811,Vesk_Behaviour_BTD_ModifyPathFind \
    812,Vesk_Behaviour_BTD_Speed 813,Vesk_Behaviour_BTD_Stopwatch 814,Vesk_Behaviour_BTD_Dbg_OutputToActor \
    815,Vesk_Behaviour_BTD_Dbg_Breakpoint 816,Vesk_Behaviour_BTD_ExprSetVariable; do
    grep -qE "^${class%%,*}, ${class#*,}, [0-9]+$" <<< "$LISTINGS" || fail "the size listing lacks ${class#*,}: $LISTINGS"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_Brain::ShutdownStatic" "$ASSERTS" 2> /dev/null && fail "behaviours were left at Quit"

[ "$FAILURES" -eq 0 ] && echo "server breakpoint trees test passed"
exit "$FAILURES"
