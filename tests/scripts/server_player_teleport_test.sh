#!/bin/bash
# A teleporter moves the players' actors on the real server binary: on "TestLevel1" an action
# trigger starts the teleporter whose two destinations stand at (0, 0, 5) and (3, 0, 5). Two
# test clients play, client a in player slot 1 (the level's start position (2, 0, 0)), client b
# in slot 0 (the one at (-2, 0, 0)). Client a names the action; the server itself moves each player's
# actor to the destination of its teleport slot, so the records of both actors that the clients
# get after it place them at the two destinations, one each, where they stood at their start
# positions before.
# Usage: server_player_teleport_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PLAYER_TELEPORT_TEST_INNER:-}" ]; then
    SERVER_PLAYER_TELEPORT_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server player teleport test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_player_teleport_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_PLAYER_TELEPORT_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
ASSERTS="$WORK/logfiles/Assert!.txt"
TELEPORT_ACTION=51a70070

start_server_on_pipe

host_level 2 TestLevel1

start_client b --slot 0 --sent-times
wait_joined b
# Two seconds into the match, when both actors have been placed and reported.
start_client a --slot 1 --sent-times --action-wait 2 --action "$TELEPORT_ACTION"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "action $TELEPORT_ACTION sent" || fail "client a did not name the action"
for c in a b; do
    wait_for 10 "$WORK/$c/out" "teleport begin mask 3" || fail "client $c began no teleport"
done
# Three seconds more of the server's play: the moved actors' records.
for c in a b; do
    wait_server_seconds 3 "$WORK/$c/out" || fail "client $c did not see the server play three seconds more"
done

CHECK="$(python3 - "$WORK/a/out" "$WORK/b/out" << 'PYEOF'
import struct, sys
def lines(path):
    return [l.split() for l in open(path, errors="replace") if l[:1].isdigit()]
def field(l, k): return l[l.index(k) + 1]
out = []
guids = []
for path in sys.argv[1:]:
    ls = lines(path)
    guids.append(next((int(l[2]) for l in ls if l[1] == "guid"), None))
starts = [(-2.0, 0.0, 0.0), (2.0, 0.0, 0.0)]
dests = [(0.0, 0.0, 5.0), (3.0, 0.0, 5.0)]
def near(p, q): return max(abs(x - y) for x, y in zip(p, q)) < 0.01
for name, path in zip("ab", sys.argv[1:]):
    ls = lines(path)
    begin = next((int(l[0]) for l in ls if l[1:3] == ["teleport", "begin"]), None)
    if begin is None:
        out.append("client %s began no teleport" % name); continue
    # Each player's actor records (172 bytes: the position at byte 20, the player at byte 140).
    before, after = {}, {}
    for l in ls:
        if len(l) >= 14 and field(l, "id") == "152" and field(l, "class") == "32769":
            data = bytes.fromhex(field(l, "data"))
            if len(data) < 144:
                continue
            player = struct.unpack("<I", data[140:144])[0]
            if player not in guids:
                continue
            at = struct.unpack("<3f", data[20:32])
            # The server moves the actors once the screens have faded out (0.25 s), later on a
            # loaded machine: the first record after the teleport began that stands at a
            # destination, or else the last one.
            if int(l[0]) < begin:
                before[player] = at
            elif not any(near(after.get(player, (99, 99, 99)), d) for d in dests):
                after[player] = at
    for player in guids:
        if player not in before or not any(near(before[player], s) for s in starts):
            out.append("client %s had player %s's actor at %s before the teleport, no start position" % (name, player, before.get(player)))
    places = [next((i for i, d in enumerate(dests) if near(after.get(p, (99, 99, 99)), d)), None) for p in guids]
    if None in places or sorted(places) != [0, 1]:
        out.append("client %s saw the players' actors next at %s, not one at each destination" % (name, [after.get(p) for p in guids]))
print("; ".join(out))
PYEOF
)"
[ -z "$CHECK" ] || fail "$CHECK"
# The server finds what each player controls.
grep -qaF "Cannot find server-entity" "$ASSERTS" 2> /dev/null && fail "the server could not find a player to teleport"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server player teleport test passed"
exit "$FAILURES"
