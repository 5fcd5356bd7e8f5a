#!/bin/bash
# A match on the real server binary: two maps in the rotation, two players on 127.0.0.1
# in the hosted lobby, "Dedicated.StartMatch" loads the first map and starts the game
# network; with no player in the game (the players are lobby peers that never join it
# over UDP) the match ends at once, and the server enters its lobby again while the
# players wait in the lobby.
# Usage: server_match_flow_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_MATCH_FLOW_TEST_INNER:-}" ]; then
    SERVER_MATCH_FLOW_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server match flow test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_match_flow_test.XXXXXX)"
SERVER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    [ -n "${SERVER_MATCH_FLOW_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

mkdir -p "$WORK/bin"
cp "$SERVER" "$WORK/bin/talmor_server"
cp -r "$DATA/DLCData" "$WORK/" 2> /dev/null
cp -r "$DATA/envs" "$WORK/" 2> /dev/null
cd "$WORK" || exit 1
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"

# Waits up to <seconds> for <pattern> (fixed text) <count> times in <file>.
wait_for() { # seconds file pattern [count]
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        [ "$(grep -caF -- "$3" "$2" 2> /dev/null)" -ge "${4:-1}" ] && return 0
        sleep 0.2
    done
    return 1
}

mkfifo "$WORK/in"
./bin/talmor_server < "$WORK/in" > "$OUT" 2> "$WORK/err" &
SERVER_PID=$!
exec 7> "$WORK/in"
printf '%s\n' "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP TL=600 SL=50" \
    "MapRotation.AddMap TestLevel2 COOP" "Dedicated.Host" >&7
wait_for 30 "$OUT" "Server listening on" || fail "hosting did not start the game server"
grep -qx "Map added to rotation (slot 1)" "$OUT" || fail "the second map was not added"

REPLY_HEX="$(python3 "$PEER" enumerate 3658)"
PORT=0
[ -n "$REPLY_HEX" ] && PORT=$((16#${REPLY_HEX:174:2}${REPLY_HEX:172:2}))
[ "$PORT" -ne 0 ] || fail "no searcher found the hosted lobby"
python3 "$PEER" join "$PORT" 90 1 > "$WORK/joiner1" 2> /dev/null &
JOINER1=$!
python3 "$PEER" join "$PORT" 90 2 > "$WORK/joiner2" 2> /dev/null &
JOINER2=$!
wait_for 20 "$WORK/logfiles/tcp.txt" "accepted new connection (2)" || fail "the second player did not connect"
sleep 1

printf '%s\n' "Dedicated.StartMatch" >&7
wait_for 60 "$LOG" "Loading finished." || fail "the first map did not load"
wait_for 30 "$OUT" "Match ending." || fail "the match did not end"
ENDED=$SECONDS
wait_for 90 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not return to its lobby"
# The end screens are given their time (about 15 s) before the lobby.
[ $((SECONDS - ENDED)) -ge 10 ] || fail "the lobby came back $((SECONDS - ENDED)) s after the end"
printf '%s\n' "Dedicated.MatchInfo" "Quit" >&7
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
wait "$JOINER1" "$JOINER2"

[ "$rc" -eq 0 ] || fail "the run ended with $rc"
expect_answer "$OUT" "Dedicated.StartMatch" "Match ending." "Entering Dedicated Lobby"
[ "$(grep -cx "Match ending." "$OUT")" -eq 1 ] || fail "\"Match ending.\" was not printed once"
for line in "LOBBYSYSTEM: Changed state to 'Initialising Game'" \
    "Kelto_AsyncLoader: [item 0] Loading file 'envs\\TestGrounds\\TestLevel1.pc'..." \
    "Network initialised. External network = 1, Internet = 0, Server = 1." \
    "Network shut down."; do
    grep -qaF -- "$line" "$LOG" || fail "the log has no \"$line\""
done
grep -qaF "Failed to create player with GUID" "$WORK/logfiles/Assert!.txt" 2> /dev/null &&
    fail "a player could not be created"
# Each player saw both members and the lobby data.
for joiner in "$WORK/joiner1" "$WORK/joiner2"; do
    ids=" $(cat "$joiner") "
    [ "$(grep -ow "0002" <<< "$ids" | wc -l)" -eq 2 ] || fail "$(basename "$joiner") saw not two members: $ids"
    [[ "$ids" == *" 0000 "* ]] || fail "$(basename "$joiner") got no lobby data: $ids"
done

[ "$FAILURES" -eq 0 ] && echo "server match flow test passed"
exit "$FAILURES"
