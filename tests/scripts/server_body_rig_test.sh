#!/bin/bash
# The body rig's tuning on the real server binary: the game's start-up registers its console
# variables, which answer with their start values ("Talmor.BodyRig.TurnIdleTime" 1,
# "Talmor.BodyRig.StartTurn45Percentage" 0.6, "Talmor.BodyRig.EyeControlGuid" 999) and keep
# them when a value outside their range is typed (1.5 idle seconds, a 45-degree share of 0.4).
# Usage: server_body_rig_test.sh <path of talmor_server> [<path of talmor_test_client>]
set -u

if [ -z "${SERVER_BODY_RIG_TEST_INNER:-}" ]; then
    SERVER_BODY_RIG_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> [<talmor_test_client>]}"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_body_rig_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    [ -n "${SERVER_BODY_RIG_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
OUT="$WORK/out"

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1" \
    "Talmor.BodyRig.TurnIdleTime" "Talmor.BodyRig.TurnIdleTime 1.5" "Talmor.BodyRig.TurnIdleTime" \
    "Talmor.BodyRig.TurnIdleTime 0.5" "Talmor.BodyRig.StartTurn45Percentage" \
    "Talmor.BodyRig.StartTurn45Percentage 0.4" "Talmor.BodyRig.StartTurn45Percentage" \
    "Talmor.BodyRig.StartTurn90Percentage" "Talmor.BodyRig.EyeControlGuid" "Talmor.BodyRig.EnableTurnAnims" \
    "Quit"
exec 7>&-
wait "$SERVER_PID"
status=$?
SERVER_PID=""
[ "$status" -eq 0 ] || fail "the server ended with status $status"

# Asked before and after the refused value: both times the start value.
expect_answer "$OUT" "Talmor.BodyRig.TurnIdleTime" "Talmor.BodyRig.TurnIdleTime: 1.000000" \
    "Talmor.BodyRig.TurnIdleTime: 1.000000"
answer "$OUT" "Talmor.BodyRig.TurnIdleTime 1.5" | grep -qF "Allowed range of Talmor.BodyRig.TurnIdleTime: [0.0,1.0]" ||
    fail "1.5 idle seconds were not refused: $(answer "$OUT" "Talmor.BodyRig.TurnIdleTime 1.5")"
answer "$OUT" "Talmor.BodyRig.TurnIdleTime 0.5" | grep -qF "Allowed range" &&
    fail "0.5 idle seconds were refused"
expect_answer "$OUT" "Talmor.BodyRig.StartTurn45Percentage" "Talmor.BodyRig.StartTurn45Percentage: 0.600000" \
    "Talmor.BodyRig.StartTurn45Percentage: 0.600000"
answer "$OUT" "Talmor.BodyRig.StartTurn45Percentage 0.4" |
    grep -qF "Allowed range of Talmor.BodyRig.StartTurn45Percentage: [0.5,1.0]" ||
    fail "a 45-degree share of 0.4 was not refused: $(answer "$OUT" "Talmor.BodyRig.StartTurn45Percentage 0.4")"
expect_answer "$OUT" "Talmor.BodyRig.StartTurn90Percentage" "Talmor.BodyRig.StartTurn90Percentage: 0.900000"
expect_answer "$OUT" "Talmor.BodyRig.EyeControlGuid" "Talmor.BodyRig.EyeControlGuid: 999"
expect_answer "$OUT" "Talmor.BodyRig.EnableTurnAnims" "Talmor.BodyRig.EnableTurnAnims: true"

[ "$FAILURES" -eq 0 ] || { cat "$OUT" | tail -40; exit 1; }
echo "server body rig test passed"
