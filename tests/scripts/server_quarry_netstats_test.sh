#!/bin/bash
# Traffic statistics during a match on the default level ("Exec host.cfg": "Quarry", co-op) with
# two test clients fighting it, on the real server binary: with "Network.Stats.Enable" and
# "Network.Stats.EnableLogging" typed once the match has started, the transport measures its
# traffic, so that "NetworkStats_BandwidthPerMachine.csv" gets a row as logging starts and one at
# each of the transport's measurements (every 5 s), each later row with a rate above zero for
# each client's machine, empty cells for the machines no client holds and a total above zero; and
# "Network.Stats.ShowSummmaryInConsole" gives a sending rate above zero.
# Usage: server_quarry_netstats_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_QUARRY_NETSTATS_TEST_INNER:-}" ]; then
    SERVER_QUARRY_NETSTATS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server quarry netstats test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_quarry_netstats_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_QUARRY_NETSTATS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
CSV="$WORK/logfiles/NetworkStats_BandwidthPerMachine.csv"
START_MATCH=" id 32862 class 0 size 12 from "

start_server_on_pipe
type_lines "Exec host.cfg"
wait_for 30 "$OUT" "Server listening on" || { fail "host.cfg did not start the game server"; exit 1; }
find_hosted_lobby
# Players who shoot each soldier once: the match goes on while the statistics are read.
CLIENT_OPTIONS=(--wound --sent-times --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
start_client a --slot 1
start_client b --slot 0
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }

# The statistics' items are the debug console's.
type_lines "DVS.AllowFromConsole 1" "Network.Stats.Enable 1" "Network.Stats.EnableLogging 1"
# Two of the transport's measurements, by the server's own clock.
wait_server_seconds 11 "$WORK/a/out" || fail "client a did not see 11 s of the match"
type_lines_and_wait 30 "Network.Stats.ShowSummmaryInConsole" "Network.Stats.EnableLogging 0" ||
    fail "the console did not answer"

CHECK="$(python3 - "$CSV" << 'PYEOF'
import sys
text = open(sys.argv[1], errors="replace").read().replace("\r", "")
lines = text.split("\n")
header = [l for l in lines if l.startswith("ServerTime,Frame,Total,")]
if not header:
    print("no column header"); sys.exit()
machines = header[0].rstrip(",").split(",")[3:]
rows = [l.rstrip(",").split(",") for l in lines if l[:1].isdigit()]
print("rows %d machines %d" % (len(rows), len(machines)))
if len(rows) < 3:
    print("FAIL only %d rows" % len(rows))
for number, row in enumerate(rows[1:], 2):
    cells = (row + [""] * len(machines))[3:3 + len(machines)]
    live = [float(c) for c in cells if c != ""]
    print("row %d at %s: total %s, machines %s" % (number, row[0], row[2], " ".join(c or "-" for c in cells)))
    if len(live) != 2 or min(live) <= 0.0:
        print("FAIL row %d holds %s, not two rates above zero" % (number, live))
    if float(row[2]) <= 0.0:
        print("FAIL row %d has the total %s" % (number, row[2]))
PYEOF
)"
echo "$CHECK"
grep -q "^FAIL\|^no column" <<< "$CHECK" && fail "the per-machine bandwidth file did not hold the measured rates"
SENDING="$(plain < "$OUT" | grep -aoE -- "- Sending +: [0-9]+" | tail -1 | grep -oE "[0-9]+$")"
echo "the console summary says the server sends ${SENDING:-nothing} bytes a second"
[ "${SENDING:-0}" -gt 0 ] || fail "the console summary gave no sending rate above zero"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server quarry netstats test passed"
exit "$FAILURES"
