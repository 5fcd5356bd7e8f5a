#!/bin/bash
# Radial damage requests that a client machine sends the real server binary: two test
# clients in a match of "TestLevel1"; client a holds the level's grenades (which name no damage
# and no radii: a harmless blast within the 10 m default), throws none, and sends bit-packed
# radial requests (0x805B) to the server. Its own player as the attacker: a grenade still in the
# hand has not gone off, so each blast, the grenade's own harmless one (a metre above the floor,
# whose environment hit neither client gets) or wider or stronger ones, is refused and noted, as
# is client b's, which holds no explosive; the crate beside them, which two blasts of 50 would
# have destroyed, stays. The other player as the attacker, or three zero bytes of data: dropped,
# with the limited report of the refused sender.
# Usage: server_damage_requests_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_DAMAGE_REQUESTS_TEST_INNER:-}" ]; then
    SERVER_DAMAGE_REQUESTS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server damage requests test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_damage_requests_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_DAMAGE_REQUESTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
# The three bytes (too short to unpack) that name no one; the requests refused on purpose (the
# blasts nothing gone off backs, the other player's name) are notes, never reports.
EXPECTED_REPORTS+=("invalid unpack amount requested")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
ASSERTS="$WORK/logfiles/Assert!.txt"
# A blast refused at once and one held for the hit behind it and refused later are notes of the
# debug output.
LOG="$WORK/logfiles/debugger_output.txt"
BLAST_CRATE=7100

start_server_on_pipe

host_level 2 TestLevel1

# The level's loadout with no weapons and one item: three grenades.
GRENADES=0x51A76750,0,0,0,0,0,1,0,0x51A76500,3
# Client b joins first so that client a's "other" player is b.
start_client b --sent-times --hold 3 --send radialat:self:0:0:0:50:2:8
wait_joined b
start_client a --sent-times --hold 3 --loadout "$GRENADES" --send radialat:self:0:0:0:0:0:8 \
    --send radialat:self:0:0:0:50:2:8 --send radial:other:2:8 --send raw:805b:000000 \
    --send radialat:self:0:-1:0:50:0:1.5
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "raw 805b sent size 3" || fail "client a did not send its requests"
GUID_A="$(grep -a " guid " "$WORK/a/out" | head -1 | awk '{ print $3 }')"
GUID_B="$(grep -a " guid " "$WORK/b/out" | head -1 | awk '{ print $3 }')"
[ -n "$GUID_A" ] && [ -n "$GUID_B" ] || fail "a client got no GUID"
grep -qaF "radial sent attacker $GUID_B" "$WORK/a/out" || fail "client a's third request did not name player $GUID_B"
wait_for 20 "$LOG" "and instigator 999; dropped." 1 || fail "the refused sender was not noted"
# The three bytes end inside the compressed record: a note of the remote input, not a report.
wait_for 20 "$WORK/logfiles/debugger_output.txt" "of 3 bytes ends inside its compressed record; dropped." ||
    fail "the three-byte request was not dropped as cut short"
NO_EXPLOSIVE="its actor holds no explosive the blast could come from"
wait_for 20 "$LOG" "$NO_EXPLOSIVE" 4 || fail "the four blasts were not refused for want of an explosive"
# A second more of the server's play, so that another refusal, or an applied blast, would show.
wait_server_seconds 1 "$WORK/a/out" || fail "client a did not see the server play a second more"
# The grenade's own blast a metre above the level's floor would have met the floor, and both
# client machines would have got the bit-packed environment hit (0x8059).
for c in a b; do
    grep -qaF " id 32857 " "$WORK/$c/out" && fail "client $c got the environment hit of a blast nothing backs"
done

# Exactly the one dropped request, in the other player's name, and the four refused blasts, once each.
[ "$(grep -caE "Radial damage request from machine [0-9]+ for attacker .*; dropped\." "$LOG")" -eq 1 ] ||
    fail "the dropped request was not noted once"
[ "$(grep -caF "); refused." "$LOG")" -eq 4 ] || fail "the refused blasts were not told once each"
[ "$(grep -caF "$NO_EXPLOSIVE" "$LOG")" -eq 4 ] || fail "a blast was refused for another reason"
grep -qaF "for attacker $GUID_B and instigator 999; dropped." "$LOG" ||
    fail "the request in player $GUID_B's name was not refused"
grep -qaF "of 0 damage within 8 m: $NO_EXPLOSIVE" "$LOG" || fail "the held grenade's own blast was not refused"
# The crate resting 1 m from the blasts, which the two refused blasts of 50 would have
# destroyed, is still there: nobody is told it went.
for c in a b; do
    grep -qaF "entity id 2 class 7 size 0 from $BLAST_CRATE " "$WORK/$c/out" && fail "client $c was told the crate went"
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the requests"
# The level data carries the damage types the message compression numbers.
grep -qaF "Suspiciously we found no damage blueprints" "$WORK/err" "$ASSERTS" &&
    fail "the server found no damage types in its level data"

[ "$FAILURES" -eq 0 ] && echo "server damage requests test passed"
exit "$FAILURES"
