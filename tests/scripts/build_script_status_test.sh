#!/bin/bash
# scripts/build.sh ends with the status of what it ran, on every branch: cmake refusing its
# arguments (-DFOO, --bogus) in a new or a configured build folder, and a build step that fails,
# end it non-zero (the release branch with and without link-time optimisation among them), and a
# good build ends it with 0. The script runs as its copy in a tree of its own whose project
# configures in a moment, so that no build folder of this checkout is touched.
# Usage: build_script_status_test.sh [ignored arguments]
set -u
if [ -z "${BUILD_SCRIPT_STATUS_TEST_INNER:-}" ]; then
    BUILD_SCRIPT_STATUS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
command -v cmake > /dev/null && command -v ninja > /dev/null ||
    { echo "build script status test skipped: no cmake or ninja"; exit 0; }
WORK="$(mktemp -d /tmp/build_script_status_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() {
    echo "FAIL: $*" >&2
    FAILURES=$((FAILURES + 1))
}

mkdir -p "$WORK/scripts"
cp "$SOURCE/scripts/build.sh" "$WORK/scripts/build.sh"
cat > "$WORK/CMakeLists.txt" << 'EOF'
cmake_minimum_required(VERSION 3.16)
project(build_script_status NONE)
add_custom_target(fine ALL COMMAND true)
add_custom_target(broken COMMAND false)
EOF

# Environment | arguments | the status expected ("0" or "non-zero").
CASES=(
    '|release -DFOO|non-zero'
    '|release --bogus|non-zero'
    'KELTO_LTO=1|release -DFOO|non-zero'
    '|asan -DFOO|non-zero'
    '|tsan --bogus|non-zero'
    '|release|0'
    '|asan|0'
    '|release -DFOO|non-zero'
    'KELTO_LTO=1|release --bogus|non-zero'
    '|asan --bogus|non-zero'
    'KELTO_TARGET=broken|release|non-zero'
    'KELTO_TARGET=broken KELTO_PROGRESS=1|release|non-zero'
    'KELTO_TARGET=broken|asan|non-zero'
    'KELTO_TARGET=fine|release|0'
)
for case in "${CASES[@]}"; do
    IFS='|' read -r environment arguments expected <<< "$case"
    # shellcheck disable=SC2086 # the settings and arguments are split on purpose
    env KELTO_JOBS=1 $environment bash "$WORK/scripts/build.sh" $arguments > "$WORK/out" 2>&1
    rc=$?
    if [ "$expected" = 0 ] && [ "$rc" -ne 0 ]; then
        fail "'$environment scripts/build.sh $arguments' ended with $rc, not 0: $(tail -3 "$WORK/out")"
    elif [ "$expected" != 0 ] && [ "$rc" -eq 0 ]; then
        fail "'$environment scripts/build.sh $arguments' ended with 0 after a failed step: $(tail -3 "$WORK/out")"
    fi
    # A refused configure is no link-time optimisation's failure: nothing is tried again.
    case "$arguments" in *-DFOO* | *--bogus*)
        grep -qF "building it without" "$WORK/out" &&
            fail "'$environment scripts/build.sh $arguments' built again after cmake refused its arguments"
        ;;
    esac
done

[ "$FAILURES" -eq 0 ] || exit 1
echo "build script status test passed"
