#!/bin/bash
# A player whose actor dies gets a new one on the real server binary: two test clients in a
# match on "TestLevel1", client a in player slot 1 (the level's start position (2, 0, 0)),
# client b in slot 0 (the one at (-2, 0, 0)). Once the match has started client a asks for a
# new actor while its actor lives (refused: a living actor is kept), then hits its own actor
# for 1000 with a victim damage request in its own name, which the server accepts. In a co-op
# match that leaves the actor down, bleeding out, for 20 s: an actor asked for then is refused
# too. When it has bled out, its death ends the co-op match (a player down); the moment the
# end reaches client a it asks for a new actor twice. Both clients are told that a's old actor
# is destroyed and are given one new actor of a's, placed at a start position; b's actor stays.
# Usage: server_player_respawn_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PLAYER_RESPAWN_TEST_INNER:-}" ]; then
    SERVER_PLAYER_RESPAWN_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server player respawn test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_player_respawn_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_PLAYER_RESPAWN_TEST_KEEP:-}" ] || rm -rf "$WORK"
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

start_server_on_pipe

host_level 2 TestLevel1

# TALMOR_MSGID_CREATEPLAYERACTOR (0x803e), not a fresh start.
REQUEST="raw:803e:00"
CLIENT_SECONDS=80
start_client b --slot 0
wait_joined b
# Down, bleeding out, 2 s after the hit; dead, which ends the match, 20 s after it.
start_client a --slot 1 --send-on-start --send "$REQUEST" --send "victim:myactor:1000" --send-after 2 "$REQUEST" \
    --send-on-end "$REQUEST" --send-on-end "$REQUEST"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 80 "$WORK/a/out" "raw 803e sent" 4 || fail "client a did not ask for its new actor"

# The check of what the clients were told; with "pending" as its argument it only says whether
# both clients have been given a's second actor and its first record yet.
check() { # [pending]
    python3 - "$WORK/a/out" "$WORK/b/out" "${1:-}" << 'PYEOF'
import struct, sys
def lines(path):
    return [l.split() for l in open(path, errors="replace") if l[:1].isdigit()]
a, b = lines(sys.argv[1]), lines(sys.argv[2])
pending = sys.argv[3] == "pending"
guid = {name: next((int(l[2]) for l in ls if l[1] == "guid"), None) for name, ls in (("a", a), ("b", b))}
def field(l, k): return l[l.index(k) + 1]
def u32(hexdata, offset): return struct.unpack("<I", bytes.fromhex(hexdata[2 * offset:2 * offset + 8]))[0]
def floats(hexdata, offset, n): return struct.unpack("<%df" % n, bytes.fromhex(hexdata[2 * offset:2 * offset + 8 * n]))
# A player's actors in the order a client was given them: created from a create message (153,
# the player at byte 167) or from a first record (152, the player at byte 140).
def actors_of(ls, player):
    out = []
    for l in ls:
        if len(l) >= 14 and l[1] == "create" and field(l, "class") == "32769":
            mid, data = field(l, "id"), field(l, "data")
            offset = 167 if mid == "153" else 140
            if len(data) >= 2 * offset + 8 and u32(data, offset) == player:
                out.append(int(field(l, "from")))
    return out
def destroyed(ls, actor):
    return any(len(l) > 9 and l[1] == "entity" and field(l, "id") == "2" and int(field(l, "from")) == actor for l in ls)
def first_position(ls, actor):
    for l in ls:
        if len(l) >= 14 and field(l, "id") == "152" and field(l, "class") == "32769" and int(field(l, "from")) == actor:
            return floats(field(l, "data"), 20, 3)
    return None
out = []
if None in guid.values():
    print("a client got no GUID"); sys.exit(0)
if pending:
    for ls in (a, b):
        mine = actors_of(ls, guid["a"])
        if len(mine) < 2 or first_position(ls, mine[1]) is None:
            print("pending"); break
    sys.exit(0)
starts = [(-2.0, 0.0, 0.0), (2.0, 0.0, 0.0)]
for name, ls in (("a", a), ("b", b)):
    mine = actors_of(ls, guid["a"])
    if len(mine) != 2:
        out.append("client %s was given %d actors of a's, not two: %s" % (name, len(mine), mine)); continue
    old, new = mine
    if not destroyed(ls, old): out.append("client %s was not told a's old actor %d went" % (name, old))
    if destroyed(ls, new): out.append("client %s was told a's new actor %d went" % (name, new))
    at = first_position(ls, new)
    if at is None or not any(max(abs(p - q) for p, q in zip(at, s)) < 0.01 for s in starts):
        out.append("client %s saw a's new actor first at %s, no start position" % (name, at))
    others = actors_of(ls, guid["b"])
    if len(others) != 1 or destroyed(ls, others[0]):
        out.append("client %s saw b's actors %s come and go" % (name, others))
print("; ".join(out))
PYEOF
}
# The new actor is given in the frame the first request at the end is read; then, two answers of
# the console later, the server has read the second request and sent what it made of it.
end=$((SECONDS + 60))
while [ "$(check pending)" = "pending" ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
type_lines_and_wait 30 "Dedicated.MaxPlayers" || fail "the server did not answer"
type_lines_and_wait 30 "Dedicated.MaxPlayers" || fail "the server did not answer"
CHECK="$(check)"
[ -z "$CHECK" ] || fail "$CHECK"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the respawn"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server player respawn test passed"
exit "$FAILURES"
