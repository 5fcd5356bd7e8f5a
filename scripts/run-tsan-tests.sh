#!/usr/bin/env bash
# Builds the thread tests (tests/CMakeLists.txt, KELTO_TSAN_TESTS), the server and the test client
# with ThreadSanitizer in build/tsan, runs the thread tests, then hosts a fight on the default
# level with two test clients (tests/scripts/server_quarry_fight_test.sh) on that server. Fails
# when a test fails or the sanitizer reports anything in either; the server's reports are kept
# in build/tsan/tsan-reports. Arguments are passed to the thread test program (e.g.
# --gtest_filter=...). Not part of the test command: the first build compiles the engine once
# more (some 10 minutes on 4 cores), later ones only what changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/tsan"
KELTO_TARGET="kelto_tsan_tests talmor_server talmor_test_client" "$root/scripts/build.sh" tsan
# This sanitizer's runtime cannot map its shadow memory beside the kernel's widest address
# randomisation: the programs run without it.
run() { setarch "$(uname -m)" -R "$@"; }

export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
status=0
run "$dir/tests/kelto_tsan_tests" "$@" || status=1

# The hosted fight: every process the test starts writes its reports to a file of its own, and
# goes on after one, so that the match shows every race it meets. The processes the test starts
# inherit the address layout without randomisation. The sanitizer slows the server some tenfold,
# so the server's own report list (which names slow frames) is not checked here.
reports="$dir/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
fight_status=0
TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:log_path=$reports/report" REPORT_CHECK=off \
  run bash "$root/tests/scripts/server_quarry_fight_test.sh" "$dir/talmor_server" "$dir/tests/talmor_test_client" \
  > "$reports/fight.log" 2>&1 || fight_status=$?
found="$(find "$reports" -name 'report.*' -size +0 | wc -l)"
if [ "$found" -ne 0 ]; then
  echo "ThreadSanitizer reported in the hosted fight ($found process(es)); the first:"
  grep -h -m1 -A12 'WARNING: ThreadSanitizer' "$reports"/report.* | head -30
  status=1
fi
if [ "$fight_status" -ne 0 ]; then
  echo "The hosted fight under ThreadSanitizer failed (status $fight_status); its output: $reports/fight.log"
  tail -5 "$reports/fight.log"
  status=1
fi
[ "$status" -eq 0 ] && echo "Thread tests and the hosted fight: no ThreadSanitizer report."
exit "$status"
