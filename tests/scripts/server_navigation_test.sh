#!/bin/bash
# The AI navigation graph on the real server binary. Before any level "AI.System.PrintAllocations"
# reports an empty graph; in a match on the generated "TestLevel1" it reports the floor's graph
# (25 waypoints of 32 bytes, 80 links of 8, its tree in 128-byte nodes and a weight byte per
# waypoint). "TestLevel2" holds two navigation graphs: the second is refused with one "already
# loaded" report, the first is kept and the entities after both are loaded; its waypoint blocker
# naming waypoint 60000 writes the out-of-sync report to Assert!.txt.
# Usage: server_navigation_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_NAVIGATION_TEST_INNER:-}" ]; then
    SERVER_NAVIGATION_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server navigation test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_navigation_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_NAVIGATION_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
printf 'AI.System.PrintAllocations\n' > "$WORK/nav.cfg"
CLIENT_SECONDS=60

since() { tail -c +$(($2 + 1)) "$1" 2> /dev/null | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
# The memory report of the graph, asked for now: its two lines as the console printed them.
report_graph() {
    local at reports
    at="$(size "$OUT")"
    # Counted before the command goes in: the report may come before a later count is taken.
    reports="$(plain < "$OUT" | grep -caF "Waypoint tree: ")"
    type_lines "Exec nav.cfg"
    wait_for 30 "$OUT" "Waypoint tree: " "$((reports + 1))" ||
        fail "the allocation report did not report the waypoint graph"
    since "$OUT" "$at" | grep -aE "^(Num waypoints|Waypoint tree): "
}
# Hosts <level> for two players, starts its match and waits for the level to load.
play_level() { # level
    host_level 2 "$1"
    start_client a
    start_client b
    wait_joined a b
    local loads
    loads="$(plain < "$LOG" 2> /dev/null | grep -caF "Loading finished.")"
    type_lines "Dedicated.StartMatch"
    wait_for 60 "$LOG" "Loading finished." $((loads + 1)) || fail "$1 did not load"
}
stop_server() {
    type_lines "Quit"
    exec 7>&-
    wait "$SERVER_PID"
    local rc=$?
    SERVER_PID=""
    [ "$rc" -eq 0 ] || fail "the run ended with $rc"
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    CLIENT_PIDS=()
}

# --- TestLevel1: nothing before the level, then the floor's graph.
OUT="$WORK/out1"
start_server_on_pipe "$WORK" "$OUT"
BEFORE="$(report_graph)"
[ "$BEFORE" = "$(printf '%s\n' "Num waypoints: 0 (=0 bytes), num links: 0 (=0 bytes)" \
    "Waypoint tree: 0 bytes, waypoint weights: 0 bytes")" ] || fail "before a level the graph was reported as: $BEFORE"
play_level TestLevel1
GRAPH="$(report_graph)"
grep -qxF "Num waypoints: 25 (=800 bytes), num links: 80 (=640 bytes)" <<< "$GRAPH" ||
    fail "TestLevel1's waypoints and links were reported as: $GRAPH"
TREE="$(grep -aoE "^Waypoint tree: [0-9]+ bytes, waypoint weights: 25 bytes$" <<< "$GRAPH" | awk '{ print $3 }')"
[ -n "$TREE" ] && [ "$TREE" -gt 0 ] && [ $((TREE % 128)) -eq 0 ] ||
    fail "TestLevel1's tree and weights were reported as: $GRAPH"
stop_server

# --- TestLevel2: the second graph refused once, the first kept, the stale blocker reported.
# Each run writes its logs afresh: the first run's are kept aside.
rm -f "$WORK/in"
mv "$WORK/logfiles" "$WORK/logfiles_TestLevel1"
OUT="$WORK/out2"
start_server_on_pipe "$WORK" "$OUT"
play_level TestLevel2
GRAPH="$(report_graph)"
[ "$GRAPH" = "$(printf '%s\n' "Num waypoints: 3 (=96 bytes), num links: 4 (=32 bytes)" \
    "Waypoint tree: 128 bytes, waypoint weights: 3 bytes")" ] || fail "TestLevel2's first graph was not the one kept: $GRAPH"
# The blocker takes its waypoints when the level's entities are initialised for the players, a
# step after "Loading finished." that waits for the clients: on a loaded machine the report above
# can come first. So the blocker's report is waited for (the wait only bounds a hang); the graphs'
# reports were written while the level loaded, before it.
STALE="Waypoint index out of range - this is probably because the entity file is out of sync with the nav file"
wait_for 60 "$ASSERTS" "$STALE" ||
    fail "the blocker naming waypoint 60000 was not reported: $(tr -d '\r' < "$ASSERTS" 2> /dev/null)"
REPORTS="$(tr -d '\r' < "$ASSERTS")"
[ "$(grep -caxF "Kelto_Chunk_Navigation::Process - already loaded navigation data" <<< "$REPORTS")" -eq 1 ] ||
    fail "the second graph was not reported exactly once: $REPORTS"
# Entities written after both graphs: the blocker itself and the level's last nodes.
AT="$(size "$OUT")"
type_lines "Entity.GetProperty 2050 guid" "Entity.GetProperty 4001 Position"
wait_for 60 "$OUT" "Position: 4.00, 0.00, 6.00" || fail "the node after the graphs was not loaded: $(since "$OUT" "$AT")"
since "$OUT" "$AT" | grep -qxF "Guid: 2050" || fail "the blocker was not loaded: $(since "$OUT" "$AT")"
stop_server

[ "$FAILURES" -eq 0 ] && echo "server navigation test passed"
exit "$FAILURES"
