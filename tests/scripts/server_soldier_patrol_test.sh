#!/bin/bash
# Soldiers setting out over the waypoint graph on the real server binary, in a hosted match on the
# generated "TestLevel9" (the floor's graph of TestLevel1, 5 by 5 waypoints from -8 to 8): the
# german soldier 8302 at (-8, 0, 8) runs a Wander tree (radius 10 m around where it starts, waits
# of 1 to 2 s), and the soldiers 8303 at (4, 0, 8) and 8304 at (8, 0, 8) a Use Guard Zone tree over
# the zone 8305 of the guard points 8306 at (4, 0, 0) and 8307 at (8, 0, 0). Each faces +z, so
# everywhere it may walk to lies behind or beside it. Asked once a second for 10 s from the first
# answers: the two guard points are occupied at once (each guard holds at most one), the test
# client receives the AI turn move (186, 64 bytes: the move's hash 0x006B58A5, the angle at byte
# 60, at least the turning cosine's 1.16 rad) from each of the three soldiers as its walk starts,
# and the wanderer is never farther than 10 m from its start.
# (The actors play no animations yet, and a server actor walks only by its animation's root
# motion: none of them leaves its place so far.)
# Usage: server_soldier_patrol_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SOLDIER_PATROL_TEST_INNER:-}" ]; then
    SERVER_SOLDIER_PATROL_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server soldier patrol test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_soldier_patrol_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SOLDIER_PATROL_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
SAMPLES="$WORK/samples"
# The level's soldiers (tools/leveldata/talmor_leveldata_soldiermovement.h).
WANDERER=8302
GUARDS=(8303 8304)
SOLDIERS=("$WANDERER" "${GUARDS[@]}")
GUARD_POINTS=(8306 8307)

start_server_on_pipe
host_level 2 TestLevel9
start_client a --received 186
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# One line appended to SAMPLES: the seconds since the first, the soldiers' positions (x y z each,
# in SOLDIERS' order) and whether each guard point is occupied (1 or 0); false when the server
# does not answer everything in 5 s.
FIRST_SAMPLE=""
sample_state() {
    local at before soldier point positions occupied
    at="$(stat -c %s "$OUT")"
    before="$(plain < "$OUT" | grep -caE "^(Position|Is Occupied): ")"
    for soldier in "${SOLDIERS[@]}"; do type_lines "Entity.GetProperty $soldier Position"; done
    for point in "${GUARD_POINTS[@]}"; do type_lines "Entity.GetProperty $point Is Occupied"; done
    local end=$((SECONDS + 5))
    while [ "$(plain < "$OUT" | grep -caE "^(Position|Is Occupied): ")" -lt $((before + ${#SOLDIERS[@]} + ${#GUARD_POINTS[@]})) ]; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
    positions="$(tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n "${#SOLDIERS[@]}" |
        sed -E 's/^Position: //; s/,/ /g' | tr '\n' ' ')"
    occupied="$(tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Is Occupied: " | head -n "${#GUARD_POINTS[@]}" |
        sed -E 's/^Is Occupied: //; s/^(true|1)$/1/I; s/^(false|0)$/0/I' | tr '\n' ' ')"
    [ -n "$FIRST_SAMPLE" ] || FIRST_SAMPLE="$SECONDS"
    echo "$((SECONDS - FIRST_SAMPLE)) $positions $occupied" >> "$SAMPLES"
}

# The first answers come once the soldiers exist; then one a second for 10 s.
for _ in $(seq 20); do
    sample_state && break
    sleep 1
done
[ -n "$FIRST_SAMPLE" ] || { fail "the soldiers did not answer"; exit 1; }
while [ $((SECONDS - FIRST_SAMPLE)) -lt 10 ]; do
    sleep 1
    sample_state || fail "the soldiers did not answer"
done
# A loaded machine runs fewer frames, and a soldier may set out after the samples: each one's
# first turn is waited for (the check below judges what came).
turn_until=$((SECONDS + 60))
for soldier in "${SOLDIERS[@]}"; do
    until plain < "$WORK/a/out" | grep -qaE "received id 186 class [0-9]+ size 64 from $soldier "; do
        [ "$SECONDS" -lt "$turn_until" ] || break
        sleep 0.5
    done
done
end_clients

python3 - "$SAMPLES" "$WORK/a/out" "${SOLDIERS[@]}" << 'PY' || fail "the soldiers did not wander and guard: $(tr '\n' ';' < "$SAMPLES")"
import math, re, struct, sys
samples, client, soldiers = sys.argv[1], sys.argv[2], sys.argv[3:]
rows = [line.split() for line in open(samples) if line.strip()]
wanderer_home = (-8.0, 0.0, 8.0)
ok = True
def flat(a, b):
    return math.hypot(a[0] - b[0], a[2] - b[2])
if not rows or any(len(r) != 12 for r in rows):
    print("a sample without three positions and two occupied states"); sys.exit(1)
farthest = max(flat([float(x) for x in r[1:4]], wanderer_home) for r in rows)
if farthest > 10.0:
    print(f"the wanderer went {farthest:.2f} m from its home"); ok = False
# Each guard holds at most one point: both held at once are held by the two guards.
if not any(r[10] == "1" and r[11] == "1" for r in rows):
    print("the two guard points were never occupied at once"); ok = False
# Every walk starts with the AI turn move: what a soldier may walk to lies behind or beside it.
turn_hash = 0x006B58A5
turned = set()
for line in open(client, errors="replace"):
    m = re.search(r"received id 186 class \d+ size 64 from (\d+) to 2 data ([0-9a-fA-F]{128})", line)
    if not m:
        continue
    data = bytes.fromhex(m.group(2))
    angle = struct.unpack_from("<f", data, 60)[0]
    if struct.unpack_from("<I", data, 0)[0] == turn_hash and abs(angle) >= math.acos(0.4):
        turned.add(m.group(1))
for soldier in soldiers:
    if soldier not in turned:
        print(f"soldier {soldier} did not turn to walk"); ok = False
sys.exit(0 if ok else 1)
PY

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Vesk_Brain::ShutdownStatic" "$ASSERTS" 2> /dev/null && fail "behaviours were left at Quit"

[ "$FAILURES" -eq 0 ] && echo "server soldier patrol test passed"
exit "$FAILURES"
