#!/bin/bash
# Stalled players early in a Quarry match on the real server binary, two test clients both immune
# to the soldiers so that the match runs on:
# - client a is stopped (SIGSTOP) 5 s into the match, dropped by its game connection's time-out,
#   and resumed 25 s after the stop: it is told of its drop (its game connection ends with reason
#   11) within 4.5 s of resuming (2 s of which it holds the notice, as any close), although the
#   serials it read lie below the game ID that its acknowledgements carry first;
# - client b is stopped 2.5 s, then 10 s, while closes with every serial (1 to 65535) come from its
#   address and port, as from a forger who knows only that address: a close held for a player whose
#   lobby connection is up waits for the game connection's own time-out, so b plays on each time.
# The forged closes go through a raw socket (the source port of another program), which needs root;
# without one only the first part runs.
# Usage: server_stalled_sweeps_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_STALLED_SWEEPS_TEST_INNER:-}" ]; then
    SERVER_STALLED_SWEEPS_TEST_INNER=1 exec timeout 360 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server stalled sweeps test skipped: no python3"; exit 0; }
command -v ss > /dev/null || { echo "server stalled sweeps test skipped: no ss"; exit 0; }
FORGE="$SOURCE/tests/scripts/lib/forge_datagram.py"
RAW=1
python3 -c 'import socket; socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)' 2> /dev/null || RAW=0

WORK="$(mktemp -d /tmp/server_stalled_sweeps_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
FORGE_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    [ -n "$FORGE_PID" ] && kill "$FORGE_PID" 2> /dev/null
    # A stopped client takes no other signal.
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_STALLED_SWEEPS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The player dropped by its time-out leaves the lobby too: its machine's lobby ends so.
EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with KELTO_NDR_TIMEOUT")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "

start_server_on_pipe
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap Quarry COOP TL=300" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || { fail "hosting did not start the game server"; exit 1; }
find_hosted_lobby
CLIENT_OPTIONS=(--sent-times)
CLIENT_SECONDS=240
start_client a --slot 0
start_client b --slot 1
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
type_lines "Cheat.Player.ImmunityToDamage 1"
wait_server_seconds 5 "$WORK/b/out" || fail "client b did not see the match play"
guid_of() { awk '$2 == "guid" { print $3; exit }' "$WORK/$1/out"; }
A_GUID="$(guid_of a)"
B_GUID="$(guid_of b)"

# Stopped 5 s into the match, while the connection's serials are still low.
kill -STOP "${CLIENT_PIDS[0]}"
STOPPED=$SECONDS
wait_for 40 "$OUT" "Player $A_GUID lost (time-out)." || fail "the stopped player ($A_GUID) was not lost by its time-out"
while [ $((SECONDS - STOPPED)) -lt 25 ]; do sleep 0.2; done
kill -CONT "${CLIENT_PIDS[0]}"
RESUMED="$(date +%s.%N)"
wait_for 10 "$WORK/a/out" "game connection ended reason 11" ||
    fail "the dropped client was not told of its drop: $(grep -a "game connection ended" "$WORK/a/out")"
TOLD="$(date +%s.%N)"
echo "the dropped client was told of its drop $(awk -v r="$RESUMED" -v t="$TOLD" 'BEGIN { printf "%.1f", t - r }') s after it resumed"
# Its first notice may come before its acknowledgements do; the next one, a second later, is the
# one it takes, after its own 2 s hold of a close.
awk -v r="$RESUMED" -v t="$TOLD" 'BEGIN { exit !(t - r <= 4.5) }' ||
    fail "the dropped client was told of its drop only $(awk -v r="$RESUMED" -v t="$TOLD" 'BEGIN { print t - r }') s after it resumed"

if [ "$RAW" -eq 1 ]; then
    # b's game port: the one of its UDP sockets that the server accepted a connection from.
    B_PORT=""
    for port in $(ss -Huanp | awk -v pid="pid=${CLIENT_PIDS[1]}," 'index($0, pid) { n = split($4, a, ":"); print a[n] }'); do
        grep -qaF "connection from 127.0.0.1:$port accepted" "$WORK/logfiles/debugger_output.txt" && B_PORT="$port"
    done
    [ -n "$B_PORT" ] || { fail "client b's game port was not found"; exit 1; }
    for stop in 2.5 10; do
        kill -STOP "${CLIENT_PIDS[1]}"
        python3 "$FORGE" "$B_PORT" "$GAME_PORT" closeall &
        FORGE_PID=$!
        sleep "$stop"
        kill -CONT "${CLIENT_PIDS[1]}"
        wait "$FORGE_PID" || fail "the closes from b's port were not sent"
        FORGE_PID=""
        before=$FAILURES
        wait_server_seconds 3 "$WORK/b/out" || fail "client b stopped $stop s under a close sweep did not hear the server again"
        plain < "$OUT" | grep -aF "Player $B_GUID lost (" && fail "client b stopped $stop s under a close sweep was lost"
        grep -aF "game connection ended" "$WORK/b/out" && fail "client b's game connection ended after its $stop s stop"
        [ "$FAILURES" -eq "$before" ] && echo "client b stopped $stop s under a close sweep played on"
    done
    grep -qaF "it is a close after which the peer's traffic went on" "$WORK/logfiles/server.txt" ||
        fail "no forged close was held and overtaken: the sweep did not reach b's window"
else
    echo "the close sweeps were skipped: a raw socket needs root"
fi

type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ended" || fail "the match did not end"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server stalled sweeps test passed"
exit "$FAILURES"
