#!/bin/bash
# Context-move starts from a player's machine on the real server binary: two test clients in a
# co-op match of "TestLevel1". Client a shoots the level's AI soldier 7403 dead with a victim damage
# request, then sends its own actor the 60-byte TALMOR_MSGID_GRAB_BODY
# (0x8083) that the move tests write for a body grab (the golden record the handler's unit test
# checks: the grab point 0x51A79D05 at +48, the level's AI soldier 7403 as the target at +52), its
# start where a's actor stands beside the body, as the grab test puts it here.
# The server checks the body and relays the record as KELTO_MSG_MOVE_START (186) with flag bit 0
# set: client b receives exactly those bytes. A stealth-kill start (kind 28, sent as already
# started) of the soldier beside a's actor reaches b the same way. A grab naming a body that is not there is dropped by the
# server's check and reaches nobody.
# Usage: server_context_moves_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONTEXT_MOVES_TEST_INNER:-}" ]; then
    SERVER_CONTEXT_MOVES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server context moves test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_context_moves_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONTEXT_MOVES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The stealth kill client a sends as started runs on its actor at the server's own client side too,
# and "TestLevel1"'s players stand on no skin, so that actor has no moves (animation set) to play it
# from: the move does not start there, while the server still relays the record.
EXPECTED_REPORTS+=("Unable to get Moves blueprint, move will not start")
# Four hits in one frame are more than the rifle fires: the server takes three, which kill the soldier.
EXPECTED_REPORTS+=("more hits than its weapon fires in the time")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"

# The body grab as the move tests write it (flag bit 0 clear): start (4, 0, -7), a metre from the
# body, direction and test direction (0, 0, 1), grab point 0x51A79D05, body 7403.
GRAB="5c83db940000000000008040000000000000e0c000000000000000000000803f00000000000000000000803f00000000059da751eb1c000000000000"
# What the server relays of it: the same with flag bit 0 set.
GRAB_RELAYED="${GRAB:0:8}01000000${GRAB:16}"
# A stealth kill of soldier 7404 (at (5, 0, -8), 1.4 m from a's actor) as the killer's machine sends it
# on once started: the kill's move, flag bit 0, the start at the victim, keys 0x5DBB8516 and 0x9356C105.
KILL="0f5674b0010000000000a04000000000000000c100000000000000000000803f00000000000000000000803f1685bb5d05c15693ec1c000000000000"
# A grab naming a body that does not exist (9253).
GRAB_NOBODY="${GRAB:0:104}25240000${GRAB:112}"

# The rifle in its slot: a shot is a hit of the rifle's damage, taken only from an actor that holds one.
RIFLE_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0

start_server_on_pipe
host_level 2 TestLevel1
CLIENT_SECONDS=40
start_client b --sent-times
wait_joined b
# The soldier is shot dead first; its body is what the grab names.
# Plain player commands that put a's actor at (4, 0, -7), a metre from the soldier, within the grab's reach.
NEAR_BODY="00000000000000000000803f00000000000000000000000000008040000000000000e0c00000000000000000000000000000803f0100000000000000000000000000000000000000"
start_client a --loadout "$RIFLE_LOADOUT" --send-on-start --send "4*victim:7403:50" --send-after 2 "rawto:self:8034:$NEAR_BODY" \
    --send-after 3 "rawto:myactor:8083:$GRAB_NOBODY" \
    --send-after 3 "rawto:myactor:8083:$GRAB" --send-after 3 "rawto:myactor:ba:$KILL"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "rawto" || fail "client a did not send its starts"
wait_for 20 "$WORK/b/out" "$GRAB_RELAYED" || fail "the relayed grab did not reach client b"
wait_for 20 "$WORK/b/out" "$KILL" || fail "the stealth kill did not reach client b"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play 2 s more"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the starts"

CHECK="$(python3 - "$WORK/b/out" "$WORK/a/out" "$GRAB_RELAYED" "$KILL" "$GRAB_NOBODY" << 'PYEOF'
import re, sys
def lines(path):
    return [l.split() for l in open(path, errors="replace") if re.match(r"^\d+ ", l)]
b, a = lines(sys.argv[1]), lines(sys.argv[2])
grab, kill, nobody = sys.argv[3], sys.argv[4], sys.argv[5]
def field(l, k): return l[l.index(k) + 1]
def messages(ls, mid):
    return [l for l in ls if len(l) > 12 and l[2] == "id" and field(l, "id") == mid]
out = []
starts = messages(b, "186")
grabs = [l for l in starts if field(l, "data") == grab]
if len(grabs) != 1: out.append("b got the relayed grab %d times" % len(grabs))
elif field(grabs[0], "size") != "60": out.append("the relayed grab is not 60 bytes")
kills = [l for l in starts if field(l, "data") == kill]
if not kills: out.append("the stealth kill did not reach b")
# Both come from a's actor, not from the body.
elif grabs and (field(grabs[0], "from") != field(kills[0], "from") or field(grabs[0], "from") == "7403"):
    out.append("the relayed grab is not from a's actor")
# The grab of a body that is not there reaches no one, relayed or as it was sent.
if [l for l in starts + messages(b, "32899") + messages(a, "186") if field(l, "data")[104:112] == "25240000"]:
    out.append("the grab of a missing body was relayed")
# The body was dead by then: the soldier's last record before the grab carries health 0 (the float at
# byte 32 of the actor record), after 100 at the start.
import struct
def health(l): return struct.unpack("<f", bytes.fromhex(field(l, "data")[64:72]))[0]
records = [l for l in messages(b, "152") if field(l, "from") == "7403" and len(field(l, "data")) >= 72]
before = [l for l in records if grabs and int(l[0]) < int(grabs[0][0])]
if not records or health(records[0]) != 100.0: out.append("the soldier did not start with its health")
elif not before or health(before[-1]) != 0.0: out.append("the soldier was not dead when its body was grabbed")
# Nobody else hears the grab message itself: the server relays it as a move start.
if messages(b, "32899"): out.append("the grab message itself reached b")
print("; ".join(out))
PYEOF
)"
[ -z "$CHECK" ] || fail "$CHECK"

[ "$FAILURES" -eq 0 ] && echo "server context moves test passed"
exit "$FAILURES"
