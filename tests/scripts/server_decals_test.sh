#!/bin/bash
# Decal settings and decal data on the real server binary: the nine "Render.Decals." console
# variables answer their defaults and the threshold its range; the generated "TestLevel47"
# holds "DCAL" chunks of versions 0 to 5 and then one whose set count runs past its end.
# Loading the level reports that count once in Assert!.txt and nothing else from the decal
# reader or the decal system: the six good chunks load quietly.
# Usage: server_decals_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_DECALS_TEST_INNER:-}" ]; then
    SERVER_DECALS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server decals test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_decals_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_DECALS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's decal chunk whose set count overruns it, and the loader stepping over its rest, on purpose.
EXPECTED_REPORTS=(
    "Decal chunk: 1000000 decal sets do not fit the 17 bytes left"
    "Unexpected end position for chunk DCAL: didn't read 17 bytes of chunk - skipping extra data"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"

start_server_on_pipe

VARIABLES="Render.Decals.RenderDebugInfo:false Render.Decals.ReAddLastDecal:false
Render.Decals.NormalDotThreshold:0.250000 Render.Decals.DebugInfo.RenderBB:true
Render.Decals.DebugInfo.RenderClipBox:true Render.Decals.DebugInfo.RenderRejectedEnvPolys:false
Render.Decals.DebugInfo.RenderAcceptedEnvPolys:false Render.Decals.DebugInfo.RenderClippedPolys:true
Render.Decals.DebugInfo.RenderAxis:true"
# The settings are debug variables: the console reaches them once it is allowed to.
type_lines "DVS.AllowFromConsole 1"
for pair in $VARIABLES; do type_lines "${pair%%:*}"; done
type_lines "help Render.Decals.NormalDotThreshold" "Render.Decals.NormalDotThreshold 1.5" \
    "Render.Decals.NormalDotThreshold"
wait_for 60 "$OUT" "Render.Decals.NormalDotThreshold: 0.250000" 2 || fail "the threshold was not read twice"

host_level 2 TestLevel47

CLIENT_SECONDS=60
start_client a
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# Players who leave while the level still loads leave the server nobody to start the match for,
# which it reports: the clients stay until the match has started for both.
wait_all 60 " id 32862 class 0 size 12 from " "$WORK/a/out" "$WORK/b/out" ||
    fail "START_MATCH did not reach both clients"
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

for pair in $VARIABLES; do
    name="${pair%%:*}"
    value="${pair#*:}"
    [ "$(answer "$OUT" "$name" | plain | grep -av '^$' | head -n 1)" = "$name: $value" ] ||
        fail "'$name' answered '$(answer "$OUT" "$name" | head -n 2)', not '$name: $value'"
done
answer "$OUT" "help Render.Decals.NormalDotThreshold" | plain |
    grep -qxF "Allowed range of Render.Decals.NormalDotThreshold: [0.0,1.0]" ||
    fail "the threshold's range: $(answer "$OUT" "help Render.Decals.NormalDotThreshold")"
[ "$(answer "$OUT" "Render.Decals.NormalDotThreshold" | plain | grep -caxF "Render.Decals.NormalDotThreshold: 0.250000")" -ge 1 ] ||
    fail "the threshold took 1.5: $(answer "$OUT" "Render.Decals.NormalDotThreshold")"
[ "$(plain < "$OUT" | grep -caxF "Render.Decals.NormalDotThreshold: 0.250000")" -eq 2 ] ||
    fail "the threshold did not stay 0.25 after 1.5 was refused"

# Each report names its source file: the overrun set count is the decals' only report.
got="$(grep -caF "1000000 decal sets do not fit" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 1 ] || fail "the overrun set count was reported ${got:-0} times, not once"
got="$(grep -caE "kelto_(chunk_decals|decal_[a-z]+)\.cpp @ " "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 1 ] || fail "the decals made ${got:-0} reports, not one: $(grep -a -B4 -E "kelto_(chunk_decals|decal_[a-z]+)\.cpp @ " "$ASSERTS")"

[ "$FAILURES" -eq 0 ] && echo "server decals test passed"
exit "$FAILURES"
