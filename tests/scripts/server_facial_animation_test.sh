#!/bin/bash
# Faces and face animations loaded by the real server binary: the generated "TestLevel37" holds
# faces of record versions 1, 2 and 3 (the version-3 one twice under one hash), a face of
# version 9, face animations of versions 1 and 2 and one face animation whose track count
# overruns its chunk. Loading the level reports "Version not supported" for the version-2
# face, "Unexpected chunk-version 9" and the overrun once each in Assert!.txt, and nothing
# else from the facial animation: the face read twice is read into the same face quietly.
# Usage: server_facial_animation_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FACIAL_ANIMATION_TEST_INNER:-}" ]; then
    SERVER_FACIAL_ANIMATION_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server facial animation test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_facial_animation_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FACIAL_ANIMATION_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's face of version 2, its record of version 9 and its record whose track count overruns
# its chunk (with the loader stepping over the rest), on purpose.
EXPECTED_REPORTS=(
    "Version not supported"
    "Unexpected chunk-version 9"
    "Face-animation record claims 16777216 tracks"
    "Unexpected end position for chunk FAAN"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"

start_server_on_pipe

host_level 2 TestLevel37

CLIENT_SECONDS=60
# The match starts with both players in.
start_client a
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# Players who leave while the level still loads leave the server nobody to start the match for,
# which it reports: the clients stay until the match has started for both.
wait_all 60 " id 32862 class 0 size 12 from " "$WORK/a/out" "$WORK/b/out" ||
    fail "START_MATCH did not reach both clients"
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

# Each report names its source file: the three reports are the facial animation's only ones.
for report in "Version not supported" "Unexpected chunk-version 9" \
    "Face-animation record claims 16777216 tracks"; do
    got="$(grep -caF "$report" "$ASSERTS" 2> /dev/null)"
    [ "${got:-0}" -eq 1 ] || fail "\"$report\" was reported ${got:-0} times, not once"
done
got="$(grep -caE "kelto_facialanimation_[a-z]+\.cpp @ " "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 3 ] || fail "the facial animation made ${got:-0} reports, not three: $(grep -a -B4 -E "kelto_facialanimation_[a-z]+\.cpp @ " "$ASSERTS")"

[ "$FAILURES" -eq 0 ] && echo "server facial animation test passed"
exit "$FAILURES"
