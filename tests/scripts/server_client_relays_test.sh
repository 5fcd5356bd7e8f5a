#!/bin/bash
# What one client makes the real server binary pass on for the cutscene and film controllers,
# in a co-op match on the generated "TestLevel60" (a 3 s cutscene on controller 12001, started
# by a level action; the film controller 2001 plays nothing). Client a names the action, then
# sends the cutscene controller ten deactivations a second apart (the first while the cutscene
# plays: dropped, with a report) and 2,000 more, 1,000 a second, after its end; then 2,000 film
# "play complete" messages (208) to the film controller, 1,000 a second. Client b, the partner,
# is told of the cutscene's start, and of no more deactivations from 12001 than the relay budget
# (64 a second) lets through over the time a sent them; nothing from the film controller reaches
# it and no film's end is taken while no film plays. The match goes on for both.
# Usage: server_client_relays_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CLIENT_RELAYS_TEST_INNER:-}" ]; then
    SERVER_CLIENT_RELAYS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server client relays test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_client_relays_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CLIENT_RELAYS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The deactivation dropped while the film plays is a note of the debug output, never a report.
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
CUTSCENE=12001
FILM=2001
ACTION=51a7b144
BUDGET=64
CLIENT_SECONDS=75
started() { echo "received id 162 class 3 size 16 from $CUTSCENE to 2 "; }
END="rawto:$CUTSCENE:4:"
COMPLETE="rawto:$FILM:d0:"

start_server_on_pipe
host_level 2 TestLevel60

start_client b --slot 0 --received 162 --watch "$CUTSCENE" --watch "$FILM"
wait_joined b
start_client a --slot 1 --action "$ACTION" --send-on-start --burst "10:1:$END" --burst "2000:1000:$END" \
    --burst "2000:1000:$COMPLETE"
wait_joined a
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 60 "$WORK/b/out" "$(started)" || fail "client b did not get the cutscene's start"
wait_for 90 "$WORK/a/out" "burst $COMPLETE sent 2000" || fail "client a did not send its bursts"
wait_for 20 "$LOG" "a deactivation from machine" || fail "the deactivation while the cutscene played was not dropped"
# The match goes on: the console answers, and b has no END_LEVEL.
type_lines "Dedicated.MatchInfo"
wait_for 10 "$OUT" "Dedicated.MatchInfo" || fail "the server did not answer the console"

# The milliseconds a spent sending to the cutscene controller, from its first burst's start to
# its second's end, bound what the budget lets through.
stamp() { grep -aF "$1" "$WORK/a/out" | head -1 | cut -d' ' -f1; }
FIRST="$(stamp "burst $END started")"
LAST="$(stamp "burst $END sent 2000")"
[ -n "$FIRST" ] && [ -n "$LAST" ] || fail "client a's bursts left no times: $(grep -a burst "$WORK/a/out" | head -4)"
SECONDS_SENT=$(((${LAST:-0} - ${FIRST:-0}) / 1000 + 2))
# The server's own end of the cutscene may reach b as one more.
MOST=$((BUDGET * SECONDS_SENT + 1))
ENDS="$(grep -caE " id 4 class [0-9]+ size 0 from $CUTSCENE " "$WORK/b/out")"
[ "$ENDS" -le "$MOST" ] ||
    fail "client b was told of $ENDS cutscene deactivations over about $SECONDS_SENT s, more than the budget's $MOST"
[ "$ENDS" -ge 1 ] || fail "no deactivation after the cutscene's end reached client b"
echo "b was told of $ENDS cutscene deactivations over about $SECONDS_SENT s (at most $MOST)"
FROM_FILM="$(grep -caE " from $FILM to " "$WORK/b/out")"
[ "$FROM_FILM" -eq 0 ] || fail "client b was told of $FROM_FILM messages from the film controller"
plain < "$LOG" | grep -qaF "FMV controller $FILM: a play complete from machine" ||
    fail "the film ends sent while no film played were not noted"
plain < "$LOG" | grep -aF "FMV controller $FILM: a play complete from machine" | grep -qavF "no film plays" &&
    fail "a film end was weighed while no film played"
grep -qa " id 32774 " "$WORK/b/out" && fail "client b got END_LEVEL"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the bursts"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server client relays test passed"
exit "$FAILURES"
