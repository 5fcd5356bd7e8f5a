#!/bin/bash
# World triggers on the real server binary: the debug waypoint triggers' console items answer
# (the enable command, its help, the two variables starting true), and the generated
# "TestLevel1" holds a movie trigger (GUID 7000) set to play at level start: once the match
# plays, each game client gets exactly one full-screen movie message (212, 67 bytes: the file
# name zero-filled to 64 bytes, letterbox 1, 2 s before skipping, no loop) addressed to every
# client machine's handler.
# Usage: server_world_triggers_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_WORLD_TRIGGERS_TEST_INNER:-}" ]; then
    SERVER_WORLD_TRIGGERS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server world triggers test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_world_triggers_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_WORLD_TRIGGERS_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
LOG="$WORK/logfiles/debugger_output.txt"
FMV_TRIGGER=7000
MOVIE_DATA="$(python3 -c 'import sys; n=b"movies\\levelstart.bik"; sys.stdout.write((n + bytes(64 - len(n)) + bytes([1, 2, 0])).hex())')"

start_server_on_pipe

type_lines "DVS.AllowFromConsole 1" "Entity.DebugWaypointTriggers.Enable" "Entity.DebugWaypointTriggers.Enable false" \
    "Entity.DebugWaypointTriggers.Enable true" "Help Entity.DebugWaypointTriggers.Enable" \
    "Entity.DebugWaypointTriggers.RenderMessages" "Entity.DebugWaypointTriggers.RenderShapes"
wait_for 60 "$OUT" "Entity.DebugWaypointTriggers.RenderShapes:" || fail "the waypoint items did not answer"

host_level 2 TestLevel1

for c in a b; do start_client "$c" --received 212 --sent-times; done
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "received id 212 " || fail "no movie message reached client $c"
done
# Two seconds more of the server's play (its message stamps), in which a second movie message would show.
for c in a b; do
    wait_server_seconds 2 "$WORK/$c/out" || fail "client $c did not see the server play two seconds more"
done

for c in a b; do
    got="$(grep -caF "received id 212 class 0 size 67 from $FMV_TRIGGER to 1 data $MOVIE_DATA" "$WORK/$c/out")"
    [ "$got" -eq 1 ] || fail "client $c got $got movie messages, not one: $(grep -a 'id 212' "$WORK/$c/out")"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

expect_answer "$OUT" "Entity.DebugWaypointTriggers.Enable" "Debug Waypoint Trigger: enabled."
expect_answer "$OUT" "Entity.DebugWaypointTriggers.Enable false" "Debug Waypoint Trigger: disabled."
expect_answer "$OUT" "Entity.DebugWaypointTriggers.Enable true" "Debug Waypoint Trigger: enabled."
HELP="$(answer "$OUT" "Help Entity.DebugWaypointTriggers.Enable")"
for line in "Sets whether debug waypoint trigger text should be displayed" \
    "Syntax: Entity.DebugWaypointTriggers.Enable <true | false>"; do
    printf '%s\n' "$HELP" | grep -qxF -- "$line" || fail "the help lacks '$line': $HELP"
done
for name in RenderMessages RenderShapes; do
    answer "$OUT" "Entity.DebugWaypointTriggers.$name" | grep -qi "true" ||
        fail "$name does not start true: $(answer "$OUT" "Entity.DebugWaypointTriggers.$name")"
done

if [ "$FAILURES" -ne 0 ]; then
    echo "--- server output ---"
    plain < "$OUT" | tail -40
    exit 1
fi
echo "server world triggers test passed"
