#!/bin/bash
# Level dialogue on the real server binary: the generated "TestLevel58" holds two lines with
# subtitles of 24 characters and a dialogue graph entity (GUID 11900) whose graph plays the
# first line, then the second, once an action trigger fires. Client a names the action. The
# server's own dialogue system takes the graph's 209 (sent to every client machine, the server's
# included), holds the voiceless line for its subtitle time (2 s) and tells the graph it
# finished, so both clients get the 209 of the first line and then that of the second, at
# least that far apart, and never a 210.
# Usage: server_dialogue_graph_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_DIALOGUE_GRAPH_TEST_INNER:-}" ]; then
    SERVER_DIALOGUE_GRAPH_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server dialogue graph test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_dialogue_graph_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_DIALOGUE_GRAPH_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The test clients hold none of the level's lines, which the graph's messages name.
EXPECTED_CLIENT_REPORTS=(
    "No line specified"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ACTION=51a7b120
GRAPH=11900
LINE_PATTERN="received id 209 class [0-9]+ size 20 from $GRAPH to [0-9]+ data"

start_server_on_pipe

host_level 2 TestLevel58

CLIENT_SECONDS=90
start_client a --sent-times --action-wait 4 --action "$ACTION" --received 209 --received 210
start_client b --sent-times --received 209 --received 210
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 45 "$WORK/a/out" "action $ACTION sent" || fail "client a did not name the action"

# Both lines reach both clients: wait for the second 209 (with a deadline).
end=$((SECONDS + 30))
while [ "$SECONDS" -lt "$end" ]; do
    done_count=0
    for c in a b; do
        [ "$(grep -caE "$LINE_PATTERN" "$WORK/$c/out")" -ge 2 ] && done_count=$((done_count + 1))
    done
    [ "$done_count" -eq 2 ] && break
    sleep 0.5
done

for c in a b; do
    lines="$(grep -aE "$LINE_PATTERN" "$WORK/$c/out")"
    got="$(printf '%s\n' "$lines" | grep -c .)"
    [ "$got" -eq 2 ] || { fail "client $c got $got graph lines, not two: $lines"; continue; }
    first="$(printf '%s\n' "$lines" | sed -n 1p | sed -E 's/.* data ([0-9a-f]{8}).*/\1/')"
    second="$(printf '%s\n' "$lines" | sed -n 2p | sed -E 's/.* data ([0-9a-f]{8}).*/\1/')"
    [ "$first" != "$second" ] || fail "client $c got the same line twice: $lines"
    # The server's stamps on the two lines (--sent-times): when a client read them depends on
    # the machine's load.
    t1="$(printf '%s\n' "$lines" | sed -n 1p | sed -E 's/.* sent ([0-9.]+).*/\1/')"
    t2="$(printf '%s\n' "$lines" | sed -n 2p | sed -E 's/.* sent ([0-9.]+).*/\1/')"
    python3 -c "import sys; sys.exit(0 if float('$t2') - float('$t1') >= 1.8 else 1)" ||
        fail "client $c got the second line $t1 -> $t2, sooner than the first line's 2 s"
    grep -qaE "received id 210 " "$WORK/$c/out" && fail "client $c got a stop of a line: $(grep -a 'id 210' "$WORK/$c/out")"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server dialogue graph test passed"
exit "$FAILURES"
