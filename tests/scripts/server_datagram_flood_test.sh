#!/bin/bash
# Floods of datagrams that any machine can send from loopback, on the real server binary
# while it hosts: 10 000 forged test broadcasts and 10 000 enumeration requests each leave
# "debugger_output.txt" grown by a bounded handful of lines (the first four and then every
# power of two), and during a flood of either the console answers and a client joins the
# lobby. The flood goes on until those answers have come: a server that read its socket
# until it was empty would answer only once the flood had ended, however fast the machine.
# Usage: server_datagram_flood_test.sh <path of talmor_server> <path of talmor_test_client>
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
# The forged test broadcasts' data matches no test struct, on purpose.
EXPECTED_REPORTS+=("netmsg data sent over network doesn't match")

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
FLOOD="$SOURCE/tests/scripts/lib/datagram_flood.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"

lines() { wc -l < "$LOG"; }
# Types "Dedicated.MaxPlayers" and waits for its answer, at most 30 s (a bound on a hang);
# true when it came. ANSWER_MS is how long it took, for the log only: on a loaded machine a
# frame takes what it takes.
ask_console() {
    local before start end
    before="$(grep -caF "Max players is currently" "$OUT")"
    start="$(date +%s%3N)"
    printf '%s\n' "Dedicated.MaxPlayers" >&7
    end=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$end" ]; do
        if [ "$(grep -caF "Max players is currently" "$OUT")" -gt "$before" ]; then
            ANSWER_MS=$(($(date +%s%3N) - start))
            return 0
        fi
        sleep 0.02
    done
    return 1
}
# Whether datagrams wait in the server's UDP socket (the kernel's count of its bytes).
datagrams_queued() {
    awk -v port="$(printf '%04X' "$UDP")" '{ split($2, l, ":"); split($5, q, ":") }
        l[2] == port && q[2] !~ /^0+$/ { found = 1 } END { exit !found }' /proc/net/udp
}
# Until the server has read every datagram waiting in its socket (at most 30 s), then one
# answer of the console, so that the frame that read the last of them has ended.
wait_drained() {
    local end=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$end" ] && datagrams_queued; do sleep 0.1; done
    ask_console
}

start_server_on_pipe
PIDS+=("$SERVER_PID")
printf '%s\n' "Exec host.cfg" >&7
wait_for 60 "$OUT" "Hosting on UDP" || { fail "the server did not host"; exit 1; }
UDP="$(grep -aoE "^Hosting on UDP [0-9]+" "$OUT" | head -1 | awk '{ print $4 }')"
TCP="$(grep -aoE "lobby TCP [0-9]+$" "$OUT" | head -1 | awk '{ print $3 }')"

# 10 000 of each: four lines in full, then one a power of two (15 writes of at most one
# report block each), not one or more lines a datagram.
for kind in broadcasts enumerations; do
    BEFORE="$(lines)"
    SENT="$(python3 "$FLOOD" "$kind" "$UDP" 10000 30)"
    wait_drained || fail "after 10000 $kind the console did not answer"
    GROWN=$(($(lines) - BEFORE))
    [ "$SENT" -eq 10000 ] || fail "only $SENT $kind were sent"
    [ "$GROWN" -le 150 ] || fail "10000 $kind grew the debug output by $GROWN lines"
    echo "10000 $kind: debug output grew by $GROWN lines"
done
grep -qaF "Received enum hosts request from 127.0.0.1" "$LOG" || fail "the enumeration requests were not seen"
grep -qaF "more not shown)" "$LOG" || fail "the count of requests left out is not written"

# A flood of each that lasts until the console has answered and a client has joined (at
# most 120 s, a bound on a hang): each answer must come while the flood still runs.
for kind in broadcasts enumerations; do
    python3 "$FLOOD" "$kind" "$UDP" 1000000000 120 > /dev/null &
    FLOOD_PID=$!
    PIDS+=("$FLOOD_PID")
    # The questions are typed once datagrams wait in the server's socket.
    end=$((SECONDS + 30))
    QUEUED=0
    while [ "$SECONDS" -lt "$end" ]; do
        datagrams_queued && { QUEUED=1; break; }
        sleep 0.02
    done
    [ "$QUEUED" -eq 1 ] || fail "the flood of $kind never reached the server's socket"
    for i in 1 2 3; do
        if ! ask_console; then
            fail "during a flood of $kind the console did not answer"
            break
        fi
        kill -0 "$FLOOD_PID" 2> /dev/null || fail "the console answered only once the flood of $kind had ended"
        echo "during a flood of $kind the console answered after $ANSWER_MS ms"
    done
    mkdir -p "$WORK/client_$kind"
    (cd "$WORK/client_$kind" && exec "$CLIENT" "$TCP" "$UDP" 60 > out 2> err) &
    CLIENT_PID=$!
    PIDS+=("$CLIENT_PID")
    wait_for 30 "$WORK/client_$kind/out" " lobby name " || fail "during a flood of $kind no client joined the lobby"
    kill -0 "$FLOOD_PID" 2> /dev/null || fail "the client joined only once the flood of $kind had ended"
    kill "$CLIENT_PID" 2> /dev/null
    wait "$CLIENT_PID" 2> /dev/null
    kill "$FLOOD_PID" 2> /dev/null
    wait "$FLOOD_PID" 2> /dev/null
    wait_drained || fail "after the flood of $kind the console did not answer"
done

printf 'Quit\n' >&7
exec 7>&-
wait "${PIDS[0]}"
RC=$?
[ "$RC" -eq 0 ] || fail "the server ended with $RC"
PIDS=()

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s); work folder $WORK"; exit 1; }
echo "server datagram flood test passed"
