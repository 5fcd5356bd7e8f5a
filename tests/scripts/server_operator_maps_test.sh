#!/bin/bash
# The levels an operator hosts: the real server binary beside the level data every build writes
# into its build folder (not the test build's testdata, which holds the test levels as well)
# lists Quarry and the fight benchmark's large-squad level on "MapRotation.ListMaps", and no test
# level; no other level's file is there.
# Usage: server_operator_maps_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_OPERATOR_MAPS_TEST_INNER:-}" ]; then
    SERVER_OPERATOR_MAPS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_operator_maps_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

[ -f "$DATA/DLCData/levels.mdat" ] || { fail "no operator's level data in $DATA"; exit 1; }
# As install_server lays it out, but with the operator's data even beside a test build's server.
mkdir -p "$WORK/bin"
export XDG_DATA_HOME="$WORK/appdata"
ln "$SERVER" "$WORK/bin/talmor_server" 2> /dev/null || cp "$SERVER" "$WORK/bin/talmor_server"
cp -r "$DATA/DLCData" "$DATA/envs" "$DATA/fonts" "$WORK/"
cd "$WORK" || exit 1

levels="$(cd envs && find . -type f | sort | tr '\n' ' ')"
[ "$levels" = "./Quarry/Quarry.pc ./TestGrounds/TestLevel84.pc " ] ||
    fail "the operator's data holds the level files $levels"

printf '%s\n' "MapRotation.ListMaps" "Quit" | ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
expect_answer "$WORK/out" "MapRotation.ListMaps" "Available maps:" \
    " Quarry               (2  players) COOP" " Test Level Eighty-Four (2  players) COOP"

[ "$FAILURES" -eq 0 ] && echo "server operator maps test passed"
exit "$FAILURES"
