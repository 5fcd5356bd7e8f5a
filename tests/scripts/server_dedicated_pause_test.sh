#!/bin/bash
# On the dedicated server no one player holds a Quarry match still against the other. Client a
# pauses and never resumes: play goes on by itself once the operator's bound has passed (the
# console says who paused and when play went on). Client a pauses again, and client b's resume
# ends that pause at once. The operator then removes a player with RemovePlayer.
# Usage: server_dedicated_pause_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_DEDICATED_PAUSE_TEST_INNER:-}" ]; then
    SERVER_DEDICATED_PAUSE_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server dedicated pause test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_dedicated_pause_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The removed player's lobby ends by its removal.
EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with KELTO_NDR_SERVERKICK")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/dedicated_console.txt"
START_MATCH=" id 32862 class 0 size 12 from "

start_server_on_pipe
type_lines "MapRotation.AddMap Quarry COOP TL=600"
type_lines_and_wait 30 "Dedicated.PauseLimitSeconds"
grep -qaE "^Dedicated.PauseLimitSeconds: 30$" "$OUT" ||
    fail "the pause's bound is not 30 seconds unless the operator sets one: $(grep -a "^Dedicated.PauseLimitSeconds" "$OUT")"
type_lines "Dedicated.PauseLimitSeconds 8"
host_level 2
: > "$WORK/gate_a"
: > "$WORK/gate_b"
CLIENT_SECONDS=200
# a pauses a second after play begins, and once more when the test lets it; b's first resume
# comes before anything is paused (it ends nothing), its second when the test lets it.
start_client a --send-on-start --send "rawas:self:0:8063:" --action-gate "$WORK/gate_a" --gated-send "rawas:self:0:8063:"
start_client b --send "rawas:self:0:8064:" --action-gate "$WORK/gate_b" --gated-send "rawas:self:0:8064:"
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
type_lines "Cheat.Player.ImmunityToDamage 1"

# 1. A pause nobody resumes: held, then play goes on by itself after the bound.
PAUSED="^Player [0-9]+ paused the match; play goes on when a player resumes, or after 8 seconds\.$"
wait_for_match 30 "$OUT" "$PAUSED" || { fail "the console did not say who paused the match"; exit 1; }
[ "$(time_scale)" = 0 ] || fail "a player's pause did not hold play (time scale $(time_scale))"
LIMIT="^Play goes on: the pause of player [0-9]+ reached its limit of 8 seconds\.$"
wait_for_match 30 "$OUT" "$LIMIT" || { fail "a pause nobody resumed did not end by itself"; exit 1; }
[ "$(time_scale)" = 1 ] || fail "play did not go on after the pause's bound (time scale $(time_scale))"
pauser="$(grep -aE "$PAUSED" "$OUT" | head -1 | awk '{ print $2 }')"
grep -aE "$LIMIT" "$OUT" | grep -q "player $pauser " || fail "the bound's line names another player than the pauser $pauser"
# The bound is the operator's 8 seconds of play held: the stamps of the two lines in the mirror.
held="$(python3 - "$LOG" << 'PYEOF'
import re, sys
stamps = [l.split()[0] for l in open(sys.argv[1], errors="replace") if re.search(r"paused the match|reached its limit", l)]
s = [int(h) * 3600 + int(m) * 60 + int(x) for h, m, x in (t.split(":") for t in stamps[:2])]
print(s[1] - s[0] if len(s) == 2 else -1)
PYEOF
)"
[ "$held" -ge 7 ] && [ "$held" -le 12 ] || fail "the pause held play for $held s, not the bound of 8 s"

# 2. a pauses again; b's resume ends it at once, long before the bound.
echo go >> "$WORK/gate_a"
wait_for_match 30 "$OUT" "$PAUSED" 2 || { fail "a's second pause was not said"; exit 1; }
[ "$(time_scale)" = 0 ] || fail "a's second pause did not hold play"
echo go >> "$WORK/gate_b"
RESUMED="^Play goes on: player [0-9]+ resumed the match\.$"
wait_for_match 30 "$OUT" "$RESUMED" || fail "the partner's resume did not end the pause"
[ "$(time_scale)" = 1 ] || fail "play did not go on after the partner's resume"
resumer="$(grep -aE "$RESUMED" "$OUT" | head -1 | awk '{ print $5 }')"
[ -n "$resumer" ] && [ "$resumer" != "$pauser" ] || fail "the resume line names $resumer, not the partner of $pauser"
[ "$(grep -caE "$LIMIT" "$OUT")" = 1 ] || fail "the second pause was ended by the bound, not by the partner's resume"
[ "$(grep -caE "$RESUMED" "$OUT")" = 1 ] || fail "b's resume before any pause was said to end one"

# 3. The operator lists the match's players; the name both share names neither, so the operator
# removes the one that resumed by its GUID, and it leaves the lobby at once.
type_lines_and_wait 30 "ListPlayers"
for guid in "$pauser" "$resumer"; do
    plain < "$OUT" | answer /dev/stdin "ListPlayers" | grep -qE "^ +$guid root$" || fail "ListPlayers did not list player $guid"
done
type_lines_and_wait 30 "RemovePlayer root"
shared="$(plain < "$OUT" | answer /dev/stdin "RemovePlayer root")"
grep -qF "More than one player is named 'root'." <<< "$shared" && grep -qF "#$pauser" <<< "$shared" &&
    grep -qF "#$resumer" <<< "$shared" || fail "RemovePlayer of the shared name did not name both GUIDs: $shared"
grep -qF "Removing" <<< "$shared" && fail "RemovePlayer of a shared name removed a player"
type_lines "RemovePlayer #$resumer"
wait_for 30 "$OUT" "Removing root (#$resumer)..." || fail "RemovePlayer did not say whom it removes"
wait_for 30 "$OUT" "Player $resumer lost (removed by the server)." || fail "the removed player was not said to be lost"
wait_for 10 "$OUT" "Player \"root\" left the lobby" || fail "the removed player kept its place in the lobby"

type_lines "Quit"
wait_for 30 "$OUT" "Bye!" || fail "Quit did not end the server"
end_clients
[ "$FAILURES" -eq 0 ] || exit 1
echo "server_dedicated_pause_test: all checks passed"
