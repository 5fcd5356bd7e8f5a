#!/bin/bash
# A container's AI brain on the real server binary. The generated "TestLevel85" holds a container
# entity (GUID 13300) placed inactive at (4, 0, 8) with a brain, whose blueprint names a tree that
# teleports it to (10, 1, 8), turned a quarter about y, and keeps running, and an action trigger
# whose block activates it (tools/leveldata/talmor_leveldata_containerbrain.h). Before the action
# no client hears of the container. A client names the action: both clients are sent the
# container's creation message 153 and then its teleport (184) from the container, whose seven
# little-endian floats are the tree's place and orientation; it is sent once, as the tree keeps
# running after it.
# Usage: server_container_brain_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONTAINER_BRAIN_TEST_INNER:-}" ]; then
    SERVER_CONTAINER_BRAIN_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_container_brain_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONTAINER_BRAIN_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
CONTAINER=13300
ACTION=51a7b306
NO_ACTION=51a7fffe
# The tree's place (10, 1, 8) and its quarter turn about y (0, 0.7071, 0, 0.7071).
TELEPORT="10 1 8 0 0.7071068 0 0.7071068"
# Whether the hex data holds the seven floats expected, each to 1e-5.
holds_floats() { # hex expected...
    python3 -c '
import struct, sys
data = bytes.fromhex(sys.argv[1])
want = [float(v) for v in sys.argv[2:]]
got = struct.unpack("<%df" % len(want), data) if len(data) == 4 * len(want) else ()
sys.exit(0 if got and all(abs(a - b) < 1e-5 for a, b in zip(got, want)) else 1)
' "$@"
}

start_server_on_pipe
host_level 2 TestLevel85

# Actions named in the first moments of the match may come before the server plays it, so
# actions no trigger answers go first; the container's action comes 2 s after them.
start_client a --sent-times --hold 2 --action-wait 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$ACTION"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 40 "$WORK/a/out" "action $NO_ACTION sent" 2 || fail "the client did not name its first actions"
for c in a b; do
    grep -aE "id [0-9]+ class [0-9]+ size [0-9]+ from $CONTAINER " "$WORK/$c/out" &&
        fail "client $c heard of the inactive container before the action"
done
wait_for 40 "$WORK/a/out" "action $ACTION sent" || fail "the client did not name the container's action"

for c in a b; do
    wait_for_match 30 "$WORK/$c/out" "id 184 class 83 size 28 from $CONTAINER " ||
        fail "client $c was not sent the container's teleport: $(grep -a "from $CONTAINER " "$WORK/$c/out" | head -5)"
done
# The tree keeps running: its teleport has had time to come again, had it been sent again.
wait_server_seconds 2 "$WORK/a/out" || fail "the server did not play 2 s more"
for c in a b; do
    lines="$(grep -aE "id [0-9]+ class [0-9]+ size [0-9]+ from $CONTAINER " "$WORK/$c/out")"
    created="$(grep -anE "id 153 class 83 " <<< "$lines" | head -1 | cut -d: -f1)"
    teleports="$(grep -aE "id 184 class 83 size 28 " <<< "$lines")"
    moved="$(grep -anE "id 184 class 83 " <<< "$lines" | head -1 | cut -d: -f1)"
    [ -n "$created" ] || fail "client $c was not sent the container's creation message: $lines"
    [ -n "$created" ] && [ -n "$moved" ] && [ "$created" -gt "$moved" ] &&
        fail "client $c got the teleport before the creation message: $lines"
    [ "$(grep -c . <<< "$teleports")" -eq 1 ] || fail "client $c did not get exactly one teleport: $teleports"
    data="${teleports##* data }"
    data="${data%% *}"
    # shellcheck disable=SC2086
    holds_floats "$data" $TELEPORT || fail "client $c: the teleport holds $data, not $TELEPORT"
done
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server container brain test passed"
exit "$FAILURES"
