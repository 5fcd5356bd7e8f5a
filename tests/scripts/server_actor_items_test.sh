#!/bin/bash
# Drives the real server binary with piped lines through the actor's console variables:
# their defaults, a value outside the range refused with the range, and one inside it taken.
# Usage: server_actor_items_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_ACTOR_ITEMS_TEST_INNER:-}" ]; then
    SERVER_ACTOR_ITEMS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_actor_items_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# The server beside the data it ships with, so that it starts as an operator's does.
install_server "$SERVER" "$(dirname "$(dirname "$SERVER")")" "$WORK"

# The game's variables are engine variables: the operator reaches them once allowed.
printf '%s\n' "DVS.AllowFromConsole 1" \
    "Talmor.Actor.WeaponDropDelay" "Talmor.Actor.WeaponDropDelay 11" "Talmor.Actor.WeaponDropDelay 10" \
    "talmor.actor.weapondropdelay" \
    "AI.Actor.Foostep.Soundtimer" "AI.Actor.Foostep.Soundtimer 0.05" "AI.Actor.Foostep.Soundtimer 2" \
    "ai.actor.foostep.soundtimer" \
    "Talmor.Actor.AdjustWeaponAimLimit" "Talmor.Actor.PickupKick" "Talmor.Actor.PickupSpin" \
    "Talmor.Actor.Pickup.PickupSearchBoxWidth" "Quit" |
    ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

expect_answer "$WORK/out" "Talmor.Actor.WeaponDropDelay" "Talmor.Actor.WeaponDropDelay: 0.200000"
expect_answer "$WORK/out" "Talmor.Actor.WeaponDropDelay 11" \
    "Could not set floating point variable 'Talmor.Actor.WeaponDropDelay' because value specified was outside permitted range." \
    "Allowed range of Talmor.Actor.WeaponDropDelay: [0.0,10.0]"
expect_answer "$WORK/out" "Talmor.Actor.WeaponDropDelay 10"
expect_answer "$WORK/out" "talmor.actor.weapondropdelay" "Talmor.Actor.WeaponDropDelay: 10.000000"
expect_answer "$WORK/out" "AI.Actor.Foostep.Soundtimer" "AI.Actor.Foostep.Soundtimer: 0.500000"
expect_answer "$WORK/out" "AI.Actor.Foostep.Soundtimer 0.05" \
    "Could not set floating point variable 'AI.Actor.Foostep.Soundtimer' because value specified was outside permitted range." \
    "Allowed range of AI.Actor.Foostep.Soundtimer: [0.1,2.0]"
expect_answer "$WORK/out" "AI.Actor.Foostep.Soundtimer 2"
expect_answer "$WORK/out" "ai.actor.foostep.soundtimer" "AI.Actor.Foostep.Soundtimer: 2.000000"
expect_answer "$WORK/out" "Talmor.Actor.AdjustWeaponAimLimit" "Talmor.Actor.AdjustWeaponAimLimit: 20.000000"
expect_answer "$WORK/out" "Talmor.Actor.PickupKick" "Talmor.Actor.PickupKick: 1.000000"
expect_answer "$WORK/out" "Talmor.Actor.PickupSpin" "Talmor.Actor.PickupSpin: 2.000000"
expect_answer "$WORK/out" "Talmor.Actor.Pickup.PickupSearchBoxWidth" "Talmor.Actor.Pickup.PickupSearchBoxWidth: 1.100000"
grep -q "AddressSanitizer\|runtime error" "$WORK/err" && fail "the items faulted: $(head -5 "$WORK/err")"

[ "$FAILURES" -eq 0 ] && echo "server actor items test passed"
exit "$FAILURES"
