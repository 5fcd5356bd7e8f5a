#!/bin/bash
# A level file that does not load, on the real server binary with two game clients on
# 127.0.0.1 (the test client program): the rotation's first level file is cut in the header of
# the chunk at its middle.
# "Dedicated.StartMatch" loads it; the console names the file and the reason, the load is
# not said to have finished, no client gets the match start, and the server goes back to
# its lobby with the next map of the rotation.
# Usage: server_level_load_failure_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LEVEL_LOAD_FAILURE_TEST_INNER:-}" ]; then
    SERVER_LEVEL_LOAD_FAILURE_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server level load failure test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_level_load_failure_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LEVEL_LOAD_FAILURE_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The cut file's read fails where its data ends, and its load with it.
EXPECTED_REPORTS+=("Platform_ReadData() failed on file envs\TestGrounds\TestLevel1.pc"
    "Couldn't load file envs\TestGrounds\TestLevel1.pc")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
LEVEL="envs/TestGrounds/TestLevel1.pc"
[ -s "$LEVEL" ] || { fail "no level file $LEVEL in the server's data"; exit 1; }
# Cut inside the header of the top-level chunk that holds the file's middle (its type and size
# kept, its version and flags gone): what loaded before it stays, and the reports of the cut do
# not depend on which chunk that is or on what its reader makes of a short body.
CUT="$(python3 - "$LEVEL" << 'PYEOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
middle, at = len(data) // 2, 8
while at + 16 <= len(data):
    size = struct.unpack_from("<I", data, at + 4)[0]  # the header's 16 bytes included
    if size < 16 or at + size > middle:
        break
    at += size
print(at + 8)
PYEOF
)"
truncate -s "$CUT" "$LEVEL"

start_server_on_pipe
host_level 2 TestLevel1 Quarry
CLIENT_SECONDS=40
start_client a
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
expect_level_refused 'Could not load the level file "envs/TestGrounds/TestLevel1.pc": the file is damaged or cut short. The match is not started.' \
    "Quarry (COOP)" "the cut level file"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server level load failure test passed"
exit "$FAILURES"
