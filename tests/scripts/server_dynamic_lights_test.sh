#!/bin/bash
# Dynamic lights on the real server binary: the generated "TestLevel1" holds an active sunlight
# (GUID 7150). Once the match plays, client a names the action
# whose trigger sends the light a fade (85: to red 1, green 0.5, blue 0.25 over 1 s, the colour
# only): each game client is told of the light with its create message, gets the fade forwarded
# to its client entities (GUID 2), and a state record (152) carries the fade's colour. The server's
# own client half of the sunlight registers "Render.CSM.AttachSunToCamera", which the console
# does not know before the level plays.
# Usage: server_dynamic_lights_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_DYNAMIC_LIGHTS_TEST_INNER:-}" ]; then
    SERVER_DYNAMIC_LIGHTS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server dynamic lights test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_dynamic_lights_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_DYNAMIC_LIGHTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
LIGHT=7150
FADE_ACTION=51a70150
FADE_DATA="0000803f0000003f0000803e00000000000000000000803f01000000"

start_server_on_pipe

type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || fail "hosting did not start the game server"
# Names are matched without regard to case: this form is asked before the level, the other after.
type_lines "render.csm.attachsuntocamera"
find_hosted_lobby

CLIENT_SECONDS=90
# Client a names the fade's action once the server has played three seconds of the match (the
# gate file has a line); it shows the server's stamps.
GATE="$WORK/gate"
start_client a --action-gate "$GATE" --gated-action "$FADE_ACTION" --sent-times
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_server_seconds 3 "$WORK/a/out" || fail "the server did not play on: no message stamped 3 s later"
echo fade >> "$GATE"
wait_for 40 "$WORK/a/out" "action $FADE_ACTION sent" || fail "client a did not name the fade's action"
for c in a b; do
    wait_for 60 "$WORK/$c/out" " id 85 class 0 size 28 from $LIGHT to 2 data $FADE_DATA" ||
        fail "the fade did not reach client $c"
done

# Each client: the light's create message once, the fade once, and a state record that carries
# the fade's colour.
check_light() { # client output
    python3 - "$1" "$LIGHT" "$FADE_DATA" << 'PY'
import sys
path, light, fade = sys.argv[1], sys.argv[2], sys.argv[3]
creates, fades, after = 0, 0, 0
for line in open(path, errors="replace"):
    w = line.split()
    if len(w) < 13 or w[2] != "id" or w[9] != light:
        continue
    if w[3] == "153" and w[5] == "71":
        creates += 1
    elif w[3] == "85" and w[11] == "2" and len(w) > 13 and w[13] == fade:
        fades += 1
    elif w[3] == "152" and w[5] == "71" and len(w) > 13 and w[13][2:8] == "ff8040":
        # The record carries the fade's colour (255, 128, 64). The fade asks for a burst of
        # them, which can share a packet with the forwarded fade in either order.
        after += 1
if creates != 1 or fades != 1 or after < 1:
    print("light %s: %d creates, %d fades, %d records with the fade's colour" % (light, creates, fades, after)); sys.exit(1)
PY
}
for c in a b; do
    end=$((SECONDS + 60))
    until RESULT="$(check_light "$WORK/$c/out")"; do
        [ "$SECONDS" -lt "$end" ] || break
        sleep 0.5
    done
    check_light "$WORK/$c/out" > /dev/null || fail "client $c: $RESULT"
done

type_lines "Render.CSM.AttachSunToCamera"
wait_for 30 "$OUT" "Render.CSM.AttachSunToCamera: false" ||
    fail "the console has no sunlight variable: '$(answer "$OUT" "Render.CSM.AttachSunToCamera")'"
before="$(answer "$OUT" "render.csm.attachsuntocamera")"
case "$before" in *"AttachSunToCamera: "*) fail "the sunlight variable existed before the level: '$before'" ;; esac

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

if [ "$FAILURES" -ne 0 ]; then
    echo "--- server output ---"
    plain < "$OUT" | tail -30
    exit 1
fi
echo "server dynamic lights test passed"
