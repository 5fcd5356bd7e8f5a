#!/bin/bash
# The truck of the generated "TestLevel29" on the real server binary, in a co-op match: its skin
# carries the markers of its driver's seat and first trooper seat, of their ways out and of the
# trooper's walk and landing, and two soldiers sit in those seats. Each client sees both
# passengers start their seat's idle (its record naming the truck) and the truck count two
# passengers. An action trigger orders both out: the driver gets the door dismount, the trooper
# the way over the back. The clients then see each passenger's chain play (the driver's 1.5 s
# dismount; the trooper's stand, its walk of 5 m at 1.66 m/s along its actor records, jump and
# landing) while the truck still counts it in its seat, and the truck counts it out only after
# its chain has ended: the server takes each one out when its chain completes, the trooper the
# walk's 3 s and more after the driver.
# Usage: server_truck_dismount_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TRUCK_DISMOUNT_TEST_INNER:-}" ]; then
    SERVER_TRUCK_DISMOUNT_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server truck dismount test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_truck_dismount_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TRUCK_DISMOUNT_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
# The test clients confirm no loadout, so the players' actors on the soldiers' skin stand unarmed.
EXPECTED_REPORTS+=("has no current weapon")
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's truck and its passengers (tools/leveldata/talmor_leveldata_truckdismount.h).
TRUCK=9450
DRIVER=9451
TROOPER=9452
ORDER_ACTION=51a79d85
NO_ACTION=51a79d9f

start_server_on_pipe
host_level 2 TestLevel29

# Actions named in the first moments of the match may come before the server plays it, so
# actions no trigger answers go first; a few more after the order keep client a's session going.
NO_ACTIONS=()
for _ in $(seq 10); do NO_ACTIONS+=(--action "$NO_ACTION"); done
# Each line carries the server's time stamp of its message: the chains are measured on the
# server's frames, however late a loaded machine hands the messages on.
CLIENT_OPTIONS+=(--sent-times)
start_client b
wait_joined b
start_client a --hold 3 --action-wait 15 "${NO_ACTIONS[@]}" --action "$ORDER_ACTION" "${NO_ACTIONS[@]}"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 90 "$WORK/a/out" "action $ORDER_ACTION sent" || fail "client a did not give the dismount order"
# The trooper's chain takes about 4.5 s; the truck's updates come every 0.1 s.
LANDING="from $TROOPER to 2 data 360c0450"
# The truck's records carry its passenger count at byte 72: its last drop follows the landing.
EMPTY_TRUCK="from $TRUCK to 2 data [0-9a-f]{144}00000000"
emptied_after_landing() { # file
    sed -n "/$LANDING/,\$p" "$1" | grep -qaE -- "$EMPTY_TRUCK"
}
for c in a b; do
    wait_for 60 "$WORK/$c/out" "$LANDING" || fail "client $c did not see the trooper land"
    end=$((SECONDS + 30))
    until emptied_after_landing "$WORK/$c/out" || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
    emptied_after_landing "$WORK/$c/out" || fail "client $c did not see the truck count the trooper out after its landing"
done

for c in a b; do
    python3 - "$WORK/$c/out" "$TRUCK" "$DRIVER" "$TROOPER" << 'PYEOF' || fail "client $c: the passengers did not leave as their chains say"
import struct, sys
path, truck, driver, trooper = sys.argv[1:5]
IDLE, DISMOUNT = 0xBCBB4FC2, 0x0EA857CB
STAND, WALK, JUMP, LAND = 0xACAAD63D, 0x58281682, 0x582278E7, 0x50040C36
DOOR_LENGTH, WALK_TIME, LAND_LENGTH = 1.5, 5.0 / 1.66, 0.5
starts = {driver: [], trooper: []}
idles = {}
positions = {trooper: []}
counts = []
truck_at = (0.0, 0.0, 0.0)
orders = {}
heard = []
for line in open(path, errors="replace"):
    w = line.split()
    if len(w) > 2 and w[-2] == "sent":
        heard.append(float(w[-1]))
    if len(w) < 10 or w[1] != "entity":
        continue
    # The server's stamp when the client shows it, else when the message came.
    t = float(w[w.index("sent") + 1]) if "sent" in w[:-1] else int(w[0]) / 1000.0
    data = w[w.index("data") + 1] if "data" in w[:-1] else ""
    data = bytes.fromhex(data) if data != "sent" else b""
    guid = w[9]
    if w[3] == "186" and guid in starts and len(data) >= 4:
        move, = struct.unpack_from("<I", data, 0)
        if move == IDLE and len(data) == 20:
            idles[guid] = struct.unpack_from("<I", data, 12)[0]
        else:
            starts[guid].append((t, move))
    elif w[3] == "152" and guid == truck and len(data) >= 76:
        counts.append((t, struct.unpack_from("<I", data, 72)[0]))
        truck_at = struct.unpack_from("<3f", data, 20)
    elif w[3] == "152" and guid == trooper and len(data) >= 32:
        positions[trooper].append((t, struct.unpack_from("<3f", data, 20)))
    elif w[3] in ("32880", "32882") and guid in starts:
        orders[guid] = w[3]

# A loaded machine can stall the server itself: a stretch in which the client heard nothing at
# all from it is no time of a chain (the server's game does not run on meanwhile).
heard.sort()
def played(t1, t2):
    inside = [t for t in heard if t1 <= t <= t2]
    return t2 - t1 - sum(max(0.0, b - a - 0.2) for a, b in zip(inside, inside[1:]))
problems = []
def check(ok, text):
    if not ok:
        problems.append(text)

for guid in (driver, trooper):
    check(idles.get(guid) == int(truck), "passenger %s seat idle names vehicle %s" % (guid, idles.get(guid)))
check(orders.get(driver) == "32880", "the driver was told %s, not the door dismount" % orders.get(driver))
check(orders.get(trooper) == "32882", "the trooper was told %s, not the dismount over the back" % orders.get(trooper))
check([m for _, m in starts[driver]] == [DISMOUNT], "driver's moves %s" % ["%08x" % m for _, m in starts[driver]])
check([m for _, m in starts[trooper]] == [STAND, WALK, JUMP, LAND],
      "trooper's moves %s" % ["%08x" % m for _, m in starts[trooper]])
if problems:
    sys.exit("; ".join(problems))
driver_start = starts[driver][0][0]
stand, walk, jump, land = (t for t, _ in starts[trooper])

# The truck's seat count: two once both are seated, then one drop after each chain's end.
seated = [c for t, c in counts if t < min(driver_start, stand)]
check(seated and seated[-1] == 2, "before the order the truck counted %s" % seated[-1:])
drops = [(t, c) for (t0, c0), (t, c) in zip(counts, counts[1:]) if c != c0 and t > min(driver_start, stand)]
check([c for _, c in drops] == [1, 0], "the truck's count changed %s" % drops)
if not problems:
    (first, _), (second, _) = drops
    # The driver's chain is its 1.5 s dismount (it blends out over its last 0.1 s).
    check(first - driver_start >= DOOR_LENGTH - 0.25,
          "the driver was taken out %.2f s into its %.1f s dismount" % (first - driver_start, DOOR_LENGTH))
    check(first < land, "the driver was taken out after the trooper's landing began")
    check(second >= land, "the trooper was taken out before its landing")
    check(played(walk, jump) >= WALK_TIME - 0.25 and played(walk, jump) <= WALK_TIME + 0.4,
          "the trooper's walk took %.2f s, not %.2f" % (played(walk, jump), WALK_TIME))
    check(second - stand >= WALK_TIME + LAND_LENGTH, "the trooper was out %.2f s after its stand" % (second - stand))
    # A loaded machine lags each chain by a few frames; the walk alone is 3 s of the difference.
    check(played(stand, second) - played(driver_start, first) >= WALK_TIME - 0.8,
          "the back dismount took %.2f s, the door's %.2f s" % (played(stand, second), played(driver_start, first)))
    # Its actor records walk it to the walk marker, 5 m behind its seat at the truck's origin. The
    # seat is where its records held it before its stand: the truck, once its driver is out, may
    # roll a little on its own afterwards.
    seated = [p for t, p in positions[trooper] if t < stand]
    seat = seated[-1] if seated else truck_at
    after = [(t, p) for t, p in positions[trooper] if t <= jump + 0.05]
    if after:
        last_time, last = after[-1]
        after = [p for _, p in after]
        d = sum((a - b) ** 2 for a, b in zip(last, seat)) ** 0.5
        # A loaded server sends records less often: the last one before the jump may still lack the
        # stretch the trooper walked after it.
        short = 0.1 + 1.66 * max(0.0, jump - last_time)
        check(5.0 - short <= d <= 5.1, "the trooper's walk ended %.2f m from its seat, its last record %.2f s before its jump"
              % (d, jump - last_time))
        # The moves place the body, which the physics step must leave alone meanwhile: from its stand
        # to its jump it keeps to the line from its seat to the marker (records hold 1/64 m steps).
        axis = [(a - b) / d for a, b in zip(after[-1], seat)] if d > 0 else [0.0, 0.0, 0.0]
        def off_line(p):
            rel = [a - b for a, b in zip(p, seat)]
            along = sum(r * u for r, u in zip(rel, axis))
            return sum((r - along * u) ** 2 for r, u in zip(rel, axis)) ** 0.5
        off = max((off_line(p) for t, p in positions[trooper] if stand <= t <= jump), default=0.0)
        check(off <= 0.05, "the trooper was %.2f m off its line from the seat to the marker" % off)
    else:
        problems.append("no actor records of the trooper before its jump")
    print("%s: driver out %.2f s after its dismount began, trooper %.2f s after its stand (walk %.2f s)" %
          (path, played(driver_start, first), played(stand, second), played(walk, jump)))
if problems:
    sys.exit("; ".join(problems))
PYEOF
done
grep -qaF "Passenger idle start of" "$ASSERTS" 2> /dev/null && fail "a passenger's seat record was refused"
grep -qaF "Could not start move from message" "$ASSERTS" 2> /dev/null && fail "a move start found no move"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the dismount"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server truck dismount test passed"
exit "$FAILURES"
