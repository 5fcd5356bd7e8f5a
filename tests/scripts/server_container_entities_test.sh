#!/bin/bash
# Container entities on the real server binary. The generated "TestLevel33" holds a collection
# with a mesh and container entities (class 83) of it whose records are of versions 0, 5, 8 (no
# brain), 10 and 11, one of version 12 and an entity after them
# (tools/leveldata/talmor_leveldata_containerentities.h). Hosting it reports the version-12
# record once, in the reader's words, and nothing about the others; each container answers its
# base position and lists its five base properties with their descriptions; the entity after
# them exists.
# Usage: server_container_entities_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONTAINER_ENTITIES_TEST_INNER:-}" ]; then
    SERVER_CONTAINER_ENTITIES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server container entities test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_container_entities_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONTAINER_ENTITIES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's version-12 record, reported on purpose.
EXPECTED_REPORTS=("Unknown chunk version 12 for container entity")
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
reports_since() { tail -c +$(($1 + 1)) "$ASSERTS" 2> /dev/null | tr -d '\r' | grep -aA2 "^Assertion failed" |
    grep -avE "^(Assertion failed.*|--|)$"; }
FIRST=9800
VERSIONS=(0 5 8 10 11 12)
AFTER=9810

start_server_on_pipe
host_level 2 TestLevel33
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
asserts_at="$(size "$ASSERTS")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
REPORTS="$(reports_since "$asserts_at")"
count="$(grep -cxF "Unknown chunk version 12 for container entity" <<< "$REPORTS")"
[ "$count" -eq 1 ] || fail "the version-12 record was reported $count times, not once: $REPORTS"
# Nothing about the records the reader knows: no version, count, list, tree or brain report.
others="$(grep -aiE "container|state inputs|do not fit|collection|brain|chunk-version|classification" <<< "$REPORTS" |
    grep -vxF "Unknown chunk version 12 for container entity")"
[ -z "$others" ] || fail "loading the container entities reported more: $others"

LINES=()
for i in "${!VERSIONS[@]}"; do
    LINES+=("Entity.GetProperty $((FIRST + i)) Position" "Entity.GetProperty $((FIRST + i)) Classification")
done
LINES+=("Entity.EnumerateProperties $FIRST" "Entity.GetProperty $AFTER guid")
at="$(size "$OUT")"
type_lines "${LINES[@]}"
wait_for 20 "$OUT" "Guid: $AFTER" || fail "the entity after the containers does not exist: $(tail -c +$((at + 1)) "$OUT")"
for i in "${!VERSIONS[@]}"; do
    guid=$((FIRST + i))
    answer "$OUT" "Entity.GetProperty $guid Classification" | grep -qE "^Classification: 83$" ||
        fail "entity $guid (version ${VERSIONS[$i]}) is not a container: $(answer "$OUT" "Entity.GetProperty $guid Classification")"
    # Version 12 is read no further than its version word: it stands at the origin.
    expected="$((10 + i)) 0 20"
    [ "${VERSIONS[$i]}" -eq 12 ] && expected="0 0 0"
    position="$(answer "$OUT" "Entity.GetProperty $guid Position")"
    python3 - "$position" $expected << 'PY' || fail "container $guid (version ${VERSIONS[$i]}) answered '$position', not ($expected)"
import sys
words = sys.argv[1].replace("Position:", "").replace(",", " ").replace("(", " ").replace(")", " ").split()
got = [float(v) for v in words[:3]]
want = [float(v) for v in sys.argv[2:5]]
sys.exit(0 if all(abs(a - b) < 1e-3 for a, b in zip(got, want)) else 1)
PY
done
LISTED="$(answer "$OUT" "Entity.EnumerateProperties $FIRST")"
for line in "Position|The base position of this container." "Orientation|The base orientation of this container." \
    "Forward Vector|The base forward vector of this container." "Up Vector|The base up vector of this container." \
    "Right Vector|The base right vector of this container."; do
    name="${line%%|*}"
    description="${line#*|}"
    grep -aF "$name" <<< "$LISTED" | grep -qaF "$description" ||
        fail "the container's properties do not list '$name' with '$description': $LISTED"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server container entities test passed"
