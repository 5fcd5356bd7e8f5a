#!/bin/bash
# The AI brains of the generated "TestLevel11" on the real server binary, in a co-op match: the
# level's tank is written with its brain, so once the level has loaded "AI.Actor.Breakpoints.Toggle"
# finds the tank's brain (before it finds none); the tank brain's saved block names a game-scene
# node to start at, which a tank's brain cannot take; and the level's spawn controller spawns one
# AI actor, which the spawn type makes alert (2): "Entity.GetProperty" reads it from its brain.
# Usage: server_vehicle_brains_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_VEHICLE_BRAINS_TEST_INNER:-}" ]; then
    SERVER_VEHICLE_BRAINS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server vehicle brains test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_vehicle_brains_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_VEHICLE_BRAINS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
# The tank's saved block names a game-scene node to start at, which a tank's brain refuses.
EXPECTED_REPORTS+=("tanks don't use GS2, did you set GS2 node to use rather than vehicle start node?"
    "Vesk_Brain::CreateBehaviour - failed to create behaviour")
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's tank (tools/leveldata/talmor_leveldata_vehiclebrains.h).
TANK=8400
# The AI's console items are run from configuration files, as an operator's would be.
printf '%s\n' "AI.Actor.Breakpoints.Toggle $TANK" > "$WORK/toggle.cfg"

since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }

start_server_on_pipe
type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Could not find a brain with owner guid $TANK." || fail "before the level a brain was found"
host_level 2 TestLevel11
start_client a
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Actor $TANK breakpoints disabled." || fail "the tank's brain was not found once the level loaded"

# The game-scene node the tank's brain was told to start at: the framework knows the game-scene
# actor's size, so the vehicle brain itself is asked to build one, and refuses.
wait_for 20 "$ASSERTS" "Talmor_Brain_Vehicle::CreateBehaviourHere tanks don't use GS2" ||
    fail "the tank's brain did not refuse its game-scene start node"

# The spawned actor, as client a was told of it: its game-made GUID.
SPAWNED="$(python3 - "$WORK/a/out" << 'EOF'
import sys, time
end = time.time() + 30
while time.time() < end:
    for line in open(sys.argv[1], errors="replace"):
        words = line.split()
        if len(words) > 9 and words[1:6] == ["create", "id", "152", "class", "32769"] and int(words[9]) >= 10000000:
            print(words[9])
            sys.exit(0)
    time.sleep(0.2)
sys.exit(1)
EOF
)" || fail "client a was not told of a spawned actor"
if [ -n "$SPAWNED" ]; then
    AT=$(size "$OUT")
    type_lines "Entity.GetProperty $SPAWNED Alert State"
    end=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$end" ] && ! since "$AT" | grep -qaF "Alert State: "; do sleep 0.2; done
    since "$AT" | grep -qxF "Alert State: Alert" ||
        fail "the spawned actor's alert state is not the spawn point's 2: $(since "$AT" | grep -aF "Alert State")"
fi

# Its answer to a later command shows the server has handled everything before it.
type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Actor $TANK breakpoints enabled." || fail "the second toggle did not answer"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the level"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_System::ShutdownThis - brains still exist" "$ASSERTS" 2> /dev/null &&
    fail "brains were left when the AI shut down"

[ "$FAILURES" -eq 0 ] && echo "server vehicle brains test passed"
exit "$FAILURES"
