#!/bin/bash
# The game's behaviour-tree nodes on the real server binary, in a match on the generated
# "TestLevel7" (tools/leveldata/talmor_leveldata_firingsoldiers.h). Each german soldier's tree
# guards a Send Messages decorator with the game's Has Threat condition; the decorator's entry
# event is bound to a static-message block that tells every client machine (message 0x8001).
# The soldiers see the players' start, so each tells the test client once, and only after the
# client's actors exist. The level's behaviour-tree chunks also hold a tree whose Set Fidget
# Override block is of version 2, an import of version 1, and the russian soldier's tree of one
# Should Use Tactical Node condition, which loads but which no brain builds: each is reported
# once in Assert!.txt.
# Usage: server_threat_trees_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_THREAT_TREES_TEST_INNER:-}" ]; then
    SERVER_THREAT_TREES_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server threat trees test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_threat_trees_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_THREAT_TREES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel7" reports its newer and unreadable tree chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL7_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
SOLDIERS="8200 8201"
# TALMOR_MSGID_SAVECHECKPOINT, which the soldiers' static-message block sends.
EVENT=32769
FIDGET_REPORT="Talmor_BehaviourParams_BTA_SetFidgetOverride::ReadFromChunkStream - unhandled chunk version (2)"
IMPORT_REPORT="Vesk_BehaviourTree_System::ImportFromChunkStream - unhandled chunk version (1)"
TACTICAL_REPORT="Vesk_Brain::CreateBehaviour - unable to find size of behaviour 4001"

# The test clients confirm the loadout every level offers, as a player does at the loading screen.
CLIENT_OPTIONS+=(--loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
start_server_on_pipe
host_level 2 TestLevel7
start_client a --received "$EVENT"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

for soldier in $SOLDIERS; do
    wait_for 60 "$WORK/a/out" "received id $EVENT class 0 size 1 from $soldier " ||
        fail "soldier $soldier's tree never told the client it has a threat"
done
# The players' actors (GUIDs from 10000000) were on this machine before any soldier had a threat.
FIRST_ACTOR="$(grep -anE "create id [0-9]+ class 32769 size [0-9]+ from 1[0-9]{7} " "$WORK/a/out" | head -1 | cut -d: -f1)"
FIRST_EVENT="$(grep -anF "received id $EVENT " "$WORK/a/out" | head -1 | cut -d: -f1)"
[ -n "$FIRST_ACTOR" ] || fail "the client was never told of a player's actor"
[ -n "$FIRST_ACTOR" ] && [ -n "$FIRST_EVENT" ] && [ "$FIRST_EVENT" -gt "$FIRST_ACTOR" ] ||
    fail "a soldier had a threat before any player's actor existed"
# The decorator keeps running its child: its entry event goes once per soldier. The brain's
# answer to a later command shows the server has run the trees on since.
printf '%s\n' "AI.Actor.Breakpoints.Toggle 8200" > "$WORK/toggle.cfg"
type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Actor 8200 breakpoints disabled." || fail "the soldier's brain did not answer"
for soldier in $SOLDIERS; do
    count="$(grep -caF "received id $EVENT class 0 size 1 from $soldier " "$WORK/a/out")"
    [ "$count" -eq 1 ] || fail "soldier $soldier told of its threat $count times, not once"
done

for text in "$FIDGET_REPORT" "$IMPORT_REPORT" "$TACTICAL_REPORT"; do
    count="$(plain < "$ASSERTS" 2> /dev/null | grep -caxF -- "$text")"
    [ "$count" -eq 1 ] || fail "Assert!.txt holds '$text' $count times, not once"
done

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server threat trees test passed"
exit "$FAILURES"
