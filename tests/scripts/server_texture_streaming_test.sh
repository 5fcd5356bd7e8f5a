#!/bin/bash
# Texture streaming and tiled textures on the real server binary. The streaming console items
# answer (the loading delay refuses 2 with its range, the debug display is off, the unload
# command has its help), the thread "TextureStreamingThread" runs (the kernel keeps 15
# characters of its name) and the server still ends cleanly on "Quit". The generated
# "TestLevel2" holds "TTXT" chunks of versions 0 to 3 (tools/leveldata/talmor_leveldata_renderchunks.h):
# two tiles each, versions 0 and 1 keyed by the same tile names and versions 2 and 3 by the
# same hashes, so four tiles. The level reset after its match counts them with the permanent
# tiles, and the next reset counts exactly four fewer.
# Usage: server_texture_streaming_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TEXTURE_STREAMING_TEST_INNER:-}" ]; then
    SERVER_TEXTURE_STREAMING_TEST_INNER=1 exec timeout 280 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server texture streaming test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_texture_streaming_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TEXTURE_STREAMING_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
TILE_TEXT="Kelto_TiledTextureManagement::Reset(): "
# The tile counts of every reset so far, one a line.
tile_counts() { plain < "$LOG" | grep -aoE "Kelto_TiledTextureManagement::Reset\(\): [0-9]+ tiles at reset" | awk '{ print $2 }'; }

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1" "Render.TextureStreaming.LoadingDelay 2" "Render.TextureStreaming.LoadingDelay" \
    "Render.TextureStreaming.DisplayDebugInfo" "Help Render.TextureStreaming.UnloadAll" "Render.TextureStreaming.UnloadAll" \
    "DVS.AllowFromConsole 1"
# The last line's prompt closes the unload command's (empty) answer.
wait_for 30 "$OUT" "> DVS.AllowFromConsole 1" 2 || fail "the streaming items did not answer"
RANGE="$(answer "$OUT" "Render.TextureStreaming.LoadingDelay 2" | plain)"
grep -qF "Could not set floating point variable 'Render.TextureStreaming.LoadingDelay'" <<< "$RANGE" ||
    fail "a loading delay of 2 was not refused: $RANGE"
grep -qxF "Allowed range of Render.TextureStreaming.LoadingDelay: [0.0,1.0]" <<< "$RANGE" ||
    fail "the refusal did not give the range: $RANGE"
expect_answer "$OUT" "Render.TextureStreaming.LoadingDelay" "Render.TextureStreaming.LoadingDelay: 0.000000"
expect_answer "$OUT" "Render.TextureStreaming.DisplayDebugInfo" "Render.TextureStreaming.DisplayDebugInfo: false"
expect_answer "$OUT" "Help Render.TextureStreaming.UnloadAll" "Throws away all loaded textures."
# The command itself prints nothing: nothing is loaded on this server.
expect_answer "$OUT" "Render.TextureStreaming.UnloadAll"

COMM="$(cat /proc/"$SERVER_PID"/task/*/comm 2> /dev/null)"
grep -qxF "TextureStreamin" <<< "$COMM" || fail "no thread TextureStreamingThread runs: $COMM"

host_level 2 TestLevel2
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 90 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# The resets so far came before the level's data.
RESETS_BEFORE="$(tile_counts | wc -l)"
# The match refuses to end while it is still starting ("Match still starting."): ask again
# until it ends.
LOBBIES="$(plain < "$OUT" | grep -caF "Entering Dedicated Lobby")"
END_BY=$((SECONDS + 90))
while ! plain < "$OUT" | grep -qxF "Match ending." && [ "$SECONDS" -lt "$END_BY" ]; do
    type_lines "Dedicated.EndMatch"
    wait_for 2 "$OUT" "Match ending." > /dev/null
done
wait_for 30 "$OUT" "Match ending." || fail "the match did not end"
wait_for 90 "$OUT" "Entering Dedicated Lobby" $((LOBBIES + 1)) || fail "the server did not return to its lobby"
end_clients
# A console round trip: the server has played on past the clients' end before it quits.
type_lines_and_wait 60 || fail "the server did not answer after the clients ended"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

# The resets after the level's load: the first holds the level's tiles, the next one is
# four fewer (the level's group went with the first).
mapfile -t COUNTS < <(tile_counts | tail -n +$((RESETS_BEFORE + 1)))
[ "${#COUNTS[@]}" -ge 2 ] || fail "fewer than two resets after the level loaded: ${COUNTS[*]:-none}"
if [ "${#COUNTS[@]}" -ge 2 ]; then
    FIRST="${COUNTS[0]}"
    SECOND="${COUNTS[1]}"
    [ "$FIRST" -ge 4 ] || fail "the reset after the match counted $FIRST tiles, not the level's four and more"
    [ $((FIRST - SECOND)) -eq 4 ] ||
        fail "the next reset counted $SECOND tiles after $FIRST, not exactly the level's four fewer (${COUNTS[*]})"
fi
[ "$FAILURES" -eq 0 ] || exit 1
echo "server texture streaming test passed"
