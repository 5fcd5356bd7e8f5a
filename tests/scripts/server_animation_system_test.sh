#!/bin/bash
# The animation system on the real server binary. Its debug variables answer with their start
# values ("Animation.RenderDebugInfoGuid" 999, "Animation.RenderDebugInfoMarkerIndex" -1) and
# the screen offset stays within 0 to 10 (12 after 10 leaves 10). The generated "TestLevel2"
# loads its skins and animations into the animation system's sets: one skin ("Soldier"; its
# second skin of that name, of three bones, is refused without a word and the giant of 129 bones
# with its report) and one animation ("Soldier_Walk"; the one of a newer version is reported),
# and the marker points, section boxes, sounds and query cache find their owners there: the
# load reports nothing else about skins or animations.
# Usage: server_animation_system_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ANIMATION_SYSTEM_TEST_INNER:-}" ]; then
    SERVER_ANIMATION_SYSTEM_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server animation system test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_animation_system_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ANIMATION_SYSTEM_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1" "Animation.RenderDebugInfoGuid" "Animation.RenderDebugInfoMarkerIndex" \
    "Animation.RenderDebugInfoScreenOffset 10" "Animation.RenderDebugInfoScreenOffset 12" \
    "Animation.RenderDebugInfoScreenOffset" "Memory.ResourceSet.SkinSet.__Size"
host_level 2 TestLevel2
expect_answer "$OUT" "Animation.RenderDebugInfoGuid" "Animation.RenderDebugInfoGuid: 999"
expect_answer "$OUT" "Animation.RenderDebugInfoMarkerIndex" "Animation.RenderDebugInfoMarkerIndex: -1"
expect_answer "$OUT" "Animation.RenderDebugInfoScreenOffset" "Animation.RenderDebugInfoScreenOffset: 10.000000"
answer "$OUT" "Animation.RenderDebugInfoScreenOffset 12" | grep -qF "Allowed range of Animation.RenderDebugInfoScreenOffset: [0.0,10.0]" ||
    fail "12 was not refused as outside the screen offset's range: $(answer "$OUT" "Animation.RenderDebugInfoScreenOffset 12")"
expect_answer "$OUT" "Memory.ResourceSet.SkinSet.__Size" "Memory.ResourceSet.SkinSet.__Size: 0"

start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# Typed after the load: the answers come after these marks.
type_lines "Memory.ResourceSet.SkinSet.__Size" "Memory.ResourceSet.AnimationSet.__Size"
wait_for 20 "$OUT" "Memory.ResourceSet.AnimationSet.__Size:" || fail "the animation set's size did not answer"
SKINS="$(plain < "$OUT" | grep -aF "Memory.ResourceSet.SkinSet.__Size:" | tail -1)"
ANIMS="$(plain < "$OUT" | grep -aF "Memory.ResourceSet.AnimationSet.__Size:" | tail -1)"
[ "$SKINS" = "Memory.ResourceSet.SkinSet.__Size: 1" ] || fail "the skin set does not hold the one skin: $SKINS"
[ "$ANIMS" = "Memory.ResourceSet.AnimationSet.__Size: 1" ] || fail "the animation set does not hold the one animation: $ANIMS"

REPORTS="$(plain < "$ASSERTS" 2> /dev/null)"
grep -qF "Skin Giant has 129 bones." <<< "$REPORTS" || fail "the skin of 129 bones was not reported"
grep -qF "Unknown chunk version (12), max version recognised is 11" <<< "$REPORTS" ||
    fail "the animation of a newer version was not reported"
for report in "Failed to find skin for marker points." "Failed to find skin for sounds." "Failed to find anim for sounds." \
    "Root skin of a level-of-detail skin is not loaded" "Resource already present in this Resource Bank" \
    "Failed to find resource" "registering Resource that twice" "Have the same hash value" \
    "Bone count in section BB chunk"; do
    grep -qF "$report" <<< "$REPORTS" && fail "the load reported '$report'"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
status=$?
[ "$status" -eq 0 ] || fail "the server ended with status $status"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server animation system test passed"
