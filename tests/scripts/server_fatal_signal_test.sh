#!/bin/bash
# A server that a fatal signal ends (a crash, an abort) says so in its log folder and on standard
# error before it goes, then takes the signal's default course: the status stays the signal's
# (139 for SIGSEGV, 134 for SIGABRT), so that a service manager sees the crash as one.
# Usage: server_fatal_signal_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FATAL_SIGNAL_TEST_INNER:-}" ]; then
    SERVER_FATAL_SIGNAL_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
# The sanitizer's own handlers would end the process their way (status 1): the default course
# is what an operator's build takes.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:handle_segv=0:handle_abort=0:handle_sigbus=0"

WORK="$(mktemp -d /tmp/server_fatal_signal_test.XXXXXX)"
cleanup() {
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"

# signal, the status a shell sees, the name the logs give
while read -r signal status name; do
    hold_game_port
    OUT="$WORK/$signal.out"
    mkfifo "$WORK/$signal.in"
    ./bin/talmor_server "-port=$GAME_PORT" "-logdir=logs_$signal" < "$WORK/$signal.in" > "$OUT" 2> "$WORK/$signal.err" &
    pid=$!
    exec 7> "$WORK/$signal.in"
    type_lines "Exec host.cfg"
    wait_for 60 "$OUT" "Hosting on UDP" || fail "SIG$signal: the server did not host"
    kill "-$signal" "$pid"
    wait "$pid"
    rc=$?
    exec 7>&-
    [ "$rc" -eq "$status" ] || fail "SIG$signal ended the server with status $rc, not $status"
    note="*** The server ends on signal $name. ***"
    grep -qaF "$note" "logs_$signal/dedicated_console.txt" ||
        fail "SIG$signal: dedicated_console.txt does not say how the run ended: $(tail -n 2 "logs_$signal/dedicated_console.txt")"
    grep -qaF "$note" "$WORK/$signal.err" || fail "SIG$signal: standard error does not say how the run ended"
    # The note comes after the run's last console line, as the last line of the log.
    [ "$(grep -av '^\s*$' "logs_$signal/dedicated_console.txt" | tail -n 1 | tr -d '\r')" = "$note" ] ||
        fail "SIG$signal: the note is not the console log's last line"
done << 'EOF'
SEGV 139 SIGSEGV (segmentation fault)
ABRT 134 SIGABRT (abort)
EOF

[ "$FAILURES" -eq 0 ] || exit 1
echo "server_fatal_signal_test: all checks passed"
