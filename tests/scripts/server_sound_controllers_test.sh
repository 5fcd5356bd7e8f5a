#!/bin/bash
# Sound controllers on the real server binary: the generated "TestLevel1" holds a streaming
# background sound controller (sound 0x5B) and a sound controller with its client half, both
# placed inactive, each activated by an action trigger's static message. A game client names
# both actions; every client machine then gets the background sound's flags record (mask 1,
# values 1, the sound's ID) from the controller, and the sound controller's activation relayed
# to the client halves of its GUID, whose phonon (on a looping event of the level) the server's
# own client half finds.
# Usage: server_sound_controllers_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SOUND_CONTROLLERS_TEST_INNER:-}" ]; then
    SERVER_SOUND_CONTROLLERS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server sound controllers test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_sound_controllers_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SOUND_CONTROLLERS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
BACKGROUND_ACTION=51a70108
SOUND_ACTION=51a70109
NO_ACTION=51a7fffe
BACKGROUND_CONTROLLER=6650
SOUND_CONTROLLER=6652

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_SECONDS=90
# Actions named in the first moments of the match may come before the server plays it, so an
# action no trigger answers goes first.
start_client a --hold 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" \
    --action "$BACKGROUND_ACTION" --action "$SOUND_ACTION" --received 192 --watch "$SOUND_CONTROLLER" --sent-times
start_client b --received 192 --watch "$SOUND_CONTROLLER" --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 30 "$WORK/a/out" "action $SOUND_ACTION sent" || fail "the client did not name its actions"
# Two seconds more of the server's play: the records arrived, and a repeat would show.
for c in a b; do
    wait_server_seconds 2 "$WORK/$c/out" || fail "client $c did not see the server play two seconds more"
done

# Each client machine prints the flags record as it arrives (its background sound system would
# take it first) and what reached the client half of the sound controller's GUID: the relayed
# activation, addressed to the client entities of that GUID (2), once from the message and
# once more from the change of state.
for c in a b; do
    got="$(grep -caF "received id 192 class 76 size 12 from $BACKGROUND_CONTROLLER to 1 data 01000000010000005b000000" "$WORK/$c/out")"
    [ "$got" -eq 1 ] || fail "client $c got $got background sound records, not one: $(grep -a 'id 192' "$WORK/$c/out")"
    got="$(grep -caF "entity id 3 class 14 size 0 from $SOUND_CONTROLLER to 2 " "$WORK/$c/out")"
    [ "$got" -eq 2 ] || fail "client $c got $got of the two relayed activations: $(grep -a "from $SOUND_CONTROLLER" "$WORK/$c/out")"
done

# The server's own client half of the sound controller finds the level's phonon (6654, on a
# looping event of the level) when it is activated, and plays it; a controller whose phonon the
# level lacks says "Failed to find phonon.".
grep -qaF "Failed to find phonon" "$WORK/logfiles/Assert!.txt" 2> /dev/null &&
    fail "the sound controller's phonon was not found: $(grep -aF "Failed to find phonon" "$WORK/logfiles/Assert!.txt" | head -3)"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server sound controllers test passed"
exit "$FAILURES"
