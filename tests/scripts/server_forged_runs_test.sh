#!/bin/bash
# Ascending runs of forged game messages from serial 2, where every connection's serials start, on
# the real server binary in a two-player match: what a forger who knows only the addresses sends
# ahead of a peer that has sent few reliable messages yet. Each forged datagram is an engine
# message of ID 0x8001 (the 20-byte header, data size 0), one per serial.
# - 128 from client a's game port to the server (serials 2 to 129): a's next reliable message (a
#   map marker, which the server relays to every player) still reaches b, and so does the one
#   after it.
# - 8,000 from the server's game port to client b (serials 2 to 8001): the server's relay of a's
#   next marker still reaches b; at the match's end both get END_LEVEL, and the lobby names the
#   next map within the post-game's 15 s (a client that never got END_LEVEL holds it for 30 s),
#   with no report.
# The datagrams go through a raw socket (the source port of another program), which needs root.
# Usage: server_forged_runs_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FORGED_RUNS_TEST_INNER:-}" ]; then
    SERVER_FORGED_RUNS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server forged runs test skipped: no python3"; exit 0; }
FORGE="$SOURCE/tests/scripts/lib/forge_datagram.py"
python3 -c 'import socket; socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)' 2> /dev/null ||
    { echo "server forged runs test skipped: a raw socket needs root"; exit 0; }
command -v ss > /dev/null || { echo "server forged runs test skipped: no ss"; exit 0; }

WORK="$(mktemp -d /tmp/server_forged_runs_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FORGED_RUNS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
END_LEVEL=" id 32774 class 0 size 16 from "
# A map marker of player a's (the numbered sweeps test's): the server relays it to every player.
MARKER="e7030000{self}0000803f000000000000a04000000000000080bf0000000007000000"
RELAYED=" id 32876 class 0 size 36 from 0 to 5 "
GATE="$WORK/gate"
: > "$GATE"
CLIENT_OPTIONS+=(--sent-times)
CLIENT_SECONDS=200

start_server_on_pipe
host_level 2 TestLevel2
start_client a --send-on-start --send "raw:806c:$MARKER" --action-gate "$GATE" \
    --gated-send "raw:806c:$MARKER" --gated-send "raw:806c:$MARKER" --gated-send "raw:806c:$MARKER"
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" " id 32862 " || fail "client a did not get START_MATCH"
wait_for 30 "$WORK/b/out" " id 32862 " || fail "client b did not get START_MATCH"
wait_for 30 "$WORK/b/out" "$RELAYED" || fail "client a's first marker did not reach client b"
read_client_game_ports || exit 1

# a's next marker reaches b: a's reliable message taken by the server, and the server's relay of
# it taken by b.
next_marker() { # what
    local relayed
    relayed="$(grep -caF "$RELAYED" "$WORK/b/out")"
    echo go >> "$GATE"
    wait_for 20 "$WORK/b/out" "$RELAYED" $((relayed + 1)) || { fail "after $1 a's next marker did not reach b"; return 1; }
    echo "after $1 a's next marker reached b"
}

python3 "$FORGE" "$A_PORT" "$GAME_PORT" run:2:129 || fail "the run from a's port was not sent"
next_marker "a run of 128 forged messages from a's port (serials 2 to 129)"
next_marker "a run of 128 forged messages from a's port and one marker"

python3 "$FORGE" "$GAME_PORT" "$B_PORT" run:2:8001 || fail "the run at b was not sent"
next_marker "a run of 8,000 forged messages from the server's port at b (serials 2 to 8001)"

plain < "$OUT" | grep -aF " lost (" && fail "a player was lost to a forged run"

# The end right behind the run: END_LEVEL reaches both, and the lobby moves on without waiting
# for a client still in the level.
maps="$(grep -caF "Next map will be" "$OUT")"
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ending." || fail "the match did not end"
ended=$SECONDS
wait_for 30 "$WORK/a/out" "$END_LEVEL" || fail "client a did not get END_LEVEL"
wait_for 30 "$WORK/b/out" "$END_LEVEL" || fail "client b did not get END_LEVEL after the run at b"
wait_for 60 "$OUT" "Next map will be" $((maps + 1)) || fail "the lobby named no next map after the match"
took=$((SECONDS - ended))
echo "the lobby named the next map $took s after the match's end"
[ "$took" -le 24 ] || fail "the lobby named the next map $took s after the match's end, not within its 15 s"
grep -rqaF "Host timed out waiting for Client(s)" "$WORK/logfiles" &&
    fail "the post-game timed out waiting for a client"
grep -aF "game connection ended" "$WORK/a/out" && fail "client a's game connection ended"
grep -aF "game connection ended" "$WORK/b/out" && fail "client b's game connection ended"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server forged runs test passed"
exit "$FAILURES"
