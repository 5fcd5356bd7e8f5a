#!/bin/bash
# A level file whose chunks read but make no level, on the real server binary with two game
# clients: Quarry's file is its 8-byte magic followed by zeros to its full length. Every chunk
# header then reads as empty, so the file "loads" and leaves no environment and no start point.
# "Dedicated.StartMatch" loads it; the console names the file and the reason, no client gets the
# match start, and the server goes back to its lobby with the next map of the rotation.
# Usage: server_level_of_zeros_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LEVEL_OF_ZEROS_TEST_INNER:-}" ]; then
    SERVER_LEVEL_OF_ZEROS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server level of zeros test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_level_of_zeros_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LEVEL_OF_ZEROS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1", the next map, reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
LEVEL="envs/Quarry/Quarry.pc"
zero_level_file "$LEVEL" || exit 1

start_server_on_pipe
host_level 2 Quarry TestLevel1
CLIENT_SECONDS=40
start_client a
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
expect_level_refused 'Could not load the level file "envs/Quarry/Quarry.pc": it holds no environment. The match is not started.' \
    "Test Level One (COOP)" "the level of zeros"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server level of zeros test passed"
exit "$FAILURES"
