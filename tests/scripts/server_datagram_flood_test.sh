#!/bin/bash
# Floods of datagrams that any machine can send from loopback, on the real server binary
# while it hosts: 10 000 forged test broadcasts and 10 000 enumeration requests each leave
# "debugger_output.txt" grown by a bounded handful of lines (the first four and then every
# power of two), and during a flood of either (a few seconds, bounded in count) the console
# answers within half a second and a client joins the lobby.
# Usage: server_datagram_flood_test.sh <path of talmor_server> <path of talmor_test_client>
# SERVER_DATAGRAM_FLOOD_SECONDS sets each flood's length (6 by default; at most 60).
set -u

if [ -z "${SERVER_DATAGRAM_FLOOD_TEST_INNER:-}" ]; then
    SERVER_DATAGRAM_FLOOD_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server datagram flood test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_datagram_flood_test.XXXXXX)"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_DATAGRAM_FLOOD_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The forged test broadcasts, sent on purpose: the first few are reported as not matching.
EXPECTED_REPORTS=("netmsg data sent over network doesn't match")
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
FLOOD="$SOURCE/tests/scripts/lib/datagram_flood.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"

wait_for() { # seconds file pattern
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        grep -qaF -- "$3" "$2" 2> /dev/null && return 0
        sleep 0.1
    done
    return 1
}
lines() { wc -l < "$LOG"; }
# Milliseconds from typing "Dedicated.MaxPlayers" to its answer (5000 when none came).
answer_ms() {
    local before start now
    before="$(grep -caF "Max players is currently" "$OUT")"
    start="$(date +%s%3N)"
    printf '%s\n' "Dedicated.MaxPlayers" >&7
    while :; do
        now="$(date +%s%3N)"
        [ "$(grep -caF "Max players is currently" "$OUT")" -gt "$before" ] && { echo $((now - start)); return; }
        [ $((now - start)) -ge 5000 ] && { echo 5000; return; }
        sleep 0.02
    done
}

start_server_on_pipe
PIDS+=("$SERVER_PID")
printf '%s\n' "Exec host.cfg" >&7
wait_for 60 "$OUT" "Hosting on UDP" || { fail "the server did not host"; exit 1; }
UDP="$(grep -aoE "^Hosting on UDP [0-9]+" "$OUT" | head -1 | awk '{ print $4 }')"
TCP="$(grep -aoE "lobby TCP [0-9]+$" "$OUT" | head -1 | awk '{ print $3 }')"
sleep 1

# 10 000 of each: four lines in full, then one a power of two (15 writes of at most one
# report block each), not one or more lines a datagram.
for kind in broadcasts enumerations; do
    BEFORE="$(lines)"
    SENT="$(python3 "$FLOOD" "$kind" "$UDP" 10000 30)"
    sleep 2
    GROWN=$(($(lines) - BEFORE))
    [ "$SENT" -eq 10000 ] || fail "only $SENT $kind were sent"
    [ "$GROWN" -le 150 ] || fail "10000 $kind grew the debug output by $GROWN lines"
    echo "10000 $kind: debug output grew by $GROWN lines"
done
grep -qaF "Received enum hosts request from 127.0.0.1" "$LOG" || fail "the enumeration requests were not seen"
grep -qaF "more not shown)" "$LOG" || fail "the count of requests left out is not written"

# A flood of a few seconds of each: the console answers in time and a client still joins.
FLOOD_SECONDS="${SERVER_DATAGRAM_FLOOD_SECONDS:-6}"
[[ "$FLOOD_SECONDS" =~ ^[0-9]+$ ]] && [ "$FLOOD_SECONDS" -ge 3 ] && [ "$FLOOD_SECONDS" -le 60 ] || FLOOD_SECONDS=6
for kind in broadcasts enumerations; do
    python3 "$FLOOD" "$kind" "$UDP" 2000000 "$FLOOD_SECONDS" > /dev/null &
    FLOOD_PID=$!
    sleep 1
    for i in 1 2 3; do
        MS="$(answer_ms)"
        [ "$MS" -le 500 ] || fail "during a flood of $kind the console answered after $MS ms"
    done
    mkdir -p "$WORK/client_$kind"
    (cd "$WORK/client_$kind" && exec "$CLIENT" "$TCP" "$UDP" 15 > out 2> err) &
    CLIENT_PID=$!
    PIDS+=("$CLIENT_PID")
    wait_for 10 "$WORK/client_$kind/out" " lobby name " || fail "during a flood of $kind no client joined the lobby"
    kill "$CLIENT_PID" 2> /dev/null
    # The console keeps answering in time for as long as the flood lasts.
    while kill -0 "$FLOOD_PID" 2> /dev/null; do
        MS="$(answer_ms)"
        [ "$MS" -le 500 ] || fail "during a flood of $kind the console answered after $MS ms"
        sleep 1
    done
    wait "$FLOOD_PID"
    wait "$CLIENT_PID" 2> /dev/null
    sleep 1
done

printf 'Quit\n' >&7
exec 7>&-
wait "${PIDS[0]}"
RC=$?
[ "$RC" -eq 0 ] || fail "the server ended with $RC"
PIDS=()

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s); work folder $WORK"; exit 1; }
echo "server datagram flood test passed"
