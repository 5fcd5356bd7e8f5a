#!/bin/bash
# The collision and skin effects' console items on the real server binary: the decal-size
# setting of the collision effects answers its default and refuses a value beyond its range;
# the skin effects' forced transition value refuses one beyond 2 and the bone particles are
# enabled by default.
# Usage: server_collision_skin_effects_test.sh <path of talmor_server> [talmor_test_client]
set -u

if [ -z "${SERVER_COLLISION_SKIN_EFFECTS_TEST_INNER:-}" ]; then
    SERVER_COLLISION_SKIN_EFFECTS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_collision_skin_effects_test.XXXXXX)"
FAILURES=0
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}
expect_line_after() { # file line-typed expected-next-line
    grep -A1 -xF -- "> $2" "$1" | tail -n 1 | grep -qF -- "$3" || fail "'$2' is not answered by '$3'"
}

mkdir -p "$WORK/bin"
cp "$SERVER" "$WORK/bin/talmor_server"
cd "$WORK" || exit 1

printf '%s\n' "Talmor.CFX.MinObjectSizeForDecals" "Talmor.CFX.MinObjectSizeForDecals 101" \
    "Talmor.CFX.MinObjectSizeForDecals 50" "Talmor.CFX.MinObjectSizeForDecals" \
    "SkinEffect.TransitionValue 3" "SkinEffect.TransitionValue" "SkinEffect.PFX.Enable" "Quit" |
    ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

OUT="$WORK/out"
[ "$(grep -cxF -- "> Talmor.CFX.MinObjectSizeForDecals" "$OUT")" -eq 2 ] || fail "the decal size was not asked twice"
grep -A1 -xF -- "> Talmor.CFX.MinObjectSizeForDecals" "$OUT" | grep -qF "Talmor.CFX.MinObjectSizeForDecals: 0.25" ||
    fail "the decal size did not answer its default 0.25"
grep -A1 -xF -- "> Talmor.CFX.MinObjectSizeForDecals" "$OUT" | grep -qF "Talmor.CFX.MinObjectSizeForDecals: 50.0" ||
    fail "the decal size did not take 50"
expect_line_after "$OUT" "Talmor.CFX.MinObjectSizeForDecals 101" \
    "Could not set floating point variable 'Talmor.CFX.MinObjectSizeForDecals' because value specified was outside permitted range."
grep -A2 -xF -- "> Talmor.CFX.MinObjectSizeForDecals 101" "$OUT" |
    grep -qxF "Allowed range of Talmor.CFX.MinObjectSizeForDecals: [0.0,100.0]" ||
    fail "the refused decal size did not name the range 0 to 100"
expect_line_after "$OUT" "SkinEffect.TransitionValue 3" \
    "Could not set floating point variable 'SkinEffect.TransitionValue' because value specified was outside permitted range."
expect_line_after "$OUT" "SkinEffect.TransitionValue" "SkinEffect.TransitionValue: 0.0"
expect_line_after "$OUT" "SkinEffect.PFX.Enable" "SkinEffect.PFX.Enable: true"

if [ "$FAILURES" -ne 0 ]; then
    echo "--- server output ---"
    cat "$WORK/out"
    exit 1
fi
echo "collision and skin effect console items: ok"
