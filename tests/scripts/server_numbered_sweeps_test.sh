#!/bin/bash
# Numbered messages swept over every serial (from 0x8000 round to 0x7FFF) by a forger who knows only
# the addresses, on the real server binary in a two-player match: a keep-alive, a challenge request
# and a challenge response, none of which a peer ever sends with a serial once it is connected.
# - From the server's game port to client b: b's window is left where it was, so the server's
#   reliable messages keep reaching b, and at the match's end b gets END_LEVEL.
# - From client a's game port to the server: the server's window for a is left where it was, so
#   a's next reliable message (a map marker, which the server relays to every player) is taken,
#   and after the last sweep a's pause and resume: the server says who paused and who resumed.
# The datagrams go through a raw socket (the source port of another program), which needs root.
# Usage: server_numbered_sweeps_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_NUMBERED_SWEEPS_TEST_INNER:-}" ]; then
    SERVER_NUMBERED_SWEEPS_TEST_INNER=1 exec timeout 420 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server numbered sweeps test skipped: no python3"; exit 0; }
FORGE="$SOURCE/tests/scripts/lib/forge_datagram.py"
python3 -c 'import socket; socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)' 2> /dev/null ||
    { echo "server numbered sweeps test skipped: a raw socket needs root"; exit 0; }
command -v ss > /dev/null || { echo "server numbered sweeps test skipped: no ss"; exit 0; }

WORK="$(mktemp -d /tmp/server_numbered_sweeps_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_NUMBERED_SWEEPS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
NOTES="$WORK/logfiles/server.txt"
END_LEVEL=" id 32774 class 0 size 16 from "
# A map marker of player a's (tools/leveldata's tagging test writes the same): nobody tagged,
# bits 0 to 2, the position (1, 0, 5) and the normal (0, -1, 0). The server relays it to every player.
MARKER="e7030000{self}0000803f000000000000a04000000000000080bf0000000007000000"
RELAYED=" id 32876 class 0 size 36 from 0 to 5 "
GATE="$WORK/gate"
: > "$GATE"
CLIENT_OPTIONS+=(--sent-times)
CLIENT_SECONDS=300

start_server_on_pipe
host_level 2 TestLevel2
start_client a --send-on-start --send "raw:806c:$MARKER" --action-gate "$GATE" \
    --gated-send "raw:806c:$MARKER" --gated-send "raw:806c:$MARKER" --gated-send "raw:806c:$MARKER" \
    --gated-send "rawas:self:0:8063:" --gated-send "rawas:self:0:8064:"
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" " id 32862 " || fail "client a did not get START_MATCH"
wait_for 30 "$WORK/b/out" " id 32862 " || fail "client b did not get START_MATCH"
wait_for 30 "$WORK/b/out" "$RELAYED" || fail "client a's first marker did not reach client b"

read_client_game_ports || exit 1

records="$(grep -ca ' sent ' "$WORK/b/out")"
wait_server_seconds 3 "$WORK/b/out" || fail "client b did not see the match play"
BEFORE=$(($(grep -ca ' sent ' "$WORK/b/out") - records))
echo "before anything was forged client b got $BEFORE records in 3 s of the server's play"

# The notes of dropped datagrams come at powers of two of each reason's count (the challenge requests'
# reason is another than the others'): over the three sweeps from a's port, both reasons are noted.
state_noted="$(grep -caF "does not belong to the connection's state" "$NOTES")"
accept_noted="$(grep -caF "a handshake message after the connection was accepted" "$NOTES")"
for kind in keepaliveall challengerequestall challengeresponseall; do
    before=$FAILURES
    # At b, from the server's port.
    python3 "$FORGE" "$GAME_PORT" "$B_PORT" "$kind" || fail "the $kind sweep at b was not sent"
    records="$(grep -ca ' sent ' "$WORK/b/out")"
    wait_server_seconds 3 "$WORK/b/out" || fail "after the $kind sweep at b client b stopped hearing the server"
    now="$(grep -ca ' sent ' "$WORK/b/out")"
    [ $((3 * (now - records))) -ge $((2 * BEFORE)) ] || fail "after the $kind sweep at b client b got $((now - records)) records in 3 s"
    # At the server, from a's port; then a's next reliable message.
    python3 "$FORGE" "$A_PORT" "$GAME_PORT" "$kind" || fail "the $kind sweep from a's port was not sent"
    relayed="$(grep -caF "$RELAYED" "$WORK/b/out")"
    echo go >> "$GATE"
    wait_for 20 "$WORK/b/out" "$RELAYED" $((relayed + 1)) ||
        fail "after the $kind sweep from a's port the server did not take a's next marker"
    [ "$FAILURES" -eq "$before" ] && echo "after the $kind sweeps b plays on and the server took a's next marker"
done

[ "$(grep -caF "does not belong to the connection's state" "$NOTES")" -gt "$state_noted" ] ||
    fail "the server noted none of the keep-alives or challenge responses swept from a's port"
[ "$(grep -caF "a handshake message after the connection was accepted" "$NOTES")" -gt "$accept_noted" ] ||
    fail "the server noted none of the challenge requests swept from a's port"

# After the sweeps from its port, a's pause and its resume.
echo go >> "$GATE"
wait_for_match 20 "$OUT" "^Player [0-9]+ paused the match; " || fail "after the sweeps from a's port the server did not take a's pause"
echo go >> "$GATE"
wait_for_match 20 "$OUT" "^Play goes on: player [0-9]+ resumed the match\.$" || fail "after the sweeps from a's port the server did not take a's resume"

type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ending." || fail "the match did not end"
wait_for 30 "$WORK/a/out" "$END_LEVEL" || fail "client a did not get END_LEVEL"
wait_for 30 "$WORK/b/out" "$END_LEVEL" || fail "client b, swept from the server's port, did not get END_LEVEL"
plain < "$OUT" | grep -aF " lost (" && fail "a player was lost to a sweep"
grep -aF "game connection ended" "$WORK/a/out" && fail "client a's game connection ended"
grep -aF "game connection ended" "$WORK/b/out" && fail "client b's game connection ended"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server numbered sweeps test passed"
exit "$FAILURES"
