#!/bin/bash
# Every start runs the built-in unit tests: their start line, count and
# summary land in the log directory's "debugger_output.txt", in order and with
# CR LF line ends, and never on the console or in "dedicated_console.txt".
# Usage: server_unittests_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_UNITTESTS_TEST_INNER:-}" ]; then
    SERVER_UNITTESTS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_unittests_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_reports.sh"
FAILURES=0
fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

# The server works in the folder above its own: give it a layout of its own.
mkdir -p "$WORK/bin"
cp "$SERVER" "$WORK/bin/talmor_server"
# Beside the data it ships with, so that it starts as an operator's does.
cp -r "$(dirname "$(dirname "$SERVER")")"/{DLCData,envs,fonts} "$WORK/" 2> /dev/null
cd "$WORK" || exit 1

printf 'Quit\n' | "$WORK/bin/talmor_server" -logdir="$WORK/logs" >"$WORK/stdout.txt" 2>&1
RC=$?
[ "$RC" -eq 0 ] || fail "exit code $RC"

DEBUG="$WORK/logs/debugger_output.txt"
CONSOLE="$WORK/logs/dedicated_console.txt"
[ -f "$DEBUG" ] || fail "no $DEBUG"
[ -f "$CONSOLE" ] || fail "no $CONSOLE"

# The three lines, in this order, each ended by CR LF.
START=$(grep -naF $'Started running unit tests.\r' "$DEBUG" | head -1 | cut -d: -f1)
FINISH=$(grep -naE $'^Finished running [1-9][0-9]* unit tests\\.\r$' "$DEBUG" | head -1 | cut -d: -f1)
SUMMARY=$(grep -naF $'There were no test failures\r' "$DEBUG" | head -1 | cut -d: -f1)
if [ -z "$START" ] || [ -z "$FINISH" ] || [ -z "$SUMMARY" ]; then
    fail "unit-test lines missing from debugger_output.txt:"
    cat "$DEBUG"
elif ! [ "$START" -lt "$FINISH" ] || ! [ "$FINISH" -lt "$SUMMARY" ]; then
    fail "unit-test lines out of order ($START, $FINISH, $SUMMARY)"
fi
if grep -qa "Failure in test" "$DEBUG"; then
    fail "a built-in test failed:"
    grep -a "Failure in test" "$DEBUG"
fi

for FILE in "$WORK/stdout.txt" "$CONSOLE"; do
    if grep -qaE "unit tests|test failures" "$FILE"; then
        fail "unit-test lines reached $(basename "$FILE")"
    fi
done

[ "$FAILURES" -eq 0 ] && echo "PASS"
exit $((FAILURES > 0))
