#!/bin/bash
# The bullet camera's X-ray tuning items on the real server binary. They come with a match's
# player initialisation: before any match "Talmor.BulletCam.X-Ray.SHOffset" is unknown; once
# the first match has started it answers its default -0.5 and refuses 201 with its range. A
# second match of the same run initialises its players again over the items of the first: the
# value set during the first match stays, and no X-ray item is reported as already existing.
# Usage: server_xray_items_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_XRAY_ITEMS_TEST_INNER:-}" ]; then
    SERVER_XRAY_ITEMS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server X-ray items test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_xray_items_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_XRAY_ITEMS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose, "TestLevel2" its damaged chunks.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}" "${TESTLEVEL2_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ITEM="Talmor.BulletCam.X-Ray.SHOffset"
PLAYER_INIT="Talmor_Game_Core::BeginPlayerInitialisation()"

start_server_on_pipe
type_lines_and_wait 30 "$ITEM" || fail "the console did not answer before the match"
expect_answer "$OUT" "$ITEM" "Invalid command or variable '$ITEM'."

host_level 2 TestLevel1 TestLevel2

# One match: two clients join, the operator starts it; once its players are initialised the
# typed lines are answered, then the operator ends it and the server returns to its lobby.
play_match() { # number first-client second-client lines...
    local number="$1" a="$2" b="$3"
    shift 3
    start_client "$a"
    start_client "$b"
    wait_joined "$a" "$b"
    local loads
    loads="$(plain < "$LOG" | grep -caF "Loading finished.")"
    type_lines "Dedicated.StartMatch"
    wait_for 60 "$LOG" "$PLAYER_INIT" "$number" || fail "match $number did not initialise its players"
    wait_for 60 "$LOG" "Loading finished." $((loads + 1)) || fail "match $number did not load"
    type_lines_and_wait 30 "$@" || fail "match $number: the console did not answer"
    # The match can be ended once it has started for its players; until then the operator's
    # request is refused as "Match still starting.", and is made again.
    wait_all 60 " id 32862 " "$WORK/$a/out" "$WORK/$b/out" || fail "match $number did not start for its players"
    local tries=0
    until [ "$(plain < "$OUT" | grep -caxF "Match ending.")" -ge "$number" ] || [ "$tries" -ge 30 ]; do
        type_lines "Dedicated.EndMatch"
        wait_for 2 "$OUT" "Match ending." "$number"
        tries=$((tries + 1))
    done
    wait_for 1 "$OUT" "Match ending." "$number" || fail "match $number did not end"
    wait_for 60 "$OUT" "Entering Dedicated Lobby" $((number + 1)) || fail "the server did not return to its lobby after match $number"
    end_clients
}

play_match 1 a b "$ITEM" "$ITEM 201" "$ITEM 12.5"
play_match 2 c d "$ITEM"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$(grep -cxF -- "> $ITEM" "$OUT")" -eq 3 ] || fail "the item was not asked three times"
# Before the match the item was unknown; in the first match it had its default, in the second
# the value the first took.
answers="$(grep -A1 -xF -- "> $ITEM" "$OUT" | grep -F "$ITEM: ")"
[ "$(sed -n 1p <<< "$answers")" = "$ITEM: -0.500000" ] || fail "the first match's item did not answer -0.5: $answers"
[ "$(sed -n 2p <<< "$answers")" = "$ITEM: 12.500000" ] || fail "the second match's item did not keep 12.5: $answers"
answer "$OUT" "$ITEM 201" | grep -qxF \
    "Could not set floating point variable '$ITEM' because value specified was outside permitted range." ||
    fail "201 was not refused as outside the range: $(answer "$OUT" "$ITEM 201")"
answer "$OUT" "$ITEM 201" | grep -qF "Allowed range of $ITEM: [-200.0,200.0]" ||
    fail "the refusal did not name the range -200 to 200: $(answer "$OUT" "$ITEM 201")"
grep -aF "Talmor.BulletCam.X-Ray." "$WORK/logfiles/Assert!.txt" 2> /dev/null | grep -qaF "already exists" &&
    fail "the second match registered the X-ray items again: $(grep -aF "Talmor.BulletCam.X-Ray." "$WORK/logfiles/Assert!.txt" | head -3)"
grep -q "AddressSanitizer\|runtime error" "$WORK/err" && fail "the server faulted: $(head -5 "$WORK/err")"

[ "$FAILURES" -eq 0 ] && echo "server X-ray items test passed"
exit "$FAILURES"
