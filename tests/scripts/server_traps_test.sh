#!/bin/bash
# Traps on the real server binary: two test clients in a match on the level whose trap (GUID
# 6850, health 10, set off only by shots) floats 5 m above the origin. Once the match has
# started, client a claims a hit of its rifle on the trap (a victim damage request, 0x805A): the
# trap is shot to pieces and explodes, both
# clients get its destruct (2) with data byte 1, and a's machine gets the reward for destroying it
# (140 from a's player info: 0x664C29C9 and the trap blueprint's value 25). Client a confirms a
# loadout holding one of the level's carried traps (0x51A70129) and begins using it. Its actor is sent a
# 28-byte trap placement (0x806B), which creates nothing and is reported once; a placement at a
# place that is not a number makes nothing and is reported; then a's actor lays the trap at a
# finite place (32 bytes, from its own actor), which both clients are told of with a create
# message of class 0x800D.
# Usage: server_traps_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TRAPS_TEST_INNER:-}" ]; then
    SERVER_TRAPS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server traps test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_traps_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TRAPS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The short and the not-finite placements that the test sends are refused with notes, never reports.

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_OPTIONS=(--received 2 --received 140 --sent-times)

SHORT_PLACEMENT="$(printf '00%.0s' $(seq 28))"
# At (3, 0, 3), unturned, the level's carried trap 0x51A70129; then with x not a number.
PLACEMENT="000040400000000000004040000000000000000000000000""0000803f""2901a751"
NAN_PLACEMENT="0000c07f0000000000004040000000000000000000000000""0000803f""2901a751"
start_client b
wait_joined b
# The level's loadout with the rifle that shoots the trap and the carried trap as its item;
# beginning to use the trap names the item group (0x00317B13), the trap, usage 1 and the master's
# quantity 1.
LOADOUT=0x51A76750,0x51A76751,0,0,0,0,1,0,0x51A70129,1
USE="137b3100""2901a751""00010100"
start_client a --loadout "$LOADOUT" --send-on-start --send "victimat:0:-5:0:6850:20:myactor:Bullet" \
    --send "rawto:myactor:8043:$USE" --send "rawas:myactor:myactor:806b:$SHORT_PLACEMENT" \
    --send "rawas:myactor:myactor:806b:$NAN_PLACEMENT" --send "rawas:myactor:myactor:806b:$PLACEMENT"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "rawas" 3 || fail "client a did not send its messages"
grep -qaF "victim sent victim 6850" "$WORK/a/out" || fail "client a did not claim its hit on the trap"

# The trap's destruct, its exploded flag set, on both client machines.
for c in a b; do
    wait_for 20 "$WORK/$c/out" "id 2 class 32781 size 1 from 6850 to 2 data 01" ||
        fail "client $c did not get the exploded trap's destruct"
done
# The reward for the trap goes to the shooter's player info, which tells a's machine.
GUID_A="$(grep -a " guid " "$WORK/a/out" | head -1 | awk '{ print $3 }')"
[ -n "$GUID_A" ] || fail "client a got no GUID"
REWARD="id 140 class 32781 size 8 from $GUID_A to 2 data c9294c6619000000"
wait_for 20 "$WORK/a/out" "$REWARD" || fail "client a did not get the reward for destroying the trap"
wait_for 20 "$LOG" "refused: position or orientation not finite" ||
    fail "the placement that is not a number was not reported"
# A second more of the server's play, so that a second report would show.
wait_server_seconds 1 "$WORK/a/out" || fail "client a did not see the server play a second more"
[ "$(grep -caF "refused: short payload" "$LOG")" -eq 1 ] || fail "the short trap placement was not reported once"
# The laid trap: one new trap of class 0x800D, made by the server, on each client machine.
for c in a b; do
    made="$(grep -aE " id 153 class 32781 size [0-9]+ from [0-9]+ " "$WORK/$c/out" | grep -avF " from 6850 ")"
    [ "$(grep -c . <<< "$made")" -eq 1 ] || fail "client $c was not told of one laid trap: $made"
done
grep -aF " id 2 class 32781 " "$WORK/a/out" | grep -qavF "data 01" && fail "a trap destruct without the exploded flag came"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server traps test passed"
exit "$FAILURES"
