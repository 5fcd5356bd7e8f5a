#!/bin/bash
# A player whose machine stalls in a busy fight, on the real server binary: on TestLevel84 (the
# quarry's fight with 32 soldiers) two test clients fight, and one is stopped (SIGSTOP) for 15 s,
# as a frozen game or a dropped wireless link leaves it, then resumed (SIGCONT). Shown:
# - the stalled player is not dropped: no "lost" line on the console, no connection closed for a
#   full outgoing store in "server.txt", and its client's game connection does not end;
# - once resumed it hears the server again: new records reach it, stamped after the stall;
# - the other player plays on through the stall at its rate of records;
# - the stall writes no report (the shared check), and the flow control's waits are lines of
#   "debugger_output.txt".
# Usage: server_stalled_player_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_STALLED_PLAYER_TEST_INNER:-}" ]; then
    SERVER_STALLED_PLAYER_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server stalled player test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_stalled_player_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    # A stopped client takes no other signal.
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_STALLED_PLAYER_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
STALL_SECONDS=15

start_server_on_pipe
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel84 COOP TL=120" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || { fail "hosting did not start the game server"; exit 1; }
find_hosted_lobby
# TestLevel84's players carry their rifles; they shoot each soldier once, so the fight goes on.
CLIENT_OPTIONS=(--wound --sent-times)
start_client a --slot 0
start_client b --slot 1
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
# The players cannot die: the soldiers' grenades down a player who stands still within half a
# minute, and a lost match would end the fight this test watches through the stall.
type_lines "Cheat.Player.ImmunityToDamage 1"
wait_server_seconds 5 "$WORK/b/out" || fail "client b did not see the fight play"

records() { grep -ca ' sent ' "$WORK/$1/out"; }
stamp() { awk '$(NF - 1) == "sent" { t = $NF } END { print t }' "$WORK/$1/out"; }
B_BEFORE="$(records b)"
STOPPED_AT="$(stamp b)"
kill -STOP "${CLIENT_PIDS[0]}"
sleep "$STALL_SECONDS"
B_DURING=$(($(records b) - B_BEFORE))
B_HEARD="$(stamp b)"
A_BEFORE="$(records a)"
kill -CONT "${CLIENT_PIDS[0]}"
# By the server's clock, however slowly a loaded machine ran its frames.
echo "client b got $B_DURING records, made up to $B_HEARD s, while client a was stopped from $STOPPED_AT s"
awk -v s="$STOPPED_AT" -v h="$B_HEARD" -v d="$STALL_SECONDS" 'BEGIN { exit !(h >= s + d / 2) }' ||
    fail "while client a was stopped client b heard the server only up to $B_HEARD s (stopped at $STOPPED_AT s)"

# Resumed, client a hears the server again: records the server made after the stall.
wait_server_stamp_reached "$(awk -v s="$STOPPED_AT" -v d="$STALL_SECONDS" 'BEGIN { print s + d + 1 }')" 60 "$WORK/a/out" ||
    fail "client a heard nothing made after its stall once resumed"
end=$((SECONDS + 30))
while [ $(($(records a) - A_BEFORE)) -lt 20 ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
echo "client a got $(($(records a) - A_BEFORE)) records since it was resumed"
[ $(($(records a) - A_BEFORE)) -ge 20 ] || fail "client a got only $(($(records a) - A_BEFORE)) records once resumed"
# And stays: past the time-out from the stop, it is still there.
wait_server_seconds 10 "$WORK/b/out" || fail "client b did not see the fight play on"

plain < "$OUT" | grep -aF " lost (" && fail "a player was lost to the stall"
grep -aF "game connection ended" "$WORK/a/out" && fail "client a's game connection ended"
grep -aF "outgoing buffer overflow" "$WORK/logfiles/server.txt" && fail "a connection's outgoing store overflowed"
grep -aE "overflow|wait for a later frame" "$WORK/logfiles/debugger_output.txt" | head -5

type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ending." || fail "the match did not end"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server stalled player test passed"
exit "$FAILURES"
