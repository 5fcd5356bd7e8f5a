#!/bin/bash
# A lift on the real server binary, in a match on the generated "TestLevel1": two lift nodes,
# the lift spline between them (4 m along z, ridden in 6 s: long enough for a loaded machine
# to replicate it on the way) and the lift standing at its start.
# A game client names the action whose trigger sends the lift KELTO_MSG_LIFT_START; the client
# machines then get the lift's class-21 client updates (recorded by a client half the first client
# keeps for the lift's GUID) moving along the spline and coming to
# rest at the end node, its start sound when it starts and, when it stops, the stop sound it
# has (hash 0, which silences a held travel sound). The server's own answer for the lift's
# place ("Entity.GetProperty") rises along the spline while it rides and is the end node once
# it has stopped.
# Usage: server_lift_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LIFT_TEST_INNER:-}" ]; then
    SERVER_LIFT_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lift test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lift_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LIFT_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
# The level's lift (tools/leveldata/talmor_leveldata_writer.h).
LIFT=6903
START_ACTION=51a70130
START_SOUND=3101a751
NO_ACTION=51a7fffe

start_server_on_pipe

host_level 2 TestLevel1

# The start is named a few seconds into the match, after an action no trigger answers, so the
# standing lift is seen first.
start_client a --action-wait 6 --action "$NO_ACTION" --action "$START_ACTION" --received 191 --watch "$LIFT"
start_client b --received 191
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 40 "$WORK/a/out" "action $START_ACTION sent" || fail "the client did not name the start action"
# The server's own answer for the lift's place, asked again once each answer has come, while it
# rides: until it is at the end node, or the client has its stop sound (a bound on a hang too).
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
end=$((SECONDS + 90))
while [ "$SECONDS" -lt "$end" ]; do
    at="$(size "$OUT")"
    type_lines_and_wait 30 "Entity.GetProperty $LIFT Position" || break
    place="$(tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n 1)"
    [ -n "$place" ] && echo "$place" >> "$WORK/server_positions"
    awk -F'[:,]' '{ exit !($4 + 0 > 33.99) }' <<< "$place" && break
    [ "$(grep -caF "received id 191 class 21 size 4 from $LIFT" "$WORK/a/out")" -ge 2 ] && break
    sleep 0.2
done
# The ride lasts 6 s of the server's play; the stop's sound follows it.
wait_for 60 "$WORK/a/out" "received id 191 class 21 size 4 from $LIFT" 2 ||
    fail "client a got no stop sound: $(grep -a "id 191" "$WORK/a/out" | head -5)"
# Stopped, the server's lift stands at the end node.
at="$(size "$OUT")"
type_lines_and_wait 20 "Entity.GetProperty $LIFT Position" || fail "the server did not answer"
tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n 1 >> "$WORK/server_positions"
python3 - "$WORK/server_positions" << 'PYEOF' || fail "the server's lift did not ride its spline: $(tr '\n' ' ' < "$WORK/server_positions")"
import sys
places = []
for line in open(sys.argv[1]):
    places.append(tuple(float(v) for v in line.split(":", 1)[1].split(",")))
if len(places) < 5:
    sys.exit("too few answers")
if any(abs(x - 30.0) > 0.01 or abs(y) > 0.01 or not (29.99 <= z <= 34.01) for x, y, z in places):
    sys.exit("off the spline")
zs = [z for _, _, z in places]
if any(b < a - 0.01 for a, b in zip(zs, zs[1:])):
    sys.exit("went back")
if not any(30.2 < z < 33.8 for z in zs[:-1]):
    sys.exit("never seen on the way")
if abs(zs[-1] - 34.0) > 0.01:
    sys.exit("not at the end node after stopping")
PYEOF

python3 - "$WORK/a/out" "$LIFT" "$START_SOUND" << 'PYEOF' || fail "the lift did not ride its spline as it should"
import struct, sys
path, lift, start = sys.argv[1], sys.argv[2], sys.argv[3]
events = []
for line in open(path, errors="replace"):
    # "<ms> <where> id <id> class <class> size <n> from <guid> to <guid> data <hex>": the updates as
    # they reach the client half recorded for the lift's GUID, the sounds as they arrive.
    parts = line.split()
    if len(parts) < 14 or parts[9] != lift:
        continue
    where, ident, data = parts[1], parts[3], parts[13]
    if where == "entity" and ident == "152" and parts[5] == "21":
        raw = bytes.fromhex(data)
        if len(raw) < 28:
            sys.exit("a class-21 update of %d bytes" % len(raw))
        events.append(("pos", struct.unpack_from("<3f", raw, 16)))
    elif where == "received" and ident == "191":
        events.append(("sound", data))
positions = [p for kind, p in events if kind == "pos"]
# The record packs a position to 1/64 of a unit, cutting off the rest: a lift a hair short of
# x = 30 arrives as 29.984375.
Q = 0.02
sounds = [s for kind, s in events if kind == "sound"]
print("class-21 updates: %d, sounds: %s" % (len(positions), sounds))
if len(positions) < 5:
    sys.exit("too few class-21 updates")
for x, y, z in positions:
    if abs(x - 30.0) > Q or abs(y) > Q or not (30.0 - Q <= z <= 34.0 + Q):
        sys.exit("an update off the spline: %s" % ((x, y, z),))
if abs(positions[0][2] - 30.0) > Q:
    sys.exit("the lift did not start at the first node: %s" % (positions[0],))
if abs(positions[-1][2] - 34.0) > Q:
    sys.exit("the lift did not stop at the end node: %s" % (positions[-1],))
zs = [p[2] for p in positions]
if any(b < a - 1e-4 for a, b in zip(zs, zs[1:])):
    sys.exit("the lift went back")
between = [z for z in zs if 30.2 < z < 33.8]
if len(between) < 2:
    sys.exit("no updates on the way: %s" % zs)
if sounds != [start, "00000000"]:
    sys.exit("sounds %s, not the start and a stop of 0" % sounds)
# The start sound came before the lift left the node, the stop after it arrived.
first_moving = next(i for i, (kind, p) in enumerate(events) if kind == "pos" and p[2] > 30.0 + Q)
start_at = events.index(("sound", start))
stop_at = events.index(("sound", "00000000"))
arrived = next(i for i, (kind, p) in enumerate(events) if kind == "pos" and p[2] > 33.99)
if not (start_at < first_moving and stop_at > arrived - 2):
    sys.exit("sounds out of order: start %d, moving %d, arrived %d, stop %d" % (start_at, first_moving, arrived, stop_at))
PYEOF
got="$(grep -a "received id 191 class 21 size 4 from $LIFT " "$WORK/b/out" | grep -caE "data $START_SOUND\$")"
[ "$got" -eq 1 ] || fail "client b got $got start sounds, not one"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server lift test passed"
exit "$FAILURES"
