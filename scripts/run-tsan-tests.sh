#!/usr/bin/env bash
# Builds the thread tests (tests/CMakeLists.txt, KELTO_TSAN_TESTS) with ThreadSanitizer in
# build/tsan and runs them; arguments are passed to the test program (e.g. --gtest_filter=...).
# Not part of the test command: the first build compiles the engine once more (some 10 minutes
# on 4 cores), later ones only what changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KELTO_TARGET=kelto_tsan_tests "$root/scripts/build.sh" tsan
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
# This sanitizer's runtime cannot map its shadow memory beside the kernel's widest address
# randomisation: the program runs without it.
exec setarch "$(uname -m)" -R "$root/build/tsan/tests/kelto_tsan_tests" "$@"
