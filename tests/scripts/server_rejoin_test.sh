#!/bin/bash
# Players lost in a running match come back, on the real server binary with test clients on
# 127.0.0.1. Two players start a match; one falls silent (stopped, as a crashed machine leaves
# it): within the transport's time-out (20 s) the console says once that it was lost to a
# time-out, and the player who comes back in its place (a new client in its slot) joins the
# running match through the lobby's join-in-progress road and gets its start, and the first
# player is told of its player. That player then quits (killed: its lobby connection closes):
# the console says it quit, and a third comes back into the match the same way. The first
# player plays on throughout and the match does not end.
# Usage: server_rejoin_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_REJOIN_TEST_INNER:-}" ]; then
    SERVER_REJOIN_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server rejoin test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_rejoin_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    # A stopped client takes no other signal.
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_REJOIN_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
CLIENT_SECONDS=150

start_server_on_pipe
host_level 2 TestLevel1

guid_of() { awk '$2 == "guid" { print $3; exit }' "$WORK/$1/out"; }
started() { # client
    wait_for 60 "$WORK/$1/out" " id 32862 " || fail "client $1 did not get START_MATCH"
}
# Whether the first client still gets records of its own player info (the match goes on).
plays_on() { # client
    local guid updates
    guid="$(guid_of "$1")"
    updates="$(grep -caF "entity id 152 class 32778 size 8 from $guid " "$WORK/$1/out")"
    wait_for 10 "$WORK/$1/out" "entity id 152 class 32778 size 8 from $guid " $((updates + 1))
}
lost_lines() { # guid
    plain < "$OUT" | grep -caF "Player $1 lost ("
}

start_client a --slot 0
start_client b --slot 1
wait_joined a b
type_lines "Dedicated.StartMatch"
started a
started b
A_PID="${CLIENT_PIDS[0]}"
B_PID="${CLIENT_PIDS[1]}"

# --- b falls silent: lost to the time-out, told once.
GUID_B="$(guid_of b)"
kill -STOP "$B_PID"
wait_for 40 "$OUT" "Player $GUID_B lost (time-out)." || fail "the console did not say that player $GUID_B timed out"
wait_for 20 "$WORK/a/out" "entity id 2 class 32778 size 0 from $GUID_B " ||
    fail "a did not see b's player leave"
kill -KILL "$B_PID"
wait "$B_PID" 2> /dev/null
plays_on a || fail "the match stopped for a when b was lost"

# --- c comes back in b's slot and joins the running match.
start_client c --slot 1
wait_joined c
wait_for 30 "$WORK/c/out" "joining game in progress" || fail "c did not ask to join the running match"
started c
GUID_C="$(guid_of c)"
[ -n "$GUID_C" ] || fail "c got no GUID"
# c's player info reaches a.
wait_for_match 30 "$WORK/a/out" "create id [0-9]+ class 32778 size [0-9]+ from $GUID_C " ||
    fail "a was not told of c's player"
[ "$(lost_lines "$GUID_B")" -eq 1 ] || fail "the console told of b's loss $(lost_lines "$GUID_B") times, not once"

# --- c quits: told as a quit; d comes back the same way.
C_PID="${CLIENT_PIDS[2]}"
kill -KILL "$C_PID"
wait "$C_PID" 2> /dev/null
wait_for 30 "$OUT" "Player $GUID_C lost (quit)." || fail "the console did not say that player $GUID_C quit"
start_client d --slot 1
wait_joined d
started d
plays_on a || fail "the match stopped for a"
[ "$(plain < "$OUT" | grep -caF "Match ending.")" -eq 0 ] || fail "the match ended while players came and went"

type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ending." || fail "the match did not end"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server rejoin test passed"
exit "$FAILURES"
