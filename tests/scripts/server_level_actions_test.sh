#!/bin/bash
# Level actions a client names, on the real server binary in a co-op match of the generated
# "TestLevel17": the tank (GUID 8710) fires on command only, at the nearest player, and only the
# level's own clock orders it to fire (a repeating timer that a one-shot timer starts 25 s into the
# level). Two of the level's action triggers would set that fire off on a client's word: the one of
# the action 0x51A79421 gives the fire order itself, and the one of the action a player's objectives
# button names (0xA0F8C73D), which every game client may name, starts the fire timer; a third
# (0x51A79422) counts up a counted trigger whose output triggers a splitter whose output gives the
# fire order. Client b stands on the start nearest the tank; client a names the objectives button
# twice, then the fire order twice, then the chain's action four times. Shown: the server drops all
# eight and notes them (the first four in full, the eighth with the three before it untold), the tank fires no shot (b is told of no
# hit and its actor's records keep its full health over five seconds of the server's play), and
# the match plays on.
# Usage: server_level_actions_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LEVEL_ACTIONS_TEST_INNER:-}" ]; then
    SERVER_LEVEL_ACTIONS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server level actions test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_level_actions_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LEVEL_ACTIONS_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
FIRE_ACTION=51a79421
OBJECTIVES_ACTION=a0f8c73d
CHAIN_ACTION=51a79422

start_server_on_pipe
host_level 2 TestLevel17
start_client b --slot 1 --sent-times --hits
wait_joined b
start_client a --slot 0 --sent-times --action-wait 3 --action-gap 1 --action "$OBJECTIVES_ACTION" \
    --action "$OBJECTIVES_ACTION" --action "$FIRE_ACTION" --action "$FIRE_ACTION" --action "$CHAIN_ACTION" \
    --action "$CHAIN_ACTION" --action "$CHAIN_ACTION" --action "$CHAIN_ACTION"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "action $OBJECTIVES_ACTION sent" 2 || fail "client a did not name the objectives button twice"
wait_for 60 "$WORK/a/out" "action $FIRE_ACTION sent" 2 || fail "client a did not name the fire order twice"
wait_for 60 "$WORK/a/out" "action $CHAIN_ACTION sent" 4 || fail "client a did not name the chain's action four times"
wait_server_seconds 5 "$WORK/b/out" || fail "the server did not play five seconds after the orders"
wait_for 10 "$LOG" "dropped KELTO_MSG_TRIGGER_ACTION from machine" 5 ||
    fail "the client's eight actions were not all dropped and noted: $(grep -acF "dropped KELTO_MSG_TRIGGER_ACTION" "$LOG")"
grep -aF "dropped KELTO_MSG_TRIGGER_ACTION from machine" "$LOG" | sed -n 5p | grep -qaE "orders a weapon to fire.*\(3 more not shown\)" ||
    fail "the chain's actions were not all dropped for its fire order: $(grep -aF "KELTO_MSG_TRIGGER_ACTION" "$LOG" | sed -n 5p)"
grep -aF "dropped KELTO_MSG_TRIGGER_ACTION from machine" "$LOG" | grep -qaF "orders a weapon to fire" ||
    fail "the note does not say why: $(grep -aF "KELTO_MSG_TRIGGER_ACTION" "$LOG" | head -2)"
ACTOR_B="$(actor_of b)"
[ -n "$ACTOR_B" ] || fail "client b's actor is not known"
grep -aE "^[0-9]+ hit from " "$WORK/b/out" | grep -qaF " attacker $TANK " &&
    fail "the tank shot at the order a client named: $(grep -aF " attacker $TANK " "$WORK/b/out" | head -2)"
LOWEST="$(lowest_of b "$ACTOR_B")"
[ "$LOWEST" = "100" ] || fail "b's actor fell to health ${LOWEST:-none} in its records"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server level actions test passed"
exit "$FAILURES"
