#!/bin/bash
# Context-move starts whose records name a far place, on the real server binary: two test clients
# in a co-op match of "TestLevel26", whose players' actors stand on the animated soldiers' skin
# with the level's animation set (tools/leveldata/talmor_leveldata_covermoves.h). Client a's actor
# walks to (0, 0, 3). a sends its own actor whole, finite 60-byte KELTO_MSG_MOVE_START (186)
# records of the moves a player's machine starts that go to a place: a cover entry, a corner turn,
# a stop at the cover's end, a prone edge turn (each reads its start as where the body goes), a
# vault (its move blueprint lays the track from the start), a dive to prone, an exit from cover and
# a fall to the ground (each goes to its start when the record names one). Each is sent with its
# start 5000 m and 50 m from a's actor: passed on, b's machine would carry a's actor across the
# level. Each is refused with a note and never passed on to b; the server's copy of a's actor stays
# where it stood. The honest starts of the same kind are still passed on as they came: the cover
# entry a metre ahead of a's actor (as the level's own entry for its soldier), and a plain exit
# from cover whose start is all zero, as the move tests send it when the body stays where it is.
# No assertion report (the report check over the log folder passes).
# Usage: server_far_context_moves_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FAR_CONTEXT_MOVES_TEST_INNER:-}" ]; then
    SERVER_FAR_CONTEXT_MOVES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server far context moves test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_far_context_moves_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FAR_CONTEXT_MOVES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The test clients confirm the loadout every level offers, as a player does at the loading screen.
CLIENT_OPTIONS+=(--loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
# The level's animation set holds no exit from cover for a body that is not in cover: the honest
# exit plays nothing here (a fault of this level's data, on every machine alike).
EXPECTED_REPORTS+=("Move Anim not set in blueprint! Blueprint: 51A79D30")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"

# The 60-byte record: move, flags, start, start direction, test direction (0, 0, 1), animation key,
# move blueprint, target, then the two flags and padding.
record() { # move start direction key blueprint
    python3 -c "import struct,sys
a = sys.argv
p, d = [float(v) for v in a[2].split(',')], [float(v) for v in a[3].split(',')]
print((struct.pack('<II', int(a[1], 16), 0) + struct.pack('<9f', *p, *d, 0, 0, 1) +
       struct.pack('<III', int(a[4], 16), int(a[5], 16), 0) + bytes(4)).hex())" "$@"
}
# Each move that goes to a place: its identifier, start direction, key and move blueprint (the
# vault's a walking vault's, as the move tests name it).
MOVES=(
    "1bc5f3df 0,0,-1 0 0"               # Talmor_Move_EnterCover
    "be0e39da 1,0,0 0 0"                # Talmor_Move_Cover_CornerTurn
    "6bfb0a7e 1,0,0 0 0"                # Talmor_Move_Cover_StopAtEnd
    "25215875 0,0,1 0 0"                # Talmor_Move_Prone_EdgeTurn
    "e8619232 0,0,1 ccd2d71f 9e788b94"  # Talmor_Move_Vault
    "04196f89 0,0,1 0 0"                # Talmor_Move_ToProne
    "ead97d59 0,0,1 0 0"                # Talmor_Move_ExitCover
    "c313fb51 0,0,1 0 0"                # Talmor_Move_ToIncapacitated
)
FAR=()
for move in "${MOVES[@]}"; do
    set -- $move
    FAR+=("$(record "$1" 5000,0,3 "$2" "$3" "$4")" "$(record "$1" 0,0,53 "$2" "$3" "$4")")
done
# The honest starts: the plain exit from cover that stays, and the entry a metre ahead, facing back.
NEAR=("$(record ead97d59 0,0,0 0,0,1 0 0)" "$(record 1bc5f3df 0,0,4 0,0,-1 0 0)")
# Plain player commands whose client position is (0, 0, 3), a few metres from either start point.
WALK="00000000000000000000803f0000000000000000000000000000000000000000000040400000000000000000000000000000803f0100000000000000000000000000000000000000"

# The walk goes when play has begun, the exit 2 s later, then the others half a second apart.
SENDS=()
at=2
for data in "${NEAR[0]}" "${FAR[@]}" "${NEAR[1]}"; do
    SENDS+=(--send-after "$at" "rawto:myactor:ba:$data")
    at="$(python3 -c "print($at + 0.5)")"
done

start_server_on_pipe
host_level 2 TestLevel26
CLIENT_SECONDS=60
start_client b --sent-times
wait_joined b
start_client a --send-on-start --send "rawto:self:8034:$WALK" "${SENDS[@]}"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for_match 60 "$WORK/a/out" "rawto .* sent size 60" $((${#FAR[@]} + ${#NEAR[@]})) ||
    fail "client a did not send its starts"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play 2 s after the starts"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the starts"
grep -aq "Move start 0x1BC5F3DF for actor [0-9]* from machine [0-9]*: a start beyond its reach; dropped." "$LOG" ||
    fail "the far cover entry's note did not say why it was refused"

CHECK="$(python3 - "$WORK/b/out" "$(actor_of a)" "${#FAR[@]}" "${FAR[@]}" "${NEAR[@]}" << 'PYEOF'
import math, struct, sys
path, actor, far_count = sys.argv[1], sys.argv[2], int(sys.argv[3])
far, near = sys.argv[4:4 + far_count], sys.argv[4 + far_count:]
starts, places = [], []
for line in open(path, errors="replace"):
    w = line.split()
    if len(w) < 14 or w[1] != "entity" or "from" not in w or w[w.index("from") + 1] != actor:
        continue
    f = lambda k: w[w.index(k) + 1]
    if f("id") == "186":
        starts.append(f("data"))
    elif f("id") == "152" and f("size") == "172":
        places.append(struct.unpack_from("<3f", bytes.fromhex(f("data")), 20))
out = []
if not actor:
    out.append("no actor of a's")
told = [i for i, data in enumerate(far) if data in starts]
if told:
    out.append("b was told of %d far starts, the first %s" % (len(told), far[told[0]][:8]))
for data in near:
    if starts.count(data) != 1:
        out.append("b got the honest start %s... %d times, not once" % (data[:40], starts.count(data)))
# From its start point to where it walked, and no farther.
if not places or math.dist(places[-1], (0.0, 0.0, 3.0)) > 0.1:
    out.append("a's actor is not where it walked, (0, 0, 3), but at %s" % (places[-1:],))
gone = [p for p in places if math.dist(p, (0.0, 0.0, 3.0)) > 4.0]
if gone:
    out.append("the server's copy of a's actor went to %s" % (gone[0],))
print("; ".join(out))
PYEOF
)"
[ -z "$CHECK" ] || fail "$CHECK"

[ "$FAILURES" -eq 0 ] && echo "server far context moves test passed"
exit "$FAILURES"
