#!/bin/bash
# Camera cutscenes on the real server binary: the generated "TestLevel50" holds two 8 s
# cutscenes with a camera actor each (so each drives the camera), each started by an action
# that client a names: "Cutscene_Skippable" carries the skippable flag, "Cutscene_Held" does
# not. The end messages of each activate a sound controller of its own, relayed to the client
# halves of its GUID. Client a asks the server to skip (177, sent as from itself to the server,
# a second after play began and again 3 s later, in case the first came before the cutscenes
# started): the server's own copy of the skippable cutscene ends at once, so its end messages'
# relay reaches both clients within about a second of a request instead of 8 s after the
# start; the held cutscene plays on to its end.
# Usage: server_camera_cutscenes_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CAMERA_CUTSCENES_TEST_INNER:-}" ]; then
    SERVER_CAMERA_CUTSCENES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server camera cutscenes test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_camera_cutscenes_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CAMERA_CUTSCENES_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
SKIPPABLE_CONTROLLER=11510
SKIPPABLE_SOUND=11511
HELD_CONTROLLER=11512
HELD_SOUND=11513
SKIPPABLE_ACTION=51a7b0a0
HELD_ACTION=51a7b0a1
NO_ACTION=51a7b0af
started() { echo "received id 162 class 3 size 16 from $1 to 2 "; }
relayed() { echo "entity id 3 class 14 size 0 from $1 to 2 "; }
# The time (ms) of the first line of client $1's output holding $2.
stamp() { grep -aF "$2" "$WORK/$1/out" | head -1 | cut -d' ' -f1; }

start_server_on_pipe

host_level 2 TestLevel50

CLIENT_SECONDS=90
# Actions named in the first moments of the match may come before the server plays it, so an
# action no trigger answers goes first.
start_client a --sent-times --received 162 --watch "$SKIPPABLE_SOUND" --watch "$HELD_SOUND" \
    --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" --action "$SKIPPABLE_ACTION" --action "$HELD_ACTION" \
    --send-on-start --send "rawas:self:0:b1:" --send-after 3 "rawas:self:0:b1:"
start_client b --sent-times --received 162 --watch "$SKIPPABLE_SOUND" --watch "$HELD_SOUND"
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "$(started "$SKIPPABLE_CONTROLLER")" || fail "client $c did not get the skippable cutscene's start"
    wait_for 60 "$WORK/$c/out" "$(started "$HELD_CONTROLLER")" || fail "client $c did not get the held cutscene's start"
done
wait_for 30 "$WORK/a/out" "rawas" 2 || fail "client a did not send its skip requests"
for c in a b; do
    wait_for 30 "$WORK/$c/out" "$(relayed "$SKIPPABLE_SOUND")" 2 || fail "client $c did not get the skipped cutscene's end"
    wait_for 30 "$WORK/$c/out" "$(relayed "$HELD_SOUND")" 2 || fail "client $c did not get the held cutscene's end"
done
# Later frames must not repeat the end messages: a second more of the server's play.
for c in a b; do
    wait_server_seconds 1 "$WORK/$c/out" || fail "client $c did not see the server play a second more"
done

for c in a b; do
    for sound in "$SKIPPABLE_SOUND" "$HELD_SOUND"; do
        got="$(grep -caF "$(relayed "$sound")" "$WORK/$c/out")"
        [ "$got" -eq 2 ] || fail "client $c got $got relayed lines of $sound, not the two of one activation"
    done
    skipped="$(stamp "$c" "$(relayed "$SKIPPABLE_SOUND")")"
    held="$(stamp "$c" "$(relayed "$HELD_SOUND")")"
    start="$(stamp "$c" "$(started "$HELD_CONTROLLER")")"
    delay=$((held - start))
    [ "$delay" -ge 7000 ] && [ "$delay" -le 15000 ] ||
        fail "client $c got the held cutscene's end $delay ms after its start, not about 8 s"
    [ "$skipped" -lt "$held" ] || fail "client $c got the skipped cutscene's end after the held one's"
    start="$(stamp "$c" "$(started "$SKIPPABLE_CONTROLLER")")"
    delay=$((skipped - start))
    [ "$delay" -le 6000 ] || fail "client $c got the skipped cutscene's end $delay ms after its start"
done
# The skipped end follows one of client a's requests within a second or so.
skipped="$(stamp a "$(relayed "$SKIPPABLE_SOUND")")"
soon=0
for asked in $(grep -aF "rawas" "$WORK/a/out" | cut -d' ' -f1); do
    delay=$((skipped - asked))
    [ "$delay" -ge 0 ] && [ "$delay" -le 1500 ] && soon=1
done
[ "$soon" -eq 1 ] || fail "client a got the skipped cutscene's end at $skipped, not within a second or so of a request"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server camera cutscenes test passed"
exit "$FAILURES"
