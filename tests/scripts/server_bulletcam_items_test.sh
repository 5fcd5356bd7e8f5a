#!/bin/bash
# Drives the real server binary with piped lines through the bullet camera's console items: the
# retry score factor answers 0.5 and refuses 1.5, the last sequence's victim answers 999 and cannot
# be set, the forced sequence's IDs keep to 1..16, and "SetTimeScaleToPoint03" (with its help)
# slows the game's time scale to 0.03 before any match is hosted.
# Usage: server_bulletcam_items_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_BULLETCAM_ITEMS_TEST_INNER:-}" ]; then
    SERVER_BULLETCAM_ITEMS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_bulletcam_items_test.XXXXXX)"
FAILURES=0
trap 'rm -rf "$WORK"' EXIT
EXPECTED_REPORTS=()
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_reports.sh"
fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}
answer() { # typed-line
    awk -v typed="> $1" '$0 == typed { on = 1; next } /^> / { on = 0 } on' "$WORK/out"
}
expect_answer() { # typed-line expected-lines...
    local line="$1"
    shift
    local expected
    expected="$(printf '%s\n' "$@")"
    [ "$(answer "$line")" = "$expected" ] || fail "'$line' answered '$(answer "$line")', not '$expected'"
}

mkdir -p "$WORK/bin"
cp "$SERVER" "$WORK/bin/talmor_server"
cp -r "$(dirname "$(dirname "$SERVER")")"/{DLCData,envs,fonts} "$WORK/" 2> /dev/null
cd "$WORK" || exit 1

R=Talmor.BulletCam.RetryScoreAdjustment
V=Talmor.BulletCam.LastSequence.Victim
F=Talmor.BulletCam.ForceSequence.HitPhaseID
{
    printf '%s\n' "DVS.AllowFromConsole 1" "$R" "$R 1.5" "$R" "$V" "$V 5" "$V" "$F" "$F 17" "$F" \
        "Talmor.BulletCam.DisableAllFSFX" "TimeScale" "help SetTimeScaleToPoint03" "SetTimeScaleToPoint03" \
        "TimeScale" "Quit"
} | ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$(answer "$R" | head -n 1)" = "$R: 0.500000" ] || fail "the retry factor: $(answer "$R")"
[ "$(answer "$R" | tail -n 1)" = "$R: 0.500000" ] || fail "1.5 was taken: $(answer "$R")"
[ "$(grep -cxF "$R: 0.500000" "$WORK/out")" -eq 2 ] || fail "the refused value changed the factor"
[ "$(grep -cxF "$V: 999" "$WORK/out")" -eq 2 ] || fail "the victim is not 999 before and after a set: $(grep -aF "$V" "$WORK/out")"
[ "$(grep -cxF "$F: 1" "$WORK/out")" -eq 2 ] || fail "17 was taken as a hit phase ID: $(grep -aF "$F" "$WORK/out")"
expect_answer "Talmor.BulletCam.DisableAllFSFX" "Talmor.BulletCam.DisableAllFSFX: false"
answer "$V 5" | grep -qxF "Variable '$V' is read-only." || fail "setting the victim: $(answer "$V 5")"
expect_answer "help SetTimeScaleToPoint03" \
    "Set the timescale to 0.03, making it less awkward to get the correct bullet cam testing conditions set in Tools."
[ "$(answer "TimeScale" | head -n 1)" = "TimeScale: 1.000000" ] || fail "the time scale before: $(answer "TimeScale")"
[ "$(grep -cxF "TimeScale: 0.030000" "$WORK/out")" -eq 1 ] ||
    fail "the command did not slow the game: $(grep -aF "TimeScale:" "$WORK/out")"

if [ "$FAILURES" -ne 0 ]; then
    echo "--- server output ---"
    cat "$WORK/out"
    exit 1
fi
echo "PASS"
