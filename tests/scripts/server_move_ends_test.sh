#!/bin/bash
# Runs an AI soldier's cover move and stance move to their end on the real server binary, in a
# hosted match on the generated "TestLevel26" (tools/leveldata/talmor_leveldata_covermoves.h),
# whose players' actors stand on the soldier's animated skin. The test client names two actions,
# 4 s apart: the first trigger starts the soldier's Talmor_Move_EnterCover (its 1 s entry), the
# second its Talmor_Move_ToCrouch (the level's 1 s crouch, under the key the move takes for a
# still standing soldier). Each start is relayed to the clients (message 186 from the soldier);
# the server's "Is Playing A Move" of the soldier goes true and then false again, so each move
# ends (a move that ends sends its finished message, which the soldier's server actor takes), and
# neither is aborted (no message 187 from the soldier). No move reports a missing animation
# ("State: ..."), a state the handler could not name ("State: Unknown"), and the players' actors
# find their blueprint, so they have animations too.
# Usage: server_move_ends_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_MOVE_ENDS_TEST_INNER:-}" ]; then
    SERVER_MOVE_ENDS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_move_ends_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_MOVE_ENDS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The test clients confirm the loadout every level offers, as a player does at the loading screen.
CLIENT_OPTIONS+=(--loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
SOLDIER=9300
COVER_ACTION=51a79d35
CROUCH_ACTION=51a79d36
# The moves' identifiers as the relayed start records begin (little-endian).
COVER_MOVE=dff3c51b
CROUCH_MOVE=f59be568

# Asks the server whether the soldier plays a move and waits for the answer: PLAYING becomes
# "true" or "false" (empty when the server did not answer in 20 s).
ANSWERS=0
PLAYING=""
ask_playing() {
    PLAYING=""
    type_lines "Entity.GetProperty $SOLDIER Is Playing A Move"
    ANSWERS=$((ANSWERS + 1))
    wait_for 20 "$OUT" "Is Playing A Move: " "$ANSWERS" || return
    PLAYING="$(plain < "$OUT" | grep -aF "Is Playing A Move: " | sed -n "${ANSWERS}p" | awk '{ print $NF }')"
}
# Asks until the answer is the one given, at most the number of times given.
until_playing() { # true|false tries
    local try
    for try in $(seq "$2"); do
        ask_playing
        [ "$PLAYING" = "$1" ] && return 0
    done
    return 1
}

start_server_on_pipe
host_level 2 TestLevel26
start_client a --received 186 --received 187 --action-wait 8 --action-gap 4 --action "$COVER_ACTION" --action "$CROUCH_ACTION"
start_client b --received 186 --received 187
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

for step in "$COVER_ACTION $COVER_MOVE cover entry" "$CROUCH_ACTION $CROUCH_MOVE crouch"; do
    read -r action move name <<< "$step"
    wait_for 60 "$WORK/a/out" "action $action sent" || fail "the client did not name the $name's action"
    # Each answer takes a server frame at least; the move plays for many.
    until_playing true 200 || fail "the soldier did not play the $name"
    until_playing false 400 || fail "the soldier's $name did not end"
    for c in a b; do
        wait_for 20 "$WORK/$c/out" "received id 186 class 0 size 60 from $SOLDIER to 2 data $move" ||
            fail "client $c was not told that the $name started"
    done
done
for c in a b; do
    grep -aE "received id 187 .* from $SOLDIER " "$WORK/$c/out" && fail "client $c was told that a move of the soldier was aborted"
done

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -aF "State: " "$ASSERTS" 2> /dev/null && fail "a move reported its animation missing"
grep -aF "Cannot find the blueprint for actor" "$ASSERTS" 2> /dev/null && fail "an actor found no blueprint"

[ "$FAILURES" -eq 0 ] && echo "server move ends test passed"
exit "$FAILURES"
