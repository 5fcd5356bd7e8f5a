#!/bin/bash
# The GUI menu system's console items on the real server binary: the sixteen "GUIMenu." items
# exist with their defaults and help texts, the read-only language refuses a value, a music track request
# only reports that it is deprecated, and opening a page nobody loaded opens nothing.
# Usage: server_guimenu_items_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GUIMENU_ITEMS_TEST_INNER:-}" ]; then
    SERVER_GUIMENU_ITEMS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_guimenu_items_test.XXXXXX)"
SERVER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    [ -n "${SERVER_GUIMENU_ITEMS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
EXPECTED_REPORTS+=("Kelto_Dynamic_Music_System::PlayTrack is depracated") # asked for below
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
    "GUIMenu.PlayMusicTrack x" "GUIMenu.OpenPage Nobody" "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
PLAIN="$WORK/plain"
plain < "$OUT" > "$PLAIN"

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

[ "$FAILURES" -eq 0 ] && echo "server guimenu items test passed"
exit "$FAILURES"
