#!/bin/bash
# An objective the level places active, on the real server binary: Quarry's one objective is
# active and ready from its chunk, number 1. A dedicated server has no local player to be served
# the creation messages, yet once the level has loaded the operator's queries find the server's
# own client objective, and each test client is told of the objective too.
# Usage: server_objectives_at_load_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_OBJECTIVES_AT_LOAD_TEST_INNER:-}" ]; then
    SERVER_OBJECTIVES_AT_LOAD_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server objectives at load test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_objectives_at_load_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_OBJECTIVES_AT_LOAD_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# Quarry's soldiers shoot at the players, whose clients hold no hit reactions.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
# Quarry's objective (tools/leveldata/talmor_leveldata_quarry.h) and the objectives' class.
OBJECTIVE=14101
OBJECTIVE_CLASS=79

size() { stat -c %s "$1" 2> /dev/null || echo 0; }
since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
# Types the lines and prints, on one line, what the server answered them: the console answers in
# order, so all of it comes before the echo of the line type_lines_and_wait types after them.
answers() { # lines...
    local at
    at="$(size "$OUT")"
    type_lines_and_wait 60 "$@" || { echo "no answer"; return; }
    since "$at" | awk '$0 == "> DVS.CollapseEnabled" { exit } { print }' | grep -vE '^(> |$)' | tr -d ' ' | paste -sd ' '
}
# Asks the lines until their answers are <expected>, at most 60 s (the level's entities are
# initialised some frames after its file has loaded); prints the last answers.
answers_until() { # expected lines...
    local expected="$1" got end=$((SECONDS + 60))
    shift
    while :; do
        got="$(answers "$@")"
        [ "$got" = "$expected" ] || [ "$SECONDS" -ge "$end" ] && break
        sleep 0.2
    done
    echo "$got"
}

start_server_on_pipe
host_level 2 Quarry
start_client a
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The server's own client objectives, in order of number: Quarry's alone, ready. The queries
# are the menus'; the operator reaches them once allowed to.
type_lines "DVS.AllowFromConsole 1" "DVS.AllowGUIMenuCmdsAndVars 1"
ANSWERS="$(answers_until "1 1" "Objective.GetNumber 0" "Objective.IsReady 0" "Objective.GetNumber 1")"
[ "$ANSWERS" = "1 1" ] || fail "the queries answered '$ANSWERS', not '1 1' (index 1 prints nothing)"

for c in a b; do
    wait_for_match 60 "$WORK/$c/out" "create id 153 class $OBJECTIVE_CLASS size [0-9]+ from $OBJECTIVE " ||
        fail "client $c was not told of objective $OBJECTIVE"
done
plain < "$LOG" | grep -aF "Failed to read all data in client creation chunk" &&
    fail "a client objective did not read its creation data whole"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server objectives at load test passed"
exit "$FAILURES"
