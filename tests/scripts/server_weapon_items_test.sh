#!/bin/bash
# Drives the real server binary with piped lines through the weapons' console variables:
# their defaults, a value outside the range refused with the range, and one inside it taken.
# Usage: server_weapon_items_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_WEAPON_ITEMS_TEST_INNER:-}" ]; then
    SERVER_WEAPON_ITEMS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_weapon_items_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# The server beside the data it ships with, so that it starts as an operator's does.
install_server "$SERVER" "$(dirname "$(dirname "$SERVER")")" "$WORK"

printf '%s\n' "DVS.AllowFromConsole 1" \
    "Talmor.Weapon.ShowBulletPath" "Talmor.Weapon.ShowBulletPath 2" "Talmor.Weapon.ShowBulletPath 1" \
    "talmor.weapon.showbulletpath" \
    "Talmor.Weapon.ClickCycleTime" "Talmor.Weapon.ClickCycleTime 11" \
    "Talmor.Weapon.ShotLOSStep" "Talmor.Weapon.ShotLOSStep 1001" \
    "Talmor.Weapon.AimBehindThreshold" "Talmor.Weapon.AimBehindThreshold -1.5" "Talmor.Weapon.AimBehindThreshold -1" \
    "Talmor.Weapon.AimBehindThreshold" \
    "Talmor.Weapon.BulletPathLifetime" "Talmor.Weapon.EnableBulletCam" "Talmor.Weapon.RubberBullets" \
    "Talmor.Weapon.DeflectionUpDamp" "Talmor.Weapon.MinBulletVel" "Talmor.Weapon.NoSpread" "Talmor.Weapon.InstantHit" \
    "Talmor.Weapon.ShowScoreBreakdowns" "Talmor.BulletCam.MultiplayerAlwaysSyncs" \
    "Talmor.Weapon.PlayerShotFromCameraParametric" "Talmor.Weapon.HeadAimCheckRadius" "Talmor.Weapon.MaxClipVelocity" \
    "Talmor.ScopeGlint.InnerConeRadius" "Talmor.ScopeGlint.InnerConeRadius 0.5" \
    "Talmor.ScopeGlint.OuterConeRadius" "Talmor.ScopeGlint.InnerMinBrightness" \
    "Talmor.ScopeGlint.OuterMinBrightness" "Talmor.ScopeGlint.AboutFireBrightness" "Quit" |
    ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

out_of_range() { # kind name lower upper
    printf '%s\n' "Could not set $1 variable '$2' because value specified was outside permitted range." \
        "Allowed range of $2: [$3,$4]"
}

expect_answer "$WORK/out" "Talmor.Weapon.ShowBulletPath" "Talmor.Weapon.ShowBulletPath: 0"
expect_answer "$WORK/out" "Talmor.Weapon.ShowBulletPath 2" "$(out_of_range integer Talmor.Weapon.ShowBulletPath 0 1)"
expect_answer "$WORK/out" "Talmor.Weapon.ShowBulletPath 1"
expect_answer "$WORK/out" "talmor.weapon.showbulletpath" "Talmor.Weapon.ShowBulletPath: 1"
expect_answer "$WORK/out" "Talmor.Weapon.ClickCycleTime" "Talmor.Weapon.ClickCycleTime: 0.300000"
expect_answer "$WORK/out" "Talmor.Weapon.ClickCycleTime 11" "$(out_of_range "floating point" Talmor.Weapon.ClickCycleTime 0.0 10.0)"
expect_answer "$WORK/out" "Talmor.Weapon.ShotLOSStep" "Talmor.Weapon.ShotLOSStep: 50.000000"
expect_answer "$WORK/out" "Talmor.Weapon.ShotLOSStep 1001" "$(out_of_range "floating point" Talmor.Weapon.ShotLOSStep 0.0 1000.0)"
expect_answer "$WORK/out" "Talmor.Weapon.AimBehindThreshold -1.5" \
    "$(out_of_range "floating point" Talmor.Weapon.AimBehindThreshold -1.0 1.0)"
expect_answer "$WORK/out" "Talmor.Weapon.AimBehindThreshold" "Talmor.Weapon.AimBehindThreshold: 0.700000" \
    "Talmor.Weapon.AimBehindThreshold: -1.000000"
expect_answer "$WORK/out" "Talmor.Weapon.AimBehindThreshold -1"
expect_answer "$WORK/out" "Talmor.Weapon.BulletPathLifetime" "Talmor.Weapon.BulletPathLifetime: 30.000000"
expect_answer "$WORK/out" "Talmor.Weapon.EnableBulletCam" "Talmor.Weapon.EnableBulletCam: true"
expect_answer "$WORK/out" "Talmor.Weapon.RubberBullets" "Talmor.Weapon.RubberBullets: false"
expect_answer "$WORK/out" "Talmor.Weapon.DeflectionUpDamp" "Talmor.Weapon.DeflectionUpDamp: 0.100000"
expect_answer "$WORK/out" "Talmor.Weapon.MinBulletVel" "Talmor.Weapon.MinBulletVel: 25.000000"
expect_answer "$WORK/out" "Talmor.Weapon.NoSpread" "Talmor.Weapon.NoSpread: false"
expect_answer "$WORK/out" "Talmor.Weapon.InstantHit" "Talmor.Weapon.InstantHit: false"
expect_answer "$WORK/out" "Talmor.Weapon.ShowScoreBreakdowns" "Talmor.Weapon.ShowScoreBreakdowns: false"
expect_answer "$WORK/out" "Talmor.BulletCam.MultiplayerAlwaysSyncs" "Talmor.BulletCam.MultiplayerAlwaysSyncs: false"
expect_answer "$WORK/out" "Talmor.Weapon.PlayerShotFromCameraParametric" \
    "Talmor.Weapon.PlayerShotFromCameraParametric: 1.000000"
expect_answer "$WORK/out" "Talmor.Weapon.HeadAimCheckRadius" "Talmor.Weapon.HeadAimCheckRadius: 0.100000"
expect_answer "$WORK/out" "Talmor.Weapon.MaxClipVelocity" "Talmor.Weapon.MaxClipVelocity: 2.000000"
expect_answer "$WORK/out" "Talmor.ScopeGlint.InnerConeRadius" "Talmor.ScopeGlint.InnerConeRadius: 5.000000"
expect_answer "$WORK/out" "Talmor.ScopeGlint.InnerConeRadius 0.5" \
    "$(out_of_range "floating point" Talmor.ScopeGlint.InnerConeRadius 1.0 30.0)"
expect_answer "$WORK/out" "Talmor.ScopeGlint.OuterConeRadius" "Talmor.ScopeGlint.OuterConeRadius: 20.000000"
expect_answer "$WORK/out" "Talmor.ScopeGlint.InnerMinBrightness" "Talmor.ScopeGlint.InnerMinBrightness: 0.600000"
expect_answer "$WORK/out" "Talmor.ScopeGlint.OuterMinBrightness" "Talmor.ScopeGlint.OuterMinBrightness: 0.250000"
expect_answer "$WORK/out" "Talmor.ScopeGlint.AboutFireBrightness" "Talmor.ScopeGlint.AboutFireBrightness: 1.000000"
grep -q "AddressSanitizer\|runtime error" "$WORK/err" && fail "the items faulted: $(head -5 "$WORK/err")"

[ "$FAILURES" -eq 0 ] && echo "server weapon items test passed"
exit "$FAILURES"
