#!/bin/bash
# A start is its command line's and its configuration's: "--help" and "-h" print the usage and end
# with 0, hosting nothing; a value switch written with a space or a doubled "-" ("--port 27018")
# and a start file (-exec=) that cannot be read (missing, a folder, a device, unreadable by this
# user) end the start with 255 and one line naming what is wrong, before anything is logged; so does
# scripts/run-fifo.sh's start without a host.cfg.
# Usage: server_start_refusals_test.sh <path of talmor_server>
set -u
if [ -z "${SERVER_START_REFUSALS_TEST_INNER:-}" ]; then
    SERVER_START_REFUSALS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi
SERVER="${1:?usage: $0 <talmor_server>}"
DATA="$(dirname "$(dirname "$SERVER")")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
WORK="$(mktemp -d /tmp/server_start_refusals_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
install_server "$SERVER" "$DATA" "$WORK"
mkdir -p "$WORK/afolder"
printf '%s\n' 'Dedicated.MaxPlayers 2' > "$WORK/locked.cfg"
chmod 000 "$WORK/locked.cfg"

for switch in --help -h; do
    timeout 60 ./bin/talmor_server "$switch" -logdir=help_logs < /dev/null > "$WORK/help.out" 2> "$WORK/help.err"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$switch ended with $rc, not 0: $(tail -3 "$WORK/help.err")"
    head -1 "$WORK/help.out" | grep -q "^usage: talmor_server \[-logdir=<dir>\] \[-port=<1..65535>\]" ||
        fail "$switch did not print the usage on standard output: $(head -3 "$WORK/help.out")"
    grep -qF -- "-exec=<file>" "$WORK/help.out" || fail "$switch's usage does not name -exec=<file>"
    grep -qaF "Talmor Dedicated Server" "$WORK/help.out" && fail "$switch started the server"
    [ -e "$WORK/help_logs" ] && fail "$switch made a log directory"
done

# Command line | the line on standard error (fixed text).
CASES=(
    '--port 27018|talmor_server: the switch "--port 27018" is written -port=27018 (one "-", the value after "=" with no space); not started.'
    '-port 27018|talmor_server: the switch "-port 27018" is written -port=27018 '
    '--port=27018|talmor_server: the switch "--port=27018" is written -port=27018 '
    '-logdir logs|talmor_server: the switch "-logdir logs" is written -logdir=logs '
    '-exec host.cfg|talmor_server: the switch "-exec host.cfg" is written -exec=host.cfg '
    '-exec=nosuch.cfg|talmor_server: cannot read the configuration file "nosuch.cfg" given by -exec: No such file or directory; not started.'
    '-exec=afolder|talmor_server: cannot read the configuration file "afolder" given by -exec: Is a directory; not started.'
    '-exec=/dev/null|talmor_server: cannot read the configuration file "/dev/null" given by -exec: not a regular file; not started.'
)
# Root reads a file whatever its mode: the unreadable file is a case only for another user.
[ "$(id -u)" -ne 0 ] &&
    CASES+=('-exec=locked.cfg|talmor_server: cannot read the configuration file "locked.cfg" given by -exec: Permission denied; not started.')
for case in "${CASES[@]}"; do
    line="${case%%|*}" expected="${case#*|}"
    # shellcheck disable=SC2086 # the switches are split on purpose
    timeout 60 ./bin/talmor_server $line -logdir=refused_logs < /dev/null > "$WORK/refused.out" 2> "$WORK/refused.err"
    rc=$?
    if [ "$rc" -ne 255 ] || ! grep -qaF -- "$expected" "$WORK/refused.err"; then
        fail "'$line' ended with $rc, not 255 with '$expected'; standard error: $(grep -av '^$' "$WORK/refused.err" | tail -3)"
    fi
    grep -qaF "Talmor Dedicated Server" "$WORK/refused.out" && fail "'$line' started the server"
    [ -e "$WORK/refused_logs" ] && fail "'$line' made its log directory before refusing"
    rm -rf "$WORK/refused_logs"
done

# scripts/run-fifo.sh (the service unit's road) starts with -exec=host.cfg: a host.cfg the server cannot
# read ends that start too, with 255 and the reason, rather than a server that hosts nothing.
[ -e "$WORK/host.cfg" ] && fail "the working folder has a host.cfg already"
TALMOR_SERVER="$WORK/bin/talmor_server" TALMOR_CONSOLE_FIFO="$WORK/console" timeout 60 \
    "$SOURCE/scripts/run-fifo.sh" -logdir=fifo_logs < /dev/null > "$WORK/fifo.out" 2> "$WORK/fifo.err"
rc=$?
expected='talmor_server: cannot read the configuration file "host.cfg" given by -exec: No such file or directory; not started.'
[ "$rc" -eq 255 ] && grep -qaxF -- "$expected" "$WORK/fifo.err" ||
    fail "run-fifo.sh without a host.cfg ended with $rc, not 255 with '$expected': $(grep -av '^$' "$WORK/fifo.err" | tail -3)"

[ "$FAILURES" -eq 0 ] && echo "server start refusals test passed"
exit "$FAILURES"
