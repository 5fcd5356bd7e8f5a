#!/bin/bash
# Objectives on the real server binary, in a match on the generated "TestLevel1": two
# objectives numbered 2 and 1, placed inactive, the second counting to 5; one action activates
# both, and an action trigger that stays active counts the second up each time its action is
# named. The operator's queries address the server's own client objectives in order of number;
# each test client is told of both objectives, and after the fifth count of the first client
# hears that the second is complete.
# Usage: server_objectives_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_OBJECTIVES_TEST_INNER:-}" ]; then
    SERVER_OBJECTIVES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server objectives test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_objectives_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_OBJECTIVES_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
# The level's objectives, the action that activates them and the one that counts the second up
# (tools/leveldata/talmor_leveldata_writer.h).
FIRST=6100
SECOND=6101
COUNT_ACTION=51a70080
ACTIVATE_ACTION=51a70081
NO_ACTION=51a7fffe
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
# Asks the lines until their answers are <expected>, at most 60 s (a loaded machine hands the
# client's actions on, and the server takes them, some frames later); prints the last answers.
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

host_level 2 TestLevel1

# Actions named in the first moments of the match may come before the server plays it: an
# action no trigger answers goes first, then the activating action and the counting ones. Two
# counts the server takes in one frame fire the trigger once, and a count before the activation
# is lost, so each count waits until the client has heard what the action before it did.
COUNTS=()
for _ in 1 2 3 4 5; do COUNTS+=(--action-on-change "$OBJECTIVE_CLASS:$COUNT_ACTION"); done
start_client a --action-wait 4 --action "$NO_ACTION" --action "$ACTIVATE_ACTION" "${COUNTS[@]}"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The server's own client objectives, in order of number. The queries are the menus'; the
# operator reaches them once allowed to.
type_lines "DVS.AllowFromConsole 1" "DVS.AllowGUIMenuCmdsAndVars 1"
wait_for 60 "$WORK/a/out" "action $ACTIVATE_ACTION sent" || fail "the client did not name the activating action"
ANSWERS="$(answers_until "1 5 2" "Objective.GetNumber 0" "Objective.PrintTargetValue 0" "Objective.GetNumber 1" \
    "Objective.GetNumber 2")"
[ "$ANSWERS" = "1 5 2" ] || fail "the queries answered '$ANSWERS', not '1 5 2' (index 2 prints nothing)"

wait_for 60 "$WORK/a/out" "action $COUNT_ACTION sent" 5 || fail "the client did not name the counting action five times"

# Each client was told of both objectives, and after the fifth action of the second's completion.
for c in a b; do
    for guid in "$FIRST" "$SECOND"; do
        got="$(grep -cE "create id 153 class $OBJECTIVE_CLASS size [0-9]+ from $guid " "$WORK/$c/out")"
        [ "$got" -ge 1 ] || fail "client $c was not told of objective $guid"
    done
    # The fifth action reaches the server and its completion the clients later on a loaded machine.
    end=$((SECONDS + 60))
    until grep -E "id 152 class $OBJECTIVE_CLASS size 24 from $SECOND .* data 02" "$WORK/$c/out" > /dev/null ||
        [ "$SECONDS" -ge "$end" ]; do
        sleep 0.2
    done
    grep -E "id 152 class $OBJECTIVE_CLASS size 24 from $SECOND .* data 02" "$WORK/$c/out" > /dev/null ||
        fail "client $c did not hear that objective $SECOND is complete: $(grep -E "id 152 class $OBJECTIVE_CLASS " "$WORK/$c/out" | tail -3)"
done
ANSWERS="$(answers "Objective.IsComplete 0" "Objective.PrintCurrentValue 0" "Objective.IsComplete 1")"
[ "$ANSWERS" = "1 5 0" ] || fail "after five actions the queries answered '$ANSWERS', not '1 5 0'"
plain < "$LOG" | grep -aF "Failed to read all data in client creation chunk" &&
    fail "a client objective did not read its creation data whole"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server objectives test passed"
exit "$FAILURES"
