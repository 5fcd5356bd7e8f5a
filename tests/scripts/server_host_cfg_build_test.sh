#!/bin/bash
# The build writes the operator's host.cfg beside the level data only when there is none: a
# second build (the configure step that scripts/build.sh runs each time, as after a git pull)
# keeps the operator's edits, and a folder without the file gets the repository's.
# Usage: server_host_cfg_build_test.sh <path of talmor_server> (only its build folder is read: the build itself is tested)
set -u
if [ -z "${HOST_CFG_BUILD_TEST_INNER:-}" ]; then
    HOST_CFG_BUILD_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WORK="$(mktemp -d /tmp/server_host_cfg_build_test.XXXXXX)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
FAILURES=0
fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}
# The configure step of a build in <work>/build, whose data folder is <work>.
configure() {
    cmake -S "$SOURCE" -B "$WORK/build" -G Ninja -DKELTO_BUILD_TESTS=OFF > "$WORK/configure.out" 2>&1 ||
        { fail "the configure step failed: $(tail -n 5 "$WORK/configure.out")"; exit 1; }
}

# What the product's files declare, as the build under test read it: its configure steps then
# read only the files changed since (the same sources, so the same names).
mkdir -p "$WORK/build"
cp "$(dirname "${1:-.}")/kelto_unity_names.json" "$WORK/build/" 2> /dev/null || true
configure
cmp -s "$SOURCE/host.cfg" "$WORK/host.cfg" || fail "a first build did not write the repository's host.cfg"

printf 'Password operatorsecret\n' > "$WORK/edited.cfg"
cat "$SOURCE/host.cfg" >> "$WORK/edited.cfg"
cp "$WORK/edited.cfg" "$WORK/host.cfg"
configure
cmp -s "$WORK/edited.cfg" "$WORK/host.cfg" || fail "a second build overwrote the operator's host.cfg: $(head -n 1 "$WORK/host.cfg")"

# A configuration taken away is written again.
rm "$WORK/host.cfg"
configure
cmp -s "$SOURCE/host.cfg" "$WORK/host.cfg" || fail "a build after host.cfg was removed did not write it again"

[ "$FAILURES" -eq 0 ] || exit 1
echo "server_host_cfg_build_test: all checks passed"
