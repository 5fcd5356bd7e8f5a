#!/bin/bash
# The sound mixer on the real server binary. The dedicated server takes "Mute" out of the
# operator's console after the mixer has registered it, so there "Mute" is unknown (its
# toggling is shown by the mixer's unit tests). Before any level the preset commands print
# their usage without a name, refuse "Default" with their assertions and failure lines, and
# report a preset the mixer does not hold by its hash. In a match on the generated
# "TestLevel2", whose first mixer data holds an untimed preset "Combat" and a timed one
# "Stinger", "Combat" is queued and unqueued without a failure line, and "Stinger" cannot be
# unqueued right after it was queued.
# Usage: server_sound_mixer_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SOUND_MIXER_TEST_INNER:-}" ]; then
    SERVER_SOUND_MIXER_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server sound mixer test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_sound_mixer_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SOUND_MIXER_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
# The engine's name hash: lower case, times 31 plus each byte.
name_hash() { python3 -c 'import sys
h = 0
for c in sys.argv[1].lower().encode(): h = (h * 31 + c) & 0xFFFFFFFF
print("%x" % h)' "$1"; }
MARKER="Audio.Occlusion.Enable"
MARKER_ANSWER="Audio.Occlusion.Enable: true"
# Types a line, then a marker variable whose answer shows that the line has been run; prints
# what the line answered (the lines before the marker's answer).
run_line() { # line
    local at seen
    at="$(size "$OUT")"
    seen="$(plain < "$OUT" | grep -caxF "$MARKER_ANSWER")"
    type_lines "$1" "$MARKER"
    wait_for 30 "$OUT" "$MARKER_ANSWER" $((seen + 1)) || fail "'$1' was not followed by the marker's answer"
    since "$at" | awk -v typed="> $1" '$0 == typed { on = 1; next } /^> / { on = 0 } on' | grep -avxF ''
}
expect_lines() { # line expected-lines...
    local line="$1" answer expected
    shift
    answer="$(run_line "$line")"
    expected="$(printf '%s\n' "$@")"
    [ "$answer" = "${expected%$'\n'}" ] || fail "'$line' answered '$answer', not '$expected'"
}
expect_report() { # text
    wait_for 10 "$ASSERTS" "$1" || fail "no assertion report '$1'"
}

# The presets the console may not queue or unqueue, each asked for on purpose below.
EXPECTED_REPORTS+=("Trying to queue default preset in mixer - illegal"
    "Trying to unqueue default preset in mixer - illegal"
    "Couldn't find preset 0x$(name_hash Nope) in mixer system to queue"
    "Trying to unqueue timed preset - illegal")
start_server_on_pipe
type_lines "DVS.AllowFromConsole 1"
expect_lines "Mute" "Invalid command or variable 'Mute'."

expect_lines "Audio.Mixer.Queue" "Usage: Audio.Mixer.Queue [PresetName]" \
    "Adds the supplied mixer preset to the priority list"
expect_lines "Audio.Mixer.Unqueue" "Usage: Audio.Mixer.Unqueue [PresetName]" \
    "Removes the supplied mixer preset from the priority list"
expect_lines "Audio.Mixer.Queue Default" "Error queuing preset, see assert for details"
expect_report "Trying to queue default preset in mixer - illegal"
expect_lines "Audio.Mixer.Unqueue Default" "Error unqueuing preset, see assert for details"
expect_report "Trying to unqueue default preset in mixer - illegal"
expect_lines "Audio.Mixer.Queue Nope" "Error queuing preset, see assert for details"
expect_report "Couldn't find preset 0x$(name_hash Nope) in mixer system to queue"

host_level 2 TestLevel2
start_client a --hold 4
start_client b --join-wait 3
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

expect_lines "Audio.Mixer.Queue Combat"
expect_lines "Audio.Mixer.Unqueue Combat"
expect_lines "Audio.Mixer.Queue Stinger"
expect_lines "Audio.Mixer.Unqueue Stinger" "Error unqueuing preset, see assert for details"
expect_report "Trying to unqueue timed preset - illegal"
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server sound mixer test passed"
