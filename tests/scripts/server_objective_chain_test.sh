#!/bin/bash
# An honest player's objective reached through counted and splitter logic, on the real server binary
# in a co-op match of the generated "TestLevel17": the level's objective (GUID 8719, active and
# ready from the load) is completed by an action (0x51A79423) whose trigger counts up a counted
# trigger whose output at 1 triggers a splitter whose one output completes the objective; the
# same level's fire order behind a counted trigger and a splitter is refused (server_level_actions_test).
# Client a names the objective's action once. Shown: the server takes it (no note of a dropped
# action), both clients hear that the objective is complete, the tank fires no shot at b, whose
# actor keeps its full health in its records, and the match plays on.
# Usage: server_objective_chain_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_OBJECTIVE_CHAIN_TEST_INNER:-}" ]; then
    SERVER_OBJECTIVE_CHAIN_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server objective chain test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_objective_chain_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_OBJECTIVE_CHAIN_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
# tools/leveldata/talmor_leveldata_vehicledriving_ids.h
TANK=8710
OBJECTIVE=8719
OBJECTIVE_ACTION=51a79423
OBJECTIVE_CLASS=79
COMPLETE="id 152 class $OBJECTIVE_CLASS size 24 from $OBJECTIVE .* data 02"

start_server_on_pipe
host_level 2 TestLevel17
start_client b --slot 1 --sent-times --hits
wait_joined b
start_client a --slot 0 --sent-times --action-wait 3 --action "$OBJECTIVE_ACTION"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "action $OBJECTIVE_ACTION sent" || fail "client a did not name the objective's action"
for c in a b; do
    wait_for_match 60 "$WORK/$c/out" "create id 153 class $OBJECTIVE_CLASS size [0-9]+ from $OBJECTIVE " ||
        fail "client $c was not told of objective $OBJECTIVE"
    wait_for_match 60 "$WORK/$c/out" "$COMPLETE" ||
        fail "client $c did not hear that objective $OBJECTIVE is complete: $(grep -E "id 152 class $OBJECTIVE_CLASS " "$WORK/$c/out" | tail -3)"
done
wait_server_seconds 3 "$WORK/b/out" || fail "the server did not play on after the objective"
grep -aF "dropped KELTO_MSG_TRIGGER_ACTION from machine" "$LOG" &&
    fail "the server refused the honest objective's action"
ACTOR_B="$(actor_of b)"
[ -n "$ACTOR_B" ] || fail "client b's actor is not known"
grep -aE "^[0-9]+ hit from " "$WORK/b/out" | grep -qaF " attacker $TANK " &&
    fail "the tank shot at b: $(grep -aF " attacker $TANK " "$WORK/b/out" | head -2)"
LOWEST="$(lowest_of b "$ACTOR_B")"
[ "$LOWEST" = "100" ] || fail "b's actor fell to health ${LOWEST:-none} in its records"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server objective chain test passed"
exit "$FAILURES"
