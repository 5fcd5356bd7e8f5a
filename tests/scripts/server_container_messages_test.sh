#!/bin/bash
# Container messages on the real server binary. The generated "TestLevel40" holds a collection
# with the states "closed" and "open", a health part and a mesh, a closed container entity of it
# (GUID 11000) whose events 0 and 55 send static messages, and an action trigger whose block sends
# the container KELTO_MSG_CONTAINER_CHANGE_STATE with "open"
# (tools/leveldata/talmor_leveldata_containermessages.h). Both clients of the match are sent the
# container's creation message 153 when they join: its definition hash at byte 0, one input at
# byte 4, the base position (12, 0, 24) at byte 12, and the input "closed" first in its stream.
# A client names the action: both get the client update 152 whose first byte is 3 (the machine's
# state 1, "open", plus 2); naming it again changes the input no more, and no update with another
# first byte follows, and the health-threshold event 55 sends nothing without damage. The other
# client forges what only the server sends a container's client entities (104, 153, 195, 198
# holding the input "closed", 211) to the container: each is dropped with the server's "Dropped"
# line, and the updates still show the input open. The server's own client entity of the
# container reads its creation data whole: no "Failed to read all data in client creation chunk"
# and no "Null message data pointer" in Assert!.txt.
# Usage: server_container_messages_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONTAINER_MESSAGES_TEST_INNER:-}" ]; then
    SERVER_CONTAINER_MESSAGES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_container_messages_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONTAINER_MESSAGES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
CONTAINER=11000
OPEN_ACTION=51a7b00a
NO_ACTION=51a7fffe
# The head as the clients print it: the hash 0x51A7B000, one input, no items, then the base
# position 12, 0, 24 (little-endian floats).
HEAD_START=00b0a75101
POSITION=00004041000000000000c041
# "closed", the first word after the 52-byte head.
CLOSED=08b0a751

start_server_on_pipe
host_level 2 TestLevel40

CLIENT_SECONDS=90
# Actions named in the first moments of the match may come before the server plays it, so
# actions no trigger answers go first; the second "open" comes 3 s after the first.
start_client a --sent-times --hold 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" --action "$OPEN_ACTION" \
    --action "$OPEN_ACTION" --action-gap 1
# The forgeries: a bare 153 head of the container's hash, the health part (ID 1) at 0, a held
# override of the root's input with "closed", the mesh (ID 2) forced off. The server writes the
# first four refusals of its clients in full and then the eighth: 211 goes four times, so that
# the eighth is a 211 counting the three before it.
FORGED_HEAD="00b0a751$(printf '0%.0s' $(seq 1 96))"
FORGED_OVERRIDE="0000000001000000${CLOSED}$(printf '0%.0s' $(seq 1 56))"
start_client b --send-on-start --send "rawto:$CONTAINER:68:" --send "rawto:$CONTAINER:99:$FORGED_HEAD" \
    --send "rawto:$CONTAINER:c3:0100000000000000" --send "rawto:$CONTAINER:c6:$FORGED_OVERRIDE" \
    --send "4*rawto:$CONTAINER:d3:02000000"
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
at="$(size "$OUT")"
type_lines "Entity.GetProperty $CONTAINER Classification" "Entity.EnumerateProperties $CONTAINER"
wait_for 20 "$OUT" "Classification: 83" || fail "the container was not loaded: $(tail -c +$((at + 1)) "$OUT")"

for c in a b; do
    wait_for 30 "$WORK/$c/out" "create id 153 class 83 " || fail "client $c was not sent the container's creation message"
    line="$(grep -a "create id 153 class 83 " "$WORK/$c/out" | head -1)"
    grep -qE " from $CONTAINER to 2 data " <<< "$line" || fail "client $c: the creation message is not the container's: $line"
    data="${line##* data }"
    data="${data%% *}"
    [ "${data:0:10}" = "$HEAD_START" ] || fail "client $c: the head starts ${data:0:10}, not $HEAD_START"
    [ "${data:24:24}" = "$POSITION" ] || fail "client $c: the base position is ${data:24:24}, not $POSITION"
    [ "${data:104:8}" = "$CLOSED" ] || fail "client $c: the stream starts ${data:104:8}, not closed ($CLOSED)"
done

wait_for 40 "$WORK/a/out" "action $OPEN_ACTION sent" 2 || fail "the client did not name the action twice"
wait_for 40 "$WORK/b/out" "rawto $CONTAINER 00d3 sent" 4 || fail "client b did not send its forgeries"
for name in KELTO_MSG_RESTORE_HEALTH KELTO_MSG_CLIENTCREATE KELTO_MSG_CONTAINER_CHANGE_HEALTH \
    KELTO_MSG_CONTAINER_OVERRIDE_STATE KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF; do
    wait_for 20 "$LOG" "Dropped $name from machine" ||
        fail "the forged $name to the container was not dropped: $(grep -a "Dropped" "$LOG" | tail -5)"
done
grep -qaE "Dropped KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF from machine .*\(3 more not shown\)" "$LOG" ||
    fail "the server did not count every forgery: $(grep -a "Dropped" "$LOG" | tail -3)"
for c in a b; do
    wait_for 20 "$WORK/$c/out" "id 152 class 83 size 8 from $CONTAINER " ||
        fail "client $c got no client update of the container"
done
# The second action has had its time to change something.
wait_server_seconds 3 "$WORK/a/out" || fail "the server did not play 3 s more"
for c in a b; do
    updates="$(grep -a "id 152 class 83 size 8 from $CONTAINER " "$WORK/$c/out")"
    opened="$(grep -caE " data 03[0-9a-f]{14}( |$)" <<< "$updates")"
    [ "$opened" -ge 1 ] || fail "client $c: no update shows the input open (first byte 3): $updates"
    others="$(grep -avE " data 03[0-9a-f]{14}( |$)" <<< "$updates")"
    [ -z "$others" ] || fail "client $c: an update shows another input: $others"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

# Event 55's message names the mark 0x51a7b00f, which no shake blueprint holds: the shake
# system would report it had the threshold fired.
grep -qaF "0x51a7b00f" "$ASSERTS" 2> /dev/null && fail "event 55 fired without damage"
for report in "Failed to read all data in client creation chunk" "Null message data pointer"; do
    grep -qaF "$report" "$ASSERTS" 2> /dev/null && fail "the container's client entity reported: $(grep -aF "$report" "$ASSERTS" | head -2)"
done

[ "$FAILURES" -eq 0 ] && echo "server container messages test passed"
exit "$FAILURES"
