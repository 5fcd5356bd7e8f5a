#!/bin/bash
# Brings AI soldiers into game scenes on the real server binary, in a hosted match on the
# generated "TestLevel23" (tools/leveldata/talmor_leveldata_gamescene.h):
# - the test client names the spawn action: the spawn point, whose start node is a game-scene
#   node with teleport set, spawns a soldier, and the clients' first record of it puts it at
#   that node, never at the spawn point 6 m away;
# - an attractor offers itself to a placed soldier that has no game scene: the soldier ends at
#   the attractor's node (the clients' records and the server's own position agree) and the
#   attractor's occupier property answers its GUID while its tree holds it there;
# - the client names the exit action, whose block sends the soldier the game scene's exit
#   message: the occupier property then answers unset (999).
# Usage: server_game_scene_spawn_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GAME_SCENE_SPAWN_TEST_INNER:-}" ]; then
    SERVER_GAME_SCENE_SPAWN_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server game scene spawn test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_game_scene_spawn_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_GAME_SCENE_SPAWN_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
# The level's first soldier (another game scene), the attracted soldier and its attractor.
FIRST_SOLDIER=9050
ATTRACTED=9704
ATTRACTOR=9705
SPAWN_ACTION=51a79e02
EXIT_ACTION=51a79e03

start_server_on_pipe
host_level 2 TestLevel23
start_client a --action-wait 2 --action "$SPAWN_ACTION" --action-gap 14 --action "$EXIT_ACTION"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The occupier property's answer, "Occupier: <class>: <guid or *unset*>".
occupier() {
    local at answers
    at="$(stat -c %s "$OUT")"
    answers="$(plain < "$OUT" | grep -caE "^Occupier: ")"
    type_lines "Entity.GetProperty $ATTRACTOR Occupier"
    wait_for 10 "$OUT" "Occupier: " "$((answers + 1))" || return
    tail -c +$((at + 1)) "$OUT" | plain | grep -aE "^Occupier: " | head -n 1
}

wait_for 40 "$WORK/a/out" "action $SPAWN_ACTION sent" || fail "the client did not name the spawn action"
end=$((SECONDS + 20))
HELD=""
until [[ "$HELD" == *": $ATTRACTED" ]]; do
    [ "$SECONDS" -lt "$end" ] || { fail "the attractor's occupier answered '$HELD', not $ATTRACTED"; break; }
    sleep 0.5
    HELD="$(occupier)"
done
echo "while held: $HELD"
# The client names the exit action 14 s after the spawn action; the soldier is held till then.
if grep -qaF "action $EXIT_ACTION sent" "$WORK/a/out"; then
    fail "the exit action was named before the soldier was seen held"
fi
wait_for 30 "$WORK/a/out" "action $EXIT_ACTION sent" || fail "the client did not name the exit action"
end=$((SECONDS + 10))
LEFT=""
until [[ "$LEFT" == *": *unset*" ]]; do
    [ "$SECONDS" -lt "$end" ] || { fail "after the exit message the occupier answered '$LEFT', not unset"; break; }
    sleep 0.5
    LEFT="$(occupier)"
done
echo "after the exit: $LEFT"

# Each client's records of the actors (id 152 of the actors' class 32769, the position at
# bytes 20 to 31): the spawned soldier is the actor none of the level's own GUIDs names whose
# records lie about the spawn point's area.
for c in a b; do
    CHECK="$(python3 - "$WORK/$c/out" "$FIRST_SOLDIER" "$ATTRACTED" << 'PY'
import math, struct, sys
path, first, attracted = sys.argv[1], sys.argv[2], sys.argv[3]
SPAWN_NODE, SPAWN_POINT, ATTRACTOR = (-26.0, 34.0), (-32.0, 34.0), (-14.0, 40.0)
def field(w, key): return w[w.index(key) + 1]
records = {}
for line in open(path, errors="replace"):
    w = line.split()
    if "data" not in w or "from" not in w or "id" not in w or "class" not in w:
        continue
    if field(w, "id") != "152" or field(w, "class") != "32769":
        continue
    data = bytes.fromhex(field(w, "data"))
    if len(data) >= 32:
        x, _, z = struct.unpack_from("<3f", data, 20)
        records.setdefault(field(w, "from"), []).append((x, z))
def near(p, q, d): return math.hypot(p[0] - q[0], p[1] - q[1]) <= d
problems = []
spawned = [g for g, r in records.items() if g not in (first, attracted) and r[0][0] < -23.0]
if len(spawned) != 1:
    problems.append("%d spawned soldiers in the records, not one (%s)" % (len(spawned), sorted(records)))
else:
    r = records[spawned[0]]
    if not near(r[0], SPAWN_NODE, 0.1):
        problems.append("the spawned soldier %s first showed at %.2f, %.2f, not at its start node" % ((spawned[0],) + r[0]))
    if any(near(p, SPAWN_POINT, 1.0) for p in r):
        problems.append("the spawned soldier %s was seen at the spawn point" % spawned[0])
a = records.get(attracted, [])
if not a:
    problems.append("no records of the attracted soldier")
elif not near(a[-1], ATTRACTOR, 0.15):
    problems.append("the attracted soldier's last record is at %.2f, %.2f, not at the attractor" % a[-1])
print("; ".join(problems))
PY
)"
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
AT_ATTRACTOR="$(answer_position "$ATTRACTED")"
python3 - "$AT_ATTRACTOR" << 'PY' || fail "the server's attracted soldier stands at '$AT_ATTRACTOR', not at the attractor"
import math, re, sys
n = [float(x) for x in re.findall(r"-?\d+(?:\.\d+)?", sys.argv[1])]
sys.exit(0 if len(n) >= 3 and math.hypot(n[0] + 14.0, n[2] - 40.0) <= 0.15 else 1)
PY
REPORTS="could not find node|CreateEntityToSpawn|Spawn\(\)|HandleMessage - |unexpected params type|GS2Actor"
grep -qaE "$REPORTS" "$ASSERTS" 2> /dev/null &&
    fail "the game scenes reported: $(grep -aE "$REPORTS" "$ASSERTS" | head -5)"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server game scene spawn test passed"
exit "$FAILURES"
