#!/bin/bash
# A script test's server keeps its per-user data (the hosted server's ban list) in the test's own
# folder (install_server in tests/scripts/lib/server_answers.sh), not in the user's data folder
# that every test running beside it, in any checkout, would share: the hosted server reads its
# list from there and makes no folder in the shared one.
# Usage: server_data_folder_test.sh <path of talmor_server> [anything]
set -u

if [ -z "${SERVER_DATA_FOLDER_TEST_INNER:-}" ]; then
    SERVER_DATA_FOLDER_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_data_folder_test.XXXXXX)"
SERVER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    [ -n "${SERVER_DATA_FOLDER_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

# The folder the user's data would be in: the test's environment names it, as a user's may.
SHARED="$WORK/shared"
mkdir -p "$SHARED"
export XDG_DATA_HOME="$SHARED"
install_server "$SERVER" "$DATA" "$WORK"
OUT="$WORK/out"
start_server_on_pipe
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host"
wait_for 60 "$OUT" "Server listening on" || fail "hosting did not start the game server"
plain < "$OUT" | grep -qxF "No ban list file at $WORK/appdata/TLMR dedicated server/bans_$GAME_PORT.dat" ||
    fail "the ban list was not looked for in the test's own folder: $(plain < "$OUT" | grep -aF "ban list")"
[ -z "$(ls -A "$SHARED")" ] || fail "the server wrote to the shared data folder: $(ls -A "$SHARED")"
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server data folder test passed"
exit "$FAILURES"
