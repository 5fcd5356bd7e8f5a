#!/bin/bash
# A container's dynamic mesh simulated on the real server binary. The generated "TestLevel76"
# holds a container entity (GUID 12850) whose one mesh is a crate 2 m above the floor that turns
# dynamic when its one-second animation ends (tools/leveldata/talmor_leveldata_fallingcrate.h).
# The server builds the container's tree on its own client side, its body falls and comes to
# rest, and each test client reads it in the container's records of one physics part (196): the
# part's y grows (y points down) by more than a metre and the last two records differ by less
# than 0.01. Hosting it reports nothing about the mesh, its body or its block.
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
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
CONTAINER=12850
CONTAINER_CLASS=83
ONE_PART_RECORD=196

# Whether client <c>'s records of the container show its part fall and come to rest.
crate_fell_and_rested() { # client
    grep -E "entity id $ONE_PART_RECORD class $CONTAINER_CLASS size [0-9]+ from $CONTAINER " "$WORK/$1/out" \
        > "$WORK/$1/records"
    python3 - "$WORK/$1/records" << 'EOF'
import struct, sys
ys = []
for line in open(sys.argv[1]):
    words = line.split()
    data = bytes.fromhex(words[words.index("data") + 1])
    if len(data) != 40:
        sys.exit("a record of %d bytes" % len(data))
    # The eight state indices, then the part's position, orientation and unique ID.
    x, y, z = struct.unpack_from("<3f", data, 8)
    unique = struct.unpack_from("<I", data, 36)[0]
    if abs(x + 8.0) > 0.5 or abs(z - 16.0) > 0.5 or unique == 0xFFFFFFFF:
        sys.exit("record %s" % ((x, y, z, hex(unique)),))
    ys.append(y)
if len(ys) < 3:
    sys.exit("too few records: %s" % ys)
if not (-4.1 < ys[0] < -3.0):
    sys.exit("first record at y %f" % ys[0])
if max(ys) < ys[0] + 1.0:
    sys.exit("it did not fall: %s" % ys)
if abs(ys[-1] - ys[-2]) >= 0.01 or abs(ys[-1] + 2.0) > 0.2:
    sys.exit("it did not come to rest on the floor: %s" % ys)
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

# The crate falls for well under a second; on a busy machine its records come later.
for c in a b; do
    end=$((SECONDS + 40))
    until crate_fell_and_rested "$c" 2> "$WORK/$c/why" || [ "$SECONDS" -ge "$end" ]; do sleep 1; done
    crate_fell_and_rested "$c" 2> "$WORK/$c/why" ||
        fail "client $c did not see the crate fall and rest ($(cat "$WORK/$c/why")): $(head -c 1500 "$WORK/$c/records")"
done
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

for report in "Failed to create physics object." "Couldn't find container server instance to store physics data." \
    "has wrong number of dynamic physics objects" "Failed to create Kelto_ClientContainerInstance"; do
    got="$(grep -caF "$report" "$ASSERTS" 2> /dev/null)"
    [ "${got:-0}" -eq 0 ] || fail "'$report' was reported ${got:-0} times"
done
# Each report names its source file: the mesh's, the blocks' and the skin reader's make none.
got="$(grep -caE "kelto_clientcontainerinstance_mesh\.cpp @ |kelto_containerphysicsblock\.cpp @ |kelto_chunk_hierarchy\.cpp @ " \
    "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 0 ] || fail "the crate made ${got:-0} reports: $(grep -aE -B4 "kelto_clientcontainerinstance_mesh\.cpp @ |kelto_containerphysicsblock\.cpp @ |kelto_chunk_hierarchy\.cpp @ " "$ASSERTS")"

[ "$FAILURES" -eq 0 ] && echo "server falling crate test passed"
exit "$FAILURES"
