#!/bin/bash
# Whether each benchmark program that compares two sides ends with a non-zero status when
# they disagree, and with 0 when they agree. Every program whose source compares (calls
# Kelto_BenchSidesDiffer, bench/kelto_bench_check.h) runs twice from the given folder of a
# benchmark build: with KELTO_BENCH_FORCE_MISMATCH=1, where every comparison finds its sides
# apart, it must report a failed check ("CHECK FAILED") and end with status 1 (or abort,
# for the programs whose check stops them at once); without it, it must end with status 0.
# A crash ends neither run as expected. Also fails when a source marks a row as failed with
# SkipWithError directly, which leaves its program's status at 0.
# Builds nothing: give it the bench folder of a release benchmark build.
# Usage: bench/check_mismatch_status.sh build/release/bench [program ...]
#   (the programs by name, bench_<source name>; default: every program that compares)
set -u

BENCH_DIR="$(realpath -m "${1:?usage: $0 <bench build folder> [program ...]}")"
shift
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WORK="$(mktemp -d /tmp/check_mismatch_status.XXXXXX)"
trap '[ -n "${CHECK_MISMATCH_KEEP:-}" ] || rm -rf "$WORK"' EXIT
FAILURES=0
fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

# A row failed this way is shown as an error, but its program still ends with 0.
while IFS= read -r site; do
    fail "$site: a row fails with SkipWithError directly; use Kelto_BenchCheckFailed"
done < <(grep -rn --include='*.cpp' 'SkipWithError' "$SOURCE" | sed "s|^$SOURCE/|bench/|")

PROGRAMS=("$@")
if [ "${#PROGRAMS[@]}" -eq 0 ]; then
    while IFS= read -r source; do
        PROGRAMS+=("bench_$(basename "$source" .cpp)")
    done < <(grep -rl --include='*.cpp' 'Kelto_BenchSidesDiffer' "$SOURCE" | sort)
fi
[ "${#PROGRAMS[@]}" -gt 0 ] || fail "no program compares two sides"

# The programs' log files go to the working folder, not to the caller's.
cd "$WORK" || exit 1
# Short rows where a row leaves its time to the command line; rows that fix theirs keep it.
ARGS=(--benchmark_min_time=0.01)
SIGABRT_STATUS=134
for program in "${PROGRAMS[@]}"; do
    binary="$BENCH_DIR/$program"
    if [ ! -x "$binary" ]; then
        fail "$program: no program at $binary (build it with -DKELTO_BUILD_BENCH=ON)"
        continue
    fi
    # The shell's own note of a program ended by a signal is not wanted: the status says it.
    {
        KELTO_BENCH_FORCE_MISMATCH=1 "$binary" "${ARGS[@]}" > "$WORK/$program.forced.out" 2> "$WORK/$program.forced.err"
    } 2> /dev/null
    forced=$?
    { "$binary" "${ARGS[@]}" > "$WORK/$program.plain.out" 2> "$WORK/$program.plain.err"; } 2> /dev/null
    plain=$?
    echo "$program: sides made to disagree -> status $forced; as they are -> status $plain"
    if ! grep -q "^CHECK FAILED: " "$WORK/$program.forced.err"; then
        fail "$program: no check reported the forced disagreement"
    fi
    if [ "$forced" -ne 1 ] && [ "$forced" -ne "$SIGABRT_STATUS" ]; then
        fail "$program: ended with status $forced when its sides disagreed, not 1 (or an abort)"
    fi
    if [ "$plain" -ne 0 ]; then
        fail "$program: ended with status $plain when its sides were left as they are"
        grep -a "CHECK FAILED" "$WORK/$program.plain.err"
    fi
done

[ "$FAILURES" -eq 0 ] && echo "every comparing program ends non-zero when its sides disagree, and 0 when they agree"
exit $((FAILURES > 0))
