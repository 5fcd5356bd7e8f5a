#!/bin/bash
# What a failed script test prints of its server, for a CI machine where the test's folder is gone:
# a test whose server another process ended with SIGTERM, and that then fails, prints the server's
# console line naming the signal and the sender's process number, and the end of the server's
# standard error; a failure after a wait that ran out names the text waited for, the file and its
# last lines; a test that passes prints none of these.
# Usage: failed_test_output_test.sh <path of talmor_server>
set -u
if [ -z "${FAILED_TEST_OUTPUT_TEST_INNER:-}" ]; then
    FAILED_TEST_OUTPUT_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi
SERVER="${1:?usage: $0 <talmor_server>}"
LIB="$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
WORK_ROOT="$(mktemp -d /tmp/failed_test_output_test.XXXXXX)"
trap 'rm -rf "$WORK_ROOT"' EXIT
. "$LIB/server_answers.sh"

# The test that is run: it starts a server on a pipe, has another process end it with SIGTERM (the
# sender's number into <work>/sender), adds a marker line to the server's standard error, and
# fails when asked to.
cat > "$WORK_ROOT/inner.sh" << 'EOF'
set -u
SERVER="$1" WORK="$2"
trap 'exec 7>&-' EXIT
. "$3/server_answers.sh"
install_server "$SERVER" "$(dirname "$(dirname "$SERVER")")" "$WORK"
OUT="$WORK/out"
start_server_on_pipe
type_lines_and_wait 60 || fail "the server did not answer its console"
bash -c 'echo $$ > "$1/sender"; kill -TERM "$2"' _ "$WORK" "$SERVER_PID"
wait "$SERVER_PID"
echo "standard error marker line" >> "$WORK/err"
[ "$4" = fail ] && { wait_for 1 "$WORK/out" "a line the server never prints" || fail "failed on purpose"; }
exit "$FAILURES"
EOF

for outcome in fail pass; do
    work="$WORK_ROOT/$outcome"
    mkdir -p "$work"
    REPORT_CHECK=report bash "$WORK_ROOT/inner.sh" "$SERVER" "$work" "$LIB" "$outcome" > "$work.out" 2>&1
    status=$?
    sender="$(cat "$work/sender" 2> /dev/null)"
    [ -n "$sender" ] || { fail "$outcome: the test did not signal its server: $(tail -5 "$work.out")"; continue; }
    # The line is made while the sender may still be running, or once it has gone.
    line="$(grep -aE "Quit asked by signal SIGTERM \(termination\) from process $sender \((bash|gone)\)\.$" "$work.out")"
    if [ "$outcome" = fail ]; then
        [ "$status" -ne 0 ] || fail "the failing test ended with status 0"
        [ -n "$line" ] || fail "the failed test did not print the quit's line naming SIGTERM and process $sender: $(cat "$work.out")"
        grep -qaF "standard error marker line" "$work.out" || fail "the failed test did not print the server's standard error"
        # What it waited for, where, and the last lines that file held, window titles gone.
        grep -qxF "  waited 1 s for the text \"a line the server never prints\" in $work/out; its last lines:" "$work.out" ||
            fail "the failed test did not name what it waited for and where: $(head -3 "$work.out")"
        grep -qxF "  | Bye!" "$work.out" || fail "the failed test did not show the last lines of the file it waited on"
        grep -qaF $'\e]' "$work.out" && fail "the failed test's output holds a raw window title sequence"
    else
        [ "$status" -eq 0 ] || fail "the passing test ended with status $status: $(tail -5 "$work.out")"
        [ -z "$line" ] && ! grep -qaF "standard error marker line" "$work.out" ||
            fail "the passing test printed what only a failure prints: $(cat "$work.out")"
    fi
    # The server itself wrote the line, in its console's mirror.
    grep -qaE "Quit asked by signal SIGTERM \(termination\) from process $sender " "$work/logfiles/dedicated_console.txt" ||
        fail "$outcome: the server's console mirror holds no quit line naming process $sender"
done

[ "$FAILURES" -eq 0 ] && echo "failed test output test passed"
exit "$FAILURES"
