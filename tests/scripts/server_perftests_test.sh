#!/bin/bash
# The benchmarks are built into the server but nothing starts them: after a
# start and "Quit" the debug output holds no time line and no code-size line,
# while the unit tests of the same start have reported.
# Usage: server_perftests_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_PERFTESTS_TEST_INNER:-}" ]; then
    SERVER_PERFTESTS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_perftests_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# The server works in the folder above its own: give it a layout of its own.
# The server beside the data it ships with, so that it starts as an operator's does.
install_server "$SERVER" "$(dirname "$(dirname "$SERVER")")" "$WORK"

printf 'Quit\n' | "$WORK/bin/talmor_server" -logdir="$WORK/logs" >"$WORK/stdout.txt" 2>&1
RC=$?
[ "$RC" -eq 0 ] || fail "exit code $RC"

DEBUG="$WORK/logs/debugger_output.txt"
if [ ! -f "$DEBUG" ]; then
    fail "no $DEBUG"
else
    grep -qaF "Finished running" "$DEBUG" || fail "the start's unit-test lines are missing"
    if grep -qaE "^test .* took [0-9.]+ milliseconds|code size = " "$DEBUG"; then
        fail "a benchmark ran:"
        grep -aE "took .* milliseconds|code size = " "$DEBUG" | head
    fi
fi
for FILE in "$WORK/stdout.txt" "$WORK/logs/dedicated_console.txt"; do
    if [ -f "$FILE" ] && grep -qaE "milliseconds|code size" "$FILE"; then
        fail "benchmark lines reached $(basename "$FILE")"
    fi
done

[ "$FAILURES" -eq 0 ] && echo "PASS"
exit $((FAILURES > 0))
