#!/bin/bash
# Drives the real server binary with piped lines: the profile's load-and-save items answer
# the operator as they do on a server that keeps no profile.
# Usage: server_profile_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_PROFILE_TEST_INNER:-}" ]; then
    SERVER_PROFILE_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_profile_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# The server beside the data it ships with, so that it starts as an operator's does.
install_server "$SERVER" "$(dirname "$(dirname "$SERVER")")" "$WORK"

printf '%s\n' "Profile.CMD.IsSaving" "Profile.CMD.Control.Save" "Talmor.FE.ProfileLoadAndSaveResult" \
    "Talmor.FE.ProfileLoadAndSaveResult 4" "Talmor.FE.ProfileAutosaveNeedPrompt" "Quit" |
    ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
expect_answer "$WORK/out" "Profile.CMD.IsSaving" "0"
expect_answer "$WORK/out" "Profile.CMD.Control.Save"
expect_answer "$WORK/out" "Talmor.FE.ProfileLoadAndSaveResult" "Talmor.FE.ProfileLoadAndSaveResult: 0"
answer "$WORK/out" "Talmor.FE.ProfileLoadAndSaveResult 4" | grep -q "Talmor.FE.ProfileLoadAndSaveResult: 4" &&
    fail "the operator changed the read-only result"
expect_answer "$WORK/out" "Talmor.FE.ProfileAutosaveNeedPrompt" "Talmor.FE.ProfileAutosaveNeedPrompt: false"
answer "$WORK/out" "Quit" | grep -qx "Bye!" || fail "Quit did not answer Bye!"

[ "$FAILURES" -eq 0 ] && echo "server profile test passed"
exit "$FAILURES"
