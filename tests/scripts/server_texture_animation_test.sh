#!/bin/bash
# Visibility variables and a texture-animation controller on the real server binary. The three
# "Visibility." variables answer with their start values and the opacity refuses 11. The
# generated "TestLevel1" holds a texture-animation controller (animation 0x51A77600, sequence
# 300, speed 2.5), placed inactive so that no periodic refresh repeats its state: every client
# machine is told (animation, speed x 100 = 250, sequence 300 in a byte = 44) once after the
# load, and once more when an action trigger sends the controller a texture-animation message
# with no flags set.
# Usage: server_texture_animation_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TEXTURE_ANIMATION_TEST_INNER:-}" ]; then
    SERVER_TEXTURE_ANIMATION_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server texture animation test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_texture_animation_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TEXTURE_ANIMATION_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
# The level's controller and action (tools/leveldata/talmor_leveldata_textureanimation.h).
CONTROLLER=7600
CONTROLLER_CLASS=43
ACTION=51a77601
NO_ACTION=51a7fffe
# The animation 0x51A77600, 250 as 16 bits, 44 and the padding byte, in wire order.
STATE=0076a751fa002c00

start_server_on_pipe

type_lines "DVS.AllowFromConsole 1" "Visibility.RenderEverything" "Visibility.DebugRenderOpacity" \
    "Visibility.XRayMode" "Visibility.DebugRenderOpacity 11" "Visibility.DebugRenderOpacity"
host_level 2 TestLevel1

CLIENT_SECONDS=90
# Actions named in the first moments of the match may come before the server plays it, so an
# action no trigger answers goes first; the controller's action waits until the state sent
# after the load has arrived.
start_client a --hold 2 --action-wait 4 --action "$NO_ACTION" --action "$NO_ACTION" --action "$ACTION" --received 176 --sent-times
start_client b --received 176 --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 40 "$WORK/a/out" "action $ACTION sent" || fail "the client did not name its action"

# Each client machine prints the state as it arrives: once before the action was named (the
# load's), twice in all. The second can come late on a loaded machine; a third must not come.
RECEIVED="received id 176 class $CONTROLLER_CLASS size 8 from $CONTROLLER to "
for c in a b; do wait_for 30 "$WORK/$c/out" "$RECEIVED" 2; done
# A second more of the server's play, so that a third would show.
for c in a b; do
    wait_server_seconds 1 "$WORK/$c/out" || fail "client $c did not see the server play a second more"
done
for c in a b; do
    all="$(grep -caF "$RECEIVED" "$WORK/$c/out")"
    right="$(grep -aF "$RECEIVED" "$WORK/$c/out" | grep -caE " data ${STATE}( sent [0-9.]+)?\$")"
    [ "$all" -eq 2 ] && [ "$right" -eq 2 ] ||
        fail "client $c got $all states ($right of them $STATE), not two: $(grep -a 'id 176' "$WORK/$c/out")"
done
before="$(awk -v action="action $ACTION sent" -v received="$RECEIVED" \
    'index($0, action) { exit } index($0, received) { n++ } END { print n + 0 }' "$WORK/a/out")"
[ "$before" -eq 1 ] || fail "client a got $before states before it named the action, not one"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

expect_answer "$OUT" "Visibility.RenderEverything" "Visibility.RenderEverything: false"
expect_answer "$OUT" "Visibility.XRayMode" "Visibility.XRayMode: false"
expect_answer "$OUT" "Visibility.DebugRenderOpacity" "Visibility.DebugRenderOpacity: 0" "Visibility.DebugRenderOpacity: 0"
expect_answer "$OUT" "Visibility.DebugRenderOpacity 11" \
    "Could not set integer variable 'Visibility.DebugRenderOpacity' because value specified was outside permitted range." \
    "Allowed range of Visibility.DebugRenderOpacity: [0,10]"

[ "$FAILURES" -eq 0 ] && echo "server texture animation test passed"
exit "$FAILURES"
