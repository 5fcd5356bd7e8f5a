#!/bin/bash
# The particle system on the real server binary. Its two console items answer and keep their
# ranges; the generated "TestLevel2" fills the four template stores of its bank (two particle,
# one source, one trail and two effect templates); in the match, "Render.PFX.DumpStats 1"
# makes the next frame's dependency update write both statistics files into the log folder
# and set the item back to false. The generated particle-effect group is built when the match's
# player initialisation begins, without a report.
# Usage: server_particle_system_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PARTICLE_SYSTEM_TEST_INNER:-}" ]; then
    SERVER_PARTICLE_SYSTEM_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server particle system test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_particle_system_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_PARTICLE_SYSTEM_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
EFFECTS="$WORK/logfiles/pfx_effect_stats.txt"
SOURCES="$WORK/logfiles/pfx_source_stats.txt"
HEADER="$(printf 'ID\tGUID\tTemplate Name\tParticles\tMax particles\tState\tVisible\tUpdating')"
TOTALS="$(printf 'totals: 0\t0\t0.0')"

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1" "Render.PFX.MaxLightingLuminance" "Render.PFX.MaxLightingLuminance 20" \
    "Render.PFX.MaxLightingLuminance 2.5" "Render.PFX.MaxLightingLuminance" "Render.PFX.DumpStats" \
    "Render.FSFX.PrintRenderedFSFX" "Render.FSFX.PrintRenderedFSFX 1" "Render.FSFX.PrintRenderedFSFX"
host_level 2 TestLevel2
got="$(plain < "$OUT" | grep -aF "Render.PFX.MaxLightingLuminance: " | head -1)"
[ "$got" = "Render.PFX.MaxLightingLuminance: 1.000000" ] || fail "the luminance bound does not start at 1: $got"
answer "$OUT" "Render.PFX.MaxLightingLuminance 20" | grep -qF "Allowed range of Render.PFX.MaxLightingLuminance: [0.1,16.0]" ||
    fail "20 was not refused with the luminance's range: $(answer "$OUT" "Render.PFX.MaxLightingLuminance 20")"
got="$(plain < "$OUT" | grep -aF "Render.PFX.MaxLightingLuminance: " | tail -1)"
[ "$got" = "Render.PFX.MaxLightingLuminance: 2.500000" ] || fail "a value in range was not taken: $got"
expect_answer "$OUT" "Render.PFX.DumpStats" "Render.PFX.DumpStats: false"
# The full-screen effects' listing switch starts off and takes 1 (nothing is drawn or listed here).
wait_for 20 "$OUT" "Render.FSFX.PrintRenderedFSFX: " 2 || fail "the full-screen listing switch did not answer twice"
got="$(plain < "$OUT" | grep -aF "Render.FSFX.PrintRenderedFSFX: " | tr '\n' ' ')"
[ "$got" = "Render.FSFX.PrintRenderedFSFX: false Render.FSFX.PrintRenderedFSFX: true " ] ||
    fail "the full-screen listing switch did not start off and take 1: $got"
[ -e "$EFFECTS" ] && fail "the statistics were written before they were asked for"

CLIENT_SECONDS=90
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

type_lines "Memory.ResourceSet.Kelto_PFX_Particle_Template.__Size" "Memory.ResourceSet.Kelto_PFX_Source_Template.__Size" \
    "Memory.ResourceSet.Kelto_PFX_Trail_Template.__Size" "Memory.ResourceSet.Kelto_PFX_Effect_Template.__Size"
wait_for 20 "$OUT" "Memory.ResourceSet.Kelto_PFX_Effect_Template.__Size:" || fail "the effect store's size did not answer"
for pair in Particle:2 Source:1 Trail:1 Effect:2; do
    kind="${pair%%:*}"
    got="$(plain < "$OUT" | grep -aF "Memory.ResourceSet.Kelto_PFX_${kind}_Template.__Size:" | tail -1)"
    [ "$got" = "Memory.ResourceSet.Kelto_PFX_${kind}_Template.__Size: ${pair##*:}" ] ||
        fail "the ${kind} store does not hold the level's ${pair##*:}: $got"
done

type_lines "Render.PFX.DumpStats 1"
wait_for 20 "$EFFECTS" "totals:" || fail "no frame wrote the effect statistics"
wait_for 5 "$SOURCES" "Template Name" || fail "no frame wrote the source statistics"
# The item is set back by the frame that wrote the files; asked afterwards it answers false.
type_lines "Render.PFX.DumpStats"
wait_for 20 "$OUT" "Render.PFX.DumpStats: " 2 || fail "the dump switch did not answer again"
got="$(plain < "$OUT" | grep -aF "Render.PFX.DumpStats: " | tail -1)"
[ "$got" = "Render.PFX.DumpStats: false" ] || fail "the dump switch was not set back: $got"

got="$(plain < "$LOG" | grep -caF "PFX Group")"
[ "$got" -eq 0 ] || fail "the generated particle-effect group was reported $got times"
EFFECT_LINES="$(plain < "$EFFECTS" | grep -av '^$')"
[ "$(head -1 <<< "$EFFECT_LINES")" = "$HEADER" ] || fail "the effect file begins '$(head -1 <<< "$EFFECT_LINES")'"
[ "$(tail -1 <<< "$EFFECT_LINES")" = "$TOTALS" ] || fail "the effect file ends '$(tail -1 <<< "$EFFECT_LINES")'"
[ "$(plain < "$SOURCES" | grep -av '^$' | head -1)" = "$HEADER" ] || fail "the source file has no header line"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
status=$?
SERVER_PID=""
[ "$status" -eq 0 ] || fail "the server ended with status $status"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server particle system test passed"
