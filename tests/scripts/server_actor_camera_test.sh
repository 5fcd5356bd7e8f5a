#!/bin/bash
# Drives the real server binary with piped lines through the actor camera's twelve "Player."
# console items: the ten variables answer their defaults and ranges and refuse a value out of
# range; "Player.SetCameraGuid" and "Player.UseRemoteCamera" give their help, and with no local
# player (none on a dedicated server) a query prints nothing and setting changes nothing.
# Usage: server_actor_camera_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_ACTOR_CAMERA_TEST_INNER:-}" ]; then
    SERVER_ACTOR_CAMERA_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_actor_camera_test.XXXXXX)"
FAILURES=0
trap 'rm -rf "$WORK"' EXIT
EXPECTED_REPORTS=()
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_reports.sh"
fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}
answer() { # typed-line
    awk -v typed="> $1" '$0 == typed { on = 1; next } /^> / { on = 0 } on' "$WORK/out"
}
expect_answer() { # typed-line expected-lines...
    local line="$1"
    shift
    local expected
    expected="$(printf '%s\n' "$@")"
    [ "$(answer "$line")" = "$expected" ] || fail "'$line' answered '$(answer "$line")', not '$expected'"
}

mkdir -p "$WORK/bin"
cp "$SERVER" "$WORK/bin/talmor_server"
cp -r "$(dirname "$(dirname "$SERVER")")"/{DLCData,envs,fonts} "$WORK/" 2> /dev/null
cd "$WORK" || exit 1

DEFAULTS="Player.AdjustAimForOffset:true Player.UsedEmergedCamForPeek:true Player.AdjustAimMinRange:2.000000 Player.NearClipSafety.HalfWidth:0.100000 Player.NearClipSafety.HalfHeight:0.100000 Player.NearClipSafety.Depth:0.500000 Player.CameraDebug:false Player.Camera.CollisionRadius:0.100000 Player.Camera.CollisionFloor:0.300000 Player.Camera.CollisionFloorMinRadius:0.700000"
{
    printf '%s\n' "DVS.AllowFromConsole 1"
    for pair in $DEFAULTS; do printf '%s\n' "${pair%%:*}"; done
    printf '%s\n' "help Player.AdjustAimMinRange" "Player.AdjustAimMinRange 101" "Player.AdjustAimMinRange" \
        "help Player.SetCameraGuid" "help Player.UseRemoteCamera" "Player.SetCameraGuid" "Player.UseRemoteCamera" \
        "Player.UseRemoteCamera 1" "Player.SetCameraGuid 5" "Player.UseRemoteCamera" "Quit"
} | ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

for pair in $DEFAULTS; do
    name="${pair%%:*}"
    value="${pair#*:}"
    [ "$(answer "$name" | head -n 1)" = "$name: $value" ] || fail "'$name' answered '$(answer "$name")', not '$name: $value'"
done
answer "help Player.AdjustAimMinRange" | grep -qxF "Allowed range of Player.AdjustAimMinRange: [0.0,100.0]" ||
    fail "the least aim range's range: $(answer "help Player.AdjustAimMinRange")"
[ "$(answer "Player.AdjustAimMinRange" | tail -n 1)" = "Player.AdjustAimMinRange: 2.000000" ] ||
    fail "101 was taken: $(answer "Player.AdjustAimMinRange")"
[ "$(grep -cxF "Player.AdjustAimMinRange: 2.000000" "$WORK/out")" -eq 2 ] || fail "the refused range changed the range"
expect_answer "help Player.SetCameraGuid" "Set the local player camera owner"
expect_answer "help Player.UseRemoteCamera" "Set the remote camera active/inactive"
# No local player: the queries print nothing, and setting changes nothing that a query would show.
for line in "Player.SetCameraGuid" "Player.UseRemoteCamera" "Player.UseRemoteCamera 1" "Player.SetCameraGuid 5"; do
    expect_answer "$line"
done
[ "$(grep -caE "Remote camera is|Local player camera following" "$WORK/out")" -eq 0 ] ||
    fail "a camera answered without a local player: $(grep -aE "Remote camera|camera following" "$WORK/out")"

if [ "$FAILURES" -ne 0 ]; then
    echo "--- server output ---"
    cat "$WORK/out"
    exit 1
fi
echo "PASS"
