#!/bin/bash
# A paired move's partner on the real server binary: two test clients in a match of "TestLevel1".
# Once the match has started, client a sends its own actor three stealth-kill starts (0xB074560F)
# whose whole 60-byte records name a's actor itself as the victim. The server's twin of a's actor
# refuses each before it builds a partner start, so that a start cannot re-enter the twin's own
# movement system: the refusal is a note in debugger_output.txt with a's actor's GUID, at most a
# few times, and the server plays on (it still answers the console). Client a also sends three
# cover entries (0x1BC5F3DF) cut to 20 bytes and three whole ones whose start position is no
# number: each is a note, and none of what a client sent is an assertion report (the report check
# over the log folder passes).
# Usage: server_paired_moves_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PAIRED_MOVES_TEST_INNER:-}" ]; then
    SERVER_PAIRED_MOVES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server paired moves test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_paired_moves_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_PAIRED_MOVES_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
LOG="$WORK/logfiles/debugger_output.txt"

start_server_on_pipe

host_level 2 TestLevel1

# The stealth kill's identifier, no flags, zero vectors, the standing key and move blueprint, the
# victim (a's own actor), no stow flag.
ZERO_VECTORS="$(printf '0%.0s' $(seq 72))"
SELF_KILL="0f5674b000000000${ZERO_VECTORS}1685bb5d05c15693{myactor}00000000"
# A cover entry's header and 12 bytes of its position; a whole entry whose position's y is a NaN.
SHORT_COVER="dff3c51b00000000$(printf '0%.0s' $(seq 24))"
NAN_COVER="dff3c51b00000000000000000000c07f$(printf '0%.0s' $(seq 88))"
start_client b
wait_joined b
start_client a --sent-times --send-on-start --send "3*rawto:myactor:ba:$SELF_KILL" \
    --send "3*rawto:myactor:ba:$SHORT_COVER" --send "3*rawto:myactor:ba:$NAN_COVER"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "rawto" || fail "client a did not send its starts"
GUID_A="$(grep -a " guid " "$WORK/a/out" | head -1 | awk '{ print $3 }')"
[ -n "$GUID_A" ] || fail "client a got no GUID"
REFUSED="Talmor_Move_StealthKill::Start - the partner named is the actor itself"
wait_for 20 "$LOG" "$REFUSED" || fail "the stealth kill of the actor itself was not refused"
wait_for 20 "$LOG" "Move start data for move 0x1BC5F3DF is 20 bytes, fewer than the 60 its move reads" ||
    fail "the short cover entry left no note"
wait_for 20 "$LOG" "Invalid start position, direction or vector for move 0x1BC5F3DF" ||
    fail "the cover entry at no number left no note"
# Two seconds more of the server's play, for the refusals of the other starts.
wait_server_seconds 2 "$WORK/a/out" || fail "client a did not see the server play two seconds more"
ACTOR_A="$(grep -aoE "$REFUSED \(GUID [0-9]+\)" "$LOG" | head -1 | grep -oE '[0-9]+\)$' | tr -d ')')"
[ -n "$ACTOR_A" ] && [ "$ACTOR_A" != "999" ] || fail "the refusal did not name a's actor"
grep -qaF "rawto $ACTOR_A 00ba sent size 60" "$WORK/a/out" ||
    fail "the refusal named $ACTOR_A, not the actor client a sent its starts to"
COUNT="$(grep -caF "$REFUSED" "$LOG")"
[ "$COUNT" -ge 1 ] && [ "$COUNT" -le 3 ] || fail "the refusal was noted $COUNT times"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the starts"
type_lines "Entity.GetProperty $ACTOR_A Position"
wait_for 20 "$OUT" "Position: " || fail "the server no longer answers its console"

[ "$FAILURES" -eq 0 ] && echo "server paired moves test passed"
exit "$FAILURES"
