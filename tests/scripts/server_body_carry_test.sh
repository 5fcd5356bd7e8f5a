#!/bin/bash
# A body carried on the real server binary: two test clients in a co-op match of "TestLevel72".
# Client b, holding the level's rifle, shoots the level's soldier 12650 dead with two victim damage
# requests of the rifle's damage; client a, its hands free, then sends its own
# actor the 60-byte TALMOR_MSGID_GRAB_BODY (0x8083) naming the soldier and the level's grab point
# 0x51A7B200. Its actor then walks by its player commands (0x8034, a client position each): client
# b's records of the soldier (152) follow a's actor at its carry marker (0.3 m in front of its top
# bone). A drop start (KELTO_MSG_MOVE_START of the drop, key 0x8E398EB5) puts the body down where
# the carrier's drop holds that marker: when a's actor walks on, the body's records stay there.
# Usage: server_body_carry_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_BODY_CARRY_TEST_INNER:-}" ]; then
    SERVER_BODY_CARRY_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server body carry test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_body_carry_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_BODY_CARRY_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# Client a carries with its hands free: its confirmation names nothing and "TestLevel72" offers no
# default loadout, so its actor holds no weapon, which its animation handler says.
EXPECTED_REPORTS+=("has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"

# The grab: start (-4, 0, 3), direction and test direction (0, 0, 1), grab point 0x51A7B200, body 12650.
GRAB="5c83db9400000000000080c0000000000000404000000000000000000000803f00000000000000000000803f0000000000b2a7516a31000000000000"
# Plain player commands whose client position is (x, 0, 3).
COMMANDS="00000000000000000000803f000000000000000000000000XXXXXXXX00000000000040400000000000000000000000000000803f0100000000000000000000000000000000000000"
# The drop: the carrier's drop key 0x8E398EB5 at +44, the body at +52, put down at (3, 0, 4) facing (0, 0, 1).
DROP="1179dd9d00000000000040400000000000008040000000000000000000000000000000000000803f00000000b58e398e000000006a31000000000000"
walk() { python3 -c "import struct,sys; print(sys.argv[1].replace('XXXXXXXX', struct.pack('<f', float(sys.argv[2])).hex()))" "$COMMANDS" "$1"; }

start_server_on_pipe
host_level 2 TestLevel72
CLIENT_SECONDS=40
# The rifle in its slot: a shot is a hit of the rifle's damage, taken only from an actor that holds one.
start_client b --sent-times --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0 --send-on-start --send "2*victim:12650:50"
wait_joined b
# a's first message, a hit of nothing on its own actor, starts its clock for the rest.
# a walks up to the body (within the grab's reach of it) before it grabs.
start_client a --send-on-start --send "victim:myactor:0" --send-after 2 "rawto:self:8034:$(walk -4)" \
    --send-after 3 "rawto:myactor:8083:$GRAB" \
    --send-after 6 "rawto:self:8034:$(walk -3)" --send-after 7 "rawto:self:8034:$(walk -1)" \
    --send-after 8 "rawto:self:8034:$(walk 1)" --send-after 9 "rawto:self:8034:$(walk 3)" \
    --action-gate "$WORK/gate" --gated-send "rawto:myactor:ba:$DROP" --gated-send "rawto:self:8034:$(walk 5)"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "rawto" || fail "client a did not send its grab"
wait_for 60 "$WORK/a/out" "8034 sent size 72" || fail "client a did not walk"
# a drops the body once the server has carried it at x 3 for a second and a half of its play: on
# a loaded machine a drop sent by the client's clock could reach the server with the walk there.
python3 - "$WORK/b/out" "$WORK/a/out" << 'PYEOF' || fail "b's records did not show a's actor at x 3"
import struct, sys, time
def field(l, k): return l[l.index(k) + 1]
# a's actor, as its grab's line names it; b's records are read as they come.
grabs = lambda: [l[2] for l in (l.split() for l in open(sys.argv[2], errors="replace")) if len(l) > 5 and l[1] == "rawto" and l[3] == "8083"]
guids = []
deadline = time.monotonic() + 60
with open(sys.argv[1], errors="replace") as b:
    rest = ""
    while time.monotonic() < deadline:
        guids = guids or grabs()
        if not guids:
            time.sleep(0.2)
            continue
        text = rest + b.read()
        lines = text.split("\n")
        rest = lines.pop()
        for l in (l.split() for l in lines):
            if len(l) > 12 and l[2] == "id" and field(l, "id") == "152" and field(l, "from") == guids[0]:
                data = bytes.fromhex(field(l, "data"))
                if len(data) >= 36 and abs(struct.unpack("<f", data[20:24])[0] - 3.0) < 0.05:
                    sys.exit(0)
        time.sleep(0.2)
sys.exit(1)
PYEOF
wait_server_seconds 1.5 "$WORK/b/out" || fail "the server did not play 1.5 s of the carry at x 3"
echo drop >> "$WORK/gate"
wait_for 60 "$WORK/a/out" " 00ba sent size " || fail "client a did not send its drop"
# a walks on once the server has played 3 s of the drop: on a loaded machine the server's game
# time falls behind the client's clock, and a walk sent by that clock could come while the drop
# still holds the body.
wait_server_seconds 3 "$WORK/b/out" || fail "the server did not play 3 s of the drop"
echo walk >> "$WORK/gate"
# Six walks, the last 14 s after the kill; records come at least once a second.
deadline=$((SECONDS + 60))
while [ "$(grep -ac "rawto .* 8034 sent" "$WORK/a/out")" -lt 6 ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 1; done
wait_server_seconds 4 "$WORK/b/out" || fail "the server did not play 4 s more"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the carry"

CHECK="$(python3 - "$WORK/b/out" "$WORK/a/out" "$DROP" << 'PYEOF'
import re, struct, sys
def lines(path):
    return [l.split() for l in open(path, errors="replace") if re.match(r"^\d+ ", l)]
b, a = lines(sys.argv[1]), lines(sys.argv[2])
def field(l, k): return l[l.index(k) + 1]
records = [l for l in b if len(l) > 12 and l[2] == "id" and field(l, "id") == "152"]
# (arrival, x, y, z, health, the server's stamp)
def placed(guid):
    out = []
    for l in records:
        data = bytes.fromhex(field(l, "data"))
        if field(l, "from") == guid and len(data) >= 36:
            out.append((int(l[0]),) + struct.unpack("<4f", data[20:36]) + (float(l[-1]),))
    return out
guids = [l[2] for l in a if len(l) > 5 and l[1] == "rawto" and l[3] == "8083"]
body, carrier = placed("12650"), placed(guids[0]) if guids else []
# The drop's start as the server relayed it to b, by the server's stamp: from then on the body
# is no longer carried but put down.
drops = [float(l[-1]) for l in b if len(l) > 12 and l[2] == "id" and field(l, "id") == "186" and
         guids and field(l, "from") == guids[0] and field(l, "data").startswith(sys.argv[3][:8])]
dropped_at = drops[0] if drops else 1e9
out = [] if drops else ["b was not told of the drop's start"]
near = lambda u, v: abs(u - v) < 0.05
if not body or body[0][4] != 100.0 or not near(body[0][1], -4.0) or not near(body[0][3], 4.0):
    out.append("the soldier did not start alive at (-4, 0, 4)")
if not [r for r in body if r[4] == 0.0]: out.append("the soldier was not killed")
if not carrier: out.append("b got no records of a's actor")
# While carried: wherever a's actor stands, the body is at its carry marker, one height above the floor.
heights = set()
for x in (-1.0, 1.0, 3.0):
    since = [r[0] for r in carrier if near(r[1], x) and near(r[3], 3.0)]
    follow = [r for r in body if since and r[0] >= since[0] and r[5] < dropped_at and near(r[1], x) and near(r[3], 3.3)]
    if not follow: out.append("the body did not follow a's actor to x %g" % x)
    heights |= {round(r[2], 2) for r in follow}
if len(heights) != 1 or 0.0 in heights: out.append("the carried body was not held at one marker height: %s" % sorted(heights))
# Dropped at x 3: once a's actor walks on to x 5, the body stays where it was put down.
walked = [r[0] for r in carrier if near(r[1], 5.0)]
after = [r for r in body if walked and r[0] > walked[0] + 500]
if len(after) < 2: out.append("b got too few records of the body after a's actor walked on")
elif [r for r in after if not (near(r[1], 3.0) and near(r[3], 3.3))]:
    out.append("the dropped body did not stay where it was put down: %s" % str(after[-1][1:4]))
print("; ".join(out))
PYEOF
)"
[ -z "$CHECK" ] || fail "$CHECK"
[ "$FAILURES" -eq 0 ] && echo "server body carry test passed"
exit "$FAILURES"
