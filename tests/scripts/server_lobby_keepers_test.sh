#!/bin/bash
# Peers that keep their refusal open, on the real server binary's hosted lobby: client p (the
# partner) joins first; then 40 keepers from ten addresses (127.0.0.2 to 127.0.0.11, four each)
# send a bad connect request on each connection, read the refusal, stay open, and open another
# connection at once for any the server closes, for 30 s. While they run, client j joins from
# 127.0.0.1: it gets into the lobby, p stays in it, and the server spends less than a tenth of
# a core over the keepers' time (they drew 77-92 % of one when the refused connections stayed).
# Usage: server_lobby_keepers_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LOBBY_KEEPERS_TEST_INNER:-}" ]; then
    SERVER_LOBBY_KEEPERS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lobby keepers test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lobby_keepers_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
KEEPERS_PIDS=()
cleanup() {
    for pid in "${KEEPERS_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LOBBY_KEEPERS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The keepers' bad connect requests.
EXPECTED_REPORTS+=("Unknown lobby connect data (size 201) - refusing connection")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
CLIENT_SECONDS=75

# The server's own CPU time so far, in clock ticks (user and system).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$SERVER_PID/stat" 2> /dev/null; }
now() { date +%s.%N; }

start_server_on_pipe
host_level 2 TestLevel1

start_client p
wait_joined p
# One keeper process for each address, so that together they re-open as fast as a crowd would.
KEEPERS_PIDS=()
for a in $(seq 2 11); do
    python3 "$PEER" keep "$LOBBY_PORT" 4 30 "127.0.0.$a" > "$WORK/keepers$a" 2> "$WORK/keepers$a.err" &
    KEEPERS_PIDS+=($!)
done
TICKS_BEFORE="$(cpu_ticks)"
TIME_BEFORE="$(now)"
sleep 5
start_client j
wait_for 25 "$WORK/j/out" " lobby name " || fail "a player was kept out while 40 peers kept their refusals"
wait "${KEEPERS_PIDS[@]}"
KEEPERS_PIDS=()
TICKS_AFTER="$(cpu_ticks)"
TIME_AFTER="$(now)"

OPENED="$(cat "$WORK"/keepers? "$WORK"/keepers?? 2> /dev/null | awk '{ n += $1 } END { print n + 0 }')"
# Each keeper came back after the server closed it, again and again.
[ "$OPENED" -ge 80 ] || fail "the keepers opened only $OPENED connections: $(cat "$WORK"/keepers*.err | tail -n 3)"
[ -n "$TICKS_BEFORE" ] && [ -n "$TICKS_AFTER" ] || fail "the server's CPU time could not be read"
PERCENT="$(awk -v t="$((TICKS_AFTER - TICKS_BEFORE))" -v hz="$(getconf CLK_TCK)" -v a="$TIME_BEFORE" -v b="$TIME_AFTER" \
    'BEGIN { printf "%d", 100 * t / hz / (b - a) }')"
[ "$PERCENT" -lt 10 ] || fail "the server spent ${PERCENT} % of a core while the keepers ran ($OPENED connections)"
echo "keepers opened $OPENED connections; the server spent ${PERCENT} % of a core"
for c in p j; do
    grep -qaE "lobby state Invalid|lobby left" "$WORK/$c/out" && fail "client $c lost the lobby while the keepers ran"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server lobby keepers test passed"
exit "$FAILURES"
