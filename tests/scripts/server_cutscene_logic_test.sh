#!/bin/bash
# Cutscenes on the real server binary: the generated "TestLevel41" holds a 2 s cutscene that
# starts with its controller and whose end messages activate a sound controller with a client
# half. The server machine plays its own copy of the cutscene: both clients get the
# controller's activation (162) and, about 0.5 s later, the sound controller's activation that
# a static-message event of the cutscene sends, relayed to the client halves of its GUID, once;
# the end messages, about 2 s after the start, send the activation message once more. A
# console-variable event at 0.5 s sets "Audio.Distance_Filter.MinRange" to 75 while the
# cutscene plays; its end puts back 50. A skip request (177) that client a sends to the server
# reaches client b, not a.
# Usage: server_cutscene_logic_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CUTSCENE_LOGIC_TEST_INNER:-}" ]; then
    SERVER_CUTSCENE_LOGIC_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server cutscene logic test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_cutscene_logic_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CUTSCENE_LOGIC_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The test clients hold none of the level's cutscenes: the controller's start message makes their engine
# build a controller of no known class.
EXPECTED_CLIENT_REPORTS=(
    "Kelto_Entity::Kelto_Entity - classification not set"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
CUTSCENE_CONTROLLER=11050
SOUND_CONTROLLER=11051
STARTED="received id 162 class 3 size 16 from $CUTSCENE_CONTROLLER to 2 "
RELAYED="entity id 3 class 14 size 0 from $SOUND_CONTROLLER to 2 "

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1"

host_level 2 TestLevel41

CLIENT_SECONDS=90
start_client a --sent-times --received 162 --received 177 --watch "$SOUND_CONTROLLER" --send "rawas:self:0:b1:"
start_client b --sent-times --received 162 --received 177 --watch "$SOUND_CONTROLLER"
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "$STARTED" || fail "client $c did not get the cutscene's start"
    wait_for 30 "$WORK/$c/out" "$RELAYED" 2 || fail "client $c did not get the event's activation"
done
# The console-variable event's value while the cutscene plays, then the value from before it.
MIN_RANGE="Audio.Distance_Filter.MinRange"
asked="$(plain < "$OUT" | grep -caF "$MIN_RANGE: ")"
type_lines "$MIN_RANGE"
wait_for 20 "$OUT" "$MIN_RANGE: " $((asked + 1)) || fail "the console did not answer '$MIN_RANGE'"
got="$(plain < "$OUT" | grep -aF "$MIN_RANGE: " | tail -n 1)"
[ "$got" = "$MIN_RANGE: 75.000000" ] || fail "while the cutscene played '$MIN_RANGE' answered '$got', not 75"
for c in a b; do
    wait_for 30 "$WORK/$c/out" "$RELAYED" 3 || fail "client $c did not get the end messages' activation"
done
type_lines "$MIN_RANGE"
wait_for 20 "$OUT" "$MIN_RANGE: " $((asked + 2)) || fail "the console did not answer '$MIN_RANGE' again"
got="$(plain < "$OUT" | grep -aF "$MIN_RANGE: " | tail -n 1)"
[ "$got" = "$MIN_RANGE: 50.000000" ] || fail "after the cutscene '$MIN_RANGE' answered '$got', not 50"
wait_for 30 "$WORK/a/out" "rawas" || fail "client a did not send its skip request"
wait_for 15 "$WORK/b/out" "received id 177 " || fail "client b did not get the relayed skip request"
# Later frames must not repeat the end messages.
wait_server_seconds 2 "$WORK/a/out" || fail "the server did not play 2 s more"

for c in a b; do
    got="$(grep -caF "$STARTED" "$WORK/$c/out")"
    [ "$got" -eq 1 ] || fail "client $c got $got cutscene starts, not one: $(grep -a 'id 162' "$WORK/$c/out")"
    # The event's activation (the message and the change of state it makes) and the end
    # messages' message to the controller that is active already.
    got="$(grep -caF "$RELAYED" "$WORK/$c/out")"
    [ "$got" -eq 3 ] || fail "client $c got $got relayed lines, not the two of one activation and the end messages' one: $(grep -a "from $SOUND_CONTROLLER" "$WORK/$c/out")"
    # Timed by the server's stamps: the start and the activation come in separate datagrams,
    # which a loaded client reads whenever it gets to them.
    started="$(grep -aF "$STARTED" "$WORK/$c/out" | head -1 | awk '{ printf "%.0f", $NF * 1000 }')"
    for n in 1 2; do
        relayed="$(grep -aF "$RELAYED" "$WORK/$c/out" | sed -n "${n}p" | awk '{ printf "%.0f", $NF * 1000 }')"
        delay=$((relayed - started))
        [ "$delay" -ge 250 ] && [ "$delay" -lt 1500 ] ||
            fail "client $c got the event's activation $delay ms after the start, not about 0.5 s"
    done
    relayed="$(grep -aF "$RELAYED" "$WORK/$c/out" | sed -n 3p | awk '{ printf "%.0f", $NF * 1000 }')"
    delay=$((relayed - started))
    [ "$delay" -ge 1500 ] && [ "$delay" -le 8000 ] ||
        fail "client $c got the end messages' activation $delay ms after the start, not about 2 s"
done
got="$(grep -caF "received id 177 " "$WORK/a/out")"
[ "$got" -eq 0 ] || fail "the skip request came back to its sender: $(grep -a 'id 177' "$WORK/a/out")"
got="$(grep -caF "received id 177 " "$WORK/b/out")"
[ "$got" -eq 1 ] || fail "client b got $got skip requests, not one"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server cutscene logic test passed"
exit "$FAILURES"
