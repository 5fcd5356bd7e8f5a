#!/bin/bash
# A match on the real server binary on a generated level that loads other files from inside
# it: its file information chunk loads its localised companion ("<level>.<language code>": the
# server takes American English, "am", when the data has no menu text for its language) and a resource-file chunk loads a nested level file (its folder
# spelt in other case and separators), each holding one entity; two more resource-file
# chunks name a file that names itself and the first of two files naming each other. With
# two game clients on 127.0.0.1 (the test client program): both entities exist once the
# level has loaded, loads.txt has no "failed to load" line for the nested files, the load
# reports each cycle once in Assert!.txt, and the match starts on both clients.
# Usage: server_nested_files_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_NESTED_FILES_TEST_INNER:-}" ]; then
    SERVER_NESTED_FILES_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server nested files test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_nested_files_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_NESTED_FILES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
for file in TestLevel2.am TestLevel2_Nested.pc TestLevel2_Self.pc TestLevel2_PairA.pc TestLevel2_PairB.pc; do
    [ -f "$WORK/envs/TestGrounds/$file" ] || fail "the level data has no envs/TestGrounds/$file"
done
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
LOADS="$WORK/logfiles/loads.txt"

since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
# The assertion reports written to Assert!.txt, one message per line.
reports() { tr -d '\r' < "$ASSERTS" 2> /dev/null | grep -aA2 "^Assertion failed" | grep -avE "^(Assertion failed.*|--|)$"; }

start_server_on_pipe

host_level 2 TestLevel2

start_client a --hold 4
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." || fail "the level did not load"

# Both nested files' entities exist.
AT="$(size "$OUT")"
type_lines_and_wait 20 "Entity.GetProperty 6550 guid" "Entity.GetProperty 6551 guid" || fail "the server did not answer"
ANSWERS="$(since "$AT")"
for guid in 6550 6551; do
    grep -qxF "Guid: $guid" <<< "$ANSWERS" || fail "Entity.GetProperty did not find nested entity $guid: $ANSWERS"
done

# Every nested file was found.
grep -aiE "failed to load .*TestLevel2(\.am|_Nested|_Self|_Pair)" "$LOADS" 2> /dev/null &&
    fail "a nested file of the level was not found"

# Each cycle is refused and reported once, naming the file that was already loading.
REPORTS="$(reports)"
[ "$(grep -cxiE 'Nested load of envs.TestGrounds.TestLevel2_Self\.pc refused: that file is already being loaded' <<< "$REPORTS")" -eq 1 ] ||
    fail "the file naming itself was not reported once: $REPORTS"
[ "$(grep -cxiE 'Nested load of envs.TestGrounds.TestLevel2_PairA\.pc refused: that file is already being loaded' <<< "$REPORTS")" -eq 1 ] ||
    fail "the files naming each other were not reported once: $REPORTS"
[ "$(grep -c "refused: that file is already being loaded" <<< "$REPORTS")" -eq 2 ] ||
    fail "the load refused other nested loads: $REPORTS"

# The match starts on both clients.
for c in a b; do
    wait_for 30 "$WORK/$c/out" " id 32862 class 0 size 12 from " || fail "client $c did not get the match start"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server nested files test passed"
exit "$FAILURES"
