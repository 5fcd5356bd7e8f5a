#!/bin/bash
# Drives the real server binary with piped lines: the game core's commands are listed,
# the legal-notice flag follows the locale, and "Quit" ends the run cleanly.
# Usage: server_core_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_CORE_TEST_INNER:-}" ]; then
    SERVER_CORE_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_core_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# The server beside the data it ships with, so that it starts as an operator's does.
install_server "$SERVER" "$(dirname "$(dirname "$SERVER")")" "$WORK"

for case in "en_US.UTF-8 true" "en_CA.UTF-8 true" "en_GB.UTF-8 false" "de_DE.UTF-8 false"; do
    set -- $case
    rm -rf "$WORK/logfiles"
    printf '%s\n' "ListCmds" "Talmor.DisplayESRBNotices" "Quit" |
        env -u LC_ALL -u LC_MESSAGES LANG="$1" ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
    rc=$?
    [ "$rc" -eq 0 ] || fail "the run under $1 ended with $rc"
    for cmd in Core.Quit Core.OnQuitPressed Core.Restart Core.StartGame Core.OnRestartPressed \
        Core.OnQuitApplicationPressed; do
        answer "$WORK/out" "ListCmds" | grep -qx " *$cmd" || fail "ListCmds lacks $cmd under $1"
    done
    expect_answer "$WORK/out" "Talmor.DisplayESRBNotices" "Talmor.DisplayESRBNotices: $2"
done

[ "$FAILURES" -eq 0 ] && echo "server core test passed"
exit "$FAILURES"
