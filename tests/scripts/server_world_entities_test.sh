#!/bin/bash
# World entities on the real server binary, in a match on the generated "TestLevel1": a wind
# along x whose blueprint has base speed 5, variation 1, gust speed 10, a gust check every 2 s
# and gust probability 1; an ammunition marker; an objective marker with HUD icon 4. Each test
# client is told of the wind (maximum speed 16, its velocity along x, its blueprint) and then
# hears its velocity change; it is told of both markers, the objective marker's create data
# ending in its icon. "Wind.RenderDebugInfo" answers as a bool variable.
# Usage: server_world_entities_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_WORLD_ENTITIES_TEST_INNER:-}" ]; then
    SERVER_WORLD_ENTITIES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server world entities test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_world_entities_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_WORLD_ENTITIES_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
# The level's entities (tools/leveldata/talmor_leveldata_worldentities.h).
WIND=7300
AMMO_MARKER=7301
ICON_MARKER=7302
WIND_CLASS=32786
AMMO_MARKER_CLASS=32799
OBJECTIVE_MARKER_CLASS=9
# 16.0 as a float, the blueprint hash 0x51A77300 and the ammunition marker at (3, 0, 6), in wire order.
MAX_SPEED=00008041
WIND_BLUEPRINT=0073a751
AMMO_POSITION=00004040000000000000c040

start_server_on_pipe

type_lines "DVS.AllowFromConsole 1" "Wind.RenderDebugInfo" "Wind.RenderDebugInfo 1" "Wind.RenderDebugInfo"
host_level 2 TestLevel1

for c in a b; do start_client "$c" --sent-times; done
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The speed changes all the time, and a gust rises every 2 s: within some seconds each client has
# heard several different velocities.
for c in a b; do
    wait_for 40 "$WORK/$c/out" "create id 153 class $WIND_CLASS size 20 from $WIND " ||
        fail "client $c was not told of the wind"
done
for c in a b; do wait_server_seconds 6 "$WORK/$c/out" || fail "client $c: the server did not play 6 s more"; done
for c in a b; do
    grep -E "create id 153 class $WIND_CLASS size 20 from $WIND .* data ${MAX_SPEED}[0-9a-f]{8}0{16}${WIND_BLUEPRINT}( sent [0-9.]+)?\$" \
        "$WORK/$c/out" > /dev/null ||
        fail "client $c: the wind's create is not 16.0, a velocity along x and its blueprint: $(grep -E "id 153 class $WIND_CLASS " "$WORK/$c/out")"
    got="$(grep -E "id 152 class $WIND_CLASS size 12 from $WIND .* data [0-9a-f]{8}0{16}( sent [0-9.]+)?\$" "$WORK/$c/out" |
        sed 's/.* data \([0-9a-f]*\).*/\1/' | sort -u | wc -l)"
    [ "$got" -ge 3 ] || fail "client $c heard $got different wind velocities along x, not 3 or more: $(grep -E "id 152 class $WIND_CLASS " "$WORK/$c/out" | tail -3)"
    grep -E "create id 153 class $AMMO_MARKER_CLASS size 12 from $AMMO_MARKER .* data ${AMMO_POSITION}( sent [0-9.]+)?\$" "$WORK/$c/out" > /dev/null ||
        fail "client $c was not told of the ammunition marker: $(grep -E "id 153 class $AMMO_MARKER_CLASS " "$WORK/$c/out")"
    grep -E "create id 153 class $OBJECTIVE_MARKER_CLASS size [0-9]+ from $ICON_MARKER .* data [0-9a-f]*04000000( sent [0-9.]+)?\$" "$WORK/$c/out" > /dev/null ||
        fail "client $c: the objective marker's create does not end in its icon 4: $(grep -E "id 153 class $OBJECTIVE_MARKER_CLASS " "$WORK/$c/out")"
done
plain < "$LOG" | grep -aF "Failed to read all data in client creation chunk" &&
    fail "a client marker did not read its creation data whole"
plain < "$LOG" | grep -aF "Invalid TLM wind affector chunk version." && fail "the level's wind record was refused"
# A markup volume without volumes is reported once its level has loaded.
plain < "$LOG" | grep -aqF "Game Play Volume with Guid 7310 has NO VOLUME!" ||
    fail "the markup volume without volumes was not reported"

# Asked before and after it was set.
expect_answer "$OUT" "Wind.RenderDebugInfo" "Wind.RenderDebugInfo: false" "Wind.RenderDebugInfo: true"
expect_answer "$OUT" "Wind.RenderDebugInfo 1"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server world entities test passed"
exit "$FAILURES"
