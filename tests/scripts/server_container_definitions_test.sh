#!/bin/bash
# Container definitions on the real server binary. The generated "TestLevel30" holds "CONA" chunks
# of every container part kind at every record version, a door collection with a two-state machine
# and a health part, the door's health at definition version 1 and again at 2, the door itself twice
# at version 1, a mesh record of version 7 and a chunk whose version word has the low half 1
# (tools/leveldata/talmor_leveldata_containers.h), then an entity. Loading it reports the repeated
# door once, the damaged mesh record (its version, and its hash that stays unset) and the chunk
# version, and nothing else about containers; the entity after them exists. The "Containers."
# console items answer with their start values and ranges.
# Usage: server_container_definitions_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONTAINER_DEFINITIONS_TEST_INNER:-}" ]; then
    SERVER_CONTAINER_DEFINITIONS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server container definitions test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_container_definitions_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONTAINER_DEFINITIONS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's damaged and repeated definitions, on purpose.
EXPECTED_REPORTS=(
    "Unknown chunk version (7) in Kelto_Container_Mesh"
    "Hash not set for Kelto_Container!"
    "Unknown chunk version 1 for Kelto_Container"
    "to resource set twice"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
# The assertion reports written after a byte offset of Assert!.txt, one message per line.
reports_since() { tail -c +$(($1 + 1)) "$ASSERTS" 2> /dev/null | tr -d '\r' | grep -aA2 "^Assertion failed" |
    grep -avE "^(Assertion failed.*|--|)$"; }

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1" "Containers.MaxPhysicsBlocks" "Containers.MaxPhysicsBlocks 0" \
    "Containers.MaxPhysicsBlocks 65536" "Containers.MaxPhysicsBlocks 65535" "Containers.MaxPhysicsBlocks" \
    "Containers.Render.ServerEntityGuid" "Containers.Render.ClientEntityGuid" "Containers.Render.RenderStates" \
    "Containers.Render.RenderLinearImpulseDuration 61" "Memory.ResourceSet.Container_Set.__Size"
host_level 2 TestLevel30
answer "$OUT" "Containers.MaxPhysicsBlocks" | head -n 1 | grep -qxF "Containers.MaxPhysicsBlocks: 64" ||
    fail "the physics-block limit did not start at 64: $(answer "$OUT" "Containers.MaxPhysicsBlocks")"
for value in 0 65536; do
    answer "$OUT" "Containers.MaxPhysicsBlocks $value" | grep -qF "Allowed range of Containers.MaxPhysicsBlocks: [1,65535]" ||
        fail "$value was not refused as outside the physics-block limit's range: $(answer "$OUT" "Containers.MaxPhysicsBlocks $value")"
done
answer "$OUT" "Containers.MaxPhysicsBlocks" | tail -n 1 | grep -qxF "Containers.MaxPhysicsBlocks: 65535" ||
    fail "65535 was not taken: $(answer "$OUT" "Containers.MaxPhysicsBlocks")"
expect_answer "$OUT" "Containers.Render.ServerEntityGuid" "Containers.Render.ServerEntityGuid: 999"
expect_answer "$OUT" "Containers.Render.ClientEntityGuid" "Containers.Render.ClientEntityGuid: 999"
expect_answer "$OUT" "Containers.Render.RenderStates" "Containers.Render.RenderStates: false"
answer "$OUT" "Containers.Render.RenderLinearImpulseDuration 61" | grep -qF "Allowed range of Containers.Render.RenderLinearImpulseDuration: [0.0,60.0]" ||
    fail "61 s was not refused: $(answer "$OUT" "Containers.Render.RenderLinearImpulseDuration 61")"
expect_answer "$OUT" "Memory.ResourceSet.Container_Set.__Size" "Memory.ResourceSet.Container_Set.__Size: 0"

start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
asserts_at="$(size "$ASSERTS")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
REPORTS="$(reports_since "$asserts_at")"
twice="$(grep -caE "^Tried to add container \(hash 0x[0-9a-f]{8}\) to resource set twice$" <<< "$REPORTS")"
[ "$twice" -eq 1 ] || fail "the repeated door was reported $twice times, not once: $REPORTS"
expect_count() { # count report
    local count
    count="$(grep -cxF "$2" <<< "$REPORTS")"
    [ "$count" -eq "$1" ] || fail "loading reported '$2' $count times, not $1: $REPORTS"
}
expect_count 1 "Unknown chunk version (7) in Kelto_Container_Mesh"
expect_count 1 "Hash not set for Kelto_Container!"
expect_count 1 "Unknown chunk version 1 for Kelto_Container"
# Nothing else about the containers or their records: no version, count, list or class report.
others="$(grep -aiE "container|chunk-version|collection|do not fit|has it been registered|blueprint-type" <<< "$REPORTS" |
    grep -vxF -e "Unknown chunk version (7) in Kelto_Container_Mesh" -e "Hash not set for Kelto_Container!" \
        -e "Unknown chunk version 1 for Kelto_Container" |
    grep -avE "^Tried to add container \(hash 0x[0-9a-f]{8}\) to resource set twice$")"
[ -z "$others" ] || fail "loading the container definitions reported more: $others"
grep -qaF "chunk CONA" <<< "$REPORTS" && fail "the loader found container data left unread: $REPORTS"

# The level's 46 definitions and the damaged mesh record's, whose hash stays 0.
at="$(size "$OUT")"
type_lines "Memory.ResourceSet.Container_Set.__Size"
wait_for 20 "$OUT" "Memory.ResourceSet.Container_Set.__Size: 47" ||
    fail "the level did not keep its definitions: $(tail -c +$((at + 1)) "$OUT")"
at="$(size "$OUT")"
type_lines "Entity.GetProperty 9550 guid"
wait_for 20 "$OUT" "Guid: 9550" || fail "the entity after the container definitions does not exist: $(tail -c +$((at + 1)) "$OUT")"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server container definitions test passed"
