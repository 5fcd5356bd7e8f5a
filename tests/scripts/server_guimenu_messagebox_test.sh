#!/bin/bash
# The message boxes' seventeen "GUIMenu.Messagebox." console items on the real server binary.
# They are menu data's items: from the operator's console they answer only once
# "DVS.AllowGUIMenuCmdsAndVars" is on. Then the six commands are listed, the eleven variables
# answer their defaults, a caption variant above 100 is refused and the number field takes
# -2147483648; opening a box nobody made reports exactly once that it was not found, asking the
# dialog's text with 1 prints nothing, and answering yes with no box and no message-box page
# open changes nothing and reports nothing.
# Usage: server_guimenu_messagebox_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GUIMENU_MESSAGEBOX_TEST_INNER:-}" ]; then
    SERVER_GUIMENU_MESSAGEBOX_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_guimenu_messagebox_test.XXXXXX)"
SERVER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    [ -n "${SERVER_GUIMENU_MESSAGEBOX_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
OUT="$WORK/out"
ASSERTS="$WORK/logfiles/Assert!.txt"
EXPECTED_REPORTS+=("Couldn't find messagebox named nosuchbox to open") # asked for below
REPORT_CHECK_TEST_DEFAULT=on
VARS=(GUIMenu.Messagebox.VisibleButtonYes GUIMenu.Messagebox.VisibleButtonNo GUIMenu.Messagebox.VisibleButtonConfirm
    GUIMenu.Messagebox.VisibleNumericInput GUIMenu.Messagebox.VisibleTextInput GUIMenu.Messagebox.VisibleActivity
    GUIMenu.Messagebox.TextInput GUIMenu.Messagebox.NumericInput GUIMenu.Messagebox.StatusTextButtonYes
    GUIMenu.Messagebox.StatusTextButtonNo GUIMenu.Messagebox.StatusTextButtonConfirm)
DEFAULTS=(false false false false false false "" 0 0 0 0)
CMDS=(GUIMenu.Messagebox.AcceptXButtonConfirm GUIMenu.Messagebox.AcceptXButtonNo GUIMenu.Messagebox.AcceptXButtonYes
    GUIMenu.Messagebox.Open GUIMenu.Messagebox.PopulateDialog GUIMenu.Messagebox.PopulateNumericLabel)

# Typed between the defaults and the later answers, which ask some variables again.
DIVIDER="GUIMenu.Messagebox.PopulateNumericLabel 5"

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1" "GUIMenu.Messagebox.Open early" "DVS.AllowGUIMenuCmdsAndVars 1" \
    "ListCmds GUIMenu.Messagebox." "${VARS[@]}" "$DIVIDER" \
    "GUIMenu.Messagebox.StatusTextButtonYes 101" "GUIMenu.Messagebox.StatusTextButtonNo 100" \
    "GUIMenu.Messagebox.NumericInput -2147483648" "GUIMenu.Messagebox.NumericInput" \
    "GUIMenu.Messagebox.StatusTextButtonYes" "GUIMenu.Messagebox.StatusTextButtonNo" \
    "GUIMenu.Messagebox.Open nosuchbox" "GUIMenu.Messagebox.PopulateDialog 1" \
    "GUIMenu.Messagebox.AcceptXButtonYes" "GUIMenu.Messagebox.VisibleButtonYes" "GUIMenu.Messagebox.VisibleButtonNo" \
    "GUIMenu.Messagebox.VisibleButtonConfirm" "GUIMenu.FocusedPage" "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
PLAIN="$WORK/plain"
LATER="$WORK/later"
plain < "$OUT" | sed "/^> $DIVIDER\$/q" > "$PLAIN"
plain < "$OUT" | sed "1,/^> $DIVIDER\$/d" > "$LATER"

expect_answer "$PLAIN" "GUIMenu.Messagebox.Open early" "Invalid command or variable 'GUIMenu.Messagebox.Open'."
expect_answer "$PLAIN" "ListCmds GUIMenu.Messagebox." "Available console commands:" "${CMDS[@]/#/    }"
for i in "${!VARS[@]}"; do
    expect_answer "$PLAIN" "${VARS[$i]}" "${VARS[$i]}:${DEFAULTS[$i]:+ ${DEFAULTS[$i]}}"
done
expect_answer "$PLAIN" "$DIVIDER"
answer "$LATER" "GUIMenu.Messagebox.StatusTextButtonYes 101" | grep -qF "outside permitted range" ||
    fail "a caption variant of 101 was not refused: $(answer "$LATER" "GUIMenu.Messagebox.StatusTextButtonYes 101")"
expect_answer "$LATER" "GUIMenu.Messagebox.StatusTextButtonYes" "GUIMenu.Messagebox.StatusTextButtonYes: 0"
expect_answer "$LATER" "GUIMenu.Messagebox.StatusTextButtonNo" "GUIMenu.Messagebox.StatusTextButtonNo: 100"
expect_answer "$LATER" "GUIMenu.Messagebox.NumericInput -2147483648"
expect_answer "$LATER" "GUIMenu.Messagebox.NumericInput" "GUIMenu.Messagebox.NumericInput: -2147483648"

# A box nobody made: one report. The dialog's text with 1, and yes with nothing open: silence,
# and the buttons and the focus stay as they were.
got="$(grep -caF "Couldn't find messagebox named nosuchbox to open" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 1 ] || fail "the missing box was reported ${got:-0} times, not once"
grep -qaF "early" "$ASSERTS" 2> /dev/null && fail "the item answered before GUI menu access was on"
expect_answer "$LATER" "GUIMenu.Messagebox.Open nosuchbox"
expect_answer "$LATER" "GUIMenu.Messagebox.PopulateDialog 1"
expect_answer "$LATER" "GUIMenu.Messagebox.AcceptXButtonYes"
expect_answer "$LATER" "GUIMenu.FocusedPage" "GUIMenu.FocusedPage: 0"
for name in GUIMenu.Messagebox.VisibleButtonYes GUIMenu.Messagebox.VisibleButtonNo GUIMenu.Messagebox.VisibleButtonConfirm; do
    expect_answer "$LATER" "$name" "$name: false"
done
for text in "Not Supported" "Failed to close menu page" "Failed to open page"; do
    grep -qaF "$text" "$ASSERTS" 2> /dev/null && fail "reported '$text' with no box open"
done

[ "$FAILURES" -eq 0 ] && echo "server guimenu messagebox test passed"
exit "$FAILURES"
