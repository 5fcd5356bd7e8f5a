#!/bin/bash
# A container of every part classification on the real server binary. The generated
# "TestLevel65" holds a collection whose one state switches on a part of each dressing kind (sound
# events, particle effects, coronas, light shafts, projectors, photons, strobes and colour graphs)
# and one of each other kind (a mesh, an attachment hanging a second mesh, health, physics,
# blueprint, radial and linear forces, both constraints and a waypoint blocker), and a container
# entity of it (GUID 12300), lit (tools/leveldata/talmor_leveldata_containerparts.h): the server
# builds the client instance of each of the nineteen classifications from the creation message.
# Hosting it and playing the match for a few seconds, with the strobe and the effect's timer
# running, writes no report of the client instance creation or of any of these parts to
# logfiles/Assert!.txt.
# Usage: server_container_parts_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONTAINER_PARTS_TEST_INNER:-}" ]; then
    SERVER_CONTAINER_PARTS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_container_parts_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONTAINER_PARTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
CONTAINER=12300

start_server_on_pipe
host_level 2 TestLevel65
CLIENT_SECONDS=60
start_client a --sent-times --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
at="$(stat -c %s "$OUT")"
type_lines "Entity.GetProperty $CONTAINER Classification"
wait_for 20 "$OUT" "Classification: 83" || fail "the container was not loaded: $(tail -c +$((at + 1)) "$OUT")"
# A few seconds of match: the strobe switches its collection a dozen times and the effect's
# timer fires and re-arms.
wait_server_seconds 3 "$WORK/a/out" || fail "the server did not play 3 s more"
at="$(stat -c %s "$OUT")"
type_lines "Entity.GetProperty $CONTAINER Classification"
wait_for 20 "$OUT" "Classification: 83" 2 || fail "the container went: $(tail -c +$((at + 1)) "$OUT")"
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

for report in "Failed to create Kelto_ClientContainerInstance" "Unknown KELTO_CONTAINER_CLASSIFICATION" \
    "Failed to add container client instance"; do
    got="$(grep -caF "$report" "$ASSERTS" 2> /dev/null)"
    [ "${got:-0}" -eq 0 ] || fail "'$report' was reported ${got:-0} times"
done
# Each report names its source file: the parts' files, the colour graph's and the meshes' skin
# reader make none.
PART_FILES="kelto_clientcontainerinstance_[a-z]+\.cpp @ |kelto_colourgraph\.cpp @ |kelto_chunk_hierarchy\.cpp @ "
got="$(grep -caE "$PART_FILES" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 0 ] || fail "the container parts made ${got:-0} reports: $(grep -aE -B4 "$PART_FILES" "$ASSERTS")"
# Nor did the level's records of these kinds draw a reader's report.
got="$(grep -caE "Unknown chunk version.*Kelto_Container_(SoundEvent|PFX|Corona|LightShaft|Projector|Photon|Strobe|GraphColour|Mesh|Attachment|Health|Physics|Blueprint|RadialForce|LinearForce|TwoBodyConstraint|OneBodyConstraint|WaypointBlocker)" \
    "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 0 ] || fail "the part records were refused ${got:-0} times"

[ "$FAILURES" -eq 0 ] && echo "server container parts test passed"
exit "$FAILURES"
