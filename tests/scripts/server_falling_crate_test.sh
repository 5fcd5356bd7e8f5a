#!/bin/bash
# A container's dynamic mesh simulated on the real server binary. The generated "TestLevel76"
# holds a container entity (GUID 12850) whose one mesh is a crate 4 m above the floor that turns
# dynamic when its one-second animation ends (tools/leveldata/talmor_leveldata_fallingcrate.h).
# The server builds the container's tree on its own client side, its body falls and comes to
# rest, and each test client reads it in the container's records of one physics part (196): the
# part's y grows (y points down) by more than a metre and two records in a row differ by less
# than 0.01. Five seconds in, a time trigger sends the level's radial force (a static message of
# KELTO_MSG_APPLY_RADIAL_FORCE, no damage) from a second container (GUID 13150) 2 m to the
# crate's side: the game's damage report for the crate (its apply-to-entity message) reaches the
# clients, and the records after it show the crate pushed away, moving again and coming to rest
# once more. The second container's attachment names a marker its mesh's skin lacks, which the
# server reports once. Hosting it reports nothing else about the meshes, their bodies or their
# block, nor about the force.
# Usage: server_falling_crate_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FALLING_CRATE_TEST_INNER:-}" ]; then
    SERVER_FALLING_CRATE_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server falling crate test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_falling_crate_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FALLING_CRATE_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The second container's attachment names a marker its mesh's skin lacks, on purpose.
EXPECTED_REPORTS=("Couldn't find container attachment marker point (0x51a7b2a4) for entity 13150, attachment 0x51A7B2A2.")
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
CONTAINER=12850
ONE_PART_RECORD=196
# The game's report of the damage a part took (TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY, plain or packed).
DAMAGE_REPORT=32854
DAMAGE_REPORT_PACKED=32855
MISSING_MARKER_REPORT="Couldn't find container attachment marker point (0x51a7b2a4) for entity 13150, attachment 0x51A7B2A2."

# Whether client <c>'s records of the container show its part fall and come to rest, and, after
# the damage report of the radial force, move again and come to rest once more.
crate_fell_rested_and_was_pushed() { # client
    grep -aE "entity id ($ONE_PART_RECORD|$DAMAGE_REPORT|$DAMAGE_REPORT_PACKED) class [0-9]+ size [0-9]+ from $CONTAINER " \
        "$WORK/$1/out" > "$WORK/$1/records"
    python3 - "$WORK/$1/records" "$ONE_PART_RECORD" << 'EOF'
import struct, sys
before, after, pushed = [], [], False
for line in open(sys.argv[1]):
    words = line.split()
    if words[words.index("id") + 1] != sys.argv[2]:
        pushed = True
        continue
    data = bytes.fromhex(words[words.index("data") + 1])
    if len(data) != 40:
        sys.exit("a record of %d bytes" % len(data))
    # The eight state indices, then the part's position, orientation and unique ID.
    x, y, z = struct.unpack_from("<3f", data, 8)
    unique = struct.unpack_from("<I", data, 36)[0]
    if unique == 0xFFFFFFFF:
        sys.exit("a record without the part's unique ID")
    (after if pushed else before).append((x, y, z))
if len(before) < 3:
    sys.exit("too few records before the push: %s" % before)
ys = [y for x, y, z in before]
if not (-4.1 < ys[0] < -3.0):
    sys.exit("first record at y %f" % ys[0])
if max(ys) < ys[0] + 1.0:
    sys.exit("it did not fall: %s" % ys)
# At rest on the floor: two records in a row that differ by less than 0.01, within 0.2 of the
# floor, where the crate's base is (the top of a bounce can give two such records higher up). A record of the push can come
# in the packet that carries the report, ahead of it.
rests = [i + 1 for i in range(len(before) - 1)
         if max(abs(before[i][k] - before[i + 1][k]) for k in range(3)) < 0.01 and abs(before[i + 1][1]) <= 0.2]
if not rests:
    sys.exit("it did not come to rest on the floor: %s" % ys)
if any(abs(x + 8.0) > 0.5 or abs(z - 16.0) > 0.5 for x, y, z in before[:rests[-1] + 1]):
    sys.exit("a record before the push off its place: %s" % before)
if not pushed:
    sys.exit("no damage report of the radial force yet")
rest = before[rests[-1]]
# Pushed away from the second container, on its -x side.
moved = [p for p in after if max(abs(p[i] - rest[i]) for i in range(3)) > 0.25]
if len(after) < 3 or not moved:
    sys.exit("the records after the push do not move: %s" % after[:12])
if max(p[0] for p in after) < rest[0] + 0.25:
    sys.exit("it was not pushed along +x: %s" % after[:12])
# Three records alike, not two: a crate tumbling after the push can send two alike at the top of a hop.
if len(after) < 3 or any(max(abs(a - b) for a, b in zip(after[k], after[k - 1])) >= 0.01 for k in (-1, -2)):
    sys.exit("it did not come to rest again: %s" % after[-6:])
EOF
}

start_server_on_pipe
host_level 2 TestLevel76
CLIENT_SECONDS=60
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The crate falls for well under a second and is pushed five seconds in; on a busy machine its
# records come later.
for c in a b; do
    end=$((SECONDS + 60))
    # Judged once it holds, on the records read then: later records may already show it moving.
    seen=0
    while :; do
        crate_fell_rested_and_was_pushed "$c" 2> "$WORK/$c/why" && { seen=1; break; }
        [ "$SECONDS" -ge "$end" ] && break
        sleep 1
    done
    [ "$seen" -eq 1 ] ||
        fail "client $c did not see the crate fall, rest and be pushed ($(cat "$WORK/$c/why")): $(head -c 1500 "$WORK/$c/records")"
done
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

for report in "Failed to create physics object." "Couldn't find container server instance to store physics data." \
    "has wrong number of dynamic physics objects" "Failed to create Kelto_ClientContainerInstance" \
    "Failed to extract data from FORCES blueprint" "Apply Radial Impulse" "Failed to get static message node" \
    "Only server can call" "Tried to damage container entity"; do
    got="$(grep -caF "$report" "$ASSERTS" 2> /dev/null)"
    [ "${got:-0}" -eq 0 ] || fail "'$report' was reported ${got:-0} times"
done
# Each report names its source file: the mesh's, the blocks' and the skin reader's make none.
got="$(grep -caE "kelto_clientcontainerinstance_mesh\.cpp @ |kelto_containerphysicsblock\.cpp @ |kelto_chunk_hierarchy\.cpp @ " \
    "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 0 ] || fail "the crate made ${got:-0} reports: $(grep -aE -B4 "kelto_clientcontainerinstance_mesh\.cpp @ |kelto_containerphysicsblock\.cpp @ |kelto_chunk_hierarchy\.cpp @ " "$ASSERTS")"

got="$(grep -caF "$MISSING_MARKER_REPORT" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 1 ] || fail "'$MISSING_MARKER_REPORT' was reported ${got:-0} times, not once"

[ "$FAILURES" -eq 0 ] && echo "server falling crate test passed"
exit "$FAILURES"
