#!/bin/bash
# Bursts of creations from one client on the real server binary, two test clients in a match on
# "TestLevel1", which has a trap a player carries as an item (0x51A70129, at most three). Client a
# confirms a loadout with three traps, client b with one. a first sends 300 trap placements in
# one frame while its trap is not in use: none is laid. Then a uses its trap twice, sending 150
# placements in each use, and b uses its one trap twice with 150 placements each: one trap a
# use from a unit held, so a lays 2 and b 1, and each client is told of 3 new traps (class
# 0x800D). a, whose loadout also gives it two grenades, then asks for 300 held grenades (class
# 0x800B) in two bursts of 150: a grenade in the hand takes a unit, so both clients are told of
# two, and no connection's reliable buffer overflows. Last,
# a shoots the level's trap (6850): both clients get its destruct, so both are still connected
# and the match still runs.
# Usage: server_creation_burst_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CREATION_BURST_TEST_INNER:-}" ]; then
    SERVER_CREATION_BURST_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server creation burst test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_creation_burst_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CREATION_BURST_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The grenades past a's two and a's placements while its trap is not in use are refused with
# notes, never assertion reports.
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_OPTIONS=(--projectiles --received 2)

TRAP=2901a751
# The level's loadout: the rifle, three traps and two grenades for a; one trap for b.
LOADOUT_A=0x51A76750,0x51A76751,0,0,0,0,2,0,0x51A70129,3,0x51A76500,2
LOADOUT_B=0x51A76750,0,0,0,0,0,1,0,0x51A70129,1
# Item messages name the item group (0x00317B13), the item, and a word of transition, usage and
# the master's quantity: begin using (0x8043) with usage 1, begin idling (0x8044).
use() { echo "rawto:myactor:8043:137b3100${TRAP}0001$(printf '%02x' "$1")00"; }
idle() { echo "rawto:myactor:8044:137b3100${TRAP}0000$(printf '%02x' "$1")00"; }
# A trap at (3, 0, 3), unturned, from and to the sender's own actor.
PLACE="rawas:myactor:myactor:806b:000040400000000000004040000000000000000000000000""0000803f""$TRAP"
# The level's grenade (0x51A76500) held in the hand at (0, 1, 0), as the thrown items test asks.
HELD="000000000000803f00000000""000000000000000000000000""000000000000000000000000""0000803f"
HELD+="0000803f""0065a751""00000000""e7030000""01000000"

start_client a --loadout "$LOADOUT_A" --send-on-start --send "300*$PLACE" \
    --send-step "$(use 3)" --send-step "150*$PLACE" --send-step "$(idle 2)" \
    --send-step "$(use 2)" --send-step "150*$PLACE" --send-step "$(idle 1)" \
    --send-step "150*rawas:myactor:myactor:803f:$HELD" --send-step "150*rawas:myactor:myactor:803f:$HELD" \
    --send-step "victimat:0:-5:0:6850:30"
wait_joined a
start_client b --loadout "$LOADOUT_B" --send-on-start --send "$(use 1)" \
    --send-step "150*$PLACE" --send-step "$(idle 0)" --send-step "$(use 0)" --send-step "150*$PLACE" \
    --send-step "$(idle 0)"
wait_joined b
type_lines "Dedicated.StartMatch"
wait_for 90 "$WORK/a/out" "victim sent victim 6850" || fail "client a did not send all its bursts"
wait_for 20 "$WORK/b/out" " 806b sent size 32" 300 || fail "client b did not send its placements"

# The level's trap shot last: both machines are still in the match.
for c in a b; do
    wait_for 30 "$WORK/$c/out" "id 2 class 32781 size 1 from 6850 to 2 data 01" ||
        fail "client $c did not get the level trap's destruct after the bursts: $(tail -n 5 "$WORK/$c/err")"
done
[ "$(grep -caF " 806b sent size 32" "$WORK/a/out")" -eq 600 ] || fail "client a did not send 600 placements"
for c in a b; do
    laid="$(grep -aE " id 153 class 32781 size [0-9]+ from [0-9]+ " "$WORK/$c/out" | grep -cavF " from 6850 ")"
    [ "$laid" -eq 3 ] || fail "client $c was told of $laid laid traps, not 3 (2 uses of a, 1 unit of b)"
    grenades="$(grep -caE "^[0-9]+ create id [0-9]+ class 32779 " "$WORK/$c/out")"
    [ "$grenades" -eq 2 ] || fail "client $c was told of $grenades held grenades, not the 2 of a's loadout"
done
grep -qaF "Trap placement from" "$LOG" || fail "the refused placements were not noted"
[ "$(grep -caF "Trap placement from" "$LOG")" -lt 40 ] || fail "the refused placements flooded the notes"
grep -qaF "outgoing buffer: out of memory" "$LOG" && fail "a connection's reliable buffer overflowed"
grep -qaF "buffer contents:" "$LOG" && fail "a reliable buffer was dumped"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server creation burst test passed"
exit "$FAILURES"
