#!/bin/bash
# The level's spawners on the real server binary, in a co-op match on the generated
# "TestLevel1". A co-op spawn controller keeps three drones (physical objects of a blueprint
# whose class is 2) in play at its two spawn points, one a second; an action has it destroy
# them, after which it spawns three more and, with the sixth of its six, tells the server of
# the incoming wave, which every client hears of once; then it spawns nothing more. Another
# action has a lone spawn point spawn one drone where it stands.
# Usage: server_spawners_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SPAWNERS_TEST_INNER:-}" ]; then
    SERVER_SPAWNERS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server spawners test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_spawners_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SPAWNERS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
# The level's spawners and the actions that drive them (tools/leveldata/talmor_leveldata_writer.h).
CONTROLLER=6200
DESTROY_ACTION=51a700c0
LONE_SPAWN_ACTION=51a700c1

since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }

start_server_on_pipe

host_level 2 TestLevel1

# The destroying action comes once the test has seen the first three drones out and counted
# (a line in the gate file), the lone point's action right after it.
# The gaps are measured from the server's own stamps (--sent-times), not from when a loaded
# machine let the clients read them.
GATE="$WORK/gate"
start_client a --sent-times --hold 2 --action-gate "$GATE" --gated-action "$DESTROY_ACTION" --action "$LONE_SPAWN_ACTION"
start_client b --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# The three drones the controller keeps in play, then its counts.
wait_for 60 "$WORK/a/out" "create id 152 class 2 " 3 || fail "client a did not get three drones"
AT=$(size "$OUT")
type_lines_and_wait 60 "Entity.GetProperty $CONTROLLER Num In Play" "Entity.GetProperty $CONTROLLER Total Num Spawned" ||
    fail "the server did not answer"
since "$AT" | grep -qxF "Num In Play: 3" || fail "the controller does not have three in play: $(since "$AT")"
since "$AT" | grep -qxF "Total Num Spawned: 3" || fail "the controller did not count three spawned: $(since "$AT")"
echo go >> "$GATE"
wait_for 60 "$WORK/a/out" "action $LONE_SPAWN_ACTION sent" || fail "client a did not name the lone point's action"
# The lone point's drone, on each client; its create can come late on a loaded machine.
for c in a b; do
    python3 - "$WORK/$c/out" << 'EOF' || fail "client $c got no drone from the lone point"
import struct, sys, time
end = time.time() + 40
while time.time() < end:
    for line in open(sys.argv[1], errors="replace"):
        words = line.split()
        if len(words) > 13 and words[1:6] == ["create", "id", "152", "class", "2"]:
            try:
                at = struct.unpack_from("<3f", bytes.fromhex(words[13]), 16)
            except (ValueError, struct.error):
                continue
            if max(abs(x - y) for x, y in zip(at, (0.0, 0.0, 14.0))) < 0.01:
                sys.exit(0)
    time.sleep(0.2)
sys.exit(1)
EOF
done
# Nothing may follow for three seconds of the server's play: a second lone drone or a seventh
# from the controller.
for c in a b; do
    wait_server_seconds 3 "$WORK/$c/out" || fail "client $c did not see the server play three seconds more"
done

# What each client saw: the drones' creates (their game-made GUIDs and places), their
# destructs and the wave description.
for c in a b; do
    python3 - "$WORK/$c/out" << 'EOF' || fail "client $c did not see the spawners' work: $(grep -a " class 2 \| id 32812 " "$WORK/$c/out" | cut -c1-150 | grep -v "^[0-9]* entity id 152")"
import struct, sys
POINTS = [(-3.0, 0.0, 8.0), (3.0, 0.0, 8.0)]
LONE = (0.0, 0.0, 14.0)
creates, destructs, waves = [], [], []
for line in open(sys.argv[1], errors="replace"):
    words = line.split()
    if len(words) < 10:
        continue
    at = float(words[words.index("sent") + 1]) if "sent" in words[:-1] else int(words[0]) / 1000.0
    if words[1:6] == ["create", "id", "152", "class", "2"] and int(words[9]) >= 10000000:
        data = bytes.fromhex(words[13])
        creates.append((at, int(words[9]), struct.unpack_from("<3f", data, 16)))
    elif words[1:6] == ["entity", "id", "2", "class", "2"]:
        destructs.append((at, int(words[9])))
    elif words[2:4] == ["id", "32812"]:
        waves.append(at)
near = lambda a, b: max(abs(x - y) for x, y in zip(a, b)) < 0.01
lone = [c for c in creates if near(c[2], LONE)]
drones = [c for c in creates if not near(c[2], LONE)]
if len(lone) != 1:
    sys.exit("the lone point spawned %d drones" % len(lone))
if len(drones) != 6 or not all(any(near(c[2], p) for p in POINTS) for c in drones):
    sys.exit("the controller's drones: %s" % drones)
# A second apart on the server; a create leaves with the replication round after its spawn,
# so one gap may look a round short while the three still span nearly two seconds (a burst
# would put them together).
for first, second in zip(drones[:2], drones[1:3]):
    if second[0] - first[0] < 0.6:
        sys.exit("drones less than a second apart: %s" % drones)
if drones[2][0] - drones[0][0] < 1.6:
    sys.exit("three drones in less than two seconds: %s" % drones)
if sorted(g for _, g in destructs) != sorted(c[1] for c in drones[:3]):
    sys.exit("destructs %s are not of the first three %s" % (destructs, drones[:3]))
if max(t for t, _ in destructs) > drones[4][0]:
    sys.exit("the second three came before the first were gone")
# The wave's message leaves at once, the sixth drone's create with the next replication
# round, so the two can arrive in either order; the wave must not come with an earlier drone.
if len(waves) != 1 or waves[0] < drones[4][0] + 0.5:
    sys.exit("the wave description came %d times, at %s, the sixth drone at %.3f" % (len(waves), waves, drones[5][0]))
EOF
done
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server spawners test passed"
exit "$FAILURES"
