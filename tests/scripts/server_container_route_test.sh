#!/bin/bash
# A container that closes a waypoint link, on the real server binary, in a hosted match on the
# generated "TestLevel87" (tools/leveldata/talmor_leveldata_containerroute.h): TestLevel16's row
# of four waypoints and its blocked soldier (GUID 13352), whose tree walks to the row's far end or,
# finding no route, sends the level's message from the soldier to every client machine; a
# container (GUID 13350) whose one mesh, a barrier with a static body, stands across the row's
# middle link, the only way to its far half. The container's record lists no link: the server
# finds the links the barrier closes from its body. The container and the soldier start
# inactive, and until a player names the level's action nobody hears of either: the soldier does
# not fail. The action trigger then activates the container and then the soldier: both clients
# are sent the container's creation message, and then the soldier's failure message, once; the
# soldier's replicated positions never leave its start (without the barrier's links it walks
# the row).
# Usage: server_container_route_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONTAINER_ROUTE_TEST_INNER:-}" ]; then
    SERVER_CONTAINER_ROUTE_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server container route test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_container_route_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONTAINER_ROUTE_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The test clients confirm the loadout every level offers, as a player does at the loading screen.
CLIENT_OPTIONS+=(--loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
SOLDIER=13352
CONTAINER=13350
LOGIC_MESSAGE=32769
CLOSE_ACTION=51a7b347
NO_ACTION=51a7fffe

start_server_on_pipe
host_level 2 TestLevel87
# Actions named in the first moments of the match may come before the server plays it, so
# actions no trigger answers go first; the level's action comes 3 s after them.
start_client a --hold 2 --action-wait 2 --action-gap 3 --action "$NO_ACTION" --action "$NO_ACTION" --action "$CLOSE_ACTION"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

wait_for 60 "$WORK/a/out" "action $NO_ACTION sent" 2 || fail "client a did not name its first actions"
for c in a b; do
    grep -aE " from $CONTAINER to " "$WORK/$c/out" && fail "client $c heard of the inactive container before the action"
    grep -aE " id $LOGIC_MESSAGE .*from $SOLDIER to 1 " "$WORK/$c/out" && fail "the soldier failed before the action"
done
wait_for 60 "$WORK/a/out" "action $CLOSE_ACTION sent" || fail "client a did not name the level's action"
wait_all 60 "from $SOLDIER to 1 " "$WORK/a/out" "$WORK/b/out" ||
    fail "a client did not get the soldier's failure message: $(grep -a " id $LOGIC_MESSAGE " "$WORK/a/out" | tail -3)"
# The soldier's route has had its time to be tried again.
sleep 2
end_clients

for c in a b; do
    lines="$(grep -anE " from ($CONTAINER|$SOLDIER) to " "$WORK/$c/out")"
    created="$(grep -aE "id 153 class 83 .* from $CONTAINER " <<< "$lines" | head -1 | cut -d: -f1)"
    failed="$(grep -aE " id $LOGIC_MESSAGE .*from $SOLDIER to 1 " <<< "$lines" | head -1 | cut -d: -f1)"
    [ -n "$created" ] || fail "client $c was not sent the container's creation message"
    [ -n "$created" ] && [ -n "$failed" ] && [ "$created" -gt "$failed" ] &&
        fail "client $c heard of the soldier's failure before the container was made"
    [ "$(grep -caE " id $LOGIC_MESSAGE .*from $SOLDIER to 1 " "$WORK/$c/out")" -eq 1 ] ||
        fail "client $c got the soldier's failure other than once: $(grep -a " id $LOGIC_MESSAGE " "$WORK/$c/out")"
done

# The soldier's records (id 152 of the actors' class 32769, the position at bytes 20 to 31) stay
# within 1 m of its start (20, 0, -40).
CHECK="$(python3 - "$WORK/a/out" "$SOLDIER" << 'PY'
import math, struct, sys
path, soldier = sys.argv[1], int(sys.argv[2])
def field(words, key): return words[words.index(key) + 1]
seen, far = 0, None
for line in open(path, errors="replace"):
    w = line.split()
    if "data" not in w or "from" not in w or "id" not in w or "class" not in w:
        continue
    if field(w, "from") != str(soldier) or field(w, "id") != "152" or field(w, "class") != "32769":
        continue
    data = bytes.fromhex(field(w, "data"))
    if len(data) < 32:
        continue
    x, _, z = struct.unpack_from("<3f", data, 20)
    seen += 1
    if math.hypot(x - 20.0, z + 40.0) > 1.0 and far is None:
        far = (x, z)
if seen == 0:
    print("no record of the soldier")
elif far:
    print("the soldier left its start: (%.2f, %.2f)" % far)
PY
)"
[ -z "$CHECK" ] || fail "$CHECK"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server container route test passed"
exit "$FAILURES"
