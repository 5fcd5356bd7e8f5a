#!/bin/bash
# Level logic on the real server binary: a match on the generated "TestLevel1", whose action
# triggers answer the actions a game client names and whose counted trigger counts them.
# The one-shot trigger sends every client machine the logic message once however often its
# action is named and is inactive afterwards; the repeating one triggers the counted trigger,
# whose output at 2 sends the logic message once. Of its two state triggers only the one
# without conditions fires in a co-op match, and a player volume trigger at the first slot's
# start position fires once when that player's actor spawns. A trigger exported with an old trigger part
# is reported once per obsolete field. The level's game location nodes answer the console's
# property queries, and its anchor point of an old version is reported. The level's console
# variables answer the operator
# while the match runs: "Level.Countdown" follows the 10 s timer down, "Level.Flag" is false
# until the second client names its action, and both are gone once the match has ended.
# Usage: server_level_logic_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LEVEL_LOGIC_TEST_INNER:-}" ]; then
    SERVER_LEVEL_LOGIC_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server level logic test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_level_logic_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LEVEL_LOGIC_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
ASSERTS="$WORK/logfiles/Assert!.txt"
ONCE_ACTION=51a70001
COUNTING_ACTION=51a70002
ONCE_TRIGGER=3001
COUNTED_TRIGGER=3003
LOGIC_MESSAGE=32769
ROUND_STATS_MESSAGE=32813
STATE_TRIGGER=5860
START_VOLUME_TRIGGER=6290
FLAG_ACTION=51a70004

since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_SECONDS=90
# The first client names the one-shot action twice and the counting action twice. Two counts
# the server takes in one frame fire the counting trigger once (a loaded machine can stall the
# server that long), so the second count waits until the operator has seen the first.
GATE="$WORK/gate"
start_client a --hold 2 --action "$ONCE_ACTION" --action "$ONCE_ACTION" --action "$COUNTING_ACTION" \
    --action-gate "$GATE" --gated-action "$COUNTING_ACTION" --sent-times
# The second names the flag's action well after the match has started, and after the checks
# below have read the flag while the level's timer still runs (slowly on a loaded machine).
start_client b --action "$FLAG_ACTION" --action-wait 20 --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 30 "$WORK/a/out" "action $COUNTING_ACTION sent" || fail "the client did not name the counting action"
AT="$(size "$OUT")"
end=$((SECONDS + 30))
until since "$AT" | grep -qiE "Trigger Counter: 1\b" || [ "$SECONDS" -ge "$end" ]; do
    type_lines "Entity.GetProperty $COUNTED_TRIGGER trigger counter"
    sleep 0.5
done
since "$AT" | grep -qiE "Trigger Counter: 1\b" || fail "the counted trigger did not count the first action: $(since "$AT")"
echo go >> "$GATE"
wait_for 30 "$WORK/a/out" "action $COUNTING_ACTION sent" 2 || fail "the client did not name its actions"
# A loaded machine can stall the server for seconds: wait until every client has heard the
# counted trigger's output, then a while longer for any repeat that should not come.
for c in a b; do
    wait_for_match 30 "$WORK/$c/out" "id $LOGIC_MESSAGE .*from $COUNTED_TRIGGER to 1 " || true
done
for c in a b; do
    wait_server_seconds 2 "$WORK/$c/out" || fail "client $c did not see the server play two seconds more"
done

# Each client machine gets the logic message once from the one-shot trigger and once from
# the counted trigger's output at 2.
for c in a b; do
    for sender in "$ONCE_TRIGGER" "$COUNTED_TRIGGER"; do
        got="$(grep -cE "id $LOGIC_MESSAGE .*from $sender to 1 " "$WORK/$c/out")"
        [ "$got" -eq 1 ] || fail "client $c got the logic message from $sender $got times, not once: $(grep -E "id $LOGIC_MESSAGE " "$WORK/$c/out")"
    done
done
# The level's two state triggers test the co-op game once at start: the one without
# conditions sends a checkpoint to the server, which passes it on to every client machine once;
# the single-player one never sends the round statistics.
for c in a b; do
    got="$(grep -cE "id $LOGIC_MESSAGE .*from $STATE_TRIGGER " "$WORK/$c/out")"
    [ "$got" -eq 1 ] || fail "client $c got the state trigger's checkpoint $got times, not once: $(grep -E "id $LOGIC_MESSAGE " "$WORK/$c/out")"
    grep -qE "id $ROUND_STATS_MESSAGE " "$WORK/$c/out" && fail "client $c got the single-player state trigger's round statistics"
done
# The player volume trigger around the first slot's start position fires once, when that
# player's actor is placed inside on spawning: its logic message reaches every client machine
# once, after the client has heard of the players' actors.
for c in a b; do
    got="$(grep -cE "id $LOGIC_MESSAGE .*from $START_VOLUME_TRIGGER to 1 " "$WORK/$c/out")"
    [ "$got" -eq 1 ] || fail "client $c got the start volume trigger's message $got times, not once: $(grep -E "id $LOGIC_MESSAGE " "$WORK/$c/out")"
    # A player's actor has a game-made GUID; the level's own actors come with the level.
    first_actor="$(grep -naE "create id 15[23] class 32769 size [0-9]+ from 1[0-9]{7} " "$WORK/$c/out" | head -1 | cut -d: -f1)"
    fired="$(grep -naE "id $LOGIC_MESSAGE .*from $START_VOLUME_TRIGGER to 1 " "$WORK/$c/out" | head -1 | cut -d: -f1)"
    [ -n "$first_actor" ] && [ -n "$fired" ] && [ "$fired" -gt "$first_actor" ] ||
        fail "client $c heard of the start volume trigger (line ${fired:-none}) before any actor (line ${first_actor:-none})"
done
AT="$(size "$OUT")"
type_lines_and_wait 30 "Entity.GetProperty $ONCE_TRIGGER is active" "Entity.GetProperty $COUNTED_TRIGGER trigger counter" ||
    fail "the server did not answer the operator's lines"
since "$AT" | grep -qiE "Is Active: (false|0)" || fail "the one-shot trigger is still active: $(since "$AT")"
since "$AT" | grep -qiE "Trigger Counter: 2\b" || fail "the counted trigger did not count two: $(since "$AT")"
OLD_REPORTS="$(grep -caF "This level contains old trigger entities." "$ASSERTS" 2> /dev/null)"
[ "$OLD_REPORTS" -eq 5 ] || fail "the old trigger part was reported $OLD_REPORTS times, not five"

# The level's game location nodes: a low cover point, a sniper point, an anchor point and an
# anchor point of a version no longer read.
AT="$(size "$OUT")"
type_lines_and_wait 30 "Entity.GetProperty 3101 is Low Cover" "Entity.EnumerateProperties 3102" \
    "Entity.GetProperty 3103 Restricts Pathing" ||
    fail "the server did not answer the operator's lines"
since "$AT" | grep -qiE "is Low Cover: (true|1)\b" || fail "the cover point does not give low cover: $(since "$AT")"
since "$AT" | grep -qF "Sniper Point Start Stance: The lowest available stance to enter at initial Sniper Point orientation" ||
    fail "the sniper point does not list its start stance: $(since "$AT")"
since "$AT" | grep -qiE "Restricts Pathing: (true|1)\b" || fail "the anchor point does not restrict pathing: $(since "$AT")"
grep -qaF "This old anchor point data is not supported. You need to delete and re-add them." "$ASSERTS" 2> /dev/null ||
    fail "the old anchor point was not reported"
# The level's game scene: a node with its own behaviour tree, an attractor and the spline
# between them load without a report; nobody occupies the node, and the spline lists its
# occupier property.
AT="$(size "$OUT")"
type_lines_and_wait 30 "Entity.GetProperty 5300 Occupier" "Entity.GetProperty 5301 guid" "Entity.EnumerateProperties 5302" ||
    fail "the server did not answer the operator's lines"
since "$AT" | grep -qE "^Occupier: .*\*unset\*" || fail "the game-scene node has an occupier: $(since "$AT")"
since "$AT" | grep -qxF "Guid: 5301" || fail "the game-scene attractor is missing: $(since "$AT")"
since "$AT" | grep -qxF "Occupier Guid: The first guid to occupy this node." ||
    fail "the game-scene spline does not list its occupier: $(since "$AT")"
grep -qaE "GS2|BehaviourTree|BehaviourParams" "$ASSERTS" 2> /dev/null &&
    fail "loading the game scene reported: $(grep -aE "GS2|BehaviourTree|BehaviourParams" "$ASSERTS")"
# The level's console variables, before and after the flag's action.
# The level's variables are engine variables: the operator reads them once allowed to.
AT="$(size "$OUT")"
type_lines_and_wait 30 "DVS.AllowFromConsole 1" "Level.Countdown" "Level.Flag" ||
    fail "the server did not answer the operator's lines"
COUNTDOWN="$(since "$AT" | sed -n 's/.*Level\.Countdown: \([-0-9.]*\).*/\1/p' | head -1)"
python3 -c "import sys; v=float(sys.argv[1]); sys.exit(0 if 0.0 < v < 10.0 else 1)" "${COUNTDOWN:-x}" 2> /dev/null ||
    fail "Level.Countdown is not counting down from 10: '$COUNTDOWN' in $(since "$AT")"
since "$AT" | grep -qE "Level\.Flag: (false|0)\b" || fail "Level.Flag is not false before the action: $(since "$AT")"
wait_for 40 "$WORK/b/out" "action $FLAG_ACTION sent" || fail "the second client did not name the flag's action"
# The action reaches the level a frame or two after the client sent it: asked until it shows.
AT="$(size "$OUT")"
end=$((SECONDS + 30))
until since "$AT" | grep -qE "Level\.Flag: (true|1)\b" || [ "$SECONDS" -ge "$end" ]; do
    type_lines_and_wait 30 "Level.Flag" || fail "the server did not answer the operator's lines"
    sleep 0.2
done
since "$AT" | grep -qE "Level\.Flag: (true|1)\b" || fail "Level.Flag is not true after the action: $(since "$AT")"

# Once the match has ended the level's variables are gone.
LOBBIES="$(plain < "$OUT" | grep -caF "Entering Dedicated Lobby")"
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ending." || fail "the match did not end"
wait_for 60 "$OUT" "Entering Dedicated Lobby" $((LOBBIES + 1)) || fail "the server did not return to its lobby"
AT="$(size "$OUT")"
type_lines_and_wait 30 "Level.Countdown" "Level.Flag" ||
    fail "the server did not answer the operator's lines"
for name in Level.Countdown Level.Flag; do
    since "$AT" | grep -qF "Invalid command or variable '$name'." || fail "$name is still there after the match: $(since "$AT")"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server level logic test passed"
exit "$FAILURES"
