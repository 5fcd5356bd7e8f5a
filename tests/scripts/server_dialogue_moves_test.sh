#!/bin/bash
# A soldier's tree that plays a move and then speaks, on the real server binary, in a hosted
# match on the generated "TestLevel18" (tools/leveldata/talmor_leveldata_dialoguemoves.h): a
# german soldier's tree is a Serial of a Play Move of "Look Around" (0x5E3C8F3E) and a Play
# Dialogue of the "Become Alert" event. The test client receives the move's start (186) from the
# soldier carrying that move hash, and after it the dialogue event (178, 8 bytes: the line and a
# 0 byte) carrying the line the soldier's dialogue blueprint names for dialogue type 43, no
# earlier than the move's start.
# Usage: server_dialogue_moves_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_DIALOGUE_MOVES_TEST_INNER:-}" ]; then
    SERVER_DIALOGUE_MOVES_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server dialogue moves test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_dialogue_moves_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_DIALOGUE_MOVES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
SOLDIER=9520
# Little-endian: the move 0x5E3C8F3E, the line 0x51A79DB4 and its 0 byte.
MOVE_WORD="3e8f3c5e"
LINE_DATA="b49da75100"

start_server_on_pipe
host_level 2 TestLevel18
start_client a --received 186 --received 178 --sent-times
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

CLIENT_OUT="$WORK/a/out"
wait_for 40 "$CLIENT_OUT" "received id 178 " || fail "the client received no dialogue event: $(grep -a "from $SOLDIER " "$CLIENT_OUT" | tail -3)"
MOVE_AT="$(plain < "$CLIENT_OUT" | grep -aiE "received id 186 class [0-9]+ size [0-9]+ from $SOLDIER to [0-9]+ data $MOVE_WORD" | head -n 1 | awk '{ print $NF }')"
LINE_AT="$(plain < "$CLIENT_OUT" | grep -aiE "received id 178 class [0-9]+ size 8 from $SOLDIER to [0-9]+ data $LINE_DATA" | head -n 1 | awk '{ print $NF }')"
[ -n "$MOVE_AT" ] || fail "the client saw no start of Look Around from the soldier: $(grep -a "received id 186" "$CLIENT_OUT" | tail -3)"
[ -n "$LINE_AT" ] || fail "the client saw no Become Alert line from the soldier: $(grep -a "received id 178" "$CLIENT_OUT" | tail -3)"
# The move's node ends at once where the server's twin plays no move, so both may be made in one
# server frame, whose messages reach the client in no fixed order and, on a loaded machine, in
# datagrams read apart: the server's stamps of their making (--sent-times) are compared, and the
# line may not be made a frame (1/30 s) before the move.
if [ -n "$MOVE_AT" ] && [ -n "$LINE_AT" ] && awk -v m="$MOVE_AT" -v l="$LINE_AT" 'BEGIN { exit !(m > l + 0.034) }'; then
    fail "the soldier spoke before its move started ($MOVE_AT, $LINE_AT)"
fi
grep -qaF "Failed to get move" "$ASSERTS" 2> /dev/null && fail "the soldier's Play Move lost its move: $(grep -a "Failed to get move" "$ASSERTS" | head -2)"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_Brain::ShutdownStatic" "$ASSERTS" 2> /dev/null && fail "behaviours were left at Quit"

[ "$FAILURES" -eq 0 ] && echo "server dialogue moves test passed"
exit "$FAILURES"
