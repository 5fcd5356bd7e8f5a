#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" asan
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$root/build/asan"
# Three slots a CPU: a test that keeps a CPU busy takes three (tests/CMakeLists.txt), a script
# test that mostly waits on its server takes one (its server and clients use about a third of
# a CPU). Four loaded a 2-CPU machine until script tests' servers missed what their tests
# waited for.
# And no more at once than memory holds: a script test's server and clients take about 0.7 GB
# under the sanitizers, and 45 of them on a 15-CPU machine of 24 GB left the kernel reclaiming
# pages until servers missed what their tests waited for.
jobs="$((${KELTO_JOBS:-$(nproc)} * 3))"
memory_jobs="$(awk '/^MemAvailable:/ { print int($2 / 1024 / 800) }' /proc/meminfo 2> /dev/null)"
if [ -n "$memory_jobs" ] && [ "$memory_jobs" -ge 1 ] && [ "$memory_jobs" -lt "$jobs" ]; then jobs="$memory_jobs"; fi
ctest --output-on-failure -j "$jobs"
