#!/bin/bash
# The README's hosting steps on the real server binary, as an operator pipes them: "Exec
# host.cfg" hosts the default level and prints the UDP and TCP ports it bound, which are the
# ports /proc/net shows the process holding, and the test client joins the lobby there. A
# second server started beside it finds the game port taken, says so and names the port it
# took instead, which /proc/net shows it holding.
# Usage: server_hosting_ports_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_HOSTING_PORTS_TEST_INNER:-}" ]; then
    SERVER_HOSTING_PORTS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_hosting_ports_test.XXXXXX)"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_HOSTING_PORTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"

wait_for() { # seconds file pattern
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        grep -qaF -- "$3" "$2" 2> /dev/null && return 0
        sleep 0.2
    done
    return 1
}
# The local ports of the sockets process <pid> holds in /proc/net/<table> (udp, or tcp in
# the listening state), one decimal number a line.
bound_ports() { # pid table
    local inodes
    inodes="$(ls -l "/proc/$1/fd" 2> /dev/null | grep -o 'socket:\[[0-9]*\]' | tr -dc '0-9\n' | sort -u)"
    awk -v table="$2" -v inodes="$inodes" 'BEGIN { n = split(inodes, a, "\n"); for (i = 1; i <= n; i++) own[a[i]] = 1 }
        NR > 1 && own[$10] && (table == "udp" || $4 == "0A") { split($2, p, ":"); print p[2] }' \
        "/proc/net/$2" | while read -r hex; do echo $((16#$hex)); done
}
# Starts a server that takes its lines from the fifo <name>.in and writes <name>.out.
start_server() { # name
    mkfifo "$WORK/$1.in"
    ./bin/talmor_server < "$WORK/$1.in" > "$WORK/$1.out" 2> "$WORK/$1.err" &
    PIDS+=($!)
}
# Sets UDP and TCP to the ports server <name> printed, and checks that it holds them.
check_ports() { # name pid
    local out="$WORK/$1.out" line
    line="$(grep -aoE "^Hosting on UDP [0-9]+, lobby TCP [0-9]+$" "$out" | head -1)"
    UDP="$(echo "$line" | awk '{ print $4 }' | tr -d ,)"
    TCP="$(echo "$line" | awk '{ print $7 }')"
    [ -n "$UDP" ] && [ -n "$TCP" ] || { fail "$1 printed no hosting ports"; return; }
    bound_ports "$2" udp | grep -qx "$UDP" || fail "$1 says UDP $UDP but holds UDP $(bound_ports "$2" udp | tr '\n' ' ')"
    bound_ports "$2" tcp | grep -qx "$TCP" || fail "$1 says TCP $TCP but listens on $(bound_ports "$2" tcp | tr '\n' ' ')"
    # The game server's own line names the same game port, and its ban list follows it.
    wait_for 30 "$out" "Server listening on" || fail "$1 did not start its game server"
    grep -qxaF "Server listening on 0.0.0.0:$UDP" "$out" ||
        fail "$1 says '$(grep -a "Server listening on" "$out")' while it holds UDP $UDP"
    grep -qaF "/bans_$UDP.dat" "$out" || fail "$1's ban list is not named for UDP $UDP: $(grep -a "ban list" "$out")"
}

# The README: "Exec host.cfg" at the prompt (here piped).
start_server first
exec 7> "$WORK/first.in"
printf '%s\n' "Exec host.cfg" >&7
wait_for 60 "$WORK/first.out" "Hosting on UDP" || { fail "the first server did not host"; exit 1; }
check_ports first "${PIDS[0]}"
UDP1="$UDP"
TCP1="$TCP"
[ "$UDP1" = 3658 ] || fail "the first server hosts on UDP $UDP1, not the default port 3658"
grep -qa "is in use" "$WORK/first.out" && fail "the first server reported a port in use"

# The README's check: the test client joins the lobby on the printed ports.
mkdir -p "$WORK/client"
(cd "$WORK/client" && exec "$CLIENT" "$TCP1" "$UDP1" 20 > out 2> err) &
PIDS+=($!)
wait_for 20 "$WORK/client/out" " lobby name " || fail "the test client did not join the lobby"

# A second server on the same machine, hosted the same way.
start_server second
exec 8> "$WORK/second.in"
printf '%s\n' "Exec host.cfg" >&8
wait_for 60 "$WORK/second.out" "Hosting on UDP" || fail "the second server did not host"
check_ports second "${PIDS[2]}"
UDP2="$UDP"
[ -n "$UDP2" ] && [ "$UDP2" != "$UDP1" ] || fail "the second server did not move off UDP $UDP1"
grep -qxaF "UDP port 3658 is in use (another server on this machine?); using UDP port $UDP2 instead." \
    "$WORK/second.out" || fail "the second server did not say which port it took instead"

printf 'Quit\n' >&7
printf 'Quit\n' >&8
exec 7>&- 8>&-
kill "${PIDS[1]}" 2> /dev/null
wait
PIDS=()

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s); work folder $WORK"; exit 1; }
echo "server hosting ports test passed"
