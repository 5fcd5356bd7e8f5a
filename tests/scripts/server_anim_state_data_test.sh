#!/bin/bash
# Anim state data and the actor animation handler's debug command on the real server binary.
# After "Animation.RenderDebugInfoGuid 5", "Animation.SetDebugGuidToLocalPlayerGuid" makes the
# variable answer 999: the dedicated server has no local player. The generated "TestLevel2" holds
# three "pasd" chunks (tools/leveldata/talmor_leveldata_animstatechunks.h): a weapon with cells of
# the three entry kinds and one of a class nobody registered, a second chunk for the same weapon
# and a chunk of the old version 1. Loading it reports each of those once, and the entity written
# after them exists.
# Usage: server_anim_state_data_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ANIM_STATE_DATA_TEST_INNER:-}" ]; then
    SERVER_ANIM_STATE_DATA_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server anim state data test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_anim_state_data_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ANIM_STATE_DATA_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
# The assertion reports written after a byte offset of Assert!.txt, one message per line.
reports_since() { tail -c +$(($1 + 1)) "$ASSERTS" 2> /dev/null | tr -d '\r' | grep -aA2 "^Assertion failed" |
    grep -avE "^(Assertion failed.*|--|)$"; }

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1" "Animation.RenderDebugInfoGuid 5" "Animation.RenderDebugInfoGuid"
wait_for 20 "$OUT" "Animation.RenderDebugInfoGuid: " || fail "the debug GUID did not answer"
at="$(size "$OUT")"
type_lines "Animation.SetDebugGuidToLocalPlayerGuid" "Animation.RenderDebugInfoGuid"
wait_for 20 "$OUT" "Animation.RenderDebugInfoGuid: " 2 || fail "the debug GUID did not answer after the command"
BEFORE="$(head -c "$at" "$OUT" | plain | grep -aF "Animation.RenderDebugInfoGuid: " | tail -1)"
AFTER="$(tail -c +$((at + 1)) "$OUT" | plain | grep -aF "Animation.RenderDebugInfoGuid: " | tail -1)"
[ "$BEFORE" = "Animation.RenderDebugInfoGuid: 5" ] || fail "the debug GUID was not set to 5: $BEFORE"
[ "$AFTER" = "Animation.RenderDebugInfoGuid: 999" ] || fail "without a local player the command did not set 999: $AFTER"

host_level 2 TestLevel2
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
asserts_at="$(size "$ASSERTS")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
REPORTS="$(reports_since "$asserts_at")"
for report in "Unable to add new weapon data for hash ID 0x5a5d0001" \
    "Failed to create class with hash-ID of C1A550FF - has it been registered?" \
    "Old anim state data chunk detected, no longer supported."; do
    count="$(grep -cxF "$report" <<< "$REPORTS")"
    [ "$count" -eq 1 ] || fail "loading reported '$report' $count times, not once: $REPORTS"
done
for report in "Unknown chunk version" "Too many" "runs past the chunk data" "ends before its last cell" \
    "read .* bytes past"; do
    grep -qE "$report" <<< "$(grep -aiE "anim|class-factory|region|weapon" <<< "$REPORTS")" &&
        fail "the anim state data reported '$report': $REPORTS"
done

grep -qF "chunk pasd" <<< "$REPORTS" && fail "the loader found anim state data left unread: $REPORTS"

at="$(size "$OUT")"
type_lines "Entity.GetProperty 2003 guid"
wait_for 20 "$OUT" "Guid: 2003" || fail "the entity after the anim state data chunks does not exist: $(tail -c +$((at + 1)) "$OUT")"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server anim state data test passed"
