#!/bin/bash
# A game machine binds the same UDP port every time it starts. On the real server binary with
# test clients on 127.0.0.1, the second of two players plays from a fixed port; it is killed in
# the middle of the match (as a crashed or killed game leaves it), so the server closes its game
# connection itself. Started again on the same port, it joins the running match through the
# lobby's join-in-progress road and gets its start. Killed again, the match ends; started once
# more on the same port it joins the next match with its partner (who went back to the lobby)
# and plays to END_LEVEL.
# Usage: server_fixed_port_rejoin_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FIXED_PORT_REJOIN_TEST_INNER:-}" ]; then
    SERVER_FIXED_PORT_REJOIN_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server fixed port rejoin test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_fixed_port_rejoin_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_FIXED_PORT_REJOIN_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
CLIENT_SECONDS=150
END_LEVEL=" id 32774 class 0 size 16 from "

start_server_on_pipe
# The machine's own fixed port, claimed as the server's game port is (hold_game_port keeps one).
SERVER_GAME_PORT="$GAME_PORT"
SERVER_GAME_PORT_FD="$GAME_PORT_LOCK_FD"
GAME_PORT_LOCK_FD=""
hold_game_port
MACHINE_PORT="$GAME_PORT"
GAME_PORT="$SERVER_GAME_PORT"
[ "$MACHINE_PORT" != "$GAME_PORT" ] || { fail "the machine's port is the server's"; exit 1; }
: "$SERVER_GAME_PORT_FD"
host_level 2 TestLevel1

started() { # client
    wait_for 60 "$WORK/$1/out" " id 32862 " || fail "client $1 did not get START_MATCH"
}

start_client a --slot 0 --next-match
start_client b --slot 1 --port "$MACHINE_PORT"
wait_joined a b
type_lines "Dedicated.StartMatch"
started a
started b
B_PID="${CLIENT_PIDS[1]}"
GUID_B="$(awk '$2 == "guid" { print $3; exit }' "$WORK/b/out")"

# --- b's game is killed mid-match: the server closes its connection itself.
kill -KILL "$B_PID"
wait "$B_PID" 2> /dev/null
wait_for 30 "$OUT" "Player $GUID_B lost (quit)." || fail "the console did not say that player $GUID_B quit"

# --- started again, from the same port, it joins the running match.
start_client c --slot 1 --port "$MACHINE_PORT"
wait_joined c
wait_for 30 "$WORK/c/out" "joining game in progress" || fail "c did not ask to join the running match"
started c
grep -aqF "which sent again after its connection timed out" "$WORK/logfiles/debugger_output.txt" 2> /dev/null &&
    fail "the new join was told the old connection was dropped"
plain < "$OUT" | grep -aqF "its join did not finish" && fail "c's join did not finish"

[ "$(grep -caE "Kelto_NetConnection\[[0-9]+\] : connection from 127\.0\.0\.1:$MACHINE_PORT accepted" "$WORK/logfiles/debugger_output.txt")" -ge 2 ] ||
    fail "b and c did not both join from port $MACHINE_PORT"

# --- killed again, it comes back into the next match from the same port.
C_PID="${CLIENT_PIDS[2]}"
GUID_C="$(awk '$2 == "guid" { print $3; exit }' "$WORK/c/out")"
kill -KILL "$C_PID"
wait "$C_PID" 2> /dev/null
wait_for 30 "$OUT" "Player $GUID_C lost (quit)." || fail "the console did not say that player $GUID_C quit"
type_lines "Dedicated.EndMatch"
wait_for 60 "$WORK/a/out" "$END_LEVEL" || fail "END_LEVEL did not reach a"
wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not go back to its lobby"
wait_for 60 "$WORK/a/out" "back to the lobby for the next match" || fail "a did not go back to the lobby"
start_client d --slot 1 --port "$MACHINE_PORT"
wait_joined d
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" " id 32862 " 2 || fail "a did not get the next match's START_MATCH"
started d
grep -aqF "which sent again after its connection timed out" "$WORK/logfiles/debugger_output.txt" 2> /dev/null &&
    fail "a join was told an old connection was dropped"
plain < "$OUT" | grep -aqF "its join did not finish" && fail "a join did not finish"
[ "$(grep -caE "Kelto_NetConnection\[[0-9]+\] : connection from 127\.0\.0\.1:$MACHINE_PORT accepted" "$WORK/logfiles/debugger_output.txt")" -ge 3 ] ||
    fail "d did not join from port $MACHINE_PORT"

type_lines "Dedicated.EndMatch"
wait_all 60 "$END_LEVEL" "$WORK/d/out" || fail "END_LEVEL did not reach d"
wait_for 60 "$WORK/a/out" "$END_LEVEL" 2 || fail "the next match's END_LEVEL did not reach a"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server fixed port rejoin test passed"
exit "$FAILURES"
