#!/bin/bash
# Claims about the fight that nothing the server saw backs, on the real server binary; in each
# match a partner plays along and checks that it is unharmed (or harmed only as far as the claims
# were backed) and that the match goes on.
# - TestLevel1: client a, holding the level's rifle (30 rounds in its magazine), never fires and
#   claims 150 hits of 0.5 on b's actor, 10 a second: each claim spends a round of the server's
#   copy of the rifle, so at most 30 land and b keeps 85 or more. It also sends a forged "my
#   actor died" END_LEVEL (reason 5) from its unhurt actor: refused and noted, nobody gets
#   END_LEVEL.
# - Quarry: client c, holding the rifle and no explosive, claims two blasts of 1,000,000 within
#   5 m among the soldiers and one of the grenade's 100 over 10 m: all three refused and noted,
#   no soldier dead, no END_LEVEL.
# - Quarry: client e, holding two grenades and no gun, claims 100 blasts of 10 (the grenade's
#   radii) centred on soldier 14003 in one frame: a grenade still in the hand has not gone off,
#   so none is taken (14003 stays at 100), every one refused and noted, no END_LEVEL.
# Usage: server_fight_claims_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FIGHT_CLAIMS_TEST_INNER:-}" ]; then
    SERVER_FIGHT_CLAIMS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server fight claims test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_fight_claims_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FIGHT_CLAIMS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The claims nothing backs are refused and noted: notes of the debug output, never reports.
# Client c's own machine packs the 1,000,000 it claims out of range.
EXPECTED_CLIENT_REPORTS+=("Position 1000000.000000 out of range for NetMsg compression" "Pack float - float our of range")
# Quarry's soldiers shoot at the players, whose clients hold no hit reactions.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
CLIENT_SECONDS=90
# Each message line ends with the server's stamp: the checks wait for the server's own play.
CLIENT_OPTIONS=(--sent-times)
RIFLE_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0
# The level's loadout with no weapons and one item: two grenades.
TWO_GRENADES=0x51A76750,0,0,0,0,0,1,0,0x51A76500,2
NO_EXPLOSIVE="its actor holds no explosive the blast could come from"

# actor_of and lowest_of: tests/scripts/lib/server_answers.sh. lowest_at_claims: lowest_of in what
# the client had seen when the claims' effects were checked (later in the match the soldiers' own
# grenades hurt one another).
snapshot() { cp "$WORK/$1/out" "$WORK/$1/out.at_claims"; }
lowest_at_claims() { lowest_healths "$WORK/$1/out.at_claims" | awk -v g="$2" '$1 == g { print $2 }'; }
within() { awk -v h="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(h != "" && h + 0 >= lo && h + 0 <= hi) }'; }
no_end_level() { # clients...
    local c
    for c; do grep -qa "$END_LEVEL" "$WORK/$c/out" && fail "client $c got END_LEVEL"; done
}
# The operator ends the match and the lobby comes back with the next map.
next_match() { # next map, clients...
    local map="$1"
    shift
    type_lines "Dedicated.EndMatch"
    wait_all 60 "$END_LEVEL" "${@/#/$WORK/}" 2> /dev/null || true
    end_clients
    wait_for 60 "$OUT" "Next map will be $map (COOP)" || fail "the lobby did not come back with $map"
}
SOLDIERS=(14000 14001 14002 14003 14004 14005 14006 14007)

start_server_on_pipe
# Friendly fire on: the partner is what the claims on players aim at (with it off none would land).
type_lines "Frontend.Lobby.FriendlyFire 1"
host_level 2 TestLevel1 Quarry Quarry

# --- TestLevel1: 150 hits with no round fired, and a forged death record.
start_client b --slot 0 --loadout "$RIFLE_LOADOUT"
wait_joined b
start_client a --slot 1 --loadout "$RIFLE_LOADOUT" --send-on-start --burst "150:10:victim:otheractor:0.5" \
    --send "rawas:myactor:0:8006:00000000000000000500000000000000"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
wait_for_match 60 "$WORK/a/out" "rawas [0-9]+ 0 8006 sent size 16" || fail "client a did not send its death record"
wait_for 60 "$LOG" "dropped TALMOR_MSGID_END_LEVEL from machine" || fail "the forged death record was not refused and noted"
wait_for 60 "$WORK/a/out" "burst victim:otheractor:0.5 sent 150" || fail "client a did not send its 150 claims"
wait_for 20 "$LOG" "its weapon holds no round the hit could come from" || fail "the claims past the rounds were not refused"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on for 2 s"
ACTOR_B="$(actor_of b)"
[ -n "$ACTOR_B" ] || fail "client b was not told of its own actor"
low="$(lowest_of b "$ACTOR_B")"
# 30 hits of 0.5 from 100 leave 85; the rifle's 150 would have left 25.
within "$low" 84.9 99.6 || fail "client b's actor went down to '$low', not 85 or more (at most the 30 rounds held)"
no_end_level a b
next_match Quarry a b

# --- Quarry: blasts from a player who holds no explosive.
start_client d --slot 0 --loadout "$RIFLE_LOADOUT"
wait_joined d
start_client c --slot 1 --loadout "$RIFLE_LOADOUT" --send-on-start --send "radialat:myactor:-4:1:-8:1000000:4.5:5" \
    --send "radialat:myactor:4:1:-8:1000000:4.5:5" --send "radialat:myactor:0:1:-8:100:9:10"
wait_joined c
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/c/out" "$WORK/d/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
wait_for 60 "$WORK/c/out" "radial sent attacker" 3 || fail "client c did not send its 3 blasts"
wait_for 20 "$LOG" "$NO_EXPLOSIVE" 3 || fail "the blasts from no explosive were not refused and noted"
wait_server_seconds 3 "$WORK/d/out" || fail "the server did not play on for 3 s"
snapshot d
for s in "${SOLDIERS[@]}"; do
    low="$(lowest_at_claims d "$s")"
    [ -n "$low" ] || { fail "client d had no record of soldier $s"; continue; }
    within "$low" 0.001 100 || fail "soldier $s was killed ($low)"
done
no_end_level c d
next_match Quarry c d

# --- Quarry: 100 blasts in one frame from a player with two grenades, neither thrown, and no gun.
start_client f --slot 0 --loadout "$RIFLE_LOADOUT"
wait_joined f
start_client e --slot 1 --loadout "$TWO_GRENADES" --send-on-start --send "100*radialat:myactor:-1:0:-8:10:1.5:5"
wait_joined e
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/e/out" "$WORK/f/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
wait_for 60 "$WORK/e/out" "radial sent attacker" 100 || fail "client e did not send its 100 blasts"
wait_for 20 "$LOG" "$NO_EXPLOSIVE" 4 || fail "the blasts of the grenades held were not refused and noted"
wait_server_seconds 3 "$WORK/f/out" || fail "the server did not play on for 3 s"
snapshot f
# No blast of 10 on the soldier at the centre; two would have left it at 80, 100 would have killed it.
low="$(lowest_at_claims f 14003)"
within "$low" 90.1 100 || fail "soldier 14003 went down to '$low': a grenade still held backed a blast"
no_end_level e f
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the claims"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server fight claims test passed"
exit "$FAILURES"
