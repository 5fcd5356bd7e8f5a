#!/bin/bash
# The test client as an operator runs it by hand: a bad, missing or unknown argument gets the
# reason and the usage line with status 2 (never a crash, never a run), and a join that finds no
# lobby ends with its reason and status 1, not "done".
# Usage: test_client_arguments_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
if [ -z "${TEST_CLIENT_ARGUMENTS_TEST_INNER:-}" ]; then
    TEST_CLIENT_ARGUMENTS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
[ -x "$CLIENT" ] || { echo "FAIL: no test client at $2"; exit 1; }
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
WORK="$(mktemp -d /tmp/test_client_arguments_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
cd "$WORK" || exit 1

# Arguments after the client's name | what the refusal names.
CASES=(
    '3658 3658 abc|bad seconds "abc"'
    '3658 3658 0|bad seconds "0"'
    '3658 3658 -5|bad seconds "-5"'
    '3658 3658 2.5|bad seconds "2.5"'
    'abc 3658 5|bad lobby TCP port "abc"'
    '99999 3658 5|bad lobby TCP port "99999"'
    '3658 abc 5|bad game UDP port "abc"'
    '3658 3658|the lobby TCP port, the game UDP port and the seconds to run are needed'
    '3658 3658 5 --slot|unknown option "--slot", or one without its value'
    '3658 3658 5 --slot abc|bad value "abc" for --slot'
    '3658 3658 5 --hold -1|bad value "-1" for --hold'
    '3658 3658 5 --join-wait soon|bad value "soon" for --join-wait'
    '3658 3658 5 --logdir|unknown option "--logdir", or one without its value'
    '3658 3658 5 --bogus|unknown option "--bogus", or one without its value'
)
for case in "${CASES[@]}"; do
    args="${case%%|*}" reason="${case#*|}"
    # shellcheck disable=SC2086 # the arguments are split on purpose
    "$CLIENT" $args > out 2> err
    status=$?
    if [ "$status" -ne 2 ] || ! grep -qaF -- "$reason" err || ! grep -qa "^usage: " err || [ -s out ]; then
        fail "'$args' ended with $status, not 2 with '$reason' and the usage line; it printed: $(cat out err | grep -av "^$" | tail -2 | cut -c1-200)"
    fi
done

# A join with no server on the lobby port (one this test holds, so nothing listens on it).
hold_game_port
EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with KELTO_NDR_TIMEOUT")
REPORT_CHECK_CLIENT_DIRS+=("$WORK/client")
"$CLIENT" "$GAME_PORT" "$GAME_PORT" 20 --logdir "$WORK/client/logs" > out 2> err
status=$?
[ "$status" -eq 1 ] || fail "a join with no server ended with $status, not 1: $(tail -3 out)"
grep -qa " join failed: " out || fail "a join with no server did not say 'join failed': $(tail -3 out)"
grep -qa " done$" out && fail "a join with no server said 'done'"

[ "$FAILURES" -eq 0 ] && echo "test client arguments test passed"
exit "$FAILURES"
