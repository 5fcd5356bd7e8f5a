#!/usr/bin/env bash
# Usage: scripts/build.sh release|asan [extra cmake args]
# release: the server as operators run it (build/release).
# asan:    the test build with AddressSanitizer and UndefinedBehaviorSanitizer (build/asan).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"; shift || true
case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELTO_SANITIZE=OFF) ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DKELTO_SANITIZE=ON) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
dir="$root/build/$kind"
# Paths below the tree are hashed relative to it, so every checkout shares the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
jobs="${KELTO_JOBS:-$(nproc)}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" "$@" >/dev/null
else
  cmake "$dir" "${args[@]}" "$@" >/dev/null
fi
cmake --build "$dir" -j "$jobs" | grep -v '^\[' || true
test "${PIPESTATUS[0]}" -eq 0
