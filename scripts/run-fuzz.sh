#!/usr/bin/env bash
# Usage: scripts/run-fuzz.sh SECONDS [TARGET...]
# Builds the libFuzzer targets (fuzz/, clang only) in build/fuzz and runs each target named
# (fuzz_datagram or datagram; every target when none is named) for SECONDS, with its seeds
# (fuzz/seeds/NAME) beside its own corpus (build/fuzz/corpus_NAME). Prints each target's
# executions, executions per second and findings; the inputs that found something are kept in
# build/fuzz/findings_NAME and its output in build/fuzz/logs/NAME.log.
# KELTO_JOBS: compile jobs (default 4). KELTO_FUZZ_PARALLEL: targets run at once (default 1).
# Each target is a program of some 180 MB: a run of every target builds each just before its run
# and removes it after, so that they never fill the disk together. Each runs in a directory of its
# own (build/fuzz/work_NAME), where the engine writes its log files; every file a target writes is
# cut at 256 MB, and the directory is kept only when the run found something.
# Exit status: 0 when every target built and ran without a finding, 1 otherwise.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/run-fuzz.sh SECONDS [TARGET...]" >&2
  exit 2
fi
shift
dir="$root/build/fuzz"
jobs="${KELTO_JOBS:-4}"
parallel="${KELTO_FUZZ_PARALLEL:-1}"

targets=()
if [ $# -eq 0 ]; then
  for source in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
else
  for name in "$@"; do
    name="fuzz_${name#fuzz_}"
    if [ ! -f "$root/fuzz/$name.cpp" ]; then
      echo "no fuzz target $name (fuzz/$name.cpp)" >&2
      exit 2
    fi
    targets+=("$name")
  done
fi

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELTO_BUILD_FUZZ=ON -DKELTO_BUILD_TESTS=OFF >/dev/null || exit 1
fi
failed=0
keep=1
[ $# -eq 0 ] && keep=0
build_one() { # name
  local status
  cmake --build "$dir" -j "$jobs" --target "$1" | grep -v -e '^\[' -e '^ninja: no work to do'
  status=("${PIPESTATUS[@]}")
  [ "${status[0]}" -eq 0 ] && [ -x "$dir/fuzz/$1" ]
}

mkdir -p "$dir/logs"
run_one() { # name
  local name="$1" short="${1#fuzz_}" corpus="$dir/corpus_${1#fuzz_}" findings="$dir/findings_${1#fuzz_}"
  local log="$dir/logs/$short.log" seeds=() status
  mkdir -p "$corpus" "$findings"
  [ -d "$root/fuzz/seeds/$short" ] && seeds=("$root/fuzz/seeds/$short")
  local extra=()
  [ -f "$root/fuzz/seeds/$short.dict" ] && extra=(-dict="$root/fuzz/seeds/$short.dict")
  local work="$dir/work_$short"
  rm -rf "$work"
  mkdir -p "$work"
  # Inputs that found something in earlier runs stay beside this run's; only the new ones count.
  touch "$work/.started"
  # The sanitizers abort on their first report; leaks are reported at the end of the run. Reports
  # of every input fill the engine's log files: past the cut a write fails rather than the run.
  (
    cd "$work" || exit 1
    trap '' XFSZ
    ulimit -f $((256 * 1024))
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
      exec "$dir/fuzz/$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
      -handle_xfsz=0 -artifact_prefix="$findings/" "${extra[@]}" "$corpus" "${seeds[@]}"
  ) >"$log" 2>&1
  status=$?
  local runs rate found
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  found="$(find "$findings" -type f -newer "$work/.started" | wc -l)"
  if [ "$status" -eq 0 ] && [ "$found" -eq 0 ]; then
    rm -rf "$work"
    printf '%-34s %6ss %12s runs %8s/s  no finding\n' "$short" "$seconds" "${runs:-?}" "${rate:-?}"
    return 0
  fi
  printf '%-34s %6ss %12s runs %8s/s  FINDING (status %s): %s\n' "$short" "$seconds" "${runs:-?}" \
    "${rate:-?}" "$status" "$(grep -m1 -E 'ERROR|runtime error|SUMMARY|deadly signal|timeout|out-of-memory' "$log")"
  echo "    inputs in $findings, output in $log, log files in $work/logfiles"
  return 1
}
finish_one() { # name
  local status=0
  run_one "$1" || status=1
  [ "$keep" = 1 ] || rm -f "$dir/fuzz/$1"
  return "$status"
}

running=0
statusdir="$(mktemp -d)"
for name in "${targets[@]}"; do
  if ! build_one "$name"; then
    echo "$name: does not build"
    failed=1
    continue
  fi
  ( finish_one "$name" || touch "$statusdir/$name" ) &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
done
wait
[ -n "$(ls -A "$statusdir")" ] && failed=1
rm -rf "$statusdir"
exit "$failed"
