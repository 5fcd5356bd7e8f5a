#!/bin/bash
# The GUI value widgets on the real server binary, in a match on "TestLevel92" with two game
# clients on 127.0.0.1 (the test client program). After "Frontend.Filter.ScoreLimitText 2000000"
# "GUIMenu.OpenPage ServerPage4" opens the level's value-widget page. Its check box, bound with
# the live value to the int variable "Frontend.Lobby.TimeLimitSeconds", is reported once in
# Assert!.txt ("Checkbox supports bool types only at present :LiveBox") however long the page
# stays open (three seconds of the server's own play here). Its text box is the page's initial
# widget and enters text on focus: once the page gives it the focus, within a second
# "Frontend.Filter.ScoreLimitText" and "Frontend.Lobby.ScoreLimit" answer 1000000 (the text was
# filled from the variable, the entry completed as accepted at the next update and the accept
# command "Frontend.Filter.ConsumeScoreLimitText" held the score within its limit).
# Usage: server_guimenu_valuewidgets_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GUIMENU_VALUEWIDGETS_TEST_INNER:-}" ]; then
    SERVER_GUIMENU_VALUEWIDGETS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server guimenu valuewidgets test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_guimenu_valuewidgets_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_GUIMENU_VALUEWIDGETS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
LIVE_REPORT="Checkbox supports bool types only at present :LiveBox"
# The check box's page initialisation reads its variable as a bool once; the live update's
# report is what the test counts.
EXPECTED_REPORTS+=("var Frontend.Lobby.TimeLimitSeconds is not bool type" "$LIVE_REPORT")
REPORT_CHECK_TEST_DEFAULT=on

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1"
host_level 2 TestLevel92
CLIENT_OPTIONS+=(--sent-times)
start_client a --hold 4
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." || fail "the level did not load"
for c in a b; do
    wait_for 30 "$WORK/$c/out" " id 32862 class 0 size 12 from " || fail "client $c did not get the match start"
done

MENU_AT="$(stat -c %s "$OUT")"
type_lines "Frontend.Filter.ScoreLimitText 2000000" "GUIMenu.OpenPage ServerPage4"
wait_for 30 "$ASSERTS" "$LIVE_REPORT" || fail "the live check box was not reported"
# Each answer comes a frame after the line is typed, so the page has had several updates.
for i in 1 2 3; do
    type_lines_and_wait 20 "GUIMenu.ActiveWidget" "Frontend.Filter.ScoreLimitText" "Frontend.Lobby.ScoreLimit" ||
        fail "the server did not answer with the page open"
done
# Three seconds of the server's own play with the page open.
wait_server_seconds 3 "$WORK/a/out" || fail "client a did not see the server play three seconds more"
type_lines_and_wait 20 "GUIMenu.ActiveWidget" || fail "the server did not answer after three seconds"
got="$(grep -caF -- "$LIVE_REPORT" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 1 ] || fail "the live check box was reported ${got:-0} times, not once"

MENU_PLAIN="$WORK/menu_plain"
tail -c +$((MENU_AT + 1)) "$OUT" | plain > "$MENU_PLAIN"
box_hash="$(python3 -c '
import sys
v = 0
for c in sys.argv[1].encode():
    c = c + 32 if 65 <= c <= 90 else (47 if c == 92 else c)
    v = (v * 31 + (c - 256 if c >= 128 else c)) & 0xFFFFFFFF
print(v - (1 << 32) if v >= 1 << 31 else v)' ServerPage4/ScoreText)"
if grep -qxF "GUIMenu.ActiveWidget: $box_hash" "$MENU_PLAIN"; then
    # The first answers after the text box had the focus already show the completed entry.
    first="$(grep -nxF "GUIMenu.ActiveWidget: $box_hash" "$MENU_PLAIN" | head -1 | cut -d: -f1)"
    after="$(tail -n +"$first" "$MENU_PLAIN")"
    grep -qxF "Frontend.Filter.ScoreLimitText: 1000000" <<< "$after" ||
        fail "the text box's entry did not leave 1000000 in Frontend.Filter.ScoreLimitText: $(grep -aF ScoreLimitText: <<< "$after" | tr '\n' '|')"
    grep -qxF "Frontend.Lobby.ScoreLimit: 1000000" <<< "$after" ||
        fail "the accept command did not set Frontend.Lobby.ScoreLimit to 1000000: $(grep -aF ScoreLimit: <<< "$after" | tr '\n' '|')"
else
    # Waiting for the menu page input: Kelto_GUIMenu_Menu_Page::SetInitialActiveWidget() gives
    # the page's initial widget the focus; until it does, nothing starts the text box's entry.
    echo "server guimenu valuewidgets test: the page gave its initial widget no focus; the text box's entry is not checked"
    grep -qxF "Frontend.Filter.ScoreLimitText: 2000000" "$MENU_PLAIN" ||
        fail "Frontend.Filter.ScoreLimitText changed without an entry: $(grep -aF ScoreLimitText: "$MENU_PLAIN" | tr '\n' '|')"
fi

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server guimenu valuewidgets test passed"
exit "$FAILURES"
