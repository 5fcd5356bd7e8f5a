#!/bin/bash
# The navigation chunk's optional blocks on the real server binary. The generated "TestLevel1"
# carries line-of-fire data for its 25 waypoints, a lane block (a point, a link shaped by three
# points, a structure), a user-defined waypoint and a game-scene lookup naming its game-scene
# node: hosting it reports nothing of them and "AI.System.PrintAllocations" counts 16 bytes of
# line-of-fire data a waypoint. The rotation then moves on to "TestLevel2", whose first graph
# has a lane block of version 0 (reported and refused whole; the graph after it and the
# level's entities load) and whose kept graph's lookup names waypoint 0 again, as TestLevel1's
# did: the level change emptied the lookup, so nothing is reported as already there.
# Usage: server_navigation_blocks_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_NAVIGATION_BLOCKS_TEST_INNER:-}" ]; then
    SERVER_NAVIGATION_BLOCKS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server navigation blocks test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_navigation_blocks_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_NAVIGATION_BLOCKS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
OUT="$WORK/out"
printf 'AI.System.PrintAllocations\n' > "$WORK/nav.cfg"
CLIENT_SECONDS=90

since() { tail -c +$(($2 + 1)) "$1" 2> /dev/null | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
reports() { tr -d '\r' < "$ASSERTS" 2> /dev/null; }
# The navigation system's memory report, asked for now: its three lines as the console printed them.
report_graph() {
    local at
    at="$(size "$OUT")"
    type_lines "Exec nav.cfg"
    wait_for 10 "$OUT" "Waypoint LOF data: " "$(($(plain < "$OUT" | grep -caF "Waypoint LOF data: ") + 1))" ||
        fail "the allocation report did not report the line-of-fire data"
    since "$OUT" "$at" | grep -aE "^(Num waypoints|Waypoint tree|Waypoint LOF data): "
}
# Starts the next match of the rotation for two new players and waits for its level.
play_next() { # first-client second-client
    start_client "$1"
    start_client "$2"
    wait_joined "$1" "$2"
    local loads
    loads="$(plain < "$LOG" 2> /dev/null | grep -caF "Loading finished.")"
    type_lines "Dedicated.StartMatch"
    wait_for 60 "$LOG" "Loading finished." $((loads + 1)) || { fail "the next level did not load"; exit 1; }
}
end_clients() {
    local pid
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    wait "${CLIENT_PIDS[@]}" 2> /dev/null
    CLIENT_PIDS=()
}
# Report lines the navigation blocks could write.
NAVIGATION_REPORTS="Kelto_AI_|Kelto_Chunk_Navigation|already exists in hashed list|unhandled chunk version\.|Setting Point ID|CalcCatmullRomPosition|control points"

start_server_on_pipe "$WORK" "$OUT"
host_level 2 TestLevel1 TestLevel2

# --- TestLevel1: every block read, nothing reported, 25 records of line-of-fire data.
play_next a b
GRAPH="$(report_graph)"
grep -qxF "Num waypoints: 25 (=800 bytes), num links: 80 (=640 bytes)" <<< "$GRAPH" ||
    fail "TestLevel1's graph was not loaded with its blocks: $GRAPH"
grep -qxF "Waypoint LOF data: 400 bytes" <<< "$GRAPH" ||
    fail "TestLevel1's line-of-fire data were reported as: $GRAPH"
FIRST="$(reports | grep -aE "$NAVIGATION_REPORTS")"
[ -z "$FIRST" ] || fail "loading TestLevel1's navigation blocks reported: $FIRST"

# --- TestLevel2, after a level change.
wait_all 30 " id 32862 " "$WORK/a/out" "$WORK/b/out" || fail "the players did not get START_MATCH"
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ending." || fail "the first match did not end"
wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not return to its lobby"
wait_for 5 "$OUT" "Next map will be Test Level Two (COOP)" || fail "the rotation did not move to TestLevel2"
end_clients
AT_REPORTS="$(reports | wc -l)"
play_next c d
GRAPH="$(report_graph)"
# The kept graph: three waypoints and one record; the refused one had two waypoints.
grep -qxF "Num waypoints: 3 (=96 bytes), num links: 4 (=32 bytes)" <<< "$GRAPH" ||
    fail "TestLevel2 did not keep the graph after the refused one: $GRAPH"
grep -qxF "Waypoint LOF data: 16 bytes" <<< "$GRAPH" || fail "TestLevel2's line-of-fire data were reported as: $GRAPH"
SECOND="$(reports | tail -n +$((AT_REPORTS + 1)))"
[ "$(grep -caxF "Kelto_AI_Navigation_System::ReadFromChunkStream - bad chunk version (0)" <<< "$SECOND")" -eq 1 ] ||
    fail "the lane block of version 0 was not reported once: $SECOND"
grep -qaE "Object \(GUID (0|22)\) already exists in hashed list" <<< "$SECOND" &&
    fail "TestLevel2's lookup met TestLevel1's entries: $SECOND"
# The entities after the refused graph: the blocker and the level's last node.
AT="$(size "$OUT")"
type_lines "Entity.GetProperty 2050 guid" "Entity.GetProperty 4001 Position"
wait_for 10 "$OUT" "Position: 4.00, 0.00, 6.00" || fail "the node after the graphs was not loaded: $(since "$OUT" "$AT")"
since "$OUT" "$AT" | grep -qxF "Guid: 2050" || fail "the blocker was not loaded: $(since "$OUT" "$AT")"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
end_clients

[ "$FAILURES" -eq 0 ] && echo "server navigation blocks test passed"
exit "$FAILURES"
