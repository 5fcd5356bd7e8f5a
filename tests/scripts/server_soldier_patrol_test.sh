#!/bin/bash
# Soldiers walking over the waypoint graph on the real server binary, in a hosted match on the
# generated "TestLevel9" (the floor's graph of TestLevel1, 5 by 5 waypoints from -8 to 8): the
# german soldier 8302 at (-8, 0, 8) runs a Wander tree (radius 10 m around where it starts, waits
# of 1 to 2 s), and the soldiers 8303 at (4, 0, 8) and 8304 at (8, 0, 8) a Use Guard Zone tree over
# the zone 8305 of the guard points 8306 at (4, 0, 0) and 8307 at (8, 0, 0). Their bodies are the
# animated soldiers' skin, whose walk's root track carries a server actor 1.5 m a second. Each
# faces +z, so everywhere it may walk to lies behind or beside it.
# Asked about once a second from the first answers until 10 s of the server's play after the first
# soldier set out (on a loaded machine, until the guards are placed, at most 30 s):
# - within those 10 s the wanderer's position has changed, and it is never farther than 10 m
#   from its start;
# - at their end the two guards stand within 1 m of different guard points, both occupied;
# - the test client receives the AI turn move (186, 64 bytes: the move's hash 0x006B58A5, the
#   angle at byte 60, at least the turning cosine's 1.16 rad) from each of the three soldiers as
#   its walk starts.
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
REPORT_CHECK_TEST_DEFAULT=on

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
# Each message line ends with the server's stamp (--sent-times): the samples are timed by the
# server's own clock, however slowly a loaded machine plays.
start_client a --received 186 --sent-times
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The server's latest stamp that client a has heard.
server_now() { awk '$(NF - 1) == "sent" { t = $NF } END { print t + 0 }' "$WORK/a/out"; }
# The whole seconds of the server's play since the first sample.
since_first() { awk -v now="$(server_now)" -v first="$FIRST_SAMPLE" 'BEGIN { printf "%d", now - first }'; }
# One line appended to SAMPLES: the server's seconds since the first (its last stamp client a
# heard once the answers came), the soldiers' positions (x y z each, in SOLDIERS' order) and
# whether each guard point is occupied (1 or 0); false when the server does not answer
# everything in 60 s (a bound on a hang).
FIRST_SAMPLE=""
sample_state() {
    local at before soldier point positions occupied
    at="$(stat -c %s "$OUT")"
    before="$(plain < "$OUT" | grep -caE "^(Position|Is Occupied): ")"
    for soldier in "${SOLDIERS[@]}"; do type_lines "Entity.GetProperty $soldier Position"; done
    for point in "${GUARD_POINTS[@]}"; do type_lines "Entity.GetProperty $point Is Occupied"; done
    local end=$((SECONDS + 60))
    while [ "$(plain < "$OUT" | grep -caE "^(Position|Is Occupied): ")" -lt $((before + ${#SOLDIERS[@]} + ${#GUARD_POINTS[@]})) ]; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
    positions="$(tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n "${#SOLDIERS[@]}" |
        sed -E 's/^Position: //; s/,/ /g' | tr '\n' ' ')"
    occupied="$(tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Is Occupied: " | head -n "${#GUARD_POINTS[@]}" |
        sed -E 's/^Is Occupied: //; s/^(true|1)$/1/I; s/^(false|0)$/0/I' | tr '\n' ' ')"
    local now
    now="$(server_now)"
    [ -n "$FIRST_SAMPLE" ] || FIRST_SAMPLE="$now"
    echo "$(awk -v now="$now" -v first="$FIRST_SAMPLE" 'BEGIN { printf "%.2f", now - first }') $positions $occupied" >> "$SAMPLES"
}

# The first answers come once the soldiers exist (and client a has heard the server); then about
# one a second. A loaded machine may take a while to find the first route, so the 10 s are
# counted from the first sample in which any soldier has left its place (up to a minute of the
# server's play after the first answers).
wait_for 60 "$WORK/a/out" " sent " || fail "client a heard nothing of the match"
for _ in $(seq 20); do
    sample_state && break
    sleep 1
done
[ -n "$FIRST_SAMPLE" ] || { fail "the soldiers did not answer"; exit 1; }
# The whole seconds of the first sample in which a soldier stands 0.25 m or more from where it
# stood in the first.
set_out_at() {
    awk 'NR == 1 { for (i = 2; i <= 10; ++i) p[i] = $i; next }
         { for (i = 2; i <= 10; i += 3) { dx = $i - p[i]; dz = $(i + 2) - p[i + 2];
               if (dx * dx + dz * dz >= 0.0625) { printf "%d\n", $1; exit } } }' "$SAMPLES"
}
# Whether the last sample has each guard within 1 m of a guard point of its own, both points held.
guards_placed() {
    tail -n 1 "$SAMPLES" | awk '
        function d(x, z, px, pz) { return sqrt((x - px) ^ 2 + (z - pz) ^ 2) }
        { a4 = d($5, $7, 4, 0); a8 = d($5, $7, 8, 0); b4 = d($8, $10, 4, 0); b8 = d($8, $10, 8, 0);
          ok = (a4 <= 1 && b8 <= 1) || (a8 <= 1 && b4 <= 1);
          exit !(ok && $11 == "1" && $12 == "1") }'
}
HANG_BOUND=$((SECONDS + 120))
while [ "$SECONDS" -lt "$HANG_BOUND" ]; do
    sleep 1
    sample_state || fail "the soldiers did not answer"
    SET_OUT="$(set_out_at)"
    if [ -n "$SET_OUT" ]; then
        # Ten seconds judge a quiet machine; a loaded one runs the game slower than the server's
        # clock, so the guards get up to 30 s of it to reach their points.
        if [ "$(since_first)" -ge $((SET_OUT + 10)) ]; then
            guards_placed && break
            [ "$(since_first)" -lt $((SET_OUT + 30)) ] || break
        fi
    else
        [ "$(since_first)" -lt 60 ] || break
    fi
done
# Each soldier's first turn came as it set out; a loaded machine may deliver it late.
turn_until=$((SECONDS + 30))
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
guard_points = [(4.0, 0.0, 0.0), (8.0, 0.0, 0.0)]
ok = True
def flat(a, b):
    return math.hypot(a[0] - b[0], a[2] - b[2])
def at(row, i):
    return [float(x) for x in row[1 + 3 * i:4 + 3 * i]]
if len(rows) < 2 or any(len(r) != 12 for r in rows):
    print("too few samples, or one without three positions and two occupied states"); sys.exit(1)
first = rows[0]
set_out = next((int(float(r[0])) for r in rows[1:] if any(flat(at(r, i), at(first, i)) >= 0.25 for i in range(3))), None)
if set_out is None:
    print("no soldier left its place"); sys.exit(1)
window = [r for r in rows if float(r[0]) <= set_out + 10]
last = rows[-1]
print(f"the first soldier set out in the sample of {set_out} s; judged at {last[0]} s")
farthest = max(flat(at(r, 0), wanderer_home) for r in rows)
if farthest > 10.0:
    print(f"the wanderer went {farthest:.2f} m from its home"); ok = False
moved = max(flat(at(r, 0), wanderer_home) for r in window)
if moved < 1.0:
    print(f"the wanderer came no farther than {moved:.2f} m from its home in 10 s"); ok = False
# Each guard beside a point of its own, and the zone's two points held.
nearest = []
for g in (1, 2):
    p = at(last, g)
    d, k = min((flat(p, q), k) for k, q in enumerate(guard_points))
    nearest.append(k)
    if d > 1.0:
        print(f"guard {soldiers[g]} stands {d:.2f} m from the nearest guard point"); ok = False
if nearest[0] == nearest[1]:
    print("both guards stand at the same guard point"); ok = False
if not (last[10] == "1" and last[11] == "1"):
    print("the two guard points are not both occupied"); ok = False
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
