#!/bin/bash
# Materials on the real server binary. The generated "TestLevel31" holds an "MTRL" chunk of two
# materials, then a floor whose collision mesh names material number 5 of that file, then an
# "MTRL" chunk of 1501 materials, one more than the table's slots, and an entity after them.
# Loading it reports the floor's number once as an invalid original index (it names no material
# of its file, whatever an earlier file left in the conversion array), the conversion array's
# growth, the missing slots and the failed creation once each, and nothing else; the entity
# after the materials exists.
# Usage: server_material_slots_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_MATERIAL_SLOTS_TEST_INNER:-}" ]; then
    SERVER_MATERIAL_SLOTS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server material slots test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_material_slots_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_MATERIAL_SLOTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
# The assertion reports written after a byte offset of Assert!.txt, one message per line; a
# player's actor made while the level loads on a busy machine reports its missing blueprint too,
# which is not the materials'.
reports_since() { tail -c +$(($1 + 1)) "$ASSERTS" 2> /dev/null | tr -d '\r' | grep -aA2 "^Assertion failed" |
    grep -avE "^(Assertion failed.*|--|)$" | grep -avF -e "Cannot find the blueprint for actor"; }

start_server_on_pipe
host_level 2 TestLevel31
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
asserts_at="$(size "$ASSERTS")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# The report file may trail the load's end a little.
wait_for 10 "$ASSERTS" "Unable to create another material" || fail "the missing material slots were not reported"
REPORTS="$(reports_since "$asserts_at")"
# The second chunk needs a larger conversion array (said once), finds too few free slots and
# creates materials until none is left.
EXPECTED=("Invalid original index"
    "Kelto_Material_System: Conversion List size exceeds initial values. This will cause a memory allocation which will appear in the memory checkpoint report. Consider increasing the size of KELTO_MATERIAL_CONVERSION_ARRAY_INITIAL_SIZE to at least 1501."
    "Not enough Material Slots. 1501 needed. 1498 free. 2 used"
    "Unable to create another material. 1500 materials used already"
    # The level's materials name texture 0 while it holds no texture names to convert it by.
    "ConversionList")
for report in "${EXPECTED[@]}"; do
    count="$(grep -cxF "$report" <<< "$REPORTS")"
    [ "$count" -eq 1 ] || fail "loading reported '$report' $count times, not once: $REPORTS"
done
[ "$(grep -c . <<< "$REPORTS")" -eq "${#EXPECTED[@]}" ] || fail "loading reported more than the materials: $REPORTS"
# They are the level's on purpose.
EXPECTED_REPORTS+=("${EXPECTED[@]}")

at="$(size "$OUT")"
type_lines "Entity.GetProperty 9600 guid"
wait_for 10 "$OUT" "Guid: 9600" || fail "the entity after the materials was not made: $(since "$at")"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server material slots test passed"
