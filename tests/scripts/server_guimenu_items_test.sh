#!/bin/bash
# The GUI menu system's console items on the real server binary: the sixteen "GUIMenu." items
# exist with their defaults and help texts, the read-only language refuses a value, a music track request
# only reports that it is deprecated, and opening a page nobody loaded opens nothing. Then a
# match on "TestLevel92", with two game clients on 127.0.0.1 (the test client program): its
# menu page and its text page load without a report, the text page's file in the server's
# language, American English ("Text\Menus_am.klt"), is found (loads.txt has no "failed to load"
# line for it), "GUIMenu.Lang" answers that language (6) and the match starts on both clients.
# With the GUI log on, "GUIMenu.OpenPage ServerPage" opens the level's page, whose button
# clicks itself: the log shows the page opened and listed first, then the click, "ServerPage2"
# opened and "ServerPage" closed, and the list's clean-up last; the button's command set
# "Frontend.Filter.MapIndex" to 3, the page's custom element turned "GUIMenu.RenderAnimatorInfo"
# on, "ServerPage2" has the focus and the closed page's de-initialise command set
# "GUIMenu.RenderDebugBounds" back to false.
# Usage: server_guimenu_items_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GUIMENU_ITEMS_TEST_INNER:-}" ]; then
    SERVER_GUIMENU_ITEMS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server guimenu items test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_guimenu_items_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_GUIMENU_ITEMS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
[ -f "$WORK/Text/Menus_am.klt" ] || fail "the level data has no Text/Menus_am.klt"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
LOADS="$WORK/logfiles/loads.txt"
EXPECTED_REPORTS+=("Kelto_Dynamic_Music_System::PlayTrack is depracated") # asked for below
# The page's animation element names a skin no level holds (server_guimenu_elements_test.sh).
EXPECTED_REPORTS+=("Skin '0xf8ad2617' not found.")
REPORT_CHECK_TEST_DEFAULT=on
VARS=(GUIMenu.ActiveWidget GUIMenu.LastActiveWidget GUIMenu.FocusedPage GUIMenu.SuppressingInput GUIMenu.Lang
    GUIMenu.AllowBack GUIMenu.RenderDebugInfo GUIMenu.RenderDebugBounds GUIMenu.RenderFunctionalInfo
    GUIMenu.RenderAnimatorInfo GUIMenu.RenderAnimatorInfo.ShowPlayingOnly GUIMenu.RenderSafetyBorder)
DEFAULTS=(0 0 0 false 0 false false false false false true false)

start_server_on_pipe
# The items are debug items: the operator reaches them once the console is allowed to.
type_lines "DVS.AllowFromConsole 1" "${VARS[@]}" "ListCmds GUIMenu." \
    "help GUIMenu.OpenPage" "help GUIMenu.ChangePage" "help GUIMenu.PlayMusicTrack" "help GUIMenu.StopMusic" \
    "GUIMenu.OpenPage" "GUIMenu.Lang 3" "GUIMenu.AllowBack 1" \
    "GUIMenu.PlayMusicTrack x" "GUIMenu.OpenPage Nobody"

# The menu level: its pages load with the level.
host_level 2 TestLevel92
start_client a --hold 4
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." || fail "the level did not load"
for c in a b; do
    wait_for 30 "$WORK/$c/out" " id 32862 class 0 size 12 from " || fail "client $c did not get the match start"
done
LEVEL_AT="$(stat -c %s "$OUT")"
type_lines_and_wait 20 "GUIMenu.Lang" || fail "the server did not answer after the level loaded"
# The level's page, opened from the console, runs its auto-click button unattended.
MENU_AT="$(stat -c %s "$OUT")"
type_lines "GUIMenu.RenderFunctionalInfo 1" "GUIMenu.OpenPage ServerPage"
wait_for 30 "$LOG" "RemoveMenuPageFromRenderUpdateList (ServerPage)" ||
    fail "ServerPage did not leave the render/update list"
wait_for 10 "$LOG" "CleanUpRenderUpdateList" || fail "the render/update list was not cleaned up"
type_lines_and_wait 20 "Frontend.Filter.MapIndex" "GUIMenu.FocusedPage" "GUIMenu.RenderDebugBounds" \
    "GUIMenu.RenderAnimatorInfo" || fail "the server did not answer after the page closed"
# The GUI log as it stood once the page had closed, without its "GUIMenu Log : <frame> " heads.
GUI_LOG="$WORK/gui_log"
plain < "$LOG" | sed -n 's/^GUIMenu Log : [0-9]* //p' > "$GUI_LOG"
type_lines "GUIMenu.RenderFunctionalInfo 0" "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
# The answers typed before the level, and those after it.
PLAIN="$WORK/plain"
head -c "$LEVEL_AT" "$OUT" | plain > "$PLAIN"

# The twelve variables with their defaults, and the four commands.
for i in "${!VARS[@]}"; do
    expect_answer "$PLAIN" "${VARS[$i]}" "${VARS[$i]}: ${DEFAULTS[$i]}"
done
cmds="$(answer "$PLAIN" "ListCmds GUIMenu.")"
for name in GUIMenu.OpenPage GUIMenu.ChangePage GUIMenu.PlayMusicTrack GUIMenu.StopMusic; do
    grep -qwF -- "$name" <<< "$cmds" || fail "'ListCmds GUIMenu.' does not list $name: $cmds"
done

check_help() { # typed-line help-text
    answer "$PLAIN" "$1" | grep -qxF -- "$2" || fail "'$1' answered '$(answer "$PLAIN" "$1")', not '$2'"
}
check_help "help GUIMenu.OpenPage" "Opens a menu page with the given name. Never sets back link"
check_help "help GUIMenu.ChangePage" "Opens menu page with the given name and closes current one. Never sets back link"
check_help "help GUIMenu.PlayMusicTrack" "Plays a music name with the specified name."
check_help "help GUIMenu.StopMusic" "Stops the current music from playing."
check_help "GUIMenu.OpenPage" "Opens a menu page with the given name. Never sets back link"
check_help "GUIMenu.Lang 3" "Variable 'GUIMenu.Lang' is read-only."
check_help "GUIMenu.AllowBack 1" "Variable 'GUIMenu.AllowBack' is read-only."

got="$(grep -caF "Kelto_Dynamic_Music_System::PlayTrack is depracated" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 1 ] || fail "the deprecated music track was reported ${got:-0} times, not once"
# The GUI audio file is not loaded at start-up, so nothing failed to load.
grep -qaF "GUIAudio.klt" "$LOG" "$ASSERTS" 2> /dev/null && fail "the GUI audio file was asked for: $(grep -aF GUIAudio.klt "$LOG" "$ASSERTS")"

# The level's text page was found, and the language it loaded in is the server's.
grep -aiE "failed to load .*Menus_" "$LOADS" 2> /dev/null && fail "the menu level's text page was not found"
LEVEL_PLAIN="$WORK/level_plain"
head -c "$MENU_AT" "$OUT" | tail -c +$((LEVEL_AT + 1)) | plain > "$LEVEL_PLAIN"
expect_answer "$LEVEL_PLAIN" "GUIMenu.Lang" "GUIMenu.Lang: 6"

# The page's life in the GUI log: opened and listed first, then the click, the second page
# opened and the first closed, in that order, and the list's clean-up last.
[ "$(head -n 2 "$GUI_LOG")" = "$(printf '%s\n' "Open Menu Page (ServerPage)" "AddMenuPageToRenderUpdateList (ServerPage)")" ] ||
    fail "the GUI log does not start with ServerPage opened and listed: $(head -n 2 "$GUI_LOG" | tr '\n' '|')"
at=0
for line in "Auto-click (AutoButton)" "Open Menu Page (ServerPage2)" "Close Menu Page (ServerPage)"; do
    n="$(grep -nxF -- "$line" "$GUI_LOG" | head -1 | cut -d: -f1)"
    if [ -z "$n" ] || [ "$n" -le "$at" ]; then
        fail "the GUI log lacks '$line' after line $at: $(tr '\n' '|' < "$GUI_LOG")"
    else
        at="$n"
    fi
done
[ "$(tail -n 1 "$GUI_LOG")" = "CleanUpRenderUpdateList" ] ||
    fail "the GUI log does not end with the list's clean-up: $(tail -n 3 "$GUI_LOG" | tr '\n' '|')"
# The button's command ran, the second page has the focus (its hash as the variable's int), and
# the closed page's de-initialise command ran after its custom element's update did.
MENU_PLAIN="$WORK/menu_plain"
tail -c +$((MENU_AT + 1)) "$OUT" | plain > "$MENU_PLAIN"
page2_hash="$(python3 -c '
import sys
v = 0
for c in sys.argv[1].encode():
    c = c + 32 if 65 <= c <= 90 else (47 if c == 92 else c)
    v = (v * 31 + (c - 256 if c >= 128 else c)) & 0xFFFFFFFF
print(v - (1 << 32) if v >= 1 << 31 else v)' ServerPage2)"
expect_answer "$MENU_PLAIN" "Frontend.Filter.MapIndex" "Frontend.Filter.MapIndex: 3"
expect_answer "$MENU_PLAIN" "GUIMenu.FocusedPage" "GUIMenu.FocusedPage: $page2_hash"
expect_answer "$MENU_PLAIN" "GUIMenu.RenderDebugBounds" "GUIMenu.RenderDebugBounds: false"
expect_answer "$MENU_PLAIN" "GUIMenu.RenderAnimatorInfo" "GUIMenu.RenderAnimatorInfo: true"

[ "$FAILURES" -eq 0 ] && echo "server guimenu items test passed"
exit "$FAILURES"
