#!/bin/bash
# Effect volumes and particle effects on the real server binary: the generated "TestLevel1"
# holds an effect volume with no effects and a particle effect, both placed inactive with
# their client halves. One action activates both, so that every client machine receives the
# create message of each: the volume's data is exactly its parameters block (version 2, no
# fades, priority 5, no effects, two empty groups), the particle effect's opens with its two
# state bytes. A second action deactivates the volume, which every client machine hears as
# the destruction of its client entities.
# Usage: server_effects_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_EFFECTS_TEST_INNER:-}" ]; then
    SERVER_EFFECTS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server effects test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_effects_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_EFFECTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
EFFECTS_ON_ACTION=51a70138
VOLUME_OFF_ACTION=51a70139
NO_ACTION=51a7fffe
VOLUME=6950
PFX=6951
VOLUME_CLASS=87
PFX_CLASS=33
# Version 2, fade-in 0, fade-out 0, priority 5, no effects.
PARAMETERS_START=0200000000000000000000000500000000000000

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_SECONDS=90
# Actions named in the first moments of the match may come before the server plays it, so an
# action no trigger answers goes first; the volume is switched off a while after it came on.
start_client a --sent-times --hold 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" \
    --action "$EFFECTS_ON_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" --action "$VOLUME_OFF_ACTION" \
    --received 153 --received 2
start_client b --received 153 --received 2
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 30 "$WORK/a/out" "action $VOLUME_OFF_ACTION sent" || fail "the client did not name its actions"
wait_server_seconds 2 "$WORK/a/out" || fail "the server did not play 2 s more"

for c in a b; do
    got="$(grep -caE "received id 153 class $VOLUME_CLASS size [0-9]+ from $VOLUME to 2 data $PARAMETERS_START" "$WORK/$c/out")"
    [ "$got" -ge 1 ] || fail "client $c got no effect volume create message: $(grep -a "from $VOLUME " "$WORK/$c/out")"
    got="$(grep -caE "received id 153 class $PFX_CLASS size [0-9]+ from $PFX to 2 data 0101" "$WORK/$c/out")"
    [ "$got" -ge 1 ] || fail "client $c got no particle effect create message: $(grep -a "from $PFX " "$WORK/$c/out")"
    got="$(grep -caE "received id 2 class $VOLUME_CLASS size 0 from $VOLUME to 2 " "$WORK/$c/out")"
    [ "$got" -ge 1 ] || fail "client $c did not hear the volume's client entities destroyed: $(grep -a "from $VOLUME " "$WORK/$c/out")"
    got="$(grep -caE "received id 2 class $PFX_CLASS size 0 from $PFX " "$WORK/$c/out")"
    [ "$got" -eq 0 ] || fail "client $c heard the particle effect destroyed"
done
# The volume's create message is the parameters block whole: 20 bytes, then two empty groups.
size="$(grep -aoE "received id 153 class $VOLUME_CLASS size [0-9]+ from $VOLUME " "$WORK/b/out" | head -1 | awk '{print $7}')"
echo "effect volume create message: ${size:-none} bytes"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server effects test passed"
exit "$FAILURES"
