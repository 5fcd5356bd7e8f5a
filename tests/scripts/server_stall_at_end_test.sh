#!/bin/bash
# A machine that stalls in the last seconds of a match holds up nobody, on the real server binary:
# on TestLevel84 two test clients play, a is stopped (SIGSTOP) 3 s before the operator ends the
# match and kept stopped past the post-game. Its game connection's own time-out (20 s) would come
# after the game network shuts (15 s after the end), so:
# - the server drops it as "lost (time-out)" when the game network shuts, and the lobby names the
#   next map on time, without waiting for it ("Host timed out waiting for Client(s)");
# - running again, a is told that it was dropped.
# Usage: server_stall_at_end_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_STALL_AT_END_TEST_INNER:-}" ]; then
    SERVER_STALL_AT_END_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server stall at end test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_stall_at_end_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    # A stopped client takes no other signal.
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_STALL_AT_END_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The dropped player's lobby ends by its drop.
EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with KELTO_NDR_TIMEOUT")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
DEBUG="$WORK/logfiles/debugger_output.txt"
CONSOLE="$WORK/logfiles/dedicated_console.txt"
START_MATCH=" id 32862 "
CLIENT_OPTIONS=(--wound --sent-times)
CLIENT_SECONDS=200

start_server_on_pipe
host_level 2 TestLevel84 Quarry
start_client a --slot 0
start_client b --slot 1
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
type_lines "Cheat.Player.ImmunityToDamage 1"
wait_server_seconds 5 "$WORK/b/out" || fail "client b did not see the match play"
A_GUID="$(awk '$2 == "guid" { print $3; exit }' "$WORK/a/out")"

kill -STOP "${CLIENT_PIDS[0]}"
STOPPED=$SECONDS
sleep 3
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ended" || { fail "the match did not end"; exit 1; }
wait_for 60 "$OUT" "Next map will be Quarry" || fail "the lobby did not name the next map"

# Seconds from "Match ended" to "Next map will be" by the console log's clock.
WAITED="$(python3 - "$CONSOLE" << 'PYEOF'
import sys
t = lambda s: sum(float(x) * f for x, f in zip(s.split(":"), (3600, 60, 1)))
ended = None
for l in open(sys.argv[1], errors="replace"):
    if ended is None and "Match ended" in l:
        ended = t(l.split()[0])
    elif ended is not None and "Next map will be" in l:
        print("%.1f" % (t(l.split()[0]) - ended))
        break
PYEOF
)"
echo "the lobby named the next map $WAITED s after the match ended, with a stopped since 3 s before the end"
# The post-game's own 15 s; waiting for the stalled player would add up to 15 s more.
awk -v w="${WAITED:-99}" 'BEGIN { exit !(w <= 18) }' ||
    fail "the lobby named the next map $WAITED s after the match ended, not within the post-game's 15 s"
grep -qaF "Host timed out waiting for Client(s)" "$DEBUG" "$WORK/logfiles/Assert!.txt" 2> /dev/null &&
    fail "the post-game waited for the stalled player until its time-out"
plain < "$OUT" | grep -qaF "Player $A_GUID lost (time-out)." ||
    fail "the stalled player ($A_GUID) was not lost by a time-out when the game network shut"
[ $((SECONDS - STOPPED)) -lt 20 ] ||
    echo "(the machine was slow: a was stopped $((SECONDS - STOPPED)) s when the next map was named)"

# Running again, the stalled machine learns that it was dropped.
kill -CONT "${CLIENT_PIDS[0]}"
wait_for 20 "$WORK/a/out" "game connection ended" ||
    fail "the stalled client was not told it was dropped (its last lobby line: $(grep -a " lobby " "$WORK/a/out" | tail -1))"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server stall at end test passed"
exit "$FAILURES"
