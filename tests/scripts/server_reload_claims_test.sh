#!/bin/bash
# The first shot after a reload, on the real server binary: on TestLevel84 client a plays the fight
# with the players' rifle (--reload-shots): once its first magazine is empty it reloads one round at
# a time, so that every later shot comes in the frame of the reload that gave it its round, the
# shot's hit claim (unguaranteed) sent ahead of the reload (guaranteed) in the frame's datagram, the
# server's copy of the rifle empty until the reload comes. Client b plays along without firing; the
# players take no damage, so that the fight goes on. In 20 such reloads no hit claim of a's is
# refused, in Assert!.txt or debugger_output.txt, and client a is told of a hit of its actor for
# each shot after a reload. The shared report check (tests/scripts/lib/server_reports.sh) finds no
# report outside the README's lists and no "Memleaks.txt".
# Usage: server_reload_claims_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_RELOAD_CLAIMS_TEST_INNER:-}" ]; then
    SERVER_RELOAD_CLAIMS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server reload claims test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_reload_claims_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_RELOAD_CLAIMS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The level's soldiers shoot at the players, whose clients hold no hit reactions.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
START_MATCH=" id 32862 class 0 size 12 from "
RELOADS=20
REFUSED="Victim damage request from machine"

start_server_on_pipe
host_level 2 TestLevel84
CLIENT_SECONDS=200
# Each message line ends with the server's stamp: the wait below is for the server's own play.
CLIENT_OPTIONS=(--sent-times --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
start_client a --slot 0 --reload-shots --hits
start_client b --slot 1
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
type_lines "Cheat.Player.ImmunityToDamage 1"
# The first reload fills the magazine's one round once the level's 30 are spent; each reload is
# followed by its shot's line.
wait_for 150 "$WORK/a/out" "fight reload rounds 1 reserve" "$RELOADS" ||
    fail "client a reloaded $(grep -ac 'fight reload rounds 1 reserve' "$WORK/a/out") times, not $RELOADS"
# The claims behind the last reloads are judged within their hold (0.5 s): 2 s of the server's play,
# or the match's end (the soldiers' own grenades take many of them).
wait_server_seconds 2 "$WORK/b/out" || grep -qaF "Match ended" "$OUT" ||
    fail "the server neither played on for 2 s nor ended the match"
ACTOR_A="$(actor_of a)"
[ -n "$ACTOR_A" ] || fail "client a was not told of its own actor"
# The shots that came in a reload's frame, and the hits of a's actor that a was told of from the
# first of them on.
counts="$(python3 - "$WORK/a/out" "$ACTOR_A" << 'PY'
import sys
shots = hits = 0
reloaded = after_reload = False
for l in open(sys.argv[1], errors="replace"):
    if "fight reload rounds 1 reserve" in l:
        reloaded = after_reload = True
    elif after_reload and "fight shot victim" in l:
        shots += 1
        after_reload = False
    elif reloaded and " hit from " in l and (" attacker %s " % sys.argv[2]) in l:
        hits += 1
print(shots, hits)
PY
)"
read -r SHOTS HITS <<< "$counts"
[ "${SHOTS:-0}" -ge "$RELOADS" ] || fail "client a fired ${SHOTS:-0} shots right after a reload, not $RELOADS"
[ "${HITS:-0}" -ge "$RELOADS" ] ||
    fail "client a was told of ${HITS:-0} hits of its actor since its first one-round reload, fewer than its $RELOADS reloads' shots"
for file in "$ASSERTS" "$LOG"; do
    [ -f "$file" ] || continue
    ! grep -qaF "$REFUSED" "$file" ||
        fail "$(basename "$file") refuses a hit claim: $(grep -aF "$REFUSED" "$file" | head -2)"
done
end_clients
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not go back to its lobby"
type_lines "Quit"
wait "$SERVER_PID"
SERVER_PID=""
[ "$FAILURES" -eq 0 ] && echo "server reload claims test passed"
