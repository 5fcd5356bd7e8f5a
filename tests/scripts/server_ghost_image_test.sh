#!/bin/bash
# The last-known-position ghost on the real server binary, in a match on the generated
# "TestLevel86" (TestLevel12's soldier and teleporters, with the players' actors animated on the
# soldiers' skin): each player's server actor keeps a ghost of its own (class 0x8011), which starts
# hidden and tells the clients only when it is shown or hidden. The soldier sees one player at the
# start, so that player's ghost stays hidden while the soldier perceives him. A teleporter takes
# both players out of its sight: the soldier now only remembers the player, and every client is
# told that the ghost of that player (and no other) is shown, at the position the soldier's
# knowledge holds for him, not at the ghost's default origin. A second teleporter brings both back
# into its sight: every client is told that the ghost is hidden again.
# Usage: server_ghost_image_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GHOST_IMAGE_TEST_INNER:-}" ]; then
    SERVER_GHOST_IMAGE_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server ghost image test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_ghost_image_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_GHOST_IMAGE_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
OUT_OF_SIGHT=51a78c01
BACK_IN_SIGHT=51a78c02
# The client updates (message 152) of the ghost class, as the test client prints them.
GHOST_UPDATE="received id 152 class 32785 "

start_server_on_pipe
host_level 2 TestLevel86
start_client b --slot 0 --received 152 --action-wait 22 --action "$BACK_IN_SIGHT"
start_client a --slot 1 --received 152 --action-wait 12 --action "$OUT_OF_SIGHT"
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "TestLevel86 did not load"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "teleport begin" 2 || fail "client $c did not see both teleports begin"
done
# The ghost's hiding after the second teleport is the last thing the test waits for.
for c in a b; do
    wait_for 30 "$WORK/$c/out" "$GHOST_UPDATE" 2 || fail "client $c was not told of the ghost twice"
done
CHECK="$(python3 - "$WORK/a/out" "$WORK/b/out" << 'PYEOF'
import math, struct, sys
out = []
# Where the players stand: the start points and the two teleports' destinations.
places = [(2.0, 0.0), (-2.0, 0.0), (-2.0, 40.0), (2.0, 40.0), (1.5, 0.0), (2.5, 0.0)]
seen = []
for name, path in zip("ab", sys.argv[1:3]):
    ls = [l.split() for l in open(path, errors="replace") if l[:1].isdigit()]
    actors = set(l[l.index("from") + 1] for l in ls if l[1:5] == ["create", "id", "153", "class"] and l[5] == "32769")
    teleports = [int(l[0]) for l in ls if l[1:3] == ["teleport", "begin"]]
    updates = []
    for l in ls:
        if l[1:6] != ["received", "id", "152", "class", "32785"]:
            continue
        data = bytes.fromhex(l[l.index("data") + 1])
        visible, owner = data[0], struct.unpack_from("<I", data, 4)[0]
        quat = struct.unpack_from("<4f", data, 8)
        position = struct.unpack_from("<3f", data, 24)
        updates.append((int(l[0]), l[l.index("from") + 1], visible, str(owner), quat, position))
    if len(teleports) < 2:
        out.append("client %s saw %d teleports begin, not two" % (name, len(teleports)))
        continue
    ghosts = sorted(set(u[1] for u in updates))
    if len(ghosts) != 1:
        out.append("client %s was told of the ghosts %s, not of one" % (name, " ".join(ghosts) or "none"))
        continue
    if [u[2] for u in updates] != [1, 0]:
        out.append("client %s was told the ghost's visibility %s, not shown then hidden" %
                   (name, " ".join(str(u[2]) for u in updates)))
        continue
    shown, hidden = updates
    if not teleports[0] < shown[0] < teleports[1]:
        out.append("client %s was told the ghost was shown at %d, not between the teleports (%d, %d)" %
                   (name, shown[0], teleports[0], teleports[1]))
    if hidden[0] < teleports[1]:
        out.append("client %s was told the ghost was hidden at %d, before the players came back (%d)" %
                   (name, hidden[0], teleports[1]))
    if shown[3] not in actors:
        out.append("client %s: the ghost's owner %s is none of the actors %s" % (name, shown[3], " ".join(sorted(actors))))
    x, y, z = shown[5]
    if not all(math.isfinite(v) for v in (x, y, z)) or min(math.hypot(x - px, z - pz) for px, pz in places) > 1.0:
        out.append("client %s: the ghost was shown at (%g, %g, %g), where no player stood" % (name, x, y, z))
    if abs(math.sqrt(sum(q * q for q in shown[4])) - 1.0) > 0.01:
        out.append("client %s: the ghost's orientation %s is not a rotation" % (name, shown[4]))
    seen.append((shown[1], shown[3], shown[5]))
if len(seen) == 2 and seen[0] != seen[1]:
    out.append("the clients were told of different ghosts: %s and %s" % (seen[0], seen[1]))
print("\n".join(out))
PYEOF
)"
[ -z "$CHECK" ] || fail "$CHECK"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server ghost image test passed"
exit "$FAILURES"
