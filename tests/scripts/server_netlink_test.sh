#!/bin/bash
# Drives the real server binary with piped lines: a direct net link comes up on the
# local-network set, the API set and link state are queried, a bad link type is refused.
# Usage: server_netlink_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_NETLINK_TEST_INNER:-}" ]; then
    SERVER_NETLINK_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_netlink_test.XXXXXX)"
trap '[ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2> /dev/null; rm -rf "$WORK"' EXIT
# The link type no link has, asked for on purpose.
EXPECTED_REPORTS=("invalid netlink type")
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# The server beside the data it ships with, so that it starts as an operator's does.
install_server "$SERVER" "$(dirname "$(dirname "$SERVER")")" "$WORK"

# The link needs a few frames between the lines. Its LAN set binds the game port: one of
# this test's own, not a LAN port.
OUT="$WORK/out"
SERVER_PID=""
start_server_on_pipe
type_lines "DVS.AllowFromConsole 1" "Network.Netlink.API" "Network.NetLink.Connect 3"
# The link is asked for its state until it is up: connecting first, connected within frames.
# A loaded machine can hold the server's first frames back for seconds; the bound is on a hang.
end=$((SECONDS + 60))
while [ "$SECONDS" -lt "$end" ]; do
    type_lines_and_wait 30 "Network.NetLink.Status" || break
    [ "$(answer "$OUT" "Network.NetLink.Status" | tail -1)" = "Network.NetLink.Status: 2" ] && break
    sleep 0.1
done
type_lines "Network.Netlink.API" "Network.NetLink.IsDisconnected" "Network.NetLink.Connect 7" "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

# Before the link, no set; the second query comes after "Connect 3".
[ "$(awk '$0 == "> Network.Netlink.API" { getline; print; exit }' "$OUT")" = "None" ] ||
    fail "no API set before the link"
[ "$(awk '$0 == "> Network.Netlink.API" { n++; if (n == 2) { getline; print; exit } }' "$OUT")" = "LAN" ] ||
    fail "the link's API set is not LAN"
expect_answer "$OUT" "Network.NetLink.IsDisconnected" "0"
# Each answer to the state while it was asked: connecting, until the last one, connected.
STATES="$(answer "$OUT" "Network.NetLink.Status" | uniq -c | tr -s ' ' | tr '\n' ';')"
[ "$(answer "$OUT" "Network.NetLink.Status" | tail -1)" = "Network.NetLink.Status: 2" ] ||
    fail "the link did not come up: $STATES"
answer "$OUT" "Network.NetLink.Status" | sed '$d' | grep -qvx "Network.NetLink.Status: 1" &&
    fail "the link's state before it was up was not connecting: $STATES"
answer "$OUT" "Network.NetLink.Connect 7" | grep -qx "invalid netlink type" || fail "type 7 was not refused"
LOG="$WORK/logfiles/debugger_output.txt"
grep -q "Creating APIs for LAN" "$LOG" || fail "debugger_output.txt lacks 'Creating APIs for LAN'"
grep -q "Destroying APIs for LAN" "$LOG" || fail "the set was not destroyed at shutdown"

[ "$FAILURES" -eq 0 ] && echo "server net link test passed"
exit "$FAILURES"
