#!/bin/bash
# A forger who knows a joining player's address sends, from the server's game port, rejections,
# closes, accepts and challenge responses at every UDP port of client b for 8 s across the match
# start, one round every 27 ms (what a lobby member can do: it knows b's address and sees the start
# coming). b's lobby connection to the server stays up, so each is a hint: b reaches START_MATCH
# and, when the match is ended, END_LEVEL, and its partner a plays the same match.
# The datagrams go through a raw socket (the source port of another program), which needs root.
# Usage: server_forged_join_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FORGED_JOIN_TEST_INNER:-}" ]; then
    SERVER_FORGED_JOIN_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server forged join test skipped: no python3"; exit 0; }
FORGE="$SOURCE/tests/scripts/lib/forge_datagram.py"
python3 -c 'import socket; socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)' 2> /dev/null ||
    { echo "server forged join test skipped: a raw socket needs root"; exit 0; }
command -v ss > /dev/null || { echo "server forged join test skipped: no ss"; exit 0; }

WORK="$(mktemp -d /tmp/server_forged_join_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
FORGER_PID=""
cleanup() {
    [ -n "$FORGER_PID" ] && kill "$FORGER_PID" 2> /dev/null
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FORGED_JOIN_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")
END_LEVEL=" id 32774 class 0 size 16 from "

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"

start_server_on_pipe
host_level 2 TestLevel2
start_client a
start_client b
wait_joined a b

# The forgery begins before the start, as the forger sees it coming, and lasts across it.
python3 "$FORGE" "$GAME_PORT" "pid:${CLIENT_PIDS[1]}" joinstart 8 > "$WORK/forger" 2>&1 &
FORGER_PID=$!
wait_for 10 "$WORK/forger" "forging" || fail "the forger did not start"
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" " id 32862 " || fail "client a did not get START_MATCH"
wait_for 60 "$WORK/b/out" " id 32862 " || fail "client b did not get START_MATCH while its join was forged at"
wait "$FORGER_PID"
FORGER_PID=""
echo "the forger sent its rounds for 8 s; b's game network started $(grep -ac "game network started" "$WORK/b/out") time(s)"
# The forgery reached b's game connection during its handshake: b noted hints there.
B_LOG="$(ls "$WORK"/b/talmor_test_client_logs_*/client.txt 2> /dev/null | head -n 1)"
wait_for 10 "${B_LOG:-$WORK/b/client.txt}" "handshake while the lobby connection is up: a hint" ||
    fail "client b noted no forged datagram of its handshake as a hint"
type_lines "Dedicated.EndMatch"
wait_all 60 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || fail "END_LEVEL did not reach both clients"
plain < "$OUT" | grep -aF " lost (" && fail "a player was lost to the forged datagrams"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server forged join test passed"
exit "$FAILURES"
