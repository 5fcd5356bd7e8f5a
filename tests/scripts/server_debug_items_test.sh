#!/bin/bash
# Drives the real server binary with piped lines through the debug facilities' console
# items: the screenshot settings, the debug overlay's modes, the profiler's and the
# overlay's variables, and the debug drawing's switches ("PrimitiveRender.", its categories
# after the game's start-up). Usage: server_debug_items_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_DEBUG_ITEMS_TEST_INNER:-}" ]; then
    SERVER_DEBUG_ITEMS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_debug_items_test.XXXXXX)"
FAILURES=0
trap 'rm -rf "$WORK"' EXIT
# The magnification and sampling width beyond their ranges, set on purpose.
EXPECTED_REPORTS=("invalid magnification" "invalid sampling width")
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_reports.sh"

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}
expect_in() { # file text description
    grep -qF -- "$2" "$1" || fail "$3: '$2' not in $1"
}
expect_line_after() { # file line-typed expected-next-line
    grep -A1 -xF -- "> $2" "$1" | tail -n 1 | grep -qF -- "$3" || fail "'$2' is not answered by '$3'"
}

mkdir -p "$WORK/bin"
cp "$SERVER" "$WORK/bin/talmor_server"
# Beside the data it ships with, so that it starts as an operator's does.
cp -r "$(dirname "$(dirname "$SERVER")")"/{DLCData,envs,fonts} "$WORK/" 2> /dev/null
cd "$WORK" || exit 1

CATEGORIES="PrimitiveRender.DEBUG PrimitiveRender.AnimationEvent PrimitiveRender.LOS PrimitiveRender.Entities PrimitiveRender.Physics.Broadphase"
VARIABLES="Profiling.CPUBars Profiling.CPULogging Profiling.CPULoggingFramesPerEntry Profiling.CPUText Profiling.DetailedEntityRender Profiling.DetailedSpecialFX Profiling.FPS Profiling.FPSSmoothed Profiling.MaxHistoryTime Profiling.SortCPUTextByRecentAvgTime Profiling.SortCPUTextByRecentMaxTime Profiling.YOffset DebugOverlay.UseVectorFont DebugOverlay.VectorFontWHRatio DebugOverlay.VectorFontWidth"
# The screenshot and overlay items are registered outside any access scope: the operator
# reaches them once extended access is on. Typing a variable's name shows its value.
# shellcheck disable=SC2086
printf '%s\n' "SShotMag 17" "DVS.AllowFromConsole 1" "SShotMag 17" "SShotMag 4" "SShotAADist 0.005" \
    "SShotAADist" "DebugOverlay.NextMode" "DebugOverlay.SelectMode" $VARIABLES \
    "help PrimitiveRender.Activate" $CATEGORIES "PrimitiveRender.VectorFontWidth 40" \
    "PrimitiveRender.VectorFontWidth" "Quit" |
    ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

OUT="$WORK/out"
[ "$(grep -c "failed to set magnification, allowed range is 1 to 16" "$OUT")" -eq 1 ] ||
    fail "SShotMag answered before extended access was on"
[ "$(grep -c "Invalid command or variable 'SShotMag'." "$OUT")" -eq 1 ] ||
    fail "SShotMag was not refused before extended access was on"
grep -A2 -xF -- "> SShotMag 4" "$OUT" > "$WORK/mag4"
expect_in "$WORK/mag4" "Magnification set" "SShotMag 4"
expect_in "$WORK/mag4" "Current magnification is x4 (0x0). " "SShotMag 4 query"
expect_in "$WORK/mag4" "X anti-aliasing" "SShotMag 4 sample count"
expect_in "$OUT" "failed to set magnification, allowed range is 1 to 16" "SShotMag 17"
expect_line_after "$OUT" "SShotAADist 0.005" "failed to set min sampling distance, allowed range is 0.01 to 1.00"
expect_line_after "$OUT" "SShotAADist" "Current dist is 0.250 ("
expect_line_after "$OUT" "DebugOverlay.SelectMode" "    current mode is 5 'Input'"
for name in $VARIABLES; do
    expect_line_after "$OUT" "$name" "$name: "
done
expect_line_after "$OUT" "help PrimitiveRender.Activate" \
    "PrimitiveRender.Activate: activate/de-activate the primitive render system"
for pair in DEBUG:true AnimationEvent:false LOS:false Entities:true Physics.Broadphase:false; do
    expect_line_after "$OUT" "PrimitiveRender.${pair%%:*}" "PrimitiveRender.${pair%%:*}: ${pair#*:}"
done
expect_line_after "$OUT" "PrimitiveRender.VectorFontWidth 40" \
    "Could not set floating point variable 'PrimitiveRender.VectorFontWidth' because value specified was outside permitted range."
grep -A2 -xF -- "> PrimitiveRender.VectorFontWidth 40" "$OUT" |
    grep -qxF "Allowed range of PrimitiveRender.VectorFontWidth: [1.0,32.0]" ||
    fail "the refused font width did not name the range 1 to 32"
expect_line_after "$OUT" "PrimitiveRender.VectorFontWidth" "PrimitiveRender.VectorFontWidth: 12.0"
expect_in "$WORK/logfiles/debugger_output.txt" "CycleDebugMode 1 'Input' Index 0 Mode 5" "the overlay's next mode"
expect_in "$WORK/logfiles/dedicated_console.txt" "Magnification set" "the console mirror"

if [ "$FAILURES" -ne 0 ]; then
    echo "--- server output ---"
    cat "$OUT"
    exit 1
fi
echo "PASS"
