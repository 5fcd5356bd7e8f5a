#!/bin/bash
# The game's AI system on the real server binary: in a hosted match on "TestLevel3",
# "AI.Actor.Render.All 1" switches the actors' debug drawing once, on the next AI update,
# with "Render All Actors: On", and a second "AI.Actor.Render.All 1" prints nothing; the
# game's two other debug switches answer as bool variables; at "Quit" no knowledge record
# and no squad pool is left.
# Usage: server_ai_system_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_AI_SYSTEM_TEST_INNER:-}" ]; then
    SERVER_AI_SYSTEM_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server AI system test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_ai_system_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_AI_SYSTEM_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# "TestLevel3" is the behaviour trees' level: its two Serial managers of other policies and its tree of a
# type without parameters are reported as it loads, on purpose (server_behaviour_trees_test.sh).
EXPECTED_REPORTS=(
    "Changed Serial manager 'Serial' to use EXECUTE_UNTIL_FAILURE execution scheme."
    "Changed Serial manager 'Serial' to use EXECUTE_ALL execution scheme."
    "Vesk_BehaviourParams::Create - could not create behaviour parameters"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
RENDER_ON="Render All Actors: On"

count_lines() { plain < "$OUT" | grep -cxF -- "$1"; }

start_server_on_pipe
host_level 2 TestLevel3
start_client a
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The AI's debug items are run from configuration files, as an operator's would be.
printf '%s\n' "AI.Actor.Render.All 1" > "$WORK/render.cfg"
printf '%s\n' "AI.Actor.Render.All" > "$WORK/query.cfg"
printf '%s\n' "AI.Actor.Render.Animation" "AI.System.RenderCollisionAvoidance" > "$WORK/switches.cfg"
type_lines "Exec $WORK/render.cfg"
wait_for 20 "$OUT" "$RENDER_ON" || fail "the first switch did not print '$RENDER_ON'"
# The second switch finds the drawing on already; the query after it has passed through
# several AI updates by the time its answer is printed.
type_lines "Exec $WORK/render.cfg"
for _ in $(seq 10); do type_lines "Exec $WORK/query.cfg"; done
wait_for 20 "$OUT" "AI.Actor.Render.All: true" 10 || fail "the switch does not answer as a bool variable"
type_lines "Exec $WORK/switches.cfg"
wait_for 20 "$OUT" "AI.System.RenderCollisionAvoidance: false" || fail "the collision-avoidance switch does not answer"
[ "$(count_lines "AI.Actor.Render.Animation: false")" -eq 1 ] || fail "the animation switch does not answer"
[ "$(count_lines "$RENDER_ON")" -eq 1 ] || fail "'$RENDER_ON' printed $(count_lines "$RENDER_ON") times, not once"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
for text in "Vesk_Knowledge_System::DestroyStorage" "talmor_serverentity_squad_infantry"; do
    grep -qaF -- "$text" "$ASSERTS" 2> /dev/null && fail "Assert!.txt holds '$text' at Quit"
    grep -qaF -- "$text" "$WORK/err" && fail "the terminal shows '$text' at Quit"
    grep -qaF -- "$text" "$WORK/logfiles/Memleaks.txt" 2> /dev/null && fail "Memleaks.txt holds '$text' at Quit"
done

[ "$FAILURES" -eq 0 ] && echo "server AI system test passed"
exit "$FAILURES"
