#!/bin/bash
# Behaviour-tree conditions on the real server binary, in a hosted match on the generated
# "TestLevel5". Objects A and B run a Serial of a Range Check (the owner's "Position" against
# a point, lower than 5 m) and a Set Variable writing the owner's "Blueprint": A stands 3 m from
# the point and its tree writes the blueprint, B stands 8 m from it and keeps its own. Object
# C's tree builds a Has Threat node, which registers "AI.Actor.SetHasThreat"; the size listing
# names every condition class of the node library.
# Usage: server_condition_trees_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONDITION_TREES_TEST_INNER:-}" ]; then
    SERVER_CONDITION_TREES_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server condition trees test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_condition_trees_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONDITION_TREES_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
OBJECT_B=8121
WRITTEN="Blueprint: 0x51A78300.0x51a78377"
OWN_B="Blueprint: 0x51A78300.0x51a78301"

printf '%s\n' "AI.System.PrintBehaviourSizes" > "$WORK/listings.cfg"

start_server_on_pipe
host_level 2 TestLevel5
# Client a shows the server's stamps, by which the test waits for a stretch of its play.
start_client a --sent-times
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# The brains run once the objects' client copies exist; asked until A's tree has written, for
# 30 s at most.
for _ in $(seq 60); do
    type_lines "Entity.GetProperty $OBJECT_A Blueprint"
    wait_for 1 "$OUT" "$WRITTEN" && break
done
plain < "$OUT" | grep -qxF "$WRITTEN" ||
    fail "object A's range check did not pass: $(plain < "$OUT" | grep -a "^Blueprint: " | tail -1)"
# B's tree has run as long as A's by now; asked twice, a second of the server's play apart, its
# blueprint is its own.
type_lines_and_wait 30 "Entity.GetProperty $OBJECT_B Blueprint" || fail "the server did not answer"
wait_server_seconds 1 "$WORK/a/out" || fail "the server did not play on: no message stamped a second later"
type_lines_and_wait 30 "Entity.GetProperty $OBJECT_B Blueprint" || fail "the server did not answer"
wait_for 1 "$OUT" "$OWN_B" 2 || fail "object B's blueprint was not its own: $(plain < "$OUT" | grep -a "^Blueprint: " | tail -2)"

# Object C's tree registered the command.
type_lines "AI.Actor.SetHasThreat 1"
wait_for 20 "$OUT" "Has Threat: On" || fail "AI.Actor.SetHasThreat 1 did not print 'Has Threat: On'"
type_lines "AI.Actor.SetHasThreat"
wait_for 20 "$OUT" "Has Threat: On" 2 || fail "AI.Actor.SetHasThreat without a parameter did not print the state"

type_lines "Exec $WORK/listings.cfg"
wait_for 20 "$OUT" "Vesk Behaviour Sizes" || fail "the size listing did not come"
wait_for 10 "$OUT" "923, Vesk_Behaviour_BTC_WaypointZoneCheck" || fail "the size listing did not end"
LISTINGS="$(answer "$OUT" "Exec $WORK/listings.cfg")"
for class in 901,Vesk_Behaviour_BTC_HasThreat 903,Vesk_Behaviour_BTC_HealthCheck 904,Vesk_Behaviour_BTC_RangeCheck \
    905,Vesk_Behaviour_BTC_LOSCheck 907,Vesk_Behaviour_BTC_Condition 911,Vesk_Behaviour_BTC_CanSee \
    912,Vesk_Behaviour_BTC_ProvidesCoverFrom 920,Vesk_Behaviour_BTC_ExprCondition 921,Vesk_Behaviour_BTC_LOFCheck \
    922,Vesk_Behaviour_BTC_PhysicsCheck 923,Vesk_Behaviour_BTC_WaypointZoneCheck; do
    grep -qE "^${class%%,*}, ${class#*,}, [0-9]+$" <<< "$LISTINGS" || fail "the size listing lacks ${class#*,}: $LISTINGS"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_Brain::ShutdownStatic" "$ASSERTS" 2> /dev/null && fail "behaviours were left at Quit"

[ "$FAILURES" -eq 0 ] && echo "server condition trees test passed"
exit "$FAILURES"
