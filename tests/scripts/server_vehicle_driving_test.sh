#!/bin/bash
# The AI truck of the generated "TestLevel17" on the real server binary, in a co-op match: the
# truck stands 5 m off the first of a chain of four game-scene nodes joined by three splines; its
# brain starts it at that node and its tree is the Vehicle Movement node alone. The test client
# is told of the start animation (0x8079) from the truck and sees the truck's replicated position
# move along the first spline; once the client's action sets off the trigger whose block tells
# the truck to stop at the third node (0x8023), the client is told of the stop animation (0x8075)
# and the truck stands at that node, on the server too, though the chain goes on. The client's own stop (0x8018) sent to the truck is dropped
# and reported. The test goes at the truck's pace, however slowly a loaded machine drives it: the
# order goes once the client has seen the truck drive 6 m along the first link, and the waits for
# what the truck does next end only when it has sent no update for 30 s.
# Usage: server_vehicle_driving_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_VEHICLE_DRIVING_TEST_INNER:-}" ]; then
    SERVER_VEHICLE_DRIVING_TEST_INNER=1 exec timeout 900 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server vehicle driving test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_vehicle_driving_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_VEHICLE_DRIVING_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
# The clients play until the test ends them: a loaded machine drives the truck slowly.
CLIENT_SECONDS=900
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's truck and its chain (tools/leveldata/talmor_leveldata_vehicledriving_ids.h): four
# nodes 40 m apart along x at z 60, the truck 5 m off the first; the trigger names the third.
TRUCK=8700
TRUCK_CLASS=32790
FIRST_NODE="-60 60"
SECOND_NODE="-20 60"
STOP_NODE="20 60"
STOP_ACTION=51a79420
START_ANIM=32889
STOP_ANIM=32885

# The truck's position updates (0x98) the client a has had, one "x z" line each.
truck_positions() {
    python3 - "$WORK/a/out" "$TRUCK" << 'EOF'
import struct, sys
for line in open(sys.argv[1], errors="replace"):
    words = line.split()
    if len(words) >= 13 and words[1] == "entity" and words[3] == "152" and words[9] == sys.argv[2]:
        x, y, z = struct.unpack_from("<3f", bytes.fromhex(words[words.index("data") + 1]), 20)
        print("%.3f %.3f" % (x, z))
EOF
}
# Until <condition> holds (a shell command), for as long as the truck sends updates: a hang is
# 30 s without a new one (it stands, or the match no longer runs), and 600 s in all.
wait_while_driving() { # condition...
    local end=$((SECONDS + 600)) since=$SECONDS last=-1 count
    while [ "$SECONDS" -lt "$end" ]; do
        "$@" && return 0
        count="$(grep -ac " entity id 152 .* from $TRUCK " "$WORK/a/out")"
        [ "$count" -ne "$last" ] && { last="$count"; since=$SECONDS; }
        [ $((SECONDS - since)) -ge 30 ] && return 1
        sleep 0.5
    done
    return 1
}
# Whether the client has seen the truck drive 6 m along the first link (the check at the end asks
# for 5 after the start animation).
on_first_link() {
    truck_positions | awk -v x0="${FIRST_NODE% *}" -v x1="${SECOND_NODE% *}" -v z="${FIRST_NODE#* }" '
        $1 >= x0 && $1 <= x1 && ($2 - z) * ($2 - z) < 1 { if (n++ == 0) first = $1; last = $1 }
        END { exit !(n >= 3 && last - first >= 6) }'
}
told_of_stop() { grep -qaF "entity id $STOP_ANIM class $TRUCK_CLASS size 0 from $TRUCK " "$WORK/a/out"; }

start_server_on_pipe
host_level 2 TestLevel17
# The client stops the truck itself as soon as the match starts (0x8018, "not sent from code"),
# then, once the test opens the gate, gives the order that sets off the level's stop-at-node
# trigger.
start_client a --send-on-start --send "rawto:$TRUCK:8018:00" --action-gate "$WORK/gate" \
    --gated-action "$STOP_ACTION" --watch "$TRUCK"
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "id 153 class $TRUCK_CLASS size " || fail "the client got no create message of the truck"
wait_for 30 "$LOG" "Dropped TALMOR_MSGID_STOP_VEHICLE from machine" ||
    fail "the client's stop to the truck was not reported as dropped"
wait_for 60 "$WORK/a/out" "entity id $START_ANIM class $TRUCK_CLASS size 0 from $TRUCK " ||
    fail "the client was not told of the truck's start animation"
# The order goes on the first link, well before the truck reaches the third node.
wait_while_driving on_first_link || fail "the client did not see the truck drive along the first link"
echo "stop" >> "$WORK/gate"
wait_for 60 "$WORK/a/out" "action $STOP_ACTION sent" || fail "the client did not give the stop order"
wait_while_driving told_of_stop || fail "the client was not told of the truck's stop animation"
AT=$(stat -c %s "$OUT")
type_lines "Entity.GetProperty $TRUCK Position"
end=$((SECONDS + 60))
while [ "$SECONDS" -lt "$end" ] && ! tail -c +$((AT + 1)) "$OUT" | plain | grep -qaF "Position: "; do sleep 0.2; done
SERVER_AT="$(tail -c +$((AT + 1)) "$OUT" | plain | grep -aF "Position: " | head -1)"

python3 - "$WORK/a/out" "$TRUCK" "$STOP_ACTION" "$START_ANIM" "$STOP_ANIM" "$FIRST_NODE" "$SECOND_NODE" "$STOP_NODE" \
    "$SERVER_AT" << 'EOF' || fail "the truck did not drive the first link and stop at the node it was told of"
import math, struct, sys
path, truck, action, start_anim, stop_anim = sys.argv[1:6]
first, second, stop = ([float(v) for v in a.split()] for a in sys.argv[6:9])
server = sys.argv[9]
positions = []  # (line number, x, z) of the truck's updates
action_at = start_at = stop_at = None
for n, line in enumerate(open(path, errors="replace")):
    words = line.split()
    if len(words) >= 3 and words[1] == "action" and words[2] == action and action_at is None:
        action_at = n
    if len(words) < 13 or words[1] != "entity" or words[9] != truck:
        continue
    if words[3] == start_anim and start_at is None:
        start_at = n
    elif words[3] == stop_anim and stop_at is None:
        stop_at = n
    elif words[3] == "152":
        x, y, z = struct.unpack_from("<3f", bytes.fromhex(words[words.index("data") + 1]), 20)
        positions.append((n, x, z))
if start_at is None or stop_at is None or action_at is None:
    sys.exit("start animation %s, stop order %s, stop animation %s" % (start_at, action_at, stop_at))
problems = []
if stop_at < action_at:
    problems.append("the stop animation came before the stop order")
# Along the first link: the truck's updates between the start animation and the order.
on_first = [(x, z) for n, x, z in positions
            if start_at < n < action_at and first[0] <= x <= second[0] and abs(z - first[1]) < 1.0]
if (len(on_first) < 3 or any(b[0] < a[0] - 0.01 for a, b in zip(on_first, on_first[1:])) or
        on_first[-1][0] - on_first[0][0] < 5.0):
    problems.append("not seen moving along the first link: %s" % (on_first[:3] + on_first[-3:]))
if any(x > stop[0] + 1.0 for n, x, z in positions):
    problems.append("the truck drove past the stop node")
last = positions[-1] if positions else (0, 0.0, 0.0)
if math.hypot(last[1] - stop[0], last[2] - stop[1]) > 1.0:
    problems.append("the last update has the truck at %.2f, %.2f" % (last[1], last[2]))
try:
    sx, sy, sz = (float(v) for v in server.split(":", 1)[1].split(","))
    if math.hypot(sx - stop[0], sz - stop[1]) > 1.0:
        problems.append("the server has the truck at " + server)
except (IndexError, ValueError):
    problems.append("no position from the server: " + server)
print("%d updates of the truck, %d on the first link; %s" % (len(positions), len(on_first), server))
if problems:
    sys.exit("; ".join(problems))
EOF

kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the drive"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server vehicle driving test passed"
exit "$FAILURES"
