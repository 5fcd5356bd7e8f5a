#!/bin/bash
# A grab whose record names a far start, on the real server binary: two test clients in a co-op
# match of "TestLevel72". Client b, holding the level's rifle, shoots the level's soldier 12650
# dead; client a, its hands free, walks up to the body and sends its own actor the 60-byte
# TALMOR_MSGID_GRAB_BODY (0x8083) naming the soldier and the grab point 0x51A7B200, first with its
# start 5000 m from the body, then with its start where a stands, beside the body, as the game's
# grab test puts it. The far one would move a's actor and the body across the level at once (the
# physics' "moved across a very large distance" and a position the wire cannot carry): it is
# refused with a note and never passed on; the near one is passed on to b as a's grab. No
# assertion report (the report check over the log folder passes), and the server plays on.
# Usage: server_far_grab_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FAR_GRAB_TEST_INNER:-}" ]; then
    SERVER_FAR_GRAB_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server far grab test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_far_grab_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FAR_GRAB_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# Client a grabs with its hands free: "TestLevel72" offers no default loadout, so its actor holds
# no weapon, which its animation handler says.
EXPECTED_REPORTS+=("has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"

# The grab of body 12650 at grab point 0x51A7B200, its direction and test direction (0, 0, 1), from
# a start at (-4, 0, z): the body lies at (-4, 0, 4), and a stands at (-4, 0, 3).
grab() { python3 -c "import struct,sys; print((struct.pack('<IHH', 0x94DB835C, 0, 0) + struct.pack('<9f', -4, 0, float(sys.argv[1]), 0, 0, 1, 0, 0, 1) + struct.pack('<III', 0, 0x51A7B200, 12650) + bytes(4)).hex())" "$1"; }
# Plain player commands whose client position is (x, 0, 3).
COMMANDS="00000000000000000000803f000000000000000000000000XXXXXXXX00000000000040400000000000000000000000000000803f0100000000000000000000000000000000000000"
walk() { python3 -c "import struct,sys; print(sys.argv[1].replace('XXXXXXXX', struct.pack('<f', float(sys.argv[2])).hex()))" "$COMMANDS" "$1"; }

start_server_on_pipe
host_level 2 TestLevel72
CLIENT_SECONDS=30
start_client b --sent-times --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0 --send-on-start --send "2*victim:12650:50"
wait_joined b
start_client a --send-on-start --send "victim:myactor:0" --send-after 2 "rawto:self:8034:$(walk -4)" \
    --send-after 3 "rawto:myactor:8083:$(grab 5004)" --send-after 5 "rawto:myactor:8083:$(grab 3)"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 30 "$WORK/logfiles/debugger_output.txt" "grabbed actor 12650" ||
    fail "the server did not refuse the far grab"
grep -aq "grabbed actor 12650 .* its start beyond the grab's reach of the body; refused." \
    "$WORK/logfiles/debugger_output.txt" || fail "the far grab's note did not say why it was refused"
# The near grab as the server passed it on to b: a move start (186) from a's actor with a's start.
wait_for_match 30 "$WORK/b/out" " id 186 class [0-9]+ size 60 from [0-9]+ to [0-9]+ data 5c83db940[01]000000000080c00000000000004040" ||
    fail "b was not told of the near grab"
[ "$(grep -ac " id 186 .* data 5c83db94" "$WORK/b/out")" -eq 1 ] || fail "b was told of the far grab too"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play 2 s after the grabs"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the grabs"

[ "$FAILURES" -eq 0 ] && echo "server far grab test passed"
exit "$FAILURES"
