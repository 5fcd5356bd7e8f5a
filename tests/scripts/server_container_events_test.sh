#!/bin/bash
# Container events and the client-instance scheduling dumps on the real server binary.
# "Containers.DumpTickData", "Containers.DumpExternalMovementData" and "Containers.DumpTimersData"
# print their titles to the console and write title, entries (none on the server yet) and
# "...done." to logfiles/debugger_output.txt; "help Containers.DumpTimersData" prints its help.
# The generated "TestLevel48" holds a collection whose event sends the entity's messages of event
# 7 when it turns "broken", a whole container entity of it (GUID 11400) whose event 7 starts a
# camera shake (mark 0x51A7B086) on every client machine, and an action trigger whose block sends
# the container KELTO_MSG_CONTAINER_CHANGE_STATE with "broken"
# (tools/leveldata/talmor_leveldata_containerevents.h). A client names the action twice: each
# client is sent the shake once, for the break; the second change leaves the state as it was and
# sends nothing.
# Usage: server_container_events_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONTAINER_EVENTS_TEST_INNER:-}" ]; then
    SERVER_CONTAINER_EVENTS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_container_events_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONTAINER_EVENTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The test clients hold none of the level's blueprints, not even the shake its event starts.
EXPECTED_CLIENT_REPORTS=("Couldn't find blueprint 0x51a7b086 for camera shake")
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
CONTAINER=11400
BREAK_ACTION=51a7b085
NO_ACTION=51a7fffe
# The shake's payload as the clients print it: the mark, then no source (999).
RELAY_DATA=86b0a751e7030000

start_server_on_pipe

# The three dumps, each answered on the console and in the debug output.
# The dumps are debug items: the console reaches them once extended access is on.
type_lines "DVS.AllowFromConsole 1" "help Containers.DumpTimersData" "Containers.DumpTickData" "Containers.DumpExternalMovementData" \
    "Containers.DumpTimersData"
for event in "OnTick()" "OnExternalMovement()" "OnTimerExpired()"; do
    wait_for 30 "$OUT" "Dumping client-instances registered for \"$event\" event..." ||
        fail "the console shows no dump title for $event"
done
answer "$OUT" "help Containers.DumpTimersData" |
    grep -qxF 'Dumps the current state of all container-instances with "OnTimerExpired()" events to the output window.' ||
    fail "the timers dump's help: $(answer "$OUT" "help Containers.DumpTimersData")"
wait_for 20 "$LOG" "OnTimerExpired()\" event..." || fail "the debug output holds no timers dump"
python3 - "$LOG" << 'PY' || fail "the debug output's dumps are not title, no entry and the end line: $(tail -c 600 "$LOG")"
import sys
text = open(sys.argv[1], "rb").read().decode("utf-8", "replace").replace("\r\n", "\n")
for event in ("OnTick()", "OnExternalMovement()", "OnTimerExpired()"):
    block = '\nDumping client-instances registered for "%s" event...\n...done.\n\n' % event
    if text.count(block) != 1:
        sys.exit(1)
PY

host_level 2 TestLevel48
CLIENT_SECONDS=90
# Actions named in the first moments of the match may come before the server plays it, so
# actions no trigger answers go first; the second break comes 1 s after the first.
start_client a --hold 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" --action "$BREAK_ACTION" \
    --action "$BREAK_ACTION" --action-gap 1 --received 118 --sent-times
start_client b --received 118 --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
at="$(stat -c %s "$OUT")"
type_lines "Entity.GetProperty $CONTAINER Classification"
wait_for 20 "$OUT" "Classification: 83" || fail "the container was not loaded: $(tail -c +$((at + 1)) "$OUT")"

wait_for 60 "$WORK/a/out" "action $BREAK_ACTION sent" 2 || fail "the client did not name the break twice"
for c in a b; do
    wait_for 20 "$WORK/$c/out" "received id 118 " || fail "client $c was sent no shake for the break"
done
# The second break has had its time to send a shake, and a raise after it would too: three
# seconds of the server's play.
for c in a b; do
    wait_server_seconds 3 "$WORK/$c/out" || fail "client $c did not see the server play three seconds more"
done
for c in a b; do
    shakes="$(grep -a "received id 118 " "$WORK/$c/out")"
    got="$(grep -caE "received id 118 class 0 size 8 from [0-9]+ to [0-9]+ data $RELAY_DATA( sent [0-9.]+)?\$" <<< "$shakes")"
    [ "$got" -eq 1 ] || fail "client $c was sent $got shakes of the container's event, not one: $shakes"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server container events test passed"
exit "$FAILURES"
