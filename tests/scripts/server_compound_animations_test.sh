#!/bin/bash
# Compound animations on the real server binary. The generated "TestLevel20" holds "CPAN" chunks
# of a blend template, a flinch template and a random anim, one of a class nobody registered and
# one of class 0, a "QCCA" chunk whose entry names a loaded and a missing compound animation, and
# an entity after them (tools/leveldata/talmor_leveldata_compoundanimations.h). Loading it reports
# the unregistered class twice (the factory's and the record's report) and the failed creation
# for it and for class 0, the missing animation once, nothing else about compound animations, and
# the entity exists.
# Usage: server_compound_animations_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_COMPOUND_ANIMATIONS_TEST_INNER:-}" ]; then
    SERVER_COMPOUND_ANIMATIONS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server compound animations test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_compound_animations_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_COMPOUND_ANIMATIONS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's record of a class nobody registered and the resource its query cache lacks, on purpose.
EXPECTED_REPORTS=(
    "Failed to create class with hash-ID of 51A796FF - has it been registered?"
    "Failed to create a compound-animation from the specified chunk-stream."
    "Failed to find resource 51A79605 when reading data for the mete-tag query-cache."
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
# The assertion reports written after a byte offset of Assert!.txt, one message per line.
reports_since() { tail -c +$(($1 + 1)) "$ASSERTS" 2> /dev/null | tr -d '\r' | grep -aA2 "^Assertion failed" |
    grep -avE "^(Assertion failed.*|--|)$"; }

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1"
host_level 2 TestLevel20
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
asserts_at="$(size "$ASSERTS")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
REPORTS="$(reports_since "$asserts_at")"
expect_count() { # count report
    local count
    count="$(grep -cxF "$2" <<< "$REPORTS")"
    [ "$count" -eq "$1" ] || fail "loading reported '$2' $count times, not $1: $REPORTS"
}
expect_count 2 "Failed to create class with hash-ID of 51A796FF - has it been registered?"
expect_count 2 "Failed to create a compound-animation from the specified chunk-stream."
expect_count 1 "Failed to find resource 51A79605 when reading data for the mete-tag query-cache."
# Nothing else about the compound animations or their records: no version, size or collection report.
others="$(grep -aiE "compound|class-factory|chunk-version|collection|mete-tag|has it been registered" <<< "$REPORTS" |
    grep -vxF -e "Failed to create class with hash-ID of 51A796FF - has it been registered?" \
        -e "Failed to create a compound-animation from the specified chunk-stream." \
        -e "Failed to find resource 51A79605 when reading data for the mete-tag query-cache.")"
[ -z "$others" ] || fail "loading the compound animations reported more: $others"
grep -qaF "chunk CPAN" <<< "$REPORTS" && fail "the loader found compound animation data left unread: $REPORTS"

at="$(size "$OUT")"
type_lines "Entity.GetProperty 8850 guid"
wait_for 20 "$OUT" "Guid: 8850" || fail "the entity after the compound animations does not exist: $(tail -c +$((at + 1)) "$OUT")"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server compound animations test passed"
