#!/usr/bin/env bash
# Times the test command as CI runs it on a 2-core machine: a fresh clone of one
# commit, an empty compiler cache, two CPUs and KELTO_JOBS=2, then `.ci/run`.
# Prints the wall time of the build before the tests (the server and the test client; the unit-test
# program compiles during the tests, so its files' times there are wall times of low-priority
# compiles) and of the tests, the five slowest object
# files, the compile time of the test, level-data and product files, and the ten
# slowest tests, and ends with the test command's status.
#
# Usage: scripts/time-ci.sh [commit]          (default: HEAD; uncommitted changes are not timed)
#   KELTO_TIME_CPUS   CPUs to run on (default 0,1)
#   KELTO_JOBS        parallel jobs (default 2)
#   KELTO_TIME_DIR    folder for the clone (default /var/tmp); removed at the end
#   KELTO_TIME_KEEP=1 keep the clone and its build
#   KELTO_TIME_SHARED=1  run in this machine's network and /tmp; by default the run gets
#                     its own (as root), so that script tests neither wait for the port lock
#                     of other checkouts' test runs nor meet their servers, as on a CI machine
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sha="$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")"
cpus="${KELTO_TIME_CPUS:-0,1}"
export KELTO_JOBS="${KELTO_JOBS:-2}"
work="$(mktemp -d "${KELTO_TIME_DIR:-/var/tmp}/time-ci.XXXXXX")"
if [ "${KELTO_TIME_KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi

git clone --quiet --no-checkout "$(git -C "$root" rev-parse --path-format=absolute --git-common-dir)" "$work/src"
git -C "$work/src" checkout --quiet --detach "$sha"
# An empty cache that the run fills, as on a CI machine that starts with none.
export CCACHE_DIR="$work/ccache"
unset CCACHE_DISABLE CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_SLOPPINESS
mkdir -p "$work/tmp"

run=(taskset -c "$cpus" bash "$work/src/.ci/run")
if [ "${KELTO_TIME_SHARED:-0}" != 1 ] && [ "$(id -u)" = 0 ] &&
   unshare --mount --net --propagation private true 2>/dev/null; then
  run=(unshare --mount --net --propagation private bash -c \
    'mount --bind "$0" /tmp && ip link set lo up && exec "$@"' "$work/tmp" "${run[@]}")
fi

echo "Timing $sha on CPUs $cpus with KELTO_JOBS=$KELTO_JOBS in $work"
log="$work/ci.log"
start=$EPOCHREALTIME
tests_start=""
set +e
# Each line is stamped on arrival; ctest's first line marks the end of the build.
"${run[@]}" 2>&1 | while IFS= read -r line; do
  printf '%s %s\n' "$EPOCHREALTIME" "$line"
done > "$log"
status=${PIPESTATUS[0]}
set -e
end=$EPOCHREALTIME
tests_start="$(awk '$2 == "Test" && $3 == "project" { print $1; exit }' "$log")"

# The report's pipelines end early (head); their status does not decide.
set +o pipefail
secs() { awk -v a="$1" -v b="$2" 'BEGIN { s = b - a; printf "%d s (%d min %02d s)", s, s / 60, s % 60 }'; }
echo
if [ -n "$tests_start" ]; then
  echo "Build: $(secs "$start" "$tests_start")"
  echo "Tests: $(secs "$tests_start" "$end")"
else
  echo "Build: $(secs "$start" "$end") (no test ran)"
fi
echo "Total: $(secs "$start" "$end")"
echo
echo "Slowest object files (s):"
ninja_log="$work/src/build/asan/.ninja_log"
if [ -f "$ninja_log" ]; then
  awk -F'\t' '!/^#/ && ($4 ~ /\.o$/ || $4 ~ /\.gch$/) { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$ninja_log" |
    sort -rn | head -5
  # Where the compile time went: the test programs' files, the level-data tools', the product's.
  awk -F'\t' '!/^#/ && ($4 ~ /\.o$/ || $4 ~ /\.gch$/) { t = ($2 - $1) / 1000
      k = $4 ~ /^tests\// ? "tests" : $4 ~ /leveldata/ ? "level data" : "product"; s[k] += t; n[k]++ }
    END { for (k in s) printf "%8.1f  in all, %d files: %s\n", s[k], n[k], k }' "$ninja_log" | sort -rn
fi
echo
echo "Slowest tests (s):"
sed -E -n 's/^[0-9.]+ +[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$log" |
  sort -rn | head -10 | awk '{ printf "%8.1f  %s\n", $1, $2 }'
echo
grep -E 'tests passed|tests failed' "$log" | cut -d' ' -f2- || true
if [ "$status" != 0 ]; then
  echo
  echo "The test command failed (status $status); its last lines:"
  tail -n 40 "$log" | cut -d' ' -f2-
  # The clone goes with the run: what each failed test wrote is kept here.
  echo
  echo "What the failed tests wrote:"
  cut -d' ' -f2- "$log" | awk '/Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception)/ { on = 1; print; next }
    / Test +#[0-9]+: | Start +[0-9]+: |tests passed|tests failed/ { on = 0 } on'
fi
exit "$status"
