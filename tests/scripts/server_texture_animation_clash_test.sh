#!/bin/bash
# Texture animations and the instancing settings on the real server binary. "Entity.Instancing.Enabled"
# answers 1 and "Entity.Instancing.MultipleStripInstancingThreshold" 2, refusing 11. The generated
# "TestLevel38" holds two "TXAN" chunks whose names ("Water_az", "Water_b[") differ but share one
# hash: hosting it keeps the first in the texture-animation set and reports the second, once. Its
# texture-animation controller (animation 0x51A79EB6, sequence 2, speed 1.5) still tells every
# client machine its state after the load (animation, speed x 100 = 150, sequence 2).
# Usage: server_texture_animation_clash_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TEXTURE_ANIMATION_CLASH_TEST_INNER:-}" ]; then
    SERVER_TEXTURE_ANIMATION_CLASH_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server texture animation clash test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_texture_animation_clash_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TEXTURE_ANIMATION_CLASH_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's two texture animations whose names share a hash ID, on purpose.
EXPECTED_REPORTS=(
    "Texture animations 'Water_az' and 'Water_b[' share the same hash ID."
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's controller (tools/leveldata/talmor_leveldata_textureanimation.h).
CONTROLLER=9960
CONTROLLER_CLASS=43
# The animation 0x51A79EB6, 150 as 16 bits, 2 and the padding byte, in wire order.
STATE=b69ea75196000200
CLASH="Texture animations 'Water_az' and 'Water_b[' share the same hash ID."

start_server_on_pipe

type_lines "DVS.AllowFromConsole 1" "Entity.Instancing.Enabled" "Entity.Instancing.MultipleStripInstancingThreshold" \
    "Entity.Instancing.MultipleStripInstancingThreshold 11" "Entity.Instancing.MultipleStripInstancingThreshold"
host_level 2 TestLevel38

CLIENT_SECONDS=60
start_client a --received 176 --sent-times
start_client b --received 176 --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

RECEIVED="received id 176 class $CONTROLLER_CLASS size 8 from $CONTROLLER to "
for c in a b; do wait_for 30 "$WORK/$c/out" "$RECEIVED" 1 || fail "client $c got no texture-animation state"; done
# A second more of the server's play, so that a second state would show.
for c in a b; do
    wait_server_seconds 1 "$WORK/$c/out" || fail "client $c did not see the server play a second more"
done
for c in a b; do
    all="$(grep -caF "$RECEIVED" "$WORK/$c/out")"
    right="$(grep -aF "$RECEIVED" "$WORK/$c/out" | grep -caE " data ${STATE}( sent [0-9.]+)?\$")"
    [ "$all" -eq 1 ] && [ "$right" -eq 1 ] ||
        fail "client $c got $all states ($right of them $STATE), not one: $(grep -a 'id 176' "$WORK/$c/out")"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

expect_answer "$OUT" "Entity.Instancing.Enabled" "Entity.Instancing.Enabled: true"
expect_answer "$OUT" "Entity.Instancing.MultipleStripInstancingThreshold" \
    "Entity.Instancing.MultipleStripInstancingThreshold: 2" "Entity.Instancing.MultipleStripInstancingThreshold: 2"
# A console line holds 127 characters: with this long name the refusal goes on over a second line.
expect_answer "$OUT" "Entity.Instancing.MultipleStripInstancingThreshold 11" \
    "Could not set integer variable 'Entity.Instancing.MultipleStripInstancingThreshold' because value specified was outside " \
    "permitted range." \
    "Allowed range of Entity.Instancing.MultipleStripInstancingThreshold: [2,10]"

# The store kept the first spelling and refused the second, once.
got="$(grep -caF "$CLASH" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 1 ] || fail "the hash clash was reported ${got:-0} times, not once"
grep -qaF "Tried to GetCurrentResourceBank() when there is none currently set" "$ASSERTS" 2> /dev/null &&
    fail "a texture animation was kept outside every resource bank"

[ "$FAILURES" -eq 0 ] && echo "server texture animation clash test passed"
exit "$FAILURES"
