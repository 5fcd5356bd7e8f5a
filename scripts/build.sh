#!/usr/bin/env bash
# Usage: scripts/build.sh release|asan [extra cmake args]
# release: the server as operators run it (build/release).
# asan:    the test build with AddressSanitizer and UndefinedBehaviorSanitizer (build/asan).
# tsan:    the thread tests' build with ThreadSanitizer (build/tsan; scripts/run-tsan-tests.sh).
# KELTO_JOBS: parallel compile jobs (default: every core).
# KELTO_TARGET: build only these targets, separated by spaces (default: everything, tests included).
# KELTO_PROGRESS=1: show the build's progress lines.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"; shift || true
case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELTO_SANITIZE=OFF -DKELTO_SANITIZE_THREAD=OFF) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DKELTO_SANITIZE=ON -DKELTO_SANITIZE_THREAD=OFF) ;;
  tsan)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELTO_SANITIZE=OFF -DKELTO_SANITIZE_THREAD=ON) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
dir="$root/build/$kind"
# A benchmark build needs the reference libraries the benchmarks compare with.
bench=0
for a in "$@"; do
  case "$a" in -DKELTO_BUILD_BENCH=ON|-DKELTO_BUILD_BENCH:BOOL=ON) bench=1 ;; esac
done
if [ -f "$dir/CMakeCache.txt" ] && grep -q '^KELTO_BUILD_BENCH:BOOL=ON$' "$dir/CMakeCache.txt"; then bench=1; fi
if [ "$bench" = 1 ]; then "$root/scripts/setup.sh" bench; fi
# Paths below the tree are hashed relative to it, so every checkout shares the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
jobs="${KELTO_JOBS:-$(nproc)}"
target=()
if [ -n "${KELTO_TARGET:-}" ]; then read -r -a names <<< "$KELTO_TARGET"; target=(--target "${names[@]}"); fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" "$@" >/dev/null
else
  cmake "$dir" "${args[@]}" "$@" >/dev/null
fi
if [ "${KELTO_PROGRESS:-0}" = 1 ]; then
  cmake --build "$dir" -j "$jobs" "${target[@]}"
else
  # The build's own status decides, not the filter's (which fails when it passes no line).
  set +e
  cmake --build "$dir" -j "$jobs" "${target[@]}" | grep -v '^\['
  status=("${PIPESTATUS[@]}")
  set -e
  exit "${status[0]}"
fi
