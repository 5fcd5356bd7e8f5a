#!/bin/bash
# The menu level's model elements on the real server binary: "TestLevel92"'s page "ServerPage"
# holds a path, a video element and an animation element whose skin no level holds. The level
# loads in a match of two test clients without a report; then "GUIMenu.OpenPage ServerPage" opens
# the page, whose button clicks itself and closes it after three seconds of the GUI's own time:
# once it has closed, and again after three seconds more of the server's play, Assert!.txt holds
# exactly one "Skin '0x%x' not found." report, of the element's skin, though the element tried
# to make its model at every update of the open page.
# Usage: server_guimenu_elements_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GUIMENU_ELEMENTS_TEST_INNER:-}" ]; then
    SERVER_GUIMENU_ELEMENTS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server guimenu elements test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_guimenu_elements_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_GUIMENU_ELEMENTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The hash of the element's skin, "ServerPageModel", as the engine makes it.
SKIN="$(python3 -c '
import sys
v = 0
for c in sys.argv[1].encode():
    c = c + 32 if 65 <= c <= 90 else (47 if c == 92 else c)
    v = (v * 31 + (c - 256 if c >= 128 else c)) & 0xFFFFFFFF
print("%x" % v)' ServerPageModel)"
MISSING="Skin '0x$SKIN' not found."
EXPECTED_REPORTS+=("$MISSING")
REPORT_CHECK_TEST_DEFAULT=on
CLIENT_OPTIONS=(--sent-times)

missing_reports() { grep -caF -- "$MISSING" "$ASSERTS" 2> /dev/null; }

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1"
host_level 2 TestLevel92
start_client a
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." || fail "the level did not load"
for c in a b; do
    wait_for 30 "$WORK/$c/out" " id 32862 class 0 size 12 from " || fail "client $c did not get the match start"
done
type_lines_and_wait 20 "GUIMenu.Lang" || fail "the server did not answer after the level loaded"
# The level with its page loaded without a report.
FINDINGS="$(report_check_findings)" || fail "the level's load was reported: $FINDINGS"
[ "$(missing_reports)" = 0 ] || fail "the missing skin was reported before its page opened"

type_lines "GUIMenu.RenderFunctionalInfo 1" "GUIMenu.OpenPage ServerPage"
wait_for 30 "$LOG" "AddMenuPageToRenderUpdateList (ServerPage)" || fail "ServerPage did not open"
OPENED_AT="$(awk '$(NF - 1) == "sent" { t = $NF } END { print t + 0 }' "$WORK/a/out")"
wait_for 60 "$LOG" "RemoveMenuPageFromRenderUpdateList (ServerPage)" ||
    fail "ServerPage did not close after its button's three seconds"
[ "$(missing_reports)" = 1 ] || fail "the missing skin was reported $(missing_reports) times while its page was open, not once"
wait_server_stamp 3 "$OPENED_AT" "$WORK/a/out" || fail "client a did not see the server play three seconds more"
[ "$(missing_reports)" = 1 ] || fail "the missing skin was reported $(missing_reports) times, not once"
# What closed the page was its button.
grep -qaxF "Auto-click (AutoButton)" <(plain < "$LOG" | sed -n 's/^GUIMenu Log : [0-9]* //p') ||
    fail "the page's button did not click itself"

type_lines "GUIMenu.RenderFunctionalInfo 0" "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server guimenu elements test passed"
exit "$FAILURES"
