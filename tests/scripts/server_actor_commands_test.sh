#!/bin/bash
# Players' actors on the real server binary: two test clients in a match. Each client's player
# is told once that its actor is its own (TALMOR_MSGID_PLAYERINITIALISE, 0x8036). Once the match
# has started, client a sends its actor, through its player, plain player commands (0x8034)
# whose position is not a number: the actor drops them with one report in Assert!.txt (the
# report is rate-limited: a client that keeps sending them costs a handful of lines).
# Usage: server_actor_commands_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ACTOR_COMMANDS_TEST_INNER:-}" ]; then
    SERVER_ACTOR_COMMANDS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server actor commands test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_actor_commands_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ACTOR_COMMANDS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
ASSERTS="$WORK/logfiles/Assert!.txt"

plain() { tr '\a\r' '\n\n' | sed 's/\x1b\[[0-9;]*[A-Za-z]//g'; }
wait_for() { # seconds file pattern [count]
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        [ "$(plain 2> /dev/null < "$2" | grep -caF -- "$3")" -ge "${4:-1}" ] && return 0
        sleep 0.2
    done
    return 1
}

mkfifo "$WORK/in"
./bin/talmor_server < "$WORK/in" > "$OUT" 2> "$WORK/err" &
SERVER_PID=$!
exec 7> "$WORK/in"
type_lines() { printf "%s\n" "$@" >&7; }

type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || fail "hosting did not start the game server"
REPLY_HEX="$(python3 "$PEER" enumerate 3658)"
LOBBY_PORT=0
[ -n "$REPLY_HEX" ] && LOBBY_PORT=$((16#${REPLY_HEX:174:2}${REPLY_HEX:172:2}))
[ "$LOBBY_PORT" -ne 0 ] || { fail "no searcher found the hosted lobby"; exit 1; }

start_client() {
    local name="$1"
    shift
    mkdir -p "$WORK/$name"
    (cd "$WORK/$name" && exec "$CLIENT" "$LOBBY_PORT" 3658 60 "$@" > out 2> err) &
    CLIENT_PIDS+=($!)
}

# A plain record: direction (0, 0, 1), no velocity, a position whose y is a NaN, the identity
# rotation, move speed 1, nothing else set.
NAN_COMMANDS="00000000000000000000803f000000000000000000000000000000000000c07f000000000000000000000000000000000000803f0100000000000000000000000000000000000000"
start_client b
wait_for 20 "$WORK/b/out" " lobby name " || fail "client b did not join the lobby"
start_client a --send-on-start --send "rawto:self:8034:$NAN_COMMANDS"
wait_for 20 "$WORK/a/out" " lobby name " || fail "client a did not join the lobby"
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "rawto" || fail "client a did not send its commands"
DROPPED="hold values no client sends; dropped."
wait_for 20 "$ASSERTS" "$DROPPED" || fail "the commands holding a NaN were not reported"
sleep 2

[ "$(grep -caF -- "$DROPPED" "$ASSERTS")" -eq 1 ] || fail "the dropped commands were not reported exactly once"
for c in a b; do
    wait_for 20 "$WORK/$c/out" " id 32822 " || fail "client $c was not told that its actor is its own"
    [ "$(grep -ca " id 32822 " "$WORK/$c/out")" -eq 1 ] || fail "client $c was told more than once that its actor is its own"
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the commands"

[ "$FAILURES" -eq 0 ] && echo "server actor commands test passed"
exit "$FAILURES"
