#!/bin/bash
# Trees that act on their owner through the brain, on the real server binary, in a hosted
# match on the generated "TestLevel6". Object A's tree is a Serial of a Teleport To (a constant
# position and orientation), a Play Dialogue and a Play Sound Event of constant hashes: its
# position becomes the target, and the test client receives the teleport (184, 28 bytes), the
# dialogue event (178, 8 bytes: the hash and a 0 byte) and the sound event (191, 4 bytes: the
# hash) from the object. Object B's tree plays hash 0 for both, which sends neither.
# Usage: server_action_trees_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ACTION_TREES_TEST_INNER:-}" ]; then
    SERVER_ACTION_TREES_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server action trees test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_action_trees_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ACTION_TREES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's objects and hashes (tools/leveldata/talmor_leveldata_actiontrees.h).
OBJECT_A=8130
OBJECT_B=8131
# Little-endian: 0xD1A10601 and 0x50DE0602.
DIALOGUE_DATA="0106a1d100"
SOUND_DATA="0206de50"

start_server_on_pipe
host_level 2 TestLevel6
start_client a --received 184 --received 178 --received 191
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The brain runs once the object's client copy exists: the client sees the three messages.
CLIENT_OUT="$WORK/a/out"
wait_for 30 "$CLIENT_OUT" "received id 191 " || fail "the client received no sound event: $(grep -a "received" "$CLIENT_OUT" | tail -3)"
grep -qaE "received id 184 class [0-9]+ size 28 from $OBJECT_A to 2 " "$CLIENT_OUT" ||
    fail "the client received no 28-byte teleport of object A: $(grep -a "received id 184" "$CLIENT_OUT" | tail -3)"
grep -qaiE "received id 178 class [0-9]+ size 8 from $OBJECT_A to 2 data $DIALOGUE_DATA" "$CLIENT_OUT" ||
    fail "the client received no dialogue event of object A: $(grep -a "received id 178" "$CLIENT_OUT" | tail -3)"
grep -qaiE "received id 191 class [0-9]+ size 4 from $OBJECT_A to 2 data $SOUND_DATA" "$CLIENT_OUT" ||
    fail "the client received no sound event of object A: $(grep -a "received id 191" "$CLIENT_OUT" | tail -3)"
grep -qaE "received id (178|191) class [0-9]+ size [0-9]+ from $OBJECT_B " "$CLIENT_OUT" &&
    fail "object B's hash 0 sent a dialogue or sound event: $(grep -a "from $OBJECT_B " "$CLIENT_OUT" | tail -3)"

# The server's copy stands at the target (38, -0.5, 36), asked until it answers, 10 s at most.
position=""
for _ in $(seq 20); do
    at="$(stat -c %s "$OUT")"
    type_lines "Entity.GetProperty $OBJECT_A Position"
    if wait_for 1 "$OUT" "Position: " "$(($(plain < "$OUT" | grep -caE "^Position: ") + 1))"; then
        position="$(tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n 1)"
        [ -n "$position" ] && break
    fi
done
[ -n "$position" ] || fail "object A did not answer its position"
python3 - "$position" << 'PY' || fail "object A is not at the teleport's target: $position"
import re, sys
numbers = [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?(?:e-?\d+)?", sys.argv[1])]
target = (38.0, -0.5, 36.0)
sys.exit(0 if len(numbers) >= 3 and all(abs(a - b) < 0.6 for a, b in zip(numbers[:3], target)) else 1)
PY

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_Brain::ShutdownStatic" "$ASSERTS" 2> /dev/null && fail "behaviours were left at Quit"

[ "$FAILURES" -eq 0 ] && echo "server action trees test passed"
exit "$FAILURES"
