#!/bin/bash
# Drives the real server binary with piped lines through the network message log's and the
# traffic statistics' console items, the player list and removal, the statistics log files, and the
# internet simulation's console items.
# Usage: server_netstats_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_NETSTATS_TEST_INNER:-}" ]; then
    SERVER_NETSTATS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_netstats_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# The server beside the data it ships with, so that it starts as an operator's does.
install_server "$SERVER" "$(dirname "$(dirname "$SERVER")")" "$WORK"

printf '%s\n' "DVS.AllowFromConsole 1" "Network.Stats.SetMsgLogLevel" "Network.Stats.SetMsgLogLevel 4" \
    "network.stats.setmsgloglevel" "Network.Stats.SetMsgLogLevel 1" "Network.Stats.SetMsgLogSent" "Network.Stats.ShowSummmaryInConsole" \
    "ListPlayers" "RemovePlayer 1001" "Network.Stats.DisplayMode 15" "Network.Stats.DisplayMode 3" \
    "Network.Stats.EnableLogging 1" "Network.Stats.EnableLogging 0" \
    "Network.NetSim.Enable" "Network.NetSim.Latency" "Network.NetSim.LatencyStdDev" "Network.NetSim.PacketLoss" \
    "Network.NetSim.Latency 45" "network.netsim.latency" "Help Network.NetSim.Enable" "Quit" |
    ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
OUT="$WORK/out"

LEVELS=("Valid message log levels are:" "  0: MSG_LOG_LEVEL_NONE" "  1: MSG_LOG_LEVEL_HEADER_ONLY"
    "  2: MSG_LOG_LEVEL_EXPAND_PACKED_MESSAGES" "  3: MSG_LOG_LEVEL_EXPAND_NETMSG_CONTENTS")
expect_answer "$OUT" "Network.Stats.SetMsgLogLevel" "Current message log level is 0" "${LEVELS[@]}"
# 4 is refused (names are case-insensitive: the second query is typed apart from the first).
expect_answer "$OUT" "network.stats.setmsgloglevel" "Current message log level is 0" "${LEVELS[@]}"
expect_answer "$OUT" "Network.Stats.SetMsgLogSent" "Network.Stats.SetMsgLogSent: true"
expect_answer "$OUT" "Network.Stats.ShowSummmaryInConsole" \
    "-----------------------------------------------" \
    "- NETSTATS                                    -" \
    "-----------------------------------------------" \
    "- Players       : 0" \
    "- Latency       : 0 ms." \
    "- Loss          : 0.0 %." \
    "- Sending       : 0 (max 0) bytes/sec." \
    "- Receiving     : 0 (max 0) bytes/sec." \
    "-"
expect_answer "$OUT" "ListPlayers" "No players connected."
expect_answer "$OUT" "RemovePlayer 1001" "No players connected."
expect_answer "$OUT" "Network.Stats.DisplayMode 15" "Couldn't set display mode, 15 is out of range." \
    "Syntax: Network.Stats.DisplayMode <0-14>" "Traffic Stats display mode is: 0"
expect_answer "$OUT" "Network.Stats.DisplayMode 3" "Traffic Stats display mode is: 3"
expect_answer "$OUT" "Network.Stats.EnableLogging 1" "Traffic logging: Enabled"
expect_answer "$OUT" "Network.Stats.EnableLogging 0" "Traffic logging: Disabled"
expect_answer "$OUT" "Network.NetSim.Enable" "NetSim currently: off"
expect_answer "$OUT" "Network.NetSim.Latency" "Mean Latency currently: 30"
expect_answer "$OUT" "Network.NetSim.LatencyStdDev" "Latency standard deviation currently: 3"
expect_answer "$OUT" "Network.NetSim.PacketLoss" "Packet loss currently: 5.0%"
expect_answer "$OUT" "network.netsim.latency" "Mean Latency currently: 45"
expect_answer "$OUT" "Help Network.NetSim.Enable" \
    "Network.NetSim.Enable: turns network packet simulator on/off. Also see other commands with Network.NetSim.Enableprefix."

LOGS="$WORK/logfiles"
[ -f "$LOGS/network_msgs.log" ] || fail "level 1 with sent messages logged did not open network_msgs.log"
[ ! -f "$LOGS/network_msgs_received.log" ] || fail "the received log was opened though received messages are off"
for kind in DataByMessageType DataByEntityType NumberByMessageType NumberByEntityType BandwidthPerMachine \
    LatencyPerMachine PacketlossPerMachine BufferUsagePerMachine; do
    file="$LOGS/NetworkStats_$kind.csv"
    if [ ! -f "$file" ]; then
        fail "NetworkStats_$kind.csv was not written"
        continue
    fi
    [ "$(head -n 1 "$file" | tr -d '\r')" = "NetStats Logfile" ] || fail "NetworkStats_$kind.csv has no header"
    tr -d '\r' < "$file" | grep -q "^Local Start Time, " || fail "NetworkStats_$kind.csv has no start time"
    tr -d '\r' < "$file" | grep -q "^Local End Time, " || fail "NetworkStats_$kind.csv has no end time"
    # Build and time texts stay in one cell.
    tr -d '\r' < "$file" | grep -q "^Build, [^,]*$" || fail "NetworkStats_$kind.csv: the build text holds a comma"
    case "$kind" in
    *Type)
        tr -d '\r' < "$file" | grep -qx "ServerTime,Frame," ||
            fail "NetworkStats_$kind.csv has no column-header row in its trailer"
        ;;
    *)
        tr -d '\r' < "$file" | grep -q "^ServerTime,Frame,.*Machine 17,$" ||
            fail "NetworkStats_$kind.csv has no machine columns"
        ;;
    esac
done

if [ "$FAILURES" -ne 0 ]; then
    echo "--- server output ---"
    cat "$OUT"
    exit 1
fi
echo "PASS"
