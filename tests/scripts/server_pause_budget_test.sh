#!/bin/bash
# One player's pauses hold a Quarry match on the dedicated server for no more than the
# operator's budget per match ("Dedicated.PauseBudgetSeconds", 90 unless set; 0, or a bound
# "Dedicated.PauseLimitSeconds" of 0, allows none). With the budget at 12 s, client a sends
# PAUSED twice a second for the whole match while client b fights: play is held for about the
# budget and then goes on, a's later pauses are refused and the console says so (through a
# limiter), the soldiers fight on, and the match ends by its rules (won or lost) within about a
# minute and a half of play, not at its time limit.
# Usage: server_pause_budget_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PAUSE_BUDGET_TEST_INNER:-}" ]; then
    SERVER_PAUSE_BUDGET_TEST_INNER=1 exec timeout 280 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server pause budget test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_pause_budget_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
SOLDIERS="14000 14001 14002 14003 14004 14005 14006 14007"

start_server_on_pipe
type_lines "MapRotation.AddMap Quarry COOP TL=600"
type_lines_and_wait 30 "Dedicated.PauseBudgetSeconds"
grep -qaE "^Dedicated.PauseBudgetSeconds: 90$" "$OUT" ||
    fail "a player's pause budget is not 90 seconds unless the operator sets one: $(grep -a "^Dedicated.PauseBudgetSeconds" "$OUT")"
# 0 is the operator's way to allow no pause, as the budget or as the bound.
type_lines_and_wait 30 "Dedicated.PauseBudgetSeconds 0" "Dedicated.PauseLimitSeconds 0" "Dedicated.PauseBudgetSeconds" \
    "Dedicated.PauseLimitSeconds"
grep -qaE "^Dedicated.PauseBudgetSeconds: 0$" "$OUT" || fail "the pause budget could not be set to 0"
grep -qaE "^Dedicated.PauseLimitSeconds: 0$" "$OUT" || fail "the pause's bound could not be set to 0"
type_lines "Dedicated.PauseLimitSeconds 30" "Dedicated.PauseBudgetSeconds 12"
host_level 2
CLIENT_SECONDS=200
start_client b --hits --fight
start_client a --hits --send-on-start --burst "400:2:rawas:self:0:8063:"
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
started=$SECONDS

PAUSED="^Player [0-9]+ paused the match; play goes on when a player resumes, or after 12 seconds\.$"
wait_for_match 30 "$OUT" "$PAUSED" || { fail "a's first pause was not taken"; exit 1; }
[ "$(time_scale)" = 0 ] || fail "a's pause did not hold play (time scale $(time_scale))"
BUDGET="^Play goes on: player [0-9]+'s pauses reached their budget of 12 seconds for this match\.$"
wait_for_match 40 "$OUT" "$BUDGET" || fail "a's pauses held play beyond its budget of 12 s"
[ "$(time_scale)" = 1 ] || fail "play did not go on once a's budget was spent (time scale $(time_scale))"
seen_at_budget="$(wc -l < "$WORK/b/out")"
# Held for the budget: the stamps of the two lines in the mirror.
held="$(python3 - "$WORK/logfiles/dedicated_console.txt" << 'PYEOF'
import re, sys
stamps = [l.split()[0] for l in open(sys.argv[1], errors="replace") if re.search(r"paused the match|reached their budget", l)]
s = [int(h) * 3600 + int(m) * 60 + int(x) for h, m, x in (t.split(":") for t in stamps[:2])]
print(s[1] - s[0] if len(s) == 2 else -1)
PYEOF
)"
[ "$held" -ge 11 ] && [ "$held" -le 16 ] || fail "a's pauses held play for $held s, not its budget of 12 s"
# a's later pauses are refused and play goes on.
REFUSED="pause refused: its pauses have held this match for their budget of 12 seconds."
wait_for 30 "$OUT" "$REFUSED" 3 || fail "a's pauses beyond its budget were not refused on the console"
[ "$(time_scale)" = 1 ] || fail "a refused pause held play"
[ "$(grep -caE "$PAUSED" "$OUT")" -le 1 ] || fail "a's pauses were taken again after its budget was spent"

# The match ends by its rules, within about a minute and a half of play.
wait_all 100 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || fail "the match did not end within 100 s of play"
echo "END_LEVEL $((SECONDS - started)) s after START_MATCH"
wait_for_match 30 "$OUT" "^Match ended: (completed|lost)" || fail "the match did not end by its rules: $(grep -a "Match ended" "$OUT")"
# Twice a second for a minute is not a minute of lines: the refusals have a limiter.
refusals="$(plain < "$OUT" | grep -caF "$REFUSED")"
[ "$refusals" -lt 60 ] || fail "the refused pauses were told $refusals times: no limiter"
# The soldiers fought on once the budget was spent: b was told of their rifles' uses (0x8043 from
# a soldier) or of their hits on a player's actor.
fought="$(tail -n "+$seen_at_budget" "$WORK/b/out" | awk -v s="$SOLDIERS" '
    BEGIN { n = split(s, a, " "); for (i = 1; i <= n; i++) soldier[a[i]] = 1 }
    $3 == "id" && $4 == "32835" && $9 == "from" && ($10 in soldier) { c++ }
    $2 == "hit" && $3 == "from" && ($16 in soldier) && !($14 in soldier) { c++ } END { print c + 0 }')"
[ "$fought" -ge 1 ] || fail "b was told of no soldier's fire once a's budget was spent: the soldiers did not fight"
type_lines "Quit"
wait_for 30 "$OUT" "Bye!" || fail "Quit did not end the server"
end_clients
[ "$FAILURES" -eq 0 ] || exit 1
echo "server_pause_budget_test: all checks passed"
