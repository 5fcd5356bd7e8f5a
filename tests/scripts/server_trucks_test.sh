#!/bin/bash
# The level's truck on the real server binary: two test clients in a match on "TestLevel1". Each
# client gets the truck's create message (153) and its 108-byte updates (152): alive, not
# destroyed, no destroyed wheels, the driver's door never opened. The level names two german AI
# actors as the truck's passengers of seats 0 and 2; once this machine shows the truck and both
# of them, the truck links both to itself at their seats' markers (each client is told once) and
# moves them to where it stands. Its seats are found
# by the seat markers of the truck's model, which this server cannot look up yet: no seat records
# a passenger, so the updates count no passengers, and the level's order to dismount seat 0,
# given twice, opens no door and changes nothing the clients see.
# Usage: server_trucks_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TRUCKS_TEST_INNER:-}" ]; then
    SERVER_TRUCKS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server trucks test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_trucks_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TRUCKS_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's truck (tools/leveldata/talmor_leveldata_trucks.h).
TRUCK=7500
TRUCK_CLASS=32790
PASSENGERS=(7501 7502)
# The markers of their seats in the truck's seat set.
SEAT_MARKERS=(51a77510 51a77512)
LINK_WITH_PHYSICS=180
TRUCK_POSITION="Position: -40.00, 0.00, 40.00"
DISMOUNT_ACTION=51a77503
NO_ACTION=51a7fffe
OPEN_DOOR=32881

start_server_on_pipe

host_level 2 TestLevel1

# Client a gives the dismount order twice, 3 s apart; actions named in the first moments of the
# match may come before the server plays it, so an action no trigger answers goes first.
NO_ACTIONS=()
for _ in $(seq 10); do NO_ACTIONS+=(--action "$NO_ACTION"); done
start_client b --sent-times
wait_joined b
start_client a --sent-times --hold 3 --action-wait 15 --action "$NO_ACTION" --action "$DISMOUNT_ACTION" "${NO_ACTIONS[@]}" \
    --action "$DISMOUNT_ACTION"
wait_joined a
type_lines "Dedicated.StartMatch"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "create id 153 class $TRUCK_CLASS " || fail "client $c got no create message of the truck"
    wait_for 30 "$WORK/$c/out" "entity id 152 class $TRUCK_CLASS size 108 from $TRUCK " ||
        fail "client $c got no 108-byte update of the truck"
done

# Both passengers were taken into the truck: they stand where it stands.
for c in a b; do
    for guid in "${PASSENGERS[@]}"; do
        wait_for 30 "$WORK/$c/out" "entity id $LINK_WITH_PHYSICS class 32769 size 8 from $guid " ||
            fail "client $c was not told that passenger $guid links to the truck"
    done
done
QUERIES=()
for guid in "${PASSENGERS[@]}"; do QUERIES+=("Entity.GetProperty $guid Position"); done
type_lines_and_wait 20 "${QUERIES[@]}" || fail "the server did not answer"
for guid in "${PASSENGERS[@]}"; do
    expect_answer "$OUT" "Entity.GetProperty $guid Position" "$TRUCK_POSITION"
done

# The orders, and a few updates after the second.
wait_for 60 "$WORK/a/out" "action $DISMOUNT_ACTION sent" 2 || fail "client a did not give the dismount order twice"
for c in a b; do
    wait_server_seconds 2 "$WORK/$c/out" || fail "client $c did not see the server play two seconds more"
done
for c in a b; do
    python3 - "$WORK/$c/out" "$TRUCK" "$OPEN_DOOR" "$LINK_WITH_PHYSICS" "${PASSENGERS[@]}" "${SEAT_MARKERS[@]}" << 'EOF' ||
import struct, sys
path, truck, open_door, link = sys.argv[1:5]
# Each passenger's link: to the truck, at its seat's marker.
wanted = {sys.argv[5]: int(sys.argv[7], 16), sys.argv[6]: int(sys.argv[8], 16)}
links = {}
create = None
updates = 0
counts = set()
for line in open(path, errors="replace"):
    words = line.split()
    if len(words) < 14 or words[1] not in ("entity", "create"):
        continue
    if words[3] == link and words[9] in wanted:
        links.setdefault(words[9], []).append(struct.unpack_from("<2I", bytes.fromhex(words[words.index("data") + 1])))
    if words[9] != truck:
        continue
    if words[3] == open_door:
        sys.exit("the truck opened a door: " + line.strip())
    data = bytes.fromhex(words[words.index("data") + 1])
    if words[3] == "153" and create is None:
        create = data
    elif words[3] == "152":
        updates += 1
        health, = struct.unpack_from("<f", data, 32)
        destroyed, wheels, passengers = struct.unpack_from("<3I", data, 64)
        driver_dismounted, = struct.unpack_from("<I", data, 104)
        counts.add(passengers)
        if not health > 0.0 or destroyed or wheels or driver_dismounted:
            sys.exit("update: health %g destroyed %u wheels %u driver dismounted %u" %
                     (health, destroyed, wheels, driver_dismounted))
if create is None or updates == 0:
    sys.exit("create %s, %d updates" % (create is not None, updates))
for passenger, marker in wanted.items():
    if links.get(passenger) != [(int(truck), marker)]:
        sys.exit("passenger %s links %s, not once to %s at %08x" % (passenger, links.get(passenger), truck, marker))
print("%s: %d updates of the truck, passenger counts %s" % (path, updates, sorted(counts)))
# No seat marker is found, so no seat records a passenger.
if counts != {0}:
    sys.exit("passenger counts %s: a seat was recorded without its marker" % sorted(counts))
EOF
        fail "client $c: the truck's and its passengers' messages are not what they hold"
done
grep -qaF "Dismount order of" "$ASSERTS" 2> /dev/null && fail "the level's dismount order was short: $(grep -aF "Dismount order of" "$ASSERTS")"
# The server's own client truck read its creation data whole.
plain < "$LOG" | grep -aF "Failed to read all data in client creation chunk" &&
    fail "a client copy did not read its creation data whole"
# The truck's skin lacks the seat markers: the server's own client copy of each passenger says so
# for the link and for the first update that names it, and no update after tries it again.
for p in "${PASSENGERS[@]}"; do
    n="$(grep -acF "Failed to link to our parent entity. Guid $p, ParentGuid: $TRUCK" "$ASSERTS")"
    [ "$n" -le 2 ] || fail "passenger $p's link to the truck was tried and reported $n times"
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the orders"

[ "$FAILURES" -eq 0 ] && echo "server trucks test passed"
exit "$FAILURES"
