#!/bin/bash
# What decides when a silent player goes, on the real server binary: on TestLevel84 two test
# clients fight, and one is stopped (SIGSTOP) twice. The game connection's time-out (20 s) decides,
# not the lobby's connection, whose peer sends only a keep-alive every 5 s:
# - stopped for 19 s and resumed, the player is not dropped and hears the server again;
# - stopped for 25 s, it is dropped as "lost (time-out)" by its game connection's time-out, 20 s
#   after it fell silent by the server's clock (not 15-20 s, as a lobby time-out counted from its
#   last keep-alive would drop it); running again, the machine is told at once that it was dropped.
# Usage: server_stall_timeout_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_STALL_TIMEOUT_TEST_INNER:-}" ]; then
    SERVER_STALL_TIMEOUT_TEST_INNER=1 exec timeout 360 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server stall timeout test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_stall_timeout_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    # A stopped client takes no other signal.
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_STALL_TIMEOUT_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel84 COOP TL=300" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || { fail "hosting did not start the game server"; exit 1; }
find_hosted_lobby
CLIENT_OPTIONS=(--wound --sent-times)
CLIENT_SECONDS=240
start_client a --slot 0
start_client b --slot 1
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
type_lines "Cheat.Player.ImmunityToDamage 1"
wait_server_seconds 5 "$WORK/b/out" || fail "client b did not see the fight play"

records() { grep -ca ' sent ' "$WORK/$1/out"; }
stamp() { awk '$(NF - 1) == "sent" { t = $NF } END { print t }' "$WORK/$1/out"; }

# 19 s: kept.
STOPPED_AT="$(stamp b)"
kill -STOP "${CLIENT_PIDS[0]}"
sleep 19
kill -CONT "${CLIENT_PIDS[0]}"
wait_server_stamp_reached "$(awk -v s="$STOPPED_AT" 'BEGIN { print s + 20 }')" 60 "$WORK/a/out" ||
    fail "client a heard nothing made after its 19 s stall once resumed"
wait_server_seconds 10 "$WORK/b/out" || fail "client b did not see the fight play on"
plain < "$OUT" | grep -aF " lost (" && fail "a player was lost to a 19 s stall"
grep -aF "game connection ended" "$WORK/a/out" && fail "client a's game connection ended after a 19 s stall"

# 25 s: dropped by the game connection's time-out, 20 s after the stop by the server's clock.
STOPPED_AT="$(stamp b)"
kill -STOP "${CLIENT_PIDS[0]}"
A_GUID="$(awk '$2 == "guid" { print $3; exit }' "$WORK/a/out")"
wait_for 40 "$OUT" "Player $A_GUID lost (time-out)." || fail "the player stopped for 25 s ($A_GUID) was not lost by its time-out"
LOST_BY="$(stamp b)"
echo "the player stopped at $STOPPED_AT s was lost by $LOST_BY s (client b's last record when the line came)"
awk -v s="$STOPPED_AT" -v l="$LOST_BY" 'BEGIN { exit !(l - s >= 19.5) }' ||
    fail "the player was lost $(awk -v s="$STOPPED_AT" -v l="$LOST_BY" 'BEGIN { print l - s }') s after it fell silent, before the game connection's 20 s"
grep -qaE "Connection Timed Out \[20 secs / 20 secs\]" "$WORK/logfiles/server.txt" ||
    fail "no game connection timed out: $(grep -aiE "timed out|closing connection" "$WORK/logfiles/server.txt" | head -3)"
# The rest of its 25 s.
sleep 5
kill -CONT "${CLIENT_PIDS[0]}"
# Running again, the dropped machine is told of the drop by the server's answer to what it sends
# (the close the time-out sent was lost in its full queue), not by its own overflow 30 s on.
wait_for 15 "$WORK/a/out" "game connection ended reason 11" ||
    fail "the dropped client was not told of its drop: $(grep -a "game connection ended" "$WORK/a/out")"

type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ended" || fail "the match did not end"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server stall timeout test passed"
exit "$FAILURES"
