#!/bin/bash
# An animation-preview object on the real server binary. The generated "TestLevel83" holds one
# (GUID 13250) on a loaded two-bone skin with two loaded animations
# (tools/leveldata/talmor_leveldata_animpreview.h). Hosting it loads both halves: the server
# answers for the entity, and the server's own client half builds its model over a skin instance
# and loops the first animation through the match's frames. Nothing about the object, its skin,
# its animations or its lists is reported.
# Usage: server_anim_preview_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ANIM_PREVIEW_TEST_INNER:-}" ]; then
    SERVER_ANIM_PREVIEW_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_anim_preview_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ANIM_PREVIEW_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
PREVIEW=13250
size() { stat -c %s "$1" 2> /dev/null || echo 0; }

start_server_on_pipe
host_level 2 TestLevel83
CLIENT_SECONDS=40
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The level's entities are made at the load; the match's frames, which build and run the client
# half's model, begin once the players are in and the level's start is saved.
wait_for 60 "$LOG" "Saved level start block." || fail "the match did not start"
# The players' actors' updates reaching a client show the entities' frames running.
wait_for 60 "$WORK/a/out" "entity id " 20 || fail "the match's entity updates did not start"
# Two console answers, a frame or more apart: the client half has had its first frames by the second.
for round in 1 2; do
    at="$(size "$OUT")"
    type_lines "Entity.GetProperty $PREVIEW guid"
    wait_for 20 "$OUT" "Guid: $PREVIEW" "$round" ||
        fail "the preview object does not exist: $(tail -c +$((at + 1)) "$OUT")"
done
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

for report in "Unexpected chunk-version found when reading collection" "Unknown chunk version" "TestLevel83_Preview" \
    "called with no skin" "UpdateBoundingBox() failed" "Invalid skin index"; do
    got="$(grep -caF "$report" "$ASSERTS" 2> /dev/null)"
    [ "${got:-0}" -eq 0 ] || fail "'$report' was reported ${got:-0} times: $(grep -aF -B4 "$report" "$ASSERTS" | head -c 1500)"
done
# Each report names its source file: the preview object's, the skin instance's and the animation core's make none.
pattern='kelto_animpreviewobject[a-z_]*\.cpp @ |kelto_cliententity_animpreviewobject\.cpp @ |kelto_skininstance\.cpp @ |kelto_animation[a-z_]*\.cpp @ |kelto_chunk_hierarchy\.cpp @ '
got="$(grep -caE "$pattern" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 0 ] || fail "the preview object made ${got:-0} reports: $(grep -aE -B4 "$pattern" "$ASSERTS" | head -c 1500)"

[ "$FAILURES" -eq 0 ] && echo "server anim preview test passed"
exit "$FAILURES"
