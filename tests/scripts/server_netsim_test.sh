#!/bin/bash
# Drives the real server binary with piped lines through the internet simulation's console items.
# Usage: server_netsim_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_NETSIM_TEST_INNER:-}" ]; then
    SERVER_NETSIM_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_netsim_test.XXXXXX)"
FAILURES=0
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}
# The lines that answer one typed line, up to the next prompt.
answer() { # file typed-line
    awk -v typed="> $2" '$0 == typed { on = 1; next } /^> / { on = 0 } on' "$1"
}
expect_answer() { # file typed-line expected-answer-lines...
    local file="$1" line="$2"
    shift 2
    local expected
    expected="$(printf '%s\n' "$@")"
    [ "$(answer "$file" "$line")" = "$expected" ] ||
        fail "'$line' answered '$(answer "$file" "$line")', not '$expected'"
}

mkdir -p "$WORK/bin"
cp "$SERVER" "$WORK/bin/talmor_server"
cd "$WORK" || exit 1

printf '%s\n' "DVS.AllowFromConsole 1" "Network.NetSim.Enable" "Network.NetSim.Latency" \
    "Network.NetSim.LatencyStdDev" "Network.NetSim.PacketLoss" "Network.NetSim.Latency 45" \
    "network.netsim.latency" "Help Network.NetSim.Enable" "Quit" |
    ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
OUT="$WORK/out"

expect_answer "$OUT" "Network.NetSim.Enable" "NetSim currently: off"
expect_answer "$OUT" "Network.NetSim.Latency" "Mean Latency currently: 30"
expect_answer "$OUT" "Network.NetSim.LatencyStdDev" "Latency standard deviation currently: 3"
expect_answer "$OUT" "Network.NetSim.PacketLoss" "Packet loss currently: 5.0%"
expect_answer "$OUT" "network.netsim.latency" "Mean Latency currently: 45"
expect_answer "$OUT" "Help Network.NetSim.Enable" \
    "Network.NetSim.Enable: turns network packet simulator on/off. Also see other commands with Network.NetSim.Enableprefix."

if [ "$FAILURES" -ne 0 ]; then
    echo "--- output"; cat "$OUT"
    exit 1
fi
echo "server_netsim_test: ok"
