#!/bin/bash
# What remote peers send the real server's lobby and LAN search and the server refuses leaves
# notes, not assertion reports: connect requests whose data is of no known size (0, 100, 197,
# 199, 201 bytes), a reconnection outside a migration, a message no lobby handler takes, and
# LAN-search requests with a bad checksum or a length a byte off, 40 of each. The notes are in
# the debug output and limited (a handful for 40), and the report check over the log folder
# finds nothing unexpected. Then three malformed openings from 127.0.0.1 ban the address: the
# console says so once, with until when, and the test client joining from there is told it is
# banned (KELTO_NDR_USER_BLOCKED), with no report in its own folder either.
# Usage: server_lobby_notes_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LOBBY_NOTES_TEST_INNER:-}" ]; then
    SERVER_LOBBY_NOTES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lobby notes test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lobby_notes_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LOBBY_NOTES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# Nothing here is expected to be reported: every refusal is a note.
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
CLIENT_SECONDS=30

start_server_on_pipe
host_level 2 TestLevel1

# The lobby openings: the frame IDs the host sent each (a refusal as f002:<reason>).
for size in 0 100 197 199 201; do
    answer="$(python3 "$PEER" request "$LOBBY_PORT" $((size + 4)))"
    [ "${answer:0:4}" = "f002" ] || fail "connect data of $size bytes was not refused: \"$answer\""
done
# 48 bytes is a reconnection, which only a migrating host takes.
answer="$(python3 "$PEER" request "$LOBBY_PORT" 52)"
[ "${answer:0:4}" = "f002" ] || fail "a reconnection outside a migration was not refused: \"$answer\""
python3 "$PEER" join-send "$LOBBY_PORT" 0777 > /dev/null
# The LAN search: 40 requests of each malformed kind at the game port.
for kind in checksum short long; do
    python3 "$PEER" enumerate-bad "$GAME_PORT" "$kind" 40
done

wait_for 20 "$LOG" "bad data length in enum hosts (21 bytes)" || fail "the long LAN-search requests left no note"
for note in "Unknown lobby connect data (size 0) - refusing connection" \
    "Unknown lobby connect data (size 100) - refusing connection" \
    "Unknown lobby connect data (size 197) - refusing connection" \
    "Unknown lobby connect data (size 199) - refusing connection" \
    "Somone attempting to migrate outside of host's migration state" \
    "unexpected message recived by lobby host (ID 1911, 0 bytes); dropped" \
    "bad checksum in enum hosts from 127.0.0.1" \
    "bad data length in enum hosts (19 bytes)"; do
    grep -qaF -- "$note" "$LOG" || fail "no note \"$note\" in the debug output"
done
# The fifth request of no known size is only counted, as the limit has it.
[ "$(grep -caF "Unknown lobby connect data (size " "$LOG")" -eq 4 ] ||
    fail "five requests of no known size did not leave exactly the first four notes"
# Forty of a kind are a handful of lines: the first four, then each power of two, with the count left out.
checksum_notes="$(grep -caF "bad checksum in enum hosts from" "$LOG")"
[ "$checksum_notes" -ge 4 ] && [ "$checksum_notes" -le 7 ] ||
    fail "40 requests with a bad checksum left $checksum_notes notes, not 4 to 7"
grep -qaE "bad checksum in enum hosts from .* \([0-9]+ more not shown\)" "$LOG" ||
    fail "the limited notes do not say how many were left out"
length_notes="$(grep -caF "bad data length in enum hosts (" "$LOG")"
[ "$length_notes" -le 8 ] || fail "80 requests of a wrong length left $length_notes notes, more than 8"

# Three malformed openings from one address ban it; the console says so once, with until when.
for i in 1 2 3; do
    python3 "$PEER" bad-checksum "$LOBBY_PORT" > /dev/null
done
wait_for 10 "$OUT" "Lobby: address 127.0.0.1 is banned for 10 minutes, until " ||
    fail "the ban was not said on the console: $(plain < "$OUT" | tail -n 3)"
plain < "$OUT" | grep -qaE "Lobby: address 127\.0\.0\.1 is banned for 10 minutes, until [0-9]{2}:[0-9]{2}:[0-9]{2}: 3 malformed lobby openings\." ||
    fail "the ban's console line does not name until when"
start_client banned
wait_for 30 "$WORK/banned/out" "join failed" || fail "the banned joiner was not refused"
grep -qaF "join failed: KELTO_NDR_USER_BLOCKED" "$WORK/banned/out" ||
    fail "the banned joiner was not told of its ban: $(grep -a "join failed" "$WORK/banned/out")"
wait "${CLIENT_PIDS[@]}" 2> /dev/null
CLIENT_PIDS=()
[ "$(plain < "$OUT" | grep -caF "is banned for 10 minutes")" -eq 1 ] ||
    fail "the ban was said more than once, or its joiner said it again"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server lobby notes test passed"
exit "$FAILURES"
