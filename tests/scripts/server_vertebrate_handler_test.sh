#!/bin/bash
# The human animation handler in a hosted match on the generated "TestLevel14"
# (tools/leveldata/talmor_leveldata_vertebrates.h): the soldiers' twins find the level's skin, their
# standing and walking animations and the state data naming them (no animation and no state data is
# reported missing). While the match runs, the handler's six
# variables, the fidget handler's two and the 34 blend rates answer their start values, and values
# outside their ranges are refused with the start values kept. The level's soldiers animate on the
# level's skin: the one whose skin set names a head skin the level lacks reports "Failed to find
# skin with hash 51a790fe." once, the soldier with a whole body reports nothing, and the match goes
# on (both soldiers still answer, and the clients still hear from them).
# Usage: server_vertebrate_handler_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_VERTEBRATE_HANDLER_TEST_INNER:-}" ]; then
    SERVER_VERTEBRATE_HANDLER_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server vertebrate handler test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_vertebrate_handler_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_VERTEBRATE_HANDLER_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
SOLDIER=8550
HEADLESS=8551
MISSING_REPORT="Failed to find skin with hash 51a790fe."
# The headless soldier's head set names a skin the level does not carry, on purpose.
EXPECTED_REPORTS=("$MISSING_REPORT")
# The test clients confirm no loadout, so the players' actors on the soldiers' skin stand unarmed.
EXPECTED_REPORTS+=("has no current weapon")

# Every variable with its start value, as the console prints it.
DEFAULTS=(
    "Animation.IK.RootBoneMaxMovement 0.500000"
    "Talmor.Actor.CoverChangeTweenTime 0.300000"
    "Talmor.Actor.StanceChangeTweenTime_Moving 0.150000"
    "Talmor.Actor.StanceChangeTweenTime_Idle 0.350000"
    "Talmor.Actor.RehitFlinchWeight 0.300000"
    "Talmor.Actor.FlinchWhileFiringWeight 0.150000"
    "Animation.Fidget.RestMinTimerOverride"
    "Animation.Fidget.RestMaxTimerOverride"
    "Animation.BlendRates.Default_IdleTowardsWalk 4.000000"
    "Animation.BlendRates.Default_IdleTowardsRun 10.000000"
    "Animation.BlendRates.Default_IdleTowardsSprint 10.000000"
    "Animation.BlendRates.Default_WalkTowardsIdle 4.000000"
    "Animation.BlendRates.Default_WalkTowardsRun 4.000000"
    "Animation.BlendRates.Default_WalkTowardsSprint 8.000000"
    "Animation.BlendRates.Default_RunTowardsIdle 4.000000"
    "Animation.BlendRates.Default_RunTowardsWalk 4.000000"
    "Animation.BlendRates.Default_RunTowardsSprint 1.000000"
    "Animation.BlendRates.Default_SprintTowardsIdle 4.000000"
    "Animation.BlendRates.Default_SprintTowardsWalk 4.000000"
    "Animation.BlendRates.Default_SprintTowardsRun 4.000000"
    "Animation.BlendRates.Firing_RunTowardsIdle 10.000000"
    "Animation.BlendRates.Firing_RunTowardsWalk 10.000000"
    "Animation.BlendRates.Firing_SprintTowardsIdle 10.000000"
    "Animation.BlendRates.Firing_SprintTowardsWalk 10.000000"
    "Animation.BlendRates.Firing_SprintTowardsRun 10.000000"
    "Animation.BlendRates.AI.Default_IdleTowardsWalk 2.500000"
    "Animation.BlendRates.AI.Default_IdleTowardsRun 2.000000"
    "Animation.BlendRates.AI.Default_IdleTowardsSprint 2.000000"
    "Animation.BlendRates.AI.Default_WalkTowardsIdle 2.500000"
    "Animation.BlendRates.AI.Default_WalkTowardsRun 0.500000"
    "Animation.BlendRates.AI.Default_WalkTowardsSprint 2.000000"
    "Animation.BlendRates.AI.Default_RunTowardsIdle 1.500000"
    "Animation.BlendRates.AI.Default_RunTowardsWalk 1.500000"
    "Animation.BlendRates.AI.Default_RunTowardsSprint 1.000000"
    "Animation.BlendRates.AI.Default_SprintTowardsIdle 4.000000"
    "Animation.BlendRates.AI.Default_SprintTowardsWalk 4.000000"
    "Animation.BlendRates.AI.Default_SprintTowardsRun 4.000000"
    "Animation.BlendRates.AI.Firing_RunTowardsIdle 2.000000"
    "Animation.BlendRates.AI.Firing_RunTowardsWalk 1.000000"
    "Animation.BlendRates.AI.Firing_SprintTowardsIdle 10.000000"
    "Animation.BlendRates.AI.Firing_SprintTowardsWalk 10.000000"
    "Animation.BlendRates.AI.Firing_SprintTowardsRun 10.000000"
)
NAMES=()
for entry in "${DEFAULTS[@]}"; do NAMES+=("${entry%% *}"); done
[ "${#NAMES[@]}" -eq 42 ] || fail "the test lists ${#NAMES[@]} variables, not 42"

start_server_on_pipe
host_level 2 TestLevel14
# Each message line ends with the server's stamp (--sent-times).
start_client a --sent-times
start_client b --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# The soldiers' twins are made from their create data as the match starts.
wait_all 60 "from $HEADLESS " "$WORK/a/out" "$WORK/b/out" || fail "a client heard nothing of the headless soldier"
wait_for 30 "$ASSERTS" "$MISSING_REPORT" || fail "the missing head skin was not reported"

# In the match: the variables, the refused values, the unknown name.
type_lines "DVS.AllowFromConsole 1" "${NAMES[@]}" \
    "Animation.BlendRates.AI.Default_WalkTowardsRun 40" "Talmor.Actor.FlinchWhileFiringWeight 0.01" \
    "Animation.BlendRates.AI.Default_WalkTowardsRun" "Talmor.Actor.FlinchWhileFiringWeight" \
    "Talmor.MoveTests.TurretTestOffset"

# The match goes on: three seconds of the server's play later both soldiers still answer and
# the clients still hear of them.
for c in a b; do
    wait_server_seconds 3 "$WORK/$c/out" || fail "client $c did not see the server play three seconds more"
done
answer_position() { # guid
    local at answers
    at="$(stat -c %s "$OUT")"
    answers="$(plain < "$OUT" | grep -caE "^Position: ")"
    type_lines "Entity.GetProperty $1 Position"
    wait_for 60 "$OUT" "Position: " "$((answers + 1))" || return
    tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n 1
}
for guid in "$SOLDIER" "$HEADLESS"; do
    [ -n "$(answer_position "$guid")" ] || fail "soldier $guid did not answer its position"
done
for c in a b; do
    before="$(grep -caF "from $HEADLESS " "$WORK/$c/out")"
    wait_for 60 "$WORK/$c/out" "from $HEADLESS " $((before + 1)) ||
        fail "client $c heard no more of the headless soldier after the report"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
status=$?
SERVER_PID=""
[ "$status" -eq 0 ] || fail "the server ended with status $status"

for entry in "${DEFAULTS[@]}"; do
    name="${entry%% *}"
    value="${entry#* }"
    if [ "$value" = "$entry" ]; then
        answer "$OUT" "$name" | grep -qF "$name: " || fail "$name did not answer: $(answer "$OUT" "$name")"
    else
        answer "$OUT" "$name" | head -n 1 | grep -qF "$name: $value" ||
            fail "$name is not $value: $(answer "$OUT" "$name")"
    fi
done
answer "$OUT" "Animation.BlendRates.AI.Default_WalkTowardsRun 40" |
    grep -qF "Allowed range of Animation.BlendRates.AI.Default_WalkTowardsRun: [0.1,30.0]" ||
    fail "a blend rate of 40 was not refused: $(answer "$OUT" "Animation.BlendRates.AI.Default_WalkTowardsRun 40")"
answer "$OUT" "Talmor.Actor.FlinchWhileFiringWeight 0.01" |
    grep -qF "Allowed range of Talmor.Actor.FlinchWhileFiringWeight" ||
    fail "a flinch weight of 0.01 was not refused: $(answer "$OUT" "Talmor.Actor.FlinchWhileFiringWeight 0.01")"
# Refused means kept: asked again after the refusals, each still has its start value.
[ "$(answer "$OUT" "Animation.BlendRates.AI.Default_WalkTowardsRun" | grep -cF "Animation.BlendRates.AI.Default_WalkTowardsRun: 0.500000")" -ge 1 ] ||
    fail "the refused blend rate changed: $(answer "$OUT" "Animation.BlendRates.AI.Default_WalkTowardsRun")"
[ "$(answer "$OUT" "Talmor.Actor.FlinchWhileFiringWeight" | grep -cF "Talmor.Actor.FlinchWhileFiringWeight: 0.150000")" -ge 1 ] ||
    fail "the refused flinch weight changed: $(answer "$OUT" "Talmor.Actor.FlinchWhileFiringWeight")"
answer "$OUT" "Talmor.MoveTests.TurretTestOffset" | grep -qF "TurretTestOffset: " &&
    fail "Talmor.MoveTests.TurretTestOffset answered as a variable"

# The handler found what the level carries: the weapon group's placeholder, the state data of a
# soldier without a weapon and the animations it names.
grep -qaF "Failed to find animation with hash-ID" "$ASSERTS" 2> /dev/null &&
    fail "an animation was missing: $(grep -aF "Failed to find animation with hash-ID" "$ASSERTS" | head -3)"
grep -qaF "failed to find weapon data" "$ASSERTS" 2> /dev/null &&
    fail "the soldiers' state data was missing: $(grep -aF "failed to find weapon data" "$ASSERTS" | head -3)"
grep -qaF "no anim state data for weapon" "$ASSERTS" 2> /dev/null &&
    fail "a state had no entry: $(grep -aF "no anim state data for weapon" "$ASSERTS" | head -3)"
# One report for the one soldier lacking its head, none for a body skin.
reports="$(grep -caF "$MISSING_REPORT" "$ASSERTS" 2> /dev/null)"
[ "$reports" -eq 1 ] || fail "the missing head skin was reported $reports times, not once"
others="$(grep -aF "Failed to find skin with hash" "$ASSERTS" 2> /dev/null | grep -avF "$MISSING_REPORT")"
[ -z "$others" ] || fail "another skin was missing: $others"

[ "$FAILURES" -eq 0 ] || { tail -60 "$OUT"; exit 1; }
echo "server vertebrate handler test passed"
