#!/bin/bash
# The game ports that script tests running side by side give their servers: a claimed port
# is this test's alone while it runs (another claimer is refused it and its lock is held),
# a port some socket has bound is never claimed, and a claimed port is kept from one
# server to the next unless the one before still holds it. A match hosted through the
# shared helpers runs on the claimed port: the server holds it and prints it, the test
# clients join the lobby and then the game there, and neither client binds a LAN port
# (3658, 27015 to 27022).
# Usage: server_game_ports_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GAME_PORTS_TEST_INNER:-}" ]; then
    SERVER_GAME_PORTS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server game ports test skipped: no python3"; exit 0; }
command -v flock > /dev/null || { echo "server game ports test skipped: no flock"; exit 0; }

WORK="$(mktemp -d /tmp/server_game_ports_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
BINDER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "$BINDER_PID" ] && kill "$BINDER_PID" 2> /dev/null
    [ -n "${SERVER_GAME_PORTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
HELPERS="$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
. "$HELPERS"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

# What a claim in another shell gets when it may pick only <port>: the port, or "none".
claim_only() { # port
    bash -c '. "$1"; GAME_PORT_FIRST=$2; GAME_PORT_COUNT=1; hold_game_port > /dev/null && echo "$GAME_PORT"' \
        claim "$HELPERS" "$1" 2> /dev/null || echo none
}
# Binds UDP <port> on every address until killed; BINDER_PID is its pid once it holds it.
bind_port() { # port
    python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("0.0.0.0", int(sys.argv[1])))
print("bound", flush=True)
time.sleep(60)' "$1" > "$WORK/binder" &
    BINDER_PID=$!
    wait_for 10 "$WORK/binder" "bound" || fail "UDP $1 could not be bound for the test"
}
unbind_port() {
    kill "$BINDER_PID" 2> /dev/null
    wait "$BINDER_PID" 2> /dev/null
    BINDER_PID=""
}
# The UDP ports process <pid> has bound, one a line.
udp_ports_of() { # pid
    local inodes
    inodes="$(ls -l "/proc/$1/fd" 2> /dev/null | grep -o 'socket:\[[0-9]*\]' | tr -dc '0-9\n' | sort -u)"
    cat /proc/net/udp /proc/net/udp6 | awk -v inodes="$inodes" '
        BEGIN { n = split(inodes, a, "\n"); for (i = 1; i <= n; i++) own[a[i]] = 1 }
        own[$10] { split($2, p, ":"); print p[2] }' | while read -r hex; do echo $((16#$hex)); done
}

# --- Claims.
hold_game_port
PORT="$GAME_PORT"
[ "$PORT" -ge "$GAME_PORT_FIRST" ] && [ "$PORT" -lt $((GAME_PORT_FIRST + GAME_PORT_COUNT)) ] ||
    fail "the claimed port $PORT is outside $GAME_PORT_FIRST..$((GAME_PORT_FIRST + GAME_PORT_COUNT - 1))"
[ "$PORT" = 3658 ] || { [ "$PORT" -ge 27015 ] && [ "$PORT" -le 27022 ]; } && fail "the claimed port $PORT is a LAN port"
[ "$(claim_only "$PORT")" = none ] || fail "a second shell claimed port $PORT while this test held it"
flock -n "$GAME_PORT_LOCKS/$PORT.lock" true && fail "the lock of port $PORT is free while this test holds the port"
hold_game_port
[ "$GAME_PORT" = "$PORT" ] || fail "a port nothing has bound was not kept: $PORT became $GAME_PORT"

# Bound by another socket (held by that socket's owner, so no other test takes it meanwhile):
# kept no longer by this test, and claimed by no one.
bind_port "$PORT"
hold_game_port
[ "$GAME_PORT" != "$PORT" ] || fail "port $PORT was kept while a socket had it bound"
[ "$(claim_only "$PORT")" = none ] || fail "port $PORT was claimed while a socket had it bound"
unbind_port
[ "$(claim_only "$PORT")" = "$PORT" ] || fail "port $PORT was not claimed once it was free and unlocked"

# --- A hosted match through the shared helpers.
install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
start_server_on_pipe
CLAIMED="$GAME_PORT"
host_level 2 TestLevel1
read_hosted_ports "$OUT"
[ "$GAME_PORT" = "$CLAIMED" ] || fail "the server printed UDP $GAME_PORT, not its claimed port $CLAIMED"
udp_ports_of "$SERVER_PID" | grep -qx "$GAME_PORT" ||
    fail "the server holds UDP $(udp_ports_of "$SERVER_PID" | tr '\n' ' '), not its claimed port $GAME_PORT"
[ "$(claim_only "$GAME_PORT")" = none ] || fail "the hosting server's port $GAME_PORT was claimed by another shell"

CLIENT_SECONDS=40
for c in a b; do start_client "$c"; done
wait_joined a b
type_lines "Dedicated.StartMatch"
for c in a b; do
    wait_for 60 "$WORK/$c/out" " guid " || fail "client $c did not join the game on UDP $GAME_PORT"
done
for i in 0 1; do
    ports="$(udp_ports_of "${CLIENT_PIDS[$i]}" | tr '\n' ' ')"
    [ -n "$ports" ] || fail "client $i holds no UDP port"
    for port in $ports; do
        [ "$port" = 3658 ] || { [ "$port" -ge 27015 ] && [ "$port" -le 27022 ]; } &&
            fail "client $i holds the LAN port $port"
    done
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
SERVER_PID=""

[ "$FAILURES" -eq 0 ] && echo "server game ports test passed"
exit "$FAILURES"
