#!/bin/bash
# The AI soldiers' brains on the real server binary, in a match on the generated "TestLevel1":
# before the level loads "AI.Actor.Breakpoints.Toggle" finds no brain for the level's second
# german actor; once it has loaded the actor's brain answers. That actor's kind has a burst-fire
# range of 0 and a sniper skill of 1.5 s between shots, and the actor names a squad the level
# does not have: its brain repairs the tuning and reports each, and reports the missing squad.
# A test client's alert-state message to that AI actor is refused by the actor with one report.
# Usage: server_actor_brains_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ACTOR_BRAINS_TEST_INNER:-}" ]; then
    SERVER_ACTOR_BRAINS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server actor brains test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_actor_brains_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ACTOR_BRAINS_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
ASSERTS="$WORK/logfiles/Assert!.txt"
# The mistuned german actor of the level (tools/leveldata/talmor_leveldata_squads.h).
ACTOR=7404
# TALMOR_MSGID_SET_ALERT_STATE (0x800c): Aggressive, players only.
ALERT_MESSAGE="rawto:$ACTOR:800c:0300000001"
DROPPED_ID="Dropped TALMOR_MSGID_SET_ALERT_STATE from machine"
# The client message table, which every entity reads first, drops it: no row lets a client send it.
DROPPED_TO="to entity $ACTOR: the client message table lets no one take it"
# The AI's console items are run from configuration files, as an operator's would be.
printf '%s\n' "AI.Actor.Breakpoints.Toggle $ACTOR" > "$WORK/toggle.cfg"

# The reports of the dropped alert state, wherever the server wrote them.
count_dropped() { cat "$OUT" "$WORK"/logfiles/*.txt 2> /dev/null | plain | grep -aF -- "$DROPPED_ID" | grep -caF -- "$DROPPED_TO"; }

start_server_on_pipe
type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Could not find a brain with owner guid $ACTOR." || fail "before the level a brain was found"
host_level 2 TestLevel1
start_client b
start_client a --send-on-start --send "$ALERT_MESSAGE"
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Actor $ACTOR breakpoints disabled." || fail "the actor's brain was not found once the level loaded"

for text in "BP Parameter AI.BurstFire.MaxDistance appears to be zero. Please fix" \
    "Time Delay between shots for snipers should not be below 2 seconds, or else anim problems arise" \
    "Vesk_Project_Brain::AddToSquad(): squad 4242 not found"; do
    wait_for 20 "$ASSERTS" "$text" || fail "Assert!.txt does not hold '$text'"
done

wait_for 60 "$WORK/a/out" "rawto $ACTOR 800c sent" || fail "client a did not send its alert state"
wait_for 20 "$LOG" "$DROPPED_ID" || fail "the client's alert state to the AI actor was not reported as dropped"
# Its answer to a later command shows the server has handled everything before it.
type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Actor $ACTOR breakpoints enabled." || fail "the second toggle did not answer"
[ "$(count_dropped)" -eq 1 ] || fail "the dropped alert state was reported $(count_dropped) times, not once"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the message"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_System::ShutdownThis - brains still exist" "$ASSERTS" 2> /dev/null &&
    fail "brains were left when the AI shut down"

[ "$FAILURES" -eq 0 ] && echo "server actor brains test passed"
exit "$FAILURES"
