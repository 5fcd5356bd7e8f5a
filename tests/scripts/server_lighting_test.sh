#!/bin/bash
# The lighting at a point on the real server binary. "TestLevel45" is "TestLevel1" (its lighting
# samples, the active sunlight 7150 and its fade) with a second active sunlight (GUID 11250).
# The six light-type switches are on; a match with two test clients' actors, whose light values
# are sampled every frame, reports the second sun once in Assert!.txt, no missing samples (the
# level carries them) and no code bug, while the sunlight's fade still reaches both clients.
# Usage: server_lighting_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LIGHTING_TEST_INNER:-}" ]; then
    SERVER_LIGHTING_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_lighting_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LIGHTING_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The level's second active sun is reported, as the test asks.
EXPECTED_REPORTS+=("Multiple suns active simultaneously, only one will be drawn.")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
LIGHT=7150
FADE_ACTION=51a70150
FADE_DATA="0000803f0000003f0000803e00000000000000000000803f01000000"
TWO_SUNS="Multiple suns active simultaneously, only one will be drawn."
NO_SAMPLES="There are no GI samples. Please flag level and/or select Recalc Entity GI Solution in the GI mode."

start_server_on_pipe

TYPES="Cuboid Sphere SphereSegment Sunlight Spotlight Projector"
# The switches are debug-variable items: the console reaches them once it is let.
type_lines "DVS.AllowFromConsole 1"
for t in $TYPES; do type_lines "Render.Deferred.LightTypes.$t"; done
for t in $TYPES; do
    wait_for 60 "$OUT" "Render.Deferred.LightTypes.$t: " || fail "no answer for Render.Deferred.LightTypes.$t"
    expect_answer "$OUT" "Render.Deferred.LightTypes.$t" "Render.Deferred.LightTypes.$t: true"
done

# The deferred renderer's items: defaults, the shared stencil switch, the fade start's range.
DEFERRED_DEFAULTS="Render.Deferred.ShowBuffers:false Render.Analysis.UseStencilBuffer:true Render.Deferred.ShowPhotons:false Render.Deferred.UseStencilBuffer:true Render.Deferred.ShowStencils:false Render.Deferred.ShowProjectors:false Render.Shadows.ShadowFadeStart:0.250000 Render.Shadows.ShadowFadeEnd:0.125000 Render.Analysis.LightingStats:false"
for pair in $DEFERRED_DEFAULTS; do type_lines "${pair%%:*}"; done
type_lines "Render.Analysis.UseStencilBuffer 0" "Render.Deferred.UseStencilBuffer" \
    "Render.Shadows.ShadowFadeStart 0.005" "Render.Shadows.ShadowFadeStart 1.5" "Render.Shadows.ShadowFadeStart 0.01" \
    "Render.Shadows.ShadowFadeStart" "Render.Shadows.ShadowFadeStart 0.25" "Render.Analysis.UseStencilBuffer 1"
wait_for 60 "$OUT" "Render.Shadows.ShadowFadeStart: 0.010000" || fail "no answer for the fade start's range"
for pair in $DEFERRED_DEFAULTS; do
    name="${pair%%:*}"
    [ "$(answer "$OUT" "$name" | head -n 1)" = "$name: ${pair#*:}" ] ||
        fail "'$name' answered '$(answer "$OUT" "$name")', not '$name: ${pair#*:}'"
done
[ "$(answer "$OUT" "Render.Deferred.UseStencilBuffer" | tail -n 1)" = "Render.Deferred.UseStencilBuffer: false" ] ||
    fail "the analysis stencil switch is not the deferred one: $(answer "$OUT" "Render.Deferred.UseStencilBuffer")"
for value in 0.005 1.5; do
    answer "$OUT" "Render.Shadows.ShadowFadeStart $value" | grep -qaF "outside permitted range" ||
        fail "the fade start took $value"
done
[ "$(answer "$OUT" "Render.Shadows.ShadowFadeStart" | tail -n 1)" = "Render.Shadows.ShadowFadeStart: 0.010000" ] ||
    fail "the fade start did not take 0.01: $(answer "$OUT" "Render.Shadows.ShadowFadeStart")"

host_level 2 TestLevel45
CLIENT_SECONDS=90
# Each message line ends with the server's stamp (--sent-times): the match's play is measured
# on the server's own frames.
start_client a --action-wait 3 --action "$FADE_ACTION" --sent-times
start_client b --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 60 "$WORK/a/out" " sent " || fail "client a heard nothing of the match"
PLAY_START="$(awk '$(NF - 1) == "sent" { print $NF; exit }' "$WORK/a/out")"
wait_for 60 "$WORK/a/out" "action $FADE_ACTION sent" || fail "client a did not name the fade's action"
for c in a b; do
    wait_for 60 "$WORK/$c/out" " id 85 class 0 size 28 from $LIGHT to 2 data $FADE_DATA" ||
        fail "the fade did not reach client $c"
done
wait_for 30 "$ASSERTS" "$TWO_SUNS" || fail "the second sun was not reported"
# A fade end above the start is lowered under it by the next rendered frame.
type_lines "Render.Shadows.ShadowFadeStart 0.1" "Render.Shadows.ShadowFadeEnd 0.5"
FADE_END=""
ASKED=$(plain < "$OUT" | grep -caF "Render.Shadows.ShadowFadeEnd: ")
for _ in $(seq 1 50); do
    type_lines "Render.Shadows.ShadowFadeEnd"
    ASKED=$((ASKED + 1))
    wait_for 60 "$OUT" "Render.Shadows.ShadowFadeEnd: " "$ASKED" || break
    FADE_END="$(plain < "$OUT" | grep -a "^Render.Shadows.ShadowFadeEnd: " | tail -n 1)"
    [ "$FADE_END" = "Render.Shadows.ShadowFadeEnd: 0.099000" ] && break
    sleep 0.2
done
[ "$FADE_END" = "Render.Shadows.ShadowFadeEnd: 0.099000" ] || fail "the fade end stayed '$FADE_END'"
# The match plays on for 20 s of the server's play with both actors sampling their light every frame.
wait_server_stamp 20 "$PLAY_START" "$WORK/a/out" || fail "client a did not see the server play 20 s"
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

count() { grep -caF -- "$1" "$ASSERTS" 2> /dev/null; }
[ "$(count "$TWO_SUNS")" -eq 1 ] || fail "the second sun was reported $(count "$TWO_SUNS") times"
[ "$(count "$NO_SAMPLES")" -eq 0 ] || fail "the level's lighting samples were reported missing $(count "$NO_SAMPLES") times"
if grep -qaF "Code bug" "$ASSERTS" 2> /dev/null; then
    fail "code bugs were reported: $(grep -aF "Code bug" "$ASSERTS" | sort | uniq -c | head -5)"
fi

if [ "$FAILURES" -ne 0 ]; then
    echo "--- server output ---"
    plain < "$OUT" | tail -30
    exit 1
fi
echo "server lighting test passed"
