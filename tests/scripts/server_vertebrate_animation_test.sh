#!/bin/bash
# The human animation handler's tuning on the real server binary: the game's start-up registers
# the handler's six variables, the fidget handler's two and the 34 blend rates, which answer with
# their start values; a value outside a variable's range is refused and the start value kept
# ("Animation.BlendRates.AI.Default_WalkTowardsRun 40" keeps 0.5, "Talmor.Actor.FlinchWhileFiringWeight
# 0.01" keeps 0.15); "Talmor.MoveTests.TurretTestOffset" is no variable of the server.
# Usage: server_vertebrate_animation_test.sh <path of talmor_server> [<path of talmor_test_client>]
set -u

if [ -z "${SERVER_VERTEBRATE_ANIMATION_TEST_INNER:-}" ]; then
    SERVER_VERTEBRATE_ANIMATION_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> [<talmor_test_client>]}"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_vertebrate_animation_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    [ -n "${SERVER_VERTEBRATE_ANIMATION_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
OUT="$WORK/out"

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
type_lines "DVS.AllowFromConsole 1" "${NAMES[@]}" \
    "Animation.BlendRates.AI.Default_WalkTowardsRun 40" "Talmor.Actor.FlinchWhileFiringWeight 0.01" \
    "Talmor.MoveTests.TurretTestOffset" "Quit"
exec 7>&-
wait "$SERVER_PID"
status=$?
SERVER_PID=""
[ "$status" -eq 0 ] || fail "the server ended with status $status"

for entry in "${DEFAULTS[@]}"; do
    name="${entry%% *}"
    value="${entry#* }"
    if [ "$value" = "$entry" ]; then
        # The fidget handler's own values: the variable only has to answer.
        answer "$OUT" "$name" | grep -qF "$name: " || fail "$name did not answer: $(answer "$OUT" "$name")"
    else
        answer "$OUT" "$name" | grep -qF "$name: $value" || fail "$name is not $value: $(answer "$OUT" "$name")"
    fi
done
answer "$OUT" "Animation.BlendRates.AI.Default_WalkTowardsRun 40" |
    grep -qF "Allowed range of Animation.BlendRates.AI.Default_WalkTowardsRun: [0.1,30.0]" ||
    fail "a blend rate of 40 was not refused: $(answer "$OUT" "Animation.BlendRates.AI.Default_WalkTowardsRun 40")"
answer "$OUT" "Talmor.Actor.FlinchWhileFiringWeight 0.01" |
    grep -qF "Allowed range of Talmor.Actor.FlinchWhileFiringWeight" ||
    fail "a flinch weight of 0.01 was not refused: $(answer "$OUT" "Talmor.Actor.FlinchWhileFiringWeight 0.01")"
answer "$OUT" "Talmor.MoveTests.TurretTestOffset" | grep -qF "TurretTestOffset: " &&
    fail "Talmor.MoveTests.TurretTestOffset answered as a variable"

[ "$FAILURES" -eq 0 ] || { tail -60 "$OUT"; exit 1; }
echo "server vertebrate animation test passed"
