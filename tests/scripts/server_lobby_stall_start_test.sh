#!/bin/bash
# A lobby member that stalls as the match starts holds its partner no longer than a stalled game
# connection would, on the real server binary with test clients on 127.0.0.1 hosting TestLevel1:
# 1. a is stopped (SIGSTOP) just before "Dedicated.StartMatch": b's match starts within 20 s of
#    it (a member's lobby connection silent 10 s is taken as stalled; the start used to wait 30 s
#    for it). a, running again 20 s after its stop, joins the running match and gets its start.
# 2. A member that is only late, its lobby connection alive (c joins the game 12 s after the
#    lobby says the game started), is waited for: a's start of that match comes after c's GUID.
# Usage: server_lobby_stall_start_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LOBBY_STALL_START_TEST_INNER:-}" ]; then
    SERVER_LOBBY_STALL_START_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lobby stall start test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lobby_stall_start_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    # A stopped client takes no other signal.
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_LOBBY_STALL_START_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
CLIENT_SECONDS=200
START_MATCH=" id 32862 "
END_LEVEL=" id 32774 class 0 size 16 from "
# The partner's start after a member stalled: the stalled bound (10 s) and a start's own time.
BOUND_SECONDS=20

start_server_on_pipe
host_level 2 TestLevel1
# The milliseconds of the client's first line holding <text> (its own clock, as this script's).
line_ms() { # client text [count]
    awk -v t="$2" -v n="${3:-1}" 'index($0, t) && ++seen == n { print $1; exit }' "$WORK/$1/out"
}

# --- 1. a stalls as the match starts.
start_client a --slot 0 --next-match
start_client b --slot 1
wait_joined a b
A_PID="${CLIENT_PIDS[0]}"
B_PID="${CLIENT_PIDS[1]}"
kill -STOP "$A_PID"
t0ms="$(date +%s%3N)"
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/b/out" "$START_MATCH" || fail "b did not get START_MATCH while a stalled"
started_ms="$(line_ms b "$START_MATCH")"
[ -n "$started_ms" ] && [ $((started_ms - t0ms)) -le $((BOUND_SECONDS * 1000)) ] ||
    fail "b's match started $((${started_ms:-0} - t0ms)) ms after Dedicated.StartMatch, not within $BOUND_SECONDS s"
echo "b's match started $((started_ms - t0ms)) ms after Dedicated.StartMatch while a stalled"
until [ $(($(date +%s%3N) - t0ms)) -ge 20000 ]; do sleep 0.2; done
kill -CONT "$A_PID"
wait_for 60 "$WORK/a/out" "$START_MATCH" || fail "a, running again, did not get the running match's start"
plain < "$OUT" | grep -aqF "Player \"$(awk '$2 == "lobby" && $3 == "name" { print $4; exit }' "$WORK/a/out")\" left the lobby" &&
    fail "the stalled a was removed from the lobby"

# --- 2. a member that is only late is waited for.
type_lines "Dedicated.EndMatch"
wait_all 60 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || fail "END_LEVEL did not reach both players"
wait "$B_PID" 2> /dev/null
wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not go back to its lobby"
wait_for 60 "$WORK/a/out" "back to the lobby for the next match" || fail "a did not go back to the lobby"
start_client c --slot 1 --join-wait 12
wait_joined c
type_lines "Dedicated.StartMatch"
wait_for 90 "$WORK/a/out" "$START_MATCH" 2 || fail "a did not get the second match's start"
wait_for 30 "$WORK/c/out" "$START_MATCH" || fail "the late c did not get its start"
guid_ms="$(line_ms c " guid ")"
a_started_ms="$(line_ms a "$START_MATCH" 2)"
[ -n "$guid_ms" ] && [ -n "$a_started_ms" ] && [ "$a_started_ms" -ge "$guid_ms" ] ||
    fail "the start went on without the late c: a started at ${a_started_ms:-none}, c had its GUID at ${guid_ms:-none}"

type_lines "Dedicated.EndMatch"
wait_all 60 "$END_LEVEL" "$WORK/a/out" "$WORK/c/out" || fail "the second match's END_LEVEL did not reach both players"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server lobby stall start test passed"
exit "$FAILURES"
