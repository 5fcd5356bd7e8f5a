#!/bin/bash
# A game-scene node's tree plays an animation template on the real server binary, in a hosted match
# on the generated "TestLevel27" (tools/leveldata/talmor_leveldata_animtemplateplayback.h): a
# soldier waits at a first node, a link carries it to a second node whose tree plays the level's
# template (the walk looped twice: 2 s whose root goes 3 m on), which carries it on from the node
# along its way, and it stays where the template leaves it. Each test client is told the soldier's sequence record (message
# 61) naming the template, with a start timer of the synchronised clock, the game-scene clock
# every machine starts sequences on; the soldier's client records carry the same template and
# start, and no record named it before the soldier reached that node; the records show the soldier
# go the template's 3 m on from the node and stop there. The server's own client side plays it
# through the soldier's template move.
# Usage: server_anim_template_playback_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ANIM_TEMPLATE_PLAYBACK_TEST_INNER:-}" ]; then
    SERVER_ANIM_TEMPLATE_PLAYBACK_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server anim template playback test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_anim_template_playback_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ANIM_TEMPLATE_PLAYBACK_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
# The test clients confirm no loadout, so the players' actors on the soldiers' skin stand unarmed.
EXPECTED_REPORTS+=("has no current weapon")
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's soldier and template, and where the template's node stands.
SOLDIER=9350
TEMPLATE=$((0x51A79D40))
NODE_X=-20.0
NODE_Z=23.5
# Where the template's root leaves it: 3 m on along the link's way (+z), which it faces.
END_Z=26.5

start_server_on_pipe
host_level 2 TestLevel27
start_client a --synced --sent-times
start_client b --synced --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# Game time slowed from here, so that it falls behind the synchronised clock before the soldier
# reaches the template's node: a start timer of game time would show.
type_lines "DVS.AllowFromConsole 1" "TimeScale 0.1"

# The sequence records (61) and client records (152) of the soldier a client was told, each line
# led by its wall-clock time in ms and ended by the client's synchronised time.
CHECK_CLIENT="$(cat << 'PY'
import struct, sys
path, soldier, template, node_x, node_z, end_z, final = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]), sys.argv[7] == "1"
sequences, records = [], []
for line in open(path, errors="replace"):
    w = line.split()
    if "data" not in w or "from" not in w or "id" not in w or "synced" not in w:
        continue
    f = lambda k: w[w.index(k) + 1]
    if f("from") != soldier:
        continue
    data = bytes.fromhex(f("data"))
    synced = float(f("synced"))
    if f("id") == "61" and len(data) == 40:
        start, = struct.unpack_from("<f", data, 0)
        seq, = struct.unpack_from("<I", data, 4)
        sequences.append((synced, start, seq))
    elif f("id") == "152" and f("class") == "32769" and len(data) >= 92:
        x, _, z = struct.unpack_from("<3f", data, 20)
        start, = struct.unpack_from("<f", data, 52)
        seq, = struct.unpack_from("<I", data, 56)
        records.append((synced, x, z, start, seq))
played = [s for s in sequences if s[2] == template]
at_end = lambda r: abs(r[1] - node_x) <= 0.1 and abs(r[2] - end_z) <= 0.1
if not final:
    sys.exit(0 if played and records and records[-1][4] == template and at_end(records[-1]) else 1)
problems = []
if len(played) != 1:
    problems.append("%d sequence records name the template, not one: %s" % (len(played), sequences))
else:
    told, start, _ = played[0]
    print("told at synchronised %.3f of a start at %.3f" % (told, start), file=sys.stderr)
    # Relayed the frame it started, so the start is the clock of a moment ago, not some other
    # clock; the client's copy of the clock may run a little behind the server's.
    if not told - 0.5 <= start <= told + 0.3:
        problems.append("the template's start timer %.3f is not the synchronised clock (%.3f when told)" % (start, told))
    if sequences[-1][2] != template:
        problems.append("a later sequence record names %#x" % sequences[-1][2])
    named = [r for r in records if r[4] == template]
    if not named:
        problems.append("no client record names the template")
    else:
        if any(abs(r[3] - start) > 0.01 for r in named):
            problems.append("the client records' start timers %s are not the sequence's %.3f" %
                            (sorted(set(round(r[3], 3) for r in named)), start))
        # The template starts where the link left the soldier, a step short of the node's centre, and
        # its root carries it on along the link's way, never back nor aside, to where it ends.
        path_of = lambda rs: [(round(r[1], 2), round(r[2], 2)) for r in rs]
        if abs(named[0][1] - node_x) > 0.25 or abs(named[0][2] - node_z) > 0.25:
            problems.append("the first record naming the template has the soldier at %s, not at its node" %
                            path_of(named[:1]))
        if any(abs(r[1] - node_x) > 0.1 for r in named):
            problems.append("the template moved the soldier aside: %s" % path_of(named)[:8])
        if any(b[2] < a[2] - 0.15 for a, b in zip(named, named[1:])):
            problems.append("the template moved the soldier back: %s" % path_of(named)[:12])
        if not at_end(records[-1]):
            problems.append("the soldier stands at %s, not the template's 3 m on from its node" % path_of(records[-1:]))
        if sum(1 for r in named if node_z + 0.5 < r[2] < end_z - 0.5) < 2:
            problems.append("no records on the way: the soldier was not carried but put there: %s" % path_of(named)[:12])
        if records[-1][4] != template:
            problems.append("the last client record names %#x, not the template" % records[-1][4])
    before = [r for r in records if r[0] < told - 0.5]
    if not any(abs(r[2] - 20.0) < 0.05 for r in before):
        problems.append("the client was not told of the soldier at its first node before the template started")
print("; ".join(problems))
PY
)"
end=$((SECONDS + 30))
for c in a b; do
    until python3 -c "$CHECK_CLIENT" "$WORK/$c/out" "$SOLDIER" "$TEMPLATE" "$NODE_X" "$NODE_Z" "$END_Z" 0; do
        [ "$SECONDS" -lt "$end" ] || { fail "client $c was not told the template's sequence and its end"; break; }
        sleep 0.5
    done
done
# Two seconds more of the server's play, so that a restart or a further move would show.
for c in a b; do
    wait_server_seconds 2 "$WORK/$c/out" || fail "client $c did not see the server play two seconds more"
done
for c in a b; do
    CHECK="$(python3 -c "$CHECK_CLIENT" "$WORK/$c/out" "$SOLDIER" "$TEMPLATE" "$NODE_X" "$NODE_Z" "$END_Z" 1)"
    [ -z "$CHECK" ] || fail "client $c: $CHECK"
done

answer_position() { # guid
    local at answers
    at="$(stat -c %s "$OUT")"
    answers="$(plain < "$OUT" | grep -caE "^Position: ")"
    type_lines "Entity.GetProperty $1 Position"
    wait_for 10 "$OUT" "Position: " "$((answers + 1))" || return
    tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Position: " | head -n 1
}
SOLDIER_AT="$(answer_position "$SOLDIER")"
python3 - "$SOLDIER_AT" "$NODE_X" "$END_Z" << 'PY' || fail "the server's soldier stands at '$SOLDIER_AT', not where the template ends"
import math, re, sys
n = [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?", sys.argv[1])]
sys.exit(0 if len(n) >= 3 and math.hypot(n[0] - float(sys.argv[2]), n[2] - float(sys.argv[3])) <= 0.25 else 1)
PY
# The node plays its template through the soldier's template move, which the server's own client
# side must find under the number the sequence player starts it with.
grep -qaF "failed to find move" "$ASSERTS" 2> /dev/null &&
    fail "the soldier's template move was not found: $(grep -aF "failed to find move" "$ASSERTS" | head -3)"
grep -qaF "unexpected params type" "$ASSERTS" 2> /dev/null &&
    fail "a game-scene behaviour was given the wrong parameters: $(grep -aF "unexpected params type" "$ASSERTS" | head -3)"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server anim template playback test passed"
exit "$FAILURES"
