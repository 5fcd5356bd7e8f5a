#!/bin/bash
# The inverse kinematics on the real server binary. Its console variables answer their defaults
# ("Animation.IK.NumItr" refuses 101 and keeps 5), and the tail chains' debug switch does not exist
# before a tail chain does. The generated "TestLevel19" holds IK templates
# (tools/leveldata/talmor_leveldata_ikchunks.h): one of a LOS leg, a marker hand and a tail that
# loads without a report, one whose second chain has the unknown type 3 followed by a well-formed
# one of the same name (the first was deleted, so the second loads silently), and one whose bone
# IDs do not end with -1. Loading reports exactly the two damaged ones, and the entity written
# after them exists.
# Usage: server_ik_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_IK_TEST_INNER:-}" ]; then
    SERVER_IK_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server ik test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_ik_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_IK_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's chain of an unknown type and its bone array without its end mark, on purpose.
EXPECTED_REPORTS=(
    "Unrecognised IK chain type 3"
    "Bad bone array in IK chain template: the last of 4 bone IDs is 4, not -1"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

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
type_lines_and_wait 20 "DVS.AllowFromConsole 1" "Animation.IK.NumItr" "Animation.IK.NumItr 101" "Animation.IK.NumItr" \
    "Animation.IK.Enable" "Animation.IK.RootBoneOffsetSmoothing" "Animation.IK.DefaultMoveLimit" \
    "Animation.IK.Tail.RenderDebugInfo" "Animation.IK.Tail.RenderDebugInfo 1" || fail "the IK variables did not answer"
# Asked before and after the refused value.
expect_answer "$OUT" "Animation.IK.NumItr" "Animation.IK.NumItr: 5" "Animation.IK.NumItr: 5"
expect_answer "$OUT" "Animation.IK.NumItr 101" \
    "Could not set integer variable 'Animation.IK.NumItr' because value specified was outside permitted range." \
    "Allowed range of Animation.IK.NumItr: [0,100]"
expect_answer "$OUT" "Animation.IK.Enable" "Animation.IK.Enable: true"
expect_answer "$OUT" "Animation.IK.RootBoneOffsetSmoothing" "Animation.IK.RootBoneOffsetSmoothing: 0.200000"
expect_answer "$OUT" "Animation.IK.DefaultMoveLimit" "Animation.IK.DefaultMoveLimit: 0.500000"
expect_answer "$OUT" "Animation.IK.Tail.RenderDebugInfo" \
    "Invalid command or variable 'Animation.IK.Tail.RenderDebugInfo'."
expect_answer "$OUT" "Animation.IK.Tail.RenderDebugInfo 1" \
    "Invalid command or variable 'Animation.IK.Tail.RenderDebugInfo'."

host_level 2 TestLevel19
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
asserts_at="$(size "$ASSERTS")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
REPORTS="$(reports_since "$asserts_at")"
count="$(grep -cxF "Unrecognised IK chain type 3" <<< "$REPORTS")"
[ "$count" -eq 1 ] || fail "loading reported the unknown chain type $count times, not once: $REPORTS"
count="$(grep -cxF "Bad bone array in IK chain template: the last of 4 bone IDs is 4, not -1" <<< "$REPORTS")"
[ "$count" -eq 1 ] || fail "loading reported the bone array without its -1 $count times, not once: $REPORTS"
IK_REPORTS="$(grep -aiE "IK|chain|template" <<< "$REPORTS")"
[ "$(grep -c . <<< "$IK_REPORTS")" -eq 2 ] || fail "loading the IK templates reported more than the two damaged ones: $IK_REPORTS"
grep -qF "chunk IKTM" <<< "$REPORTS" && fail "the loader found IK template data left unread: $REPORTS"

at="$(size "$OUT")"
type_lines "Entity.GetProperty 8800 guid"
wait_for 20 "$OUT" "Guid: 8800" || fail "the entity after the IK templates does not exist: $(tail -c +$((at + 1)) "$OUT")"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server ik test passed"
