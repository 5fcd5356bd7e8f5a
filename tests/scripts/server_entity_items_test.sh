#!/bin/bash
# Drives the real server binary with piped lines through the "Entity." console items:
# the debug-render toggle's help, and the property commands on GUIDs that name nothing.
# Usage: server_entity_items_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_ENTITY_ITEMS_TEST_INNER:-}" ]; then
    SERVER_ENTITY_ITEMS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_entity_items_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# The server beside the data it ships with, so that it starts as an operator's does.
install_server "$SERVER" "$(dirname "$(dirname "$SERVER")")" "$WORK"

printf '%s\n' "Entity.DebugRender.ToggleGuid" "Entity.EnumerateProperties 1234" "Entity.GetProperty x" \
    "Entity.GetProperty 1234 guid" "Entity.DeactivateDistance 2" "Entity.DeactivateDistance" "Quit" |
    ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

expect_answer "$WORK/out" "Entity.DebugRender.ToggleGuid" \
    "Toggles the entity with the specified guid for debug rendering." \
    "Toggles only on the server list by default." \
    "Usage: Entity.DebugRender.ToggleGuid <GUID> <client/server/both/all>"
expect_answer "$WORK/out" "Entity.EnumerateProperties 1234" "Could not find an entity with guid 1234."
expect_answer "$WORK/out" "Entity.GetProperty x" "Could not find a guid in the command arguments."
expect_answer "$WORK/out" "Entity.GetProperty 1234 guid" "Could not find an entity with guid 1234."
expect_answer "$WORK/out" "Entity.DeactivateDistance" "Entity.DeactivateDistance: 50.000000"

[ "$FAILURES" -eq 0 ] && echo "server entity items test passed"
exit "$FAILURES"
