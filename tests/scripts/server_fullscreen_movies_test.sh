#!/bin/bash
# Full-screen movies on the real server binary. The video system names its codec at start; the
# console command "GUIMenu.FMV.PlayFullscreen" answers its help, reports a request without a
# movie name and a skip time that is no number, and plays a named movie: on this server the
# movie loop ends in its first step, after one player was made and deleted ("Deleting now").
# The generated "TestLevel57" holds a movie trigger and two action triggers: the first makes the
# movie trigger send its play message (212) to every client machine, the server's own client
# handler among them, which plays one more movie; the second sends a play message without data,
# which plays nothing and is reported once.
# Usage: server_fullscreen_movies_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FULLSCREEN_MOVIES_TEST_INNER:-}" ]; then
    SERVER_FULLSCREEN_MOVIES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server fullscreen movies test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_fullscreen_movies_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FULLSCREEN_MOVIES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The movie requests refused on purpose below, and the level's play message without data (a type
# no static message class reads, so its block says so as it loads).
EXPECTED_REPORTS+=("Failed to find a filename when attempting to play full-screen FMV."
    'Failed to get a skip-time from "-skip=abc".' "Wrong message size in Kelto_FMV"
    "Failed to get static message node for message type 212")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
MOVIE_ACTION=51a7b110
SHORT_MOVIE_ACTION=51a7b111
NO_ACTION=51a7b11f
DELETED='] Deleting now ""'
COMMAND="GUIMenu.FMV.PlayFullscreen"
deletions() { plain < "$LOG" | grep -caF "$DELETED"; }

start_server_on_pipe
wait_for 60 "$LOG" "FMV Codec: Not supported" || fail "the video system did not name its codec"
[ "$(plain < "$LOG" | grep -caxF "FMV Codec: Not supported")" -eq 1 ] ||
    fail "the codec line is not in debugger_output.txt once: $(plain < "$LOG" | grep -aF "FMV Codec")"

# The command is a debug item: the console reaches it once it is allowed to.
type_lines "DVS.AllowFromConsole 1" "help $COMMAND" "$COMMAND -loop -crop" "$COMMAND -skip=abc intro"
wait_for 60 "$LOG" "$DELETED" 1 || fail "the request with a bad skip time did not play its movie"
type_lines "$COMMAND intro"
wait_for 60 "$LOG" "$DELETED" 2 || fail "the console's movie was not played"

host_level 2 TestLevel57

CLIENT_SECONDS=90
# Actions named in the first moments of the match may come before the server plays it, so an
# action no trigger answers goes first.
start_client a --hold 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" \
    --action "$MOVIE_ACTION" --action "$SHORT_MOVIE_ACTION"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 30 "$WORK/a/out" "action $SHORT_MOVIE_ACTION sent" || fail "the client did not name its actions"
wait_for 30 "$LOG" "$DELETED" 3 || fail "the movie trigger's message played no movie"
wait_for 30 "$ASSERTS" "Wrong message size in Kelto_FMV" || fail "the play message without data was not reported"
# Two movies from the console and one from the movie trigger; the message without data, which
# came after it, plays none. (The level's FMV controller deletes its own player when the level
# ends.)
got="$(deletions)"
[ "$got" -eq 3 ] || fail "$got players were deleted, not three: $(plain < "$LOG" | grep -aF "Deleting")"
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

answer "$OUT" "help $COMMAND" | plain |
    grep -qxF "Play full-screen FMV <filename> : Play full-screen FMV (which blocks until skipped/completed" ||
    fail "the help answered '$(answer "$OUT" "help $COMMAND")'"
for report in "Failed to find a filename when attempting to play full-screen FMV." \
    'Failed to get a skip-time from "-skip=abc".' "Wrong message size in Kelto_FMV"; do
    got="$(grep -caF "$report" "$ASSERTS" 2> /dev/null)"
    [ "${got:-0}" -eq 1 ] || fail "'$report' was reported ${got:-0} times, not once"
done
# Each report names its source file: those three are the movie module's only reports.
got="$(grep -caF "kelto_fmv.cpp @ " "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 3 ] || fail "the movie module made ${got:-0} reports, not three: $(grep -a -B4 "kelto_fmv.cpp @ " "$ASSERTS")"
got="$(grep -caF "kelto_videototexture" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 0 ] || fail "the video system made ${got:-0} reports"

[ "$FAILURES" -eq 0 ] && echo "server fullscreen movies test passed"
exit "$FAILURES"
