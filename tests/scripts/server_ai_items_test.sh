#!/bin/bash
# Drives the real server binary through the "AI." console items, run from a config file by
# "Exec": the update switch and its query, the nav render range, the brain commands on a GUID
# without a brain, the scheduler items, the render toggles and the allocation report; at
# "Quit" the AI framework shuts down without leaked behaviours.
# Usage: server_ai_items_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_AI_ITEMS_TEST_INNER:-}" ]; then
    SERVER_AI_ITEMS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_ai_items_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# The server beside the data it ships with, so that it starts as an operator's does.
install_server "$SERVER" "$(dirname "$(dirname "$SERVER")")" "$WORK"

cat > "$WORK/ai.cfg" << 'CFG'
AI.System.Update 0
AI.System.Update
AI.Nav.Render.Range 10
AI.Actor.Breakpoints.Toggle 4242
AI.Actor.Breakpoints.Unpause 4242
AI.Scheduler.ResetStats
AI.Scheduler.Render 1
AI.Actor.Render.All 1
AI.Actor.Render.All
AI.Spawners.Render 0
AI.System.PrintAllocations
CFG
printf 'Exec %s\nQuit\n' "$WORK/ai.cfg" | ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

expect_line() { # text what
    grep -qxF -- "$1" "$WORK/out" || fail "$2: no line '$1'"
}
[ "$(grep -cxF "Update AI: Off" "$WORK/out")" -eq 2 ] || fail "the update switch and its query print 'Update AI: Off'"
expect_line "Nav data render range: 10.000000" "AI.Nav.Render.Range"
[ "$(grep -cxF "Could not find a brain with owner guid 4242." "$WORK/out")" -eq 2 ] ||
    fail "the breakpoint commands do not name the missing brain"
expect_line "Reset scheduler statistics." "AI.Scheduler.ResetStats"
expect_line "Render Scheduler: On" "AI.Scheduler.Render"
# A bool variable of the game's AI system; its switching prints in a hosted level (server_ai_system_test.sh).
expect_line "AI.Actor.Render.All: true" "AI.Actor.Render.All"
expect_line "Render Spawners: Off" "AI.Spawners.Render"
expect_line "Vesk Allocations:" "AI.System.PrintAllocations"
for size in Small Medium Large; do
    expect_line "$size behaviours: 0 (=0 bytes)" "AI.System.PrintAllocations"
done
[ "$(grep -cxF "Mempool contents (type, name, size, count):" "$WORK/out")" -eq 3 ] ||
    fail "each pool is followed by its contents"
expect_line "Bye!" "Quit"
if grep -q "Vesk_Brain::ShutdownStatic" "$WORK/logfiles/Assert!.txt" 2> /dev/null; then
    fail "the AI framework reported leaked behaviours at Quit"
fi

[ "$FAILURES" -eq 0 ] && echo "server AI items test passed"
exit "$FAILURES"
