#!/bin/bash
# What the real server passes on of a client's shared bullet-camera sequence, with two test
# clients in a match on the generated "TestLevel1". Client a sends three records packed as the
# game packs them: a whole one of its own actor's shot from its own player to the server (GUID 0),
# one whose node count field says 25 (more than a replay record holds), and a whole one in client
# b's player's name. None reaches b, and each is dropped with one report: the first stands for a
# kill shot a never made (a sequence is passed on only after a kill shot of its sender's that the
# server took, which the unit tests show), the second cannot be replayed, the third is another's.
# Usage: server_bulletcam_relay_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_BULLETCAM_RELAY_TEST_INNER:-}" ]; then
    SERVER_BULLETCAM_RELAY_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_bulletcam_relay_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_BULLETCAM_RELAY_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The three records this test has the server drop: the network's gate drops the one in another
# player's name, the game's check the one too long to replay and the one no kill shot backs.
EXPECTED_REPORTS+=("Server: dropped TALMOR_MSGID_SYNCHRONISED_BULLETCAM from machine"
    "Dropped TALMOR_MSGID_SYNCHRONISED_BULLETCAM from machine")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
BULLETCAM=32897

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_SECONDS=100
start_client b --received "$BULLETCAM" --received 140 --sent-times
wait_joined b
start_client a --send-on-actor --send "bulletcam:self:myactor:4" --send "bulletcam:self:myactor:25" \
    --send "bulletcam:other:myactor:4"
wait_joined a
LOADS="$(plain < "$LOG" 2> /dev/null | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

wait_for 90 "$WORK/a/out" "bulletcam " 3 || fail "client a did not send its three records"
wait_for_grep E 30 "$LOG" "[Dd]ropped TALMOR_MSGID_SYNCHRONISED_BULLETCAM from machine" 3 ||
    fail "the three records were not all reported"
# Two seconds more of the server's play: anything relayed would have reached b by then.
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on: no message stamped 2 s later"

B_PLAYER="$(awk '$2 == "bulletcam" && $3 != A { print $3; exit }' A="$(awk '$2 == "bulletcam" { print $3; exit }' "$WORK/a/out")" "$WORK/a/out")"
A_PLAYER="$(awk '$2 == "bulletcam" && $5 == 4 { print $3; exit }' "$WORK/a/out")"
[ -n "$A_PLAYER" ] || fail "client a printed no whole record: $(grep -aF bulletcam "$WORK/a/out")"
RECEIVED="$(grep -aE "received id $BULLETCAM " "$WORK/b/out")"
[ -z "$RECEIVED" ] || fail "b received records: $RECEIVED"
DROPS="$(plain < "$LOG" | grep -aiF "dropped TALMOR_MSGID_SYNCHRONISED_BULLETCAM")"
[ "$(printf '%s\n' "$DROPS" | grep -c .)" -eq 3 ] || fail "not one report each: $DROPS"
printf '%s\n' "$DROPS" | grep -qF "(From $A_PLAYER): no kill shot of its the server took backs the sequence" ||
    fail "the record no kill shot backs: $DROPS"
printf '%s\n' "$DROPS" | grep -qF "more path nodes than the record holds" || fail "the 25 nodes: $DROPS"
printf '%s\n' "$DROPS" | grep -qF "(From $B_PLAYER, To 0): a player that is not on the sending machine" ||
    fail "b's name: $DROPS"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the records"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server bulletcam relay test passed"
exit "$FAILURES"
