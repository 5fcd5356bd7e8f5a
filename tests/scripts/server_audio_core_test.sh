#!/bin/bash
# The audio core on the real server binary. Before any level the console answers the three
# "Audio." variables with their defaults and refuses a distance filter range outside 0 to 200;
# the audio debug tool's mode command makes it visible and its opacity refuses 2;
# the reverb and streamed-sound tables are empty. A match on the generated "TestLevel2", whose
# sound chunks hold two reverb presets ("RVBP") and two streamed sounds in three "ASTS"
# versions, keeps both presets and both sounds in the audio system's tables; its reverb
# volumes ("RVBV") are read into the reverb volume system, which every audio update of the
# match asks for the volume around listener 0; the level's loading and the match report
# nothing about any of them but the damaged DSP chain and obsolete module reverb, and nothing
# of the reverb or the voices' occlusion reaches the console. The audio is updated in every
# frame of the lobby and of the match without ever being updated twice in one frame, also in
# the match's first playing frame, the one that follows the level's fade-in.
# Usage: server_audio_core_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_AUDIO_CORE_TEST_INNER:-}" ]; then
    SERVER_AUDIO_CORE_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server audio core test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_audio_core_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_AUDIO_CORE_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
# The assertion reports written after a byte offset of Assert!.txt, one message per line.
reports_since() { tail -c +$(($1 + 1)) "$ASSERTS" 2> /dev/null | tr -d '\r' | grep -aA2 "^Assertion failed" |
    grep -avE "^(Assertion failed.*|--|)$"; }
# The answer to one typed line, waited for.
ask() { # line expected-answer
    local at seen
    at="$(size "$OUT")"
    seen="$(plain < "$OUT" | grep -caF -- "$2")"
    type_lines "$1"
    wait_for 20 "$OUT" "$2" $((seen + 1)) || true
    since "$at" | grep -qxF "$2" || fail "'$1' answered '$(since "$at" | grep -v '^> ' | head -n 3)', not '$2'"
}

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1"
ask "Audio.Distance_Filter.MinRange" "Audio.Distance_Filter.MinRange: 50.000000"
ask "Audio.Distance_Filter.MaxRange" "Audio.Distance_Filter.MaxRange: 150.000000"
ask "Audio.Occlusion.Enable" "Audio.Occlusion.Enable: true"
ask "Audio.Distance_Filter.MinRange 250" \
    "Could not set floating point variable 'Audio.Distance_Filter.MinRange' because value specified was outside permitted range."
ask "Audio.Distance_Filter.MinRange" "Audio.Distance_Filter.MinRange: 50.000000"
# The audio debug tool: a mode command shows the panel; the opacity keeps to 0.05 .. 1.
ask "Audio.DebugTool.Visible" "Audio.DebugTool.Visible: false"
type_lines "Audio.DebugTool.Modes.Mixers"
ask "Audio.DebugTool.Visible" "Audio.DebugTool.Visible: true"
ask "Audio.DebugTool.Opacity 2" \
    "Could not set floating point variable 'Audio.DebugTool.Opacity' because value specified was outside permitted range."
ask "PrimitiveRender.AudioDebug" "PrimitiveRender.AudioDebug: true"
ask "Memory.ResourceSet.AudioReverb.__Size" "Memory.ResourceSet.AudioReverb.__Size: 0"
ask "Memory.ResourceSet.AudioStreamInfo.__Size" "Memory.ResourceSet.AudioStreamInfo.__Size: 0"

host_level 2 TestLevel2
# Each message line ends with the server's stamp (--sent-times): the match's play is found and
# measured on the server's own frames.
start_client a --hold 4 --sent-times
start_client b --join-wait 3 --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
asserts_at="$(size "$ASSERTS")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
REPORTS="$(reports_since "$asserts_at")"
console_at="$(size "$OUT")"
ask "Memory.ResourceSet.AudioReverb.__Size" "Memory.ResourceSet.AudioReverb.__Size: 2"
ask "Memory.ResourceSet.AudioStreamInfo.__Size" "Memory.ResourceSet.AudioStreamInfo.__Size: 2"
# The level's GUI audio table (a menu chunk, not a sound chunk) names more sounds than it has types for.
others="$(grep -aiE "reverb|stream info|DSP chunk|binary-tree|audio" <<< "$REPORTS" | grep -vxF -e "Invalid effect enum" \
    -e "Attempting to load Module Reverb chunk, the module reverb system has been removed." \
    -e "Kelto_GUIMenu_Audio::ReadFromChunkStream - Too many sound types in GUIMenu audio file.")"
[ -z "$others" ] || fail "loading the level's sound chunks reported: $others"
# The server's stamp of the first message client a had from the match's play. Between the match
# start and play the level fades in for 1.5 s, and the server sends nothing while it does: play's
# first message is the first one stamped 1.5 s or more after everything the client had heard
# since the match started (its start message or the entities' first records). (The fade counts a slow frame as no longer than it took, so on a loaded
# machine the silence only grows.)
play_began() { awk '$(NF - 1) != "sent" { next }
    / (id 32862|entity id 152) / && heard == "" { heard = $NF }
    heard == "" { next }
    $NF + 0 >= heard + 1.49 { print $NF; exit }
    $NF + 0 > heard + 0 { heard = $NF }' "$WORK/a/out" 2> /dev/null; }
PLAY_START=""
end=$((SECONDS + 60))
while [ -z "$PLAY_START" ] && [ "$SECONDS" -lt "$end" ]; do
    PLAY_START="$(play_began)"
    [ -n "$PLAY_START" ] || sleep 0.2
done
# The frame that enters play and a second of play after it, on the server's frames.
if [ -z "$PLAY_START" ]; then
    fail "the match did not start playing"
else
    wait_server_stamp 1 "$PLAY_START" "$WORK/a/out" || fail "client a did not see the server play 1 s"
fi
end_clients
# A missing controller would be reported by the chunk reader ("pxController") and by every
# search of the reverb update.
volumes="$(reports_since "$asserts_at" | grep -aE "pxController|ReverbVolume|reverb volume")"
[ -z "$volumes" ] || fail "the reverb volumes reported: $volumes"
console="$(since "$console_at" | grep -v '^> ' | grep -aiE "reverb|occlu" | grep -v "^Memory.ResourceSet.AudioReverb")"
[ -z "$console" ] || fail "the reverb or occlusion reached the console: $console"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Audio updated twice in a single frame" "$ASSERTS" && fail "the audio was updated twice in a frame"
grep -qaE "Kelto_Audio_Systems_Manager (has already|without)" "$ASSERTS" && fail "the audio systems manager was misused"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server audio core test passed"
