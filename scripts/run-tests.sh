#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
# The server, its level data and the test client first. The script tests, most of the run, need
# only those, and they mostly wait on their servers: the unit-test program then compiles beside
# them at the lowest priority, in the CPU time they leave, and the tests that run it wait for
# it (tests/CMakeLists.txt, test_program_built).
echo "Building the server and the test client in build/asan, the sanitizer build (a first build takes a few minutes)..."
KELTO_TARGET="talmor_server talmor_test_client" "$root/scripts/build.sh" asan
cd "$root/build/asan"
build_log="$PWD/test-program-build.log"
export KELTO_TEST_PROGRAM_BUILD="$PWD/test-program-build.status"
rm -f "$KELTO_TEST_PROGRAM_BUILD"
(
  set +e
  KELTO_TARGET="" KELTO_CONFIGURED=1 nice -n 19 "$root/scripts/build.sh" asan > "$build_log" 2>&1
  echo "$?" > "$KELTO_TEST_PROGRAM_BUILD"
) &
builder=$!
# Only while it still runs: the number of a builder that has ended can be another's process by then.
trap 'running="$(jobs -pr)"; [ -z "$running" ] || kill $running 2> /dev/null || true' EXIT
export KELTO_TEST_PROGRAM_BUILDER="$builder"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Four slots a CPU: a test that keeps a CPU busy takes four (tests/CMakeLists.txt), a script
# test that mostly waits on its server takes one (its server and clients use about a fifth of
# a CPU, the engine's code being optimised for debugging). With the engine unoptimised, four
# loaded a 2-CPU machine until script tests' servers missed what their tests waited for.
# And no more at once than memory holds: a script test's server and clients took about 0.7 GB
# under the sanitizers, and 45 of them on a 15-CPU machine of 24 GB left the kernel reclaiming
# pages until servers missed what their tests waited for.
jobs="$((${KELTO_JOBS:-$(nproc)} * 4))"
memory_jobs="$(awk '/^MemAvailable:/ { print int($2 / 1024 / 800) }' /proc/meminfo 2> /dev/null)"
if [ -n "$memory_jobs" ] && [ "$memory_jobs" -ge 1 ] && [ "$memory_jobs" -lt "$jobs" ]; then jobs="$memory_jobs"; fi
echo "Running the tests; the unit-test program builds beside them at the lowest priority (its build's lines come last)..."
status=0
# The tests that run alone go first (tests/CMakeLists.txt, KELTO_SCRIPT_TESTS_ALONE), while the
# unit-test program's build takes what they leave of the CPUs; then the others, side by side.
ctest --output-on-failure -L alone || status=$?
ctest --output-on-failure -j "$jobs" -LE alone || status=$?
wait "$builder" || true
trap - EXIT
# The unit-test program's build said what it says (warnings) while the tests ran; it is shown now.
echo "The unit-test program's build:"
cat "$build_log"
if [ "$(cat "$KELTO_TEST_PROGRAM_BUILD" 2> /dev/null)" != 0 ]; then
  echo "The unit-test program did not build." >&2
  exit 1
fi
exit "$status"
