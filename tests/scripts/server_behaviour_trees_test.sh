#!/bin/bash
# A hosted match on the generated "TestLevel3" runs a behaviour tree of the framework's nodes
# on the real server binary. The level's physical object has a brain whose blueprint names the
# tree: a Serial stored with the policy "one" over a Loop of three runs of Always Succeed, a
# Serial stored with "continuously", an AND of True and NOT False, a Set Variable that writes a
# second blueprint into the owner's "Blueprint", and a True that keeps running. Loading reports
# both Serials' policy changes and the level's second tree, whose node type does not exist;
# while the match runs the object's blueprint is the one the tree wrote (its health, which no
# property write may change, is as placed), the size listing names every class of the nodes and
# the allocation listing counts the running tree's behaviours; at "Quit" no behaviour is left.
# Usage: server_behaviour_trees_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_BEHAVIOUR_TREES_TEST_INNER:-}" ]; then
    SERVER_BEHAVIOUR_TREES_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server behaviour trees test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_behaviour_trees_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_BEHAVIOUR_TREES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's two Serial managers of other policies and its tree of a type without parameters, on purpose.
EXPECTED_REPORTS=(
    "Changed Serial manager 'Serial' to use EXECUTE_UNTIL_FAILURE execution scheme."
    "Changed Serial manager 'Serial' to use EXECUTE_ALL execution scheme."
    "Vesk_BehaviourParams::Create - could not create behaviour parameters"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's object and its blueprints (tools/leveldata/talmor_leveldata_writer.h).
OBJECT=8100

# The AI framework's listings run from a configuration file, as an operator's would.
printf '%s\n' "AI.System.PrintBehaviourSizes" "AI.System.PrintAllocations" > "$WORK/listings.cfg"

start_server_on_pipe
host_level 2 TestLevel3
start_client a
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# The brain runs once the object's client copy exists; its tree then takes a few 0.1 s updates
# (the Loop's three runs) to reach the Set Variable. Asked until it has, for 30 s at most.
WRITTEN="Blueprint: 0x51A78100.0x51a78102"
for _ in $(seq 60); do
    type_lines "Entity.GetProperty $OBJECT Blueprint"
    wait_for 1 "$OUT" "$WRITTEN" && break
done
plain < "$OUT" | grep -qxF "$WRITTEN" || fail "the tree did not write the owner's blueprint: $(plain < "$OUT" | grep -a "^Blueprint: " | tail -1)"
type_lines "Entity.GetProperty $OBJECT Current Health" "Exec $WORK/listings.cfg"
wait_for 20 "$OUT" "Mempool contents (type, name, size, count):" 3 || fail "the allocation listing did not come"

# Loading: both policy changes and the missing type, on the terminal (the first line of each
# report) and in the assertion log.
for text in "Changed Serial manager 'Serial' to use EXECUTE_UNTIL_FAILURE execution scheme." \
    "Changed Serial manager 'Serial' to use EXECUTE_ALL execution scheme." \
    "Vesk_BehaviourParams::Create - could not create behaviour parameters"; do
    grep -qaF -- "Assertion failed: false: $text" "$WORK/err" || fail "the terminal does not show '$text'"
    grep -qaF -- "$text" "$ASSERTS" 2> /dev/null || fail "Assert!.txt does not hold '$text'"
done
grep -qaF "You will need to insert a looping decorator above this now." "$ASSERTS" 2> /dev/null ||
    fail "the EXECUTE_ALL report lacks its second line"

# The read-only health is as placed.
expect_answer "$OUT" "Entity.GetProperty $OBJECT Current Health" "Current Health: 10.00"

# Every class of the nodes is listed with its size.
LISTINGS="$(answer "$OUT" "Exec $WORK/listings.cfg")"
SIZES="$(sed -n '/^Vesk Behaviour Sizes/,/^Vesk Allocations:/p' <<< "$LISTINGS")"
for class in "5,Vesk_Behaviour_Movement_Traversal<>" 110,Vesk_Behaviour_BTA_SetVariable 121,Vesk_Behaviour_BTA_ExprSetVariable 701,Vesk_Behaviour_BTM_Serial \
    802,Vesk_Behaviour_BTD_Loop 803,Vesk_Behaviour_BTD_AlwaysFail 804,Vesk_Behaviour_BTD_AlwaysSucceed \
    908,Vesk_Behaviour_BTC_AND 909,Vesk_Behaviour_BTC_OR 915,Vesk_Behaviour_BTC_NOT 916,Vesk_Behaviour_BTC_True \
    917,Vesk_Behaviour_BTC_False 109,Vesk_Behaviour_BTA_ChooseNode 906,Vesk_Behaviour_BTC_CanPathfindBetween \
    919,Vesk_Behaviour_BTC_CanChooseNode; do
    grep -qE "^${class%%,*}, ${class#*,}, [0-9]+$" <<< "$SIZES" || fail "the size listing lacks ${class#*,}: $SIZES"
done
# The walking and location actions.
for class in 101,Vesk_Behaviour_BTA_UseGuardZone 102,Vesk_Behaviour_BTA_FollowActor 105,Vesk_Behaviour_BTA_Wander \
    107,Vesk_Behaviour_BTA_MoveTo 117,Vesk_Behaviour_BTA_MoveAwayFrom 118,Vesk_Behaviour_BTA_UseCoverpoint; do
    grep -qE "^${class%%,*}, ${class#*,}, [1-9][0-9]*$" <<< "$SIZES" || fail "the size listing lacks ${class#*,}: $SIZES"
done

# The running tree: two Serials, the Loop and its child, the AND with its three conditions, the
# Set Variable and the running True, all of the small size class.
ALLOCATIONS="$(sed -n '/^Vesk Allocations:/,$p' <<< "$LISTINGS")"
grep -qxF "Small behaviours: 10 (=1760 bytes)" <<< "$ALLOCATIONS" || fail "the tree's behaviours are not counted: $ALLOCATIONS"
for type in 701 802 804 908 915 916 917 110; do
    grep -qE "^$type, Vesk_Behaviour_" <<< "$ALLOCATIONS" || fail "the pool contents lack type $type: $ALLOCATIONS"
done
grep -qE "^701, Vesk_Behaviour_BTM_Serial, [0-9]+, 2$" <<< "$ALLOCATIONS" || fail "not two Serials: $ALLOCATIONS"
grep -qE "^916, Vesk_Behaviour_BTC_True, [0-9]+, 2$" <<< "$ALLOCATIONS" || fail "not two Trues: $ALLOCATIONS"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_Brain::ShutdownStatic" "$ASSERTS" 2> /dev/null && fail "behaviours were left at Quit"
grep -qaF "Vesk_Brain::ShutdownStatic" "$WORK/err" && fail "behaviours were left at Quit (terminal)"

[ "$FAILURES" -eq 0 ] && echo "server behaviour trees test passed"
exit "$FAILURES"
