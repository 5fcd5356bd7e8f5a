#!/bin/bash
# Container force parts on the real server binary, with the container's client side on the
# server answering for its meshes. The generated "TestLevel75" holds a crate container (GUID
# 12800) whose collection has a dynamic mesh with a box body, a health part of 100 and a
# radial-force part aimed at its own container that fires every half second from a quarter
# second on; its forces blueprint does 60 damage within 10 units and pushes
# (tools/leveldata/talmor_leveldata_containerforces.h). With no level message sent, a test client
# in the match (of two) sees the crate's health fall to 40 and then to 0 (message 195 of its health part,
# the final one guaranteed) and the crate's body, at rest until the first firing, move (its 196
# updates change), carried along +z by a linear-force part that fires once at half a second; the
# run writes no report of a force applied on the wrong side.
# Usage: server_container_forces_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONTAINER_FORCES_TEST_INNER:-}" ]; then
    SERVER_CONTAINER_FORCES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server container forces test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_container_forces_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONTAINER_FORCES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
CONTAINER=12800
# The health part is the collection's second child (unique ID 2); 40.0 and 0.0 as sent.
HEALTH_40="0200000000002042"
HEALTH_0="0200000000000000"

start_server_on_pipe
host_level 2 TestLevel75
CLIENT_SECONDS=60
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || { fail "the level did not load"; exit 1; }
at="$(stat -c %s "$OUT")"
type_lines "Entity.GetProperty $CONTAINER Classification"
wait_for 20 "$OUT" "Classification: 83" || fail "the container was not loaded: $(tail -c +$((at + 1)) "$OUT")"

C="$WORK/a/out"
wait_for 30 "$C" "create id 153 class 83 " || fail "the client was not sent the crate's creation message"
wait_for 30 "$C" "id 195 class 83 size 8 from $CONTAINER to 2 data $HEALTH_40" ||
    fail "the first firing did not take the crate's health to 40: $(grep -a "id 195 " "$C" | head -3)"
wait_for 30 "$C" "id 195 class 83 size 8 from $CONTAINER to 2 data $HEALTH_0" ||
    fail "the second firing did not take the crate's health to 0: $(grep -a "id 195 " "$C" | head -3)"
got="$(grep -ca "id 195 class 83 size 8 from $CONTAINER " "$C")"
[ "$got" -eq 2 ] || fail "the crate's health changed $got times, not twice: $(grep -a "id 195 " "$C")"
# The pushed body's places, as the client updates carry them: it rests until the first radial
# firing wakes it, then moves; the linear part's one push at half a second carries it along +z.
crate_pushed() {
    grep -aE "entity id (195|196) class 83 size [0-9]+ from $CONTAINER " "$C" > "$WORK/records"
    python3 - "$WORK/records" << 'EOF2'
import struct, sys
zs, ys, woken = [], [], False
for line in open(sys.argv[1]):
    words = line.split()
    data = bytes.fromhex(words[words.index("data") + 1])
    if words[words.index("id") + 1] == "195":
        woken = True
        continue
    if len(data) != 40:
        sys.exit("a record of %d bytes" % len(data))
    if not woken:
        sys.exit("the body moved before the first firing")
    x, y, z = struct.unpack_from("<3f", data, 8)
    if abs(x - 8.0) > 0.5:
        sys.exit("record at x %f" % x)
    ys.append(y)
    zs.append(z)
if len(ys) < 3:
    sys.exit("too few records: %s" % ys)
if max(ys) - min(ys) < 0.5:
    sys.exit("the radial pushes did not move it: %s" % ys[:8])
# The radial pushes start at the crate's own place and leave its z alone.
if max(zs) < 16.3:
    sys.exit("the linear push did not carry it along +z: %s" % zs[:8])
EOF2
}
end=$((SECONDS + 40))
until crate_pushed 2> "$WORK/why" || [ "$SECONDS" -ge "$end" ]; do sleep 1; done
crate_pushed 2> "$WORK/why" || fail "the crate's body was not pushed ($(cat "$WORK/why")): $(grep -a "id 196 " "$C" | head -5)"
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

for report in "Only server can call" "Failed to find blueprint data" "Too many health containers" \
    "Failed to create Kelto_ClientContainerInstance" "out of range for NetMsg compression"; do
    got="$(grep -caF "$report" "$ASSERTS" 2> /dev/null)"
    [ "${got:-0}" -eq 0 ] || fail "'$report' was reported ${got:-0} times"
done

[ "$FAILURES" -eq 0 ] && echo "server container forces test passed"
exit "$FAILURES"
