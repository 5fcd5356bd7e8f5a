#!/bin/bash
# Hit claims faster than the claimant's weapon fires, on the real server binary. In a co-op match
# of TestLevel1 both players hold the level's rifle (one round a pull, no rate of its own: 10 a
# second), and each claims rifle hits on the other in one frame: a 4 of 30, b 100 of 20. The
# server takes each claimant's burst and jitter allowance (3 hits) and refuses and notes the rest:
# b loses 90 and no more; a, whose 100 claims fill several datagrams that a loaded server may read
# a frame apart, loses at most one hit more (the rifle's rate over such a frame); neither goes
# down, and the match goes on. Then, on
# Quarry (the default level), client a claims 4 hits on each of the eight soldiers in one frame:
# at most 3 soldiers are hurt, none is dead, and nobody gets END_LEVEL.
# Usage: server_claim_rates_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CLAIM_RATES_TEST_INNER:-}" ]; then
    SERVER_CLAIM_RATES_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server claim rates test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_claim_rates_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CLAIM_RATES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The claims past the allowance are refused and noted; on Quarry, a soldier the cover hides is too:
# notes of the debug output, never assertion reports.
# Quarry's soldiers shoot at the players, whose clients hold no hit reactions.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
CLIENT_SECONDS=60
# Each message line ends with the server's stamp: the checks wait for the server's own play.
CLIENT_OPTIONS=(--sent-times)
RIFLE_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0
REFUSED="more hits than its weapon fires in the time"

# actor_of and lowest_of: tests/scripts/lib/server_answers.sh.

start_server_on_pipe
# Friendly fire on: the partner is what the claims on players aim at (with it off none would land).
type_lines "Frontend.Lobby.FriendlyFire 1"
host_level 2 TestLevel1 Quarry

# --- TestLevel1: each player claims a frame of hits on the other.
start_client b --slot 0 --loadout "$RIFLE_LOADOUT" --send-on-start --send "100*victim:otheractor:20"
wait_joined b
start_client a --slot 1 --loadout "$RIFLE_LOADOUT" --send-on-start --send "4*victim:otheractor:30"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "victim sent victim" 4 || fail "client a did not send its 4 claims"
wait_for 60 "$WORK/b/out" "victim sent victim" 100 || fail "client b did not send its 100 claims"
# 1 + 97 refusals, the limiter writing the first few and counting the rest.
wait_for 20 "$LOG" "$REFUSED" || fail "the claims past the allowance were not refused and noted"
wait_server_seconds 3 "$WORK/a/out" || fail "the server did not play on for 3 s"
ACTOR_A="$(actor_of a)"
ACTOR_B="$(actor_of b)"
[ -n "$ACTOR_A" ] && [ -n "$ACTOR_B" ] || fail "the clients were not told of their own actors"
# Three hits of 30 from 100 leave 10.
low="$(lowest_of b "$ACTOR_B")"
[ "$low" = "10" ] || fail "client b's actor went down to '$low', not 10 (3 hits of 30)"
# Three or four hits of 20 leave 40 or 20.
low="$(lowest_of a "$ACTOR_A")"
[ "$low" = "40" ] || [ "$low" = "20" ] || fail "client a's actor went down to '$low', not 40 or 20 (3 or 4 hits of 20)"
# Of b's 100 claims 96 or more were refused: the limiter writes the first of each doubling with
# the repeats it left out, so 62 of them show by the 64th.
refused="$(grep -a "on $ACTOR_A of 20 damage: $REFUSED" "$LOG" |
    sed -n 's/.*(\([0-9]*\) more not shown).*/\1/p' | awk '{ n += $1 } END { print n + 0 }')"
refused=$((refused + $(grep -ac "on $ACTOR_A of 20 damage: $REFUSED" "$LOG")))
[ "$refused" -ge 62 ] || fail "only $refused of b's 100 claims were noted as refused"

type_lines "Dedicated.MatchInfo"
wait_for 10 "$OUT" "Dedicated.MatchInfo" || fail "the server did not answer the console"
for c in a b; do
    grep -qa "$END_LEVEL" "$WORK/$c/out" && fail "client $c got END_LEVEL: a partner went down"
done
type_lines "Dedicated.EndMatch"
wait_all 60 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || fail "the operator's end did not reach both clients"
end_clients
wait_for 60 "$OUT" "Next map will be Quarry (COOP)" || fail "the lobby did not come back with Quarry"

# --- Quarry: 4 claims on each of its eight soldiers in one frame.
SOLDIERS=(14000 14001 14002 14003 14004 14005 14006 14007)
SENDS=()
for s in "${SOLDIERS[@]}"; do SENDS+=(--send "4*victim:$s:30"); done
start_client d --slot 0 --loadout "$RIFLE_LOADOUT"
wait_joined d
start_client c --slot 1 --loadout "$RIFLE_LOADOUT" --send-on-start "${SENDS[@]}"
wait_joined c
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/c/out" "$WORK/d/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
wait_for 60 "$WORK/c/out" "victim sent victim" 32 || fail "client c did not send its 32 claims"
wait_for 20 "$LOG" "$REFUSED" 2 || fail "the claims on the soldiers past the allowance were not refused"
wait_server_seconds 3 "$WORK/d/out" || fail "the server did not play on for 3 s"
hurt=0
for s in "${SOLDIERS[@]}"; do
    low="$(lowest_of d "$s")"
    [ -n "$low" ] || { fail "client d had no record of soldier $s"; continue; }
    awk -v h="$low" 'BEGIN { exit !(h <= 0) }' && fail "soldier $s was killed ($low)"
    awk -v h="$low" 'BEGIN { exit !(h < 100) }' && hurt=$((hurt + 1))
done
[ "$hurt" -le 3 ] || fail "$hurt soldiers were hurt by one frame of claims, more than the allowance of 3"
for c in c d; do
    grep -qa "$END_LEVEL" "$WORK/$c/out" && fail "client $c got END_LEVEL: the claims won the level"
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the claims"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server claim rates test passed"
exit "$FAILURES"
