#!/bin/bash
# Tags between two players on the real server binary, in a co-op match on the generated
# "TestLevel39" and its german soldier. Client a sends the 36-byte tag message a player's game
# writes: the soldier tagged by a player (bits 0 and 1), then untagged (bits clear), then an
# environment marker (bits 0 to 2, a position and a normal). The server relays each, whole and
# unchanged, to every player from its own GUID (0), so client b hears of each once. The local
# player's tagging and map console names are not the server's: it never registers them.
# Usage: server_tagging_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TAGGING_TEST_INNER:-}" ]; then
    SERVER_TAGGING_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server tagging test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_tagging_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TAGGING_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
TAGGED_ID=32876
# The soldier 9990 (tools/leveldata/talmor_leveldata_tagging.h), little-endian.
SOLDIER=06270000
NOBODY=e7030000
ZEROS=000000000000000000000000000000000000000000000000
# Position (1, 0, 5) and normal (0, -1, 0) as little-endian floats.
MARKER_PLACE=0000803f000000000000a04000000000000080bf00000000
TAG="${SOLDIER}{self}${ZEROS}03000000"
UNTAG="${SOLDIER}{self}${ZEROS}00000000"
MARKER="${NOBODY}{self}${MARKER_PLACE}07000000"

start_server_on_pipe

host_level 2 TestLevel39

CLIENT_SECONDS=90
start_client a --send-on-start --send "raw:806c:$TAG" --send-step "raw:806c:$UNTAG" --send-step "raw:806c:$MARKER"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 40 "$WORK/a/out" "raw 806c sent" 3 || fail "client a did not send its three tag messages"

SELF_GUID="$(grep -aoE ' guid [0-9]+$' "$WORK/a/out" | head -n 1 | cut -d' ' -f3)"
[ -n "$SELF_GUID" ] || fail "client a did not print its GUID"
SELF_HEX="$(printf '%02x%02x%02x%02x' $((SELF_GUID & 255)) $(((SELF_GUID >> 8) & 255)) $(((SELF_GUID >> 16) & 255)) \
    $(((SELF_GUID >> 24) & 255)))"
# Each relayed copy reaches both players once, from the server to every player (5), with the
# 36 bytes as sent.
for c in a b; do
    for sent in "$TAG" "$UNTAG" "$MARKER"; do
        data="${sent/\{self\}/$SELF_HEX}"
        end=$((SECONDS + 20))
        until grep -qaE "id $TAGGED_ID class 0 size 36 from 0 to 5 data $data\$" "$WORK/$c/out" ||
            [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
        got="$(grep -caE "id $TAGGED_ID class 0 size 36 from 0 to 5 data $data\$" "$WORK/$c/out")"
        [ "$got" -eq 1 ] || fail "client $c heard $got times, not once, of $data: $(grep -a "id $TAGGED_ID " "$WORK/$c/out")"
    done
done

# The local player's console names: unknown here.
for name in "TLM.HUD.Tagging.RenderDebugInfo" "Talmor.Map.ZoomIn"; do
    type_lines "$name"
done
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
for name in "TLM.HUD.Tagging.RenderDebugInfo" "Talmor.Map.ZoomIn"; do
    expect_answer "$OUT" "$name" "Invalid command or variable '$name'."
done

[ "$FAILURES" -eq 0 ] && echo "server tagging test passed"
exit "$FAILURES"
