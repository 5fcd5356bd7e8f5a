#!/usr/bin/env bash
# Usage: scripts/build.sh release|asan [extra cmake args]
# release: the server as operators run it (build/release).
# asan:    the test build with AddressSanitizer and UndefinedBehaviorSanitizer (build/asan).
# tsan:    the thread tests' build with ThreadSanitizer (build/tsan; scripts/run-tsan-tests.sh).
# KELTO_JOBS: parallel compile jobs (default: every core).
# KELTO_TARGET: build only these targets, separated by spaces (default: everything, tests included).
# KELTO_PROGRESS=1: show the build's progress lines (without it, one progress line a minute at most;
#   KELTO_PROGRESS_SECONDS sets how often).
# KELTO_CONFIGURED=1: the build folder is configured as this build wants it (a second build of one
#   run, beside tests that read the folder's test list): cmake is not run again before the build.
# KELTO_PGO (release only): KELTO_PGO=1 optimises the release build with a profile of the server
#   hosting fights, for an operator who hosts many matches (a fight costs about a sixth less; the
#   first such build takes twice as long). Its first build makes the profile: an instrumented
#   server in build/release-training plays scripts/train-profile.sh's matches, then build/release
#   is compiled with what it ran. Later KELTO_PGO=1 builds keep that profile (functions changed
#   since are compiled as without one); KELTO_PGO=retrain makes a new one. Without it (the
#   default) the release build uses no profile, and its compiles are cached.
# KELTO_LTO=1 (release only): the server is linked with link-time optimisation, an opt-in: that
#   link takes minutes at every first build and at every KELTO_LTO=1 build, and side by side with
#   the plain link it bought the fight no CPU time that stood out of the runs' own spread (bench/README.md,
#   "Link-time optimisation"). Without it (the default, or KELTO_LTO=0) the server links in seconds.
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
names=()
if [ -n "${KELTO_TARGET:-}" ]; then read -r -a names <<< "$KELTO_TARGET"; fi

# Ninja's "[n/m] ..." lines, one a minute at most, so that a long build is seen to go on; every other line.
quiet_progress() {
  local line step last="$SECONDS"
  while IFS= read -r line; do
    case "$line" in
      \[*/*\]*)
        if [ $((SECONDS - last)) -ge "${KELTO_PROGRESS_SECONDS:-60}" ]; then
          last="$SECONDS"
          step="${line%%]*}"
          echo "  still building: step ${step#[} done"
        fi ;;
      *) printf '%s\n' "$line" ;;
    esac
  done
  return 0
}

build_in() { # folder cmake-args... -- targets...
  local folder="$1" cargs=() targets=() status
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do cargs+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  # A refused configure ends the script with cmake's status, also where build_in is a condition
  # (which set -e does not stop): a build with the old settings would hide the setting not applied,
  # and there is nothing to try again without link-time optimisation.
  if [ ! -f "$folder/build.ninja" ]; then
    cmake -S "$root" -B "$folder" -G Ninja "${cargs[@]}" >/dev/null || exit
  elif [ "${KELTO_CONFIGURED:-0}" = 1 ]; then
    :
  else
    cmake "$folder" "${cargs[@]}" >/dev/null || exit
  fi
  if [ "${KELTO_PROGRESS:-0}" = 1 ]; then
    cmake --build "$folder" -j "$jobs" "${targets[@]}"
  else
    # The build's own status decides, not the filter's.
    set +e
    cmake --build "$folder" -j "$jobs" "${targets[@]}" | quiet_progress
    status=("${PIPESTATUS[@]}")
    set -e
    return "${status[0]}"
  fi
}

if [ "$kind" = release ]; then
  pgo="${KELTO_PGO:-0}"
  training="$root/build/release-training"
  current="$training/profile.current"
  profile=""
  if [ "$pgo" != 0 ]; then
    [ -s "$current" ] && [ -d "$(cat "$current")" ] && profile="$(cat "$current")"
    if [ -z "$profile" ] || [ "$pgo" = retrain ]; then
      echo "Training the release build's profile (an instrumented build in build/release-training, then two matches)..."
      # The instrumented build writes into the same folder each time, so that a new training
      # rebuilds nothing there; the profile is then kept under a name of its own, which the
      # release build's flags carry, so that a new profile recompiles the release build.
      rm -rf "$training/profile"
      build_in "$training" "${args[@]}" -DKELTO_LTO=OFF -DKELTO_PROFILE_USE= -DKELTO_PROFILE_GENERATE="$training/profile" "$@" \
        -- talmor_server talmor_test_client
      # The level data's generator ran during that build: only the training's counts are kept.
      rm -rf "$training/profile"
      if "$root/scripts/train-profile.sh" "$training" && [ -d "$training/profile" ]; then
        profile="$training/profile-$(date +%Y%m%d-%H%M%S)"
        mv "$training/profile" "$profile"
        find "$training" -maxdepth 1 -name 'profile-*' ! -path "$profile" -exec rm -rf {} +
        echo "$profile" > "$current"
      else
        echo "The training did not finish: the release build is made without a profile." >&2
        profile=""
      fi
    fi
  fi
  lto=OFF; [ "${KELTO_LTO:-0}" = 1 ] && lto=ON
  # A server linked the quick way (a rebuild) is linked again when KELTO_LTO=1 asks for the
  # whole-program pass, though nothing changed (cmake/kelto_server_link.sh).
  if [ "${KELTO_LTO:-}" = 1 ] && [ -e "$dir/talmor_server.quick-link" ]; then rm -f "$dir/talmor_server"; fi
  if build_in "$dir" "${args[@]}" -DKELTO_LTO="$lto" -DKELTO_PROFILE_GENERATE= -DKELTO_PROFILE_USE="$profile" "$@" \
    -- "${names[@]}"; then
    exit 0
  fi
  [ "$lto" = ON ] || exit 1
  # The compiler's link-time streaming of a profile's value counts has been seen to fail
  # (an internal compiler error) where the same code builds without it: the server is still built.
  echo "The release build with link-time optimisation failed: building it without (as KELTO_LTO=0 does)." >&2
  build_in "$dir" "${args[@]}" -DKELTO_LTO=OFF -DKELTO_PROFILE_GENERATE= -DKELTO_PROFILE_USE="$profile" "$@" \
    -- "${names[@]}"
  exit $?
fi
build_in "$dir" "${args[@]}" "$@" -- "${names[@]}"
