#!/bin/bash
# A co-op match on the generated "TestLevel92" through a wave and its round statistics, on the
# real server binary: a client names the level's two actions, whose triggers send the server an
# incoming wave's description and then the round's statistics, and the server passes each on to
# every player once. The dedicated server has no local player, so it makes no HUD: the level
# holds no HUD blueprint, yet nothing looks for one, and the HUD's heart-rate and health
# variables, its menu commands and its prompts' commands are names the console does not know.
# Usage: server_hud_rounds_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_HUD_ROUNDS_TEST_INNER:-}" ]; then
    SERVER_HUD_ROUNDS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server hud rounds test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_hud_rounds_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_HUD_ROUNDS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's actions and the two messages (tools/leveldata/talmor_leveldata_hudrounds.h).
WAVE_ACTION=51a7b3a0
ROUND_STATS_ACTION=51a7b3a1
WAVE_MESSAGE=32812
ROUND_STATS_MESSAGE=32813

since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }

start_server_on_pipe

host_level 2 TestLevel92

start_client a --hold 2 --action "$WAVE_ACTION" --action "$ROUND_STATS_ACTION" --sent-times
start_client b --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 60 "$WORK/a/out" "action $ROUND_STATS_ACTION sent" || fail "client a did not name the round's actions"
# Each player hears of the wave and then of the round's statistics, once each.
for c in a b; do
    wait_for_match 60 "$WORK/$c/out" "id $ROUND_STATS_MESSAGE " || fail "client $c got no round statistics"
done
for c in a b; do
    wait_server_seconds 2 "$WORK/$c/out" || fail "client $c did not see the server play two seconds more"
done
for c in a b; do
    waves="$(grep -cE "id $WAVE_MESSAGE " "$WORK/$c/out")"
    stats="$(grep -cE "id $ROUND_STATS_MESSAGE " "$WORK/$c/out")"
    [ "$waves" -eq 1 ] && [ "$stats" -eq 1 ] ||
        fail "client $c got the wave $waves times and the round statistics $stats times, not once each"
    first_wave="$(grep -naE "id $WAVE_MESSAGE " "$WORK/$c/out" | head -1 | cut -d: -f1)"
    first_stats="$(grep -naE "id $ROUND_STATS_MESSAGE " "$WORK/$c/out" | head -1 | cut -d: -f1)"
    [ -n "$first_wave" ] && [ -n "$first_stats" ] && [ "$first_wave" -lt "$first_stats" ] ||
        fail "client $c heard of the round statistics (line ${first_stats:-none}) before the wave (line ${first_wave:-none})"
done

# No HUD on the server: its variables, its menu commands and its prompts' commands and variable
# are unknown names, and neither a HUD blueprint nor a prompt blueprint was looked for.
LINES=("Player.HR.HRSpeedU" "TLM.HUD.RemainingHealth" "Player.HR.EnableHRSpeedUp" "TLM.HUD.DisplayRoundStats"
    "Talmor.HUDPrompt.RenderActionPrompt 0" "TLM.HUD.RemainingAmmo 0" "Talmor.HUDPrompt.DisplayPriorityTutorialPrompt")
type_lines_and_wait 30 "${LINES[@]}" || fail "the server did not answer the HUD's names"
for line in "${LINES[@]}"; do
    expect_answer "$OUT" "$line" "Invalid command or variable '${line%% *}'."
done
for report in "Cannot access HUD BP when HUDHandler is contructed." "Cannot locate HUD prompt BP for prompt id"; do
    grep -qaF "$report" "$ASSERTS" 2> /dev/null &&
        fail "the server looked for a HUD blueprint: $(grep -aF "$report" "$ASSERTS")"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server hud rounds test passed"
exit "$FAILURES"
