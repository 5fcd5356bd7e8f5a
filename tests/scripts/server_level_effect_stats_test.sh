#!/bin/bash
# A level's particle effect in the particle statistics on the real server binary: the
# generated "TestLevel77" places a looping effect inactive with its client half. Once an action
# activates it, a dump ("Render.PFX.DumpStats 1") lists the effect's source under the
# effect's GUID with live particles in "pfx_source_stats.txt" (and the effect in
# "pfx_effect_stats.txt"); once a second action deactivates it, a later dump lists neither.
# Usage: server_level_effect_stats_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LEVEL_EFFECT_STATS_TEST_INNER:-}" ]; then
    SERVER_LEVEL_EFFECT_STATS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server level effect stats test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_level_effect_stats_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LEVEL_EFFECT_STATS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
EFFECTS="$WORK/logfiles/pfx_effect_stats.txt"
SOURCES="$WORK/logfiles/pfx_source_stats.txt"
ON_ACTION=51a7b257
OFF_ACTION=51a7b258
NO_ACTION=51a7fffe
PFX=12900

# The lines of a statistics file after its last header line.
newest_dump() { plain < "$1" | awk '/^ID\tGUID\t/ { n = 0; delete l; next } { l[++n] = $0 } END { for (i = 1; i <= n; ++i) print l[i] }'; }
# Asks for a dump and waits for the frame that writes it (each dump writes both files anew).
dump() {
    rm -f "$EFFECTS" "$SOURCES"
    type_lines "Render.PFX.DumpStats 1"
    wait_for 20 "$EFFECTS" "totals:" && wait_for 5 "$SOURCES" "Template Name" || { fail "no frame wrote the statistics"; return 1; }
}
live_sources() { newest_dump "$SOURCES" | awk -F'\t' -v g="$PFX" '$2 == g && $4 > 0'; }

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1"
host_level 2 TestLevel77

CLIENT_SECONDS=90
# Actions named in the first moments of the match may come before the server plays it, so
# actions no trigger answers go first; the effect is switched off well after it came on.
start_client a --hold 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" --action "$ON_ACTION"
start_client b --action-wait 15 --action "$OFF_ACTION"
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 30 "$WORK/a/out" "action $ON_ACTION sent" || fail "the client did not name the switching-on action"

# The particles are born over the first frames: dump until they show, within a deadline.
end=$((SECONDS + 20))
got=""
while [ -z "$got" ] && [ "$SECONDS" -lt "$end" ]; do
    dump || break
    got="$(live_sources)"
done
[ -n "$got" ] || fail "no dump listed the level effect's source with live particles: $(newest_dump "$SOURCES" | tr '\t\n' ' |')"
grep -qaF "action $OFF_ACTION sent" "$WORK/b/out" && fail "the switching-off action came before the first dump could be checked"
newest_dump "$EFFECTS" | awk -F'\t' -v g="$PFX" '$2 == g && $3 == "Glow" && $4 > 0 { f = 1 } END { exit !f }' ||
    fail "the effect file did not list the level effect with its particles: $(newest_dump "$EFFECTS" | tr '\t\n' ' |')"

wait_for 60 "$WORK/b/out" "action $OFF_ACTION sent" || fail "the client did not name the switching-off action"
end=$((SECONDS + 20))
listed="x"
while [ -n "$listed" ] && [ "$SECONDS" -lt "$end" ]; do
    dump || break
    listed="$(newest_dump "$SOURCES" | awk -F'\t' -v g="$PFX" '$2 == g')$(newest_dump "$EFFECTS" | awk -F'\t' -v g="$PFX" '$2 == g')"
done
[ -z "$listed" ] || fail "the deactivated level effect is still listed: $(tr '\t\n' ' |' <<< "$listed")"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
status=$?
SERVER_PID=""
[ "$status" -eq 0 ] || fail "the server ended with status $status"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server level effect stats test passed"
