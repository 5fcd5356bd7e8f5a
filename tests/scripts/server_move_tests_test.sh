#!/bin/bash
# The move tests' tunables on the real server binary. Player initialisation loads them: "TestLevel2",
# which has neither the context-move parameter blueprint nor the actors' collision proxies, reports the
# missing "ContextMoves_Param" blueprint once and nothing about the cover posture (the built-in values
# stand and the cover posture is not looked at without the blueprint); "TestLevel1", which the level
# generator gives both, reports neither. The move tests' console values belong to a player's machine:
# the server does not know "Talmor.MoveTests.ForwardMovementThreshold".
# Usage: server_move_tests_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_MOVE_TESTS_TEST_INNER:-}" ]; then
    SERVER_MOVE_TESTS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server move tests test skipped: no python3"; exit 0; }

WORK_ROOT="$(mktemp -d /tmp/server_move_tests_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_MOVE_TESTS_TEST_KEEP:-}" ] || rm -rf "$WORK_ROOT"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
NO_PARAMETERS="Talmor_Actor_MoveTestsHandler: Unable to get ContextMoves_Param blueprint, default hardcoded values will be used!"
NO_COVER_POSTURE="Talmor_Actor_MoveTestsHandler: Unable to get Actor cover posture, default distance to cover will be used"
UNKNOWN_NAME="Talmor.MoveTests.ForwardMovementThreshold"

# Plays a match of one level with two clients, asks for the move tests' console value and quits;
# leaves the server's output in $WORK/out and its reports in $WORK/logfiles.
play_level() { # level
    WORK="$WORK_ROOT/$1"
    OUT="$WORK/out"
    mkdir -p "$WORK"
    install_server "$SERVER" "$DATA" "$WORK"
    start_server_on_pipe
    host_level 2 "$1"
    CLIENT_SECONDS=40
    CLIENT_PIDS=()
    start_client a
    start_client b
    wait_joined a b
    type_lines "Dedicated.StartMatch"
    # The players' initialisation, which loads the tunables, comes before the match start goes out.
    wait_all 60 " id 32862 " "$WORK/a/out" "$WORK/b/out" || fail "$1: a client did not get the match start"
    type_lines "$UNKNOWN_NAME" "Entity.GetProperty 7410 Position"
    wait_for 60 "$OUT" "Position: " || fail "$1: the server did not answer after the console value"
    type_lines "Quit"
    exec 7>&-
    wait "$SERVER_PID"
    SERVER_PID=""
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    CLIENT_PIDS=()
}

reports() { # text
    grep -caF "$1" "$WORK/logfiles/Assert!.txt" 2> /dev/null
}

# --- TestLevel2: no parameter blueprint and no collision proxies.
play_level TestLevel2
[ "$(reports "$NO_PARAMETERS")" -eq 1 ] ||
    fail "TestLevel2 did not report the missing parameters exactly once: $(reports "$NO_PARAMETERS")"
[ "$(reports "$NO_COVER_POSTURE")" -eq 0 ] ||
    fail "TestLevel2 looked for the cover posture without the parameters: $(reports "$NO_COVER_POSTURE")"
answer "$OUT" "$UNKNOWN_NAME" | grep -qF "$UNKNOWN_NAME: " && fail "$UNKNOWN_NAME answered as a variable"

# --- TestLevel1: both are there.
play_level TestLevel1
[ "$(reports "$NO_PARAMETERS")" -eq 0 ] || fail "TestLevel1 reported missing parameters: $(reports "$NO_PARAMETERS")"
[ "$(reports "$NO_COVER_POSTURE")" -eq 0 ] || fail "TestLevel1 reported a missing cover posture"
answer "$OUT" "$UNKNOWN_NAME" | grep -qF "$UNKNOWN_NAME: " && fail "$UNKNOWN_NAME answered as a variable"

[ "$FAILURES" -eq 0 ] && echo "server move tests test passed"
exit "$FAILURES"
