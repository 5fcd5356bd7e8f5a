#!/bin/bash
# A list box on the real server binary: a match on "TestLevel92", with two game clients on
# 127.0.0.1 (the test client program), whose page "ServerPage3" holds a list box of eight
# entries filled by "Frontend.Lobby.PopulateGameTypeList" with "Frontend.Filter.GameTypeIndex"
# as its initial and its output selection variable. After "Frontend.Filter.GameTypeIndex 7" and
# "GUIMenu.OpenPage ServerPage3" the variable comes to answer 3: the page's first update fills
# four rows (the fifth answers false), clamps the selection of 7 to the last entry and writes it.
# The run makes no population report (the report check covers every other report too).
# Usage: server_guimenu_listbox_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GUIMENU_LISTBOX_TEST_INNER:-}" ]; then
    SERVER_GUIMENU_LISTBOX_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server guimenu listbox test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_guimenu_listbox_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_GUIMENU_LISTBOX_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
REPORT_CHECK_TEST_DEFAULT=on

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1"
host_level 2 TestLevel92
start_client a --hold 4
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." || fail "the level did not load"
for c in a b; do
    wait_for 30 "$WORK/$c/out" " id 32862 class 0 size 12 from " || fail "client $c did not get the match start"
done
type_lines_and_wait 20 "Frontend.Filter.GameTypeIndex 7" "GUIMenu.OpenPage ServerPage3" ||
    fail "the server did not answer the page's opening"
# The page updates once a frame: ask until the selection has been written (a bound on a hang,
# not the measure of the pass).
got=""
for _ in $(seq 1 40); do
    AT="$(stat -c %s "$OUT")"
    type_lines_and_wait 20 "Frontend.Filter.GameTypeIndex" || break
    got="$(tail -c +$((AT + 1)) "$OUT" | plain | answer /dev/stdin "Frontend.Filter.GameTypeIndex")"
    [ "$got" = "Frontend.Filter.GameTypeIndex: 3" ] && break
    sleep 0.1
done
[ "$got" = "Frontend.Filter.GameTypeIndex: 3" ] ||
    fail "'Frontend.Filter.GameTypeIndex' answered '$got', not 'Frontend.Filter.GameTypeIndex: 3'"
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -aiE "populat|listbox" "$ASSERTS" 2> /dev/null && fail "the run made a population report"

[ "$FAILURES" -eq 0 ] && echo "server guimenu listbox test passed"
exit "$FAILURES"
