#!/bin/bash
# Console answers an operator can rely on, typed at the real server binary: "IP" names the address
# -ip= binds, the time-out the README gives the operator ("Network.TimeoutMilliseconds") is set
# and shown when typed, and a typed "Exec" of a file that cannot be read says why.
# Usage: server_console_answers_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
if [ -z "${SERVER_CONSOLE_ANSWERS_TEST_INNER:-}" ]; then
    SERVER_CONSOLE_ANSWERS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi
SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
WORK="$(mktemp -d /tmp/server_console_answers_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
install_server "$SERVER" "$DATA" "$WORK"
OUT="$WORK/out"

printf '%s\n' "IP" "Network.TimeoutMilliseconds 5000" "Network.TimeoutMilliseconds" "Exec nosuch.cfg" "Quit" |
    timeout 60 ./bin/talmor_server -ip=127.0.0.1 -logdir=logs > "$OUT" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the server ended with $rc after Quit"
expect_answer "$OUT" "IP" "IP: 127.0.0.1"
grep -qaF "Invalid command or variable 'Network.TimeoutMilliseconds'" "$OUT" &&
    fail "the typed Network.TimeoutMilliseconds was called an invalid variable"
answer "$OUT" "Network.TimeoutMilliseconds" | grep -qF "5000" ||
    fail "Network.TimeoutMilliseconds did not show the 5000 typed: '$(answer "$OUT" "Network.TimeoutMilliseconds")'"
answer "$OUT" "Exec nosuch.cfg" | grep -qxF 'Cannot read the configuration file "nosuch.cfg": No such file or directory.' ||
    fail "the failed Exec did not say why: '$(answer "$OUT" "Exec nosuch.cfg")'"

[ "$FAILURES" -eq 0 ] || exit 1
echo "server console answers test passed"
