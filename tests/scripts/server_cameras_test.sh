#!/bin/bash
# Drives the real server binary with piped lines through the cameras' console items: the
# engine camera's "Camera.ShowPosAndOri", the fly camera's thirteen items (their values,
# ranges and help), "CarpetFade", and the camera shakes' commands; the server starts beside a
# hostile camera file "default.cam.txt" (CRLF ends, a 1,500-byte line, slots "10" and "03",
# two spaces, binary bytes) and reports nothing of it; saving a slot writes no camera file.
# Usage: server_cameras_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_CAMERAS_TEST_INNER:-}" ]; then
    SERVER_CAMERAS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_cameras_test.XXXXXX)"
FAILURES=0
trap 'rm -rf "$WORK"' EXIT
# The shake no blueprint names, started on purpose.
EXPECTED_REPORTS=("Couldn't find blueprint 0x27ca747e for camera shake")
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
# Beside the data it ships with, so that it starts as an operator's does.
cp -r "$(dirname "$(dirname "$SERVER")")"/{DLCData,envs,fonts} "$WORK/" 2> /dev/null
cd "$WORK" || exit 1
# The hostile camera file, where the server looks (its current directory) and beside it.
python3 - << 'PY'
lines = [b"1 1 2 3 1 0 0 0 1 0 0 0 1\r\n", b"2 " + b"7" * 1500 + b"\n", b"10 1 2 3\n", b"03 1 2 3\n",
         b"4  1 2 3\n", b"5 \x00\x01\xff\xfe 2 3\n", b"\x80\x81\x82\n", b"6 1 2 3 x y z\r\n"]
for path in ("default.cam.txt", "bin/default.cam.txt"):
    open(path, "wb").write(b"".join(lines))
PY
rm -f bin/default.cam.txt.saved

FLYCAM_VARIABLES="Camera.FlyCam.CurrentIndex Camera.FlyCam.Behaviour.DeadZone Camera.FlyCam.Behaviour.InvertY Camera.FlyCam.Behaviour.UseAccel Camera.FlyCam.Behaviour.Turn.Normal Camera.FlyCam.Behaviour.Turn.Slow Camera.FlyCam.Behaviour.Turn.Accel Camera.FlyCam.Behaviour.Move.Fast Camera.FlyCam.Behaviour.Move.Normal Camera.FlyCam.Behaviour.Move.Slow Camera.FlyCam.Behaviour.Move.Accel"
RANGED="Camera.FlyCam.Behaviour.Turn.Normal Camera.FlyCam.Behaviour.Turn.Slow Camera.FlyCam.Behaviour.Turn.Accel Camera.FlyCam.Behaviour.Move.Fast Camera.FlyCam.Behaviour.Move.Normal Camera.FlyCam.Behaviour.Move.Slow Camera.FlyCam.Behaviour.Move.Accel"
HELPS=""
for name in $RANGED; do HELPS="$HELPS help_$name"; done
# shellcheck disable=SC2086
{
    printf '%s\n' "DVS.AllowFromConsole 1" "Camera.ShowPosAndOri" $FLYCAM_VARIABLES \
        "help Camera.FlyCam.CurrentIndex" "help Camera.FlyCam.Behaviour.DeadZone"
    for name in $RANGED; do printf 'help %s\n' "$name"; done
    printf '%s\n' "help Camera.FlyCam.LoadPosRot" "help Camera.FlyCam.SavePosRot" "Camera.FlyCam.CurrentIndex 10" \
        "Camera.FlyCam.CurrentIndex" "CarpetFade" "CarpetFade 0.5" "CarpetFade 1.5" "CarpetFade" \
        "help Camera.Shake.Start" "help Camera.Shake.Stop" "Camera.Shake.Start nosuchshake" "Camera.Shake.Stop" \
        "Camera.FlyCam.SavePosRot" "Camera.FlyCam.LoadPosRot" "Quit"
} | ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
ASSERTS="$WORK/logfiles/Assert!.txt"

expect_answer "Camera.ShowPosAndOri" "Camera.ShowPosAndOri: false"
for pair in "Camera.FlyCam.CurrentIndex:0" "Camera.FlyCam.Behaviour.DeadZone:0.266000" \
    "Camera.FlyCam.Behaviour.InvertY:false" "Camera.FlyCam.Behaviour.UseAccel:false" \
    "Camera.FlyCam.Behaviour.Turn.Normal:2.000000" "Camera.FlyCam.Behaviour.Turn.Slow:0.500000" \
    "Camera.FlyCam.Behaviour.Turn.Accel:10.000000" "Camera.FlyCam.Behaviour.Move.Fast:20.000000" \
    "Camera.FlyCam.Behaviour.Move.Normal:5.000000" "Camera.FlyCam.Behaviour.Move.Slow:0.500000" \
    "Camera.FlyCam.Behaviour.Move.Accel:20.000000"; do
    name="${pair%%:*}"
    value="${pair#*:}"
    [ "$(answer "$name" | head -n 1)" = "$name: $value" ] || fail "'$name' answered '$(answer "$name")', not '$name: $value'"
done
answer "help Camera.FlyCam.CurrentIndex" | grep -qxF "Allowed range of Camera.FlyCam.CurrentIndex: [0,9]" ||
    fail "the slot index's range: $(answer "help Camera.FlyCam.CurrentIndex")"
answer "help Camera.FlyCam.Behaviour.DeadZone" | grep -qxF "Allowed range of Camera.FlyCam.Behaviour.DeadZone: [0.0,0.3]" ||
    fail "the dead zone's range: $(answer "help Camera.FlyCam.Behaviour.DeadZone")"
for name in $RANGED; do
    answer "help $name" | grep -qxF "Allowed range of $name: [0.0,340282346638528859811704183484516925440.0]" ||
        fail "the range of $name: $(answer "help $name")"
done
expect_answer "help Camera.FlyCam.LoadPosRot" "Load camera pos&rot from CurrentIndex slot"
expect_answer "help Camera.FlyCam.SavePosRot" "Save camera pos&rot to CurrentIndex slot"
[ "$(answer "Camera.FlyCam.CurrentIndex" | tail -n 1)" = "Camera.FlyCam.CurrentIndex: 0" ] ||
    fail "slot 10 was taken: $(answer "Camera.FlyCam.CurrentIndex")"
# The carpet fade: read, set, refused outside 0 to 1 (and kept).
[ "$(answer "CarpetFade" | head -n 1)" = "Current fade is 1.000000" ] || fail "CarpetFade: $(answer "CarpetFade")"
expect_answer "CarpetFade 0.5" "Fade set 0.500000" "Current fade is 0.500000"
expect_answer "CarpetFade 1.5" "failed to set fade to 1.500000, allowed range is 0.0f -> 1.0f"
[ "$(grep -cxF "Current fade is 0.500000" "$WORK/out")" -eq 2 ] || fail "the refused fade changed the fade"
expect_answer "help Camera.Shake.Start" "Usage: Camera.Shake.Start <Shake Blueprint Name>" \
    "Starts a camera shake with Player 1 as the source"
expect_answer "help Camera.Shake.Stop" "Usage: Camera.Shake.Stop" "Stops all camera shakes started by Camera.Shake.Start"
[ "$(grep -caE "Couldn't find blueprint 0x[0-9a-f]{8} for camera shake" "$ASSERTS" 2> /dev/null)" -eq 1 ] ||
    fail "the unknown shake was not reported once: $(grep -a "camera shake" "$ASSERTS" 2> /dev/null)"
# The camera file's lines are refused quietly, and a save writes none.
REPORTS="$(grep -acE "FlyCam|default.cam" "$ASSERTS" 2> /dev/null)"
[ "${REPORTS:-0}" -eq 0 ] || fail "the camera file was reported: $(grep -aE "FlyCam|default.cam" "$ASSERTS")"
cmp -s default.cam.txt bin/default.cam.txt || fail "the camera file was rewritten"
[ "$(find . -name 'default.cam.txt' | wc -l)" -eq 2 ] || fail "a save wrote a camera file: $(find . -name '*.cam*')"

if [ "$FAILURES" -ne 0 ]; then
    echo "--- server output ---"
    cat "$WORK/out"
    exit 1
fi
echo "PASS"
