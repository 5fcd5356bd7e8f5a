#!/bin/bash
# Node choice on the real server binary, in a hosted match on the generated "TestLevel10". Each
# of objects A and B runs a Blackboard of an Object variable over a Serial of a Choose Object
# (cover points within 10 m, nearer is better around the owner, the best pick, into the
# variable) and a Teleport To the chosen point's "Position"; the cover points of each lie 4, 7
# and 12 m from it. A ends on its 4 m point. B waits a second first, while object C holds B's
# 4 m point with a Lock Node: B ends on its 7 m point.
# Usage: server_choose_trees_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CHOOSE_TREES_TEST_INNER:-}" ]; then
    SERVER_CHOOSE_TREES_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server choose trees test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_choose_trees_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CHOOSE_TREES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's objects and where each should end (tools/leveldata/talmor_leveldata_choosetrees.h):
# A's 4 m point and B's 7 m point, both 4 or 7 m along x from where the object starts.
OBJECT_A=8350
OBJECT_B=8351
TARGET_A="-36 -0.5 40"
TARGET_B="-33 -0.5 -40"

# The object's "Position" answer, the empty line when none came within a second.
position_of() { # guid
    local at
    at="$(stat -c %s "$OUT")"
    type_lines "Entity.GetProperty $1 Position"
    wait_for 1 "$OUT" "Position: " "$(($(plain < "$OUT" | grep -caE "^Position: ") + 1))" || { echo; return; }
    tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n 1
}
near() { # answer x y z
    python3 - "$@" << 'PY'
import re, sys
numbers = [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?(?:e-?\d+)?", sys.argv[1])]
target = [float(x) for x in sys.argv[2:5]]
sys.exit(0 if len(numbers) >= 3 and all(abs(a - b) < 0.6 for a, b in zip(numbers[:3], target)) else 1)
PY
}
# Asked until the object stands at the target: 30 s bound a hang (a count of asks would end early
# while a loaded server answers fast and moves the object slowly).
expect_at() { # name guid x y z
    local name="$1" guid="$2" position="" until=$((SECONDS + 30))
    shift 2
    while [ "$SECONDS" -lt "$until" ]; do
        position="$(position_of "$guid")"
        [ -n "$position" ] && near "$position" "$@" && return 0
        sleep 0.2
    done
    fail "object $name is not at the cover point ($*) it should have chosen: ${position:-no answer}"
}

start_server_on_pipe
host_level 2 TestLevel10
start_client a
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# shellcheck disable=SC2086
expect_at A "$OBJECT_A" $TARGET_A
# shellcheck disable=SC2086
expect_at B "$OBJECT_B" $TARGET_B

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_Brain::ShutdownStatic" "$ASSERTS" 2> /dev/null && fail "behaviours were left at Quit"
grep -qaF "ChooseNode" "$ASSERTS" 2> /dev/null && fail "node choice reported: $(grep -aF "ChooseNode" "$ASSERTS" | head -3)"

[ "$FAILURES" -eq 0 ] && echo "server choose trees test passed"
exit "$FAILURES"
