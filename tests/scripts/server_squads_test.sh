#!/bin/bash
# The level's infantry squads on the real server binary, in a match on the generated
# "TestLevel1": two default german squads, of which the second is reported in Assert!.txt and
# the first stays the default, and a german squad without members, which leaves "Position"
# unanswered and answers that its members may throw a grenade. The squads are nobody's client
# entities: no client is told of them.
# Usage: server_squads_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SQUADS_TEST_INNER:-}" ]; then
    SERVER_SQUADS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server squads test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_squads_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SQUADS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's squads (tools/leveldata/talmor_leveldata_squads.h).
DEFAULT_SQUAD=7400
SQUAD=7402
SQUAD_CLASS=32784

mkfifo "$WORK/in"
./bin/talmor_server < "$WORK/in" > "$OUT" 2> "$WORK/err" &
SERVER_PID=$!
exec 7> "$WORK/in"
type_lines() { printf '%s\n' "$@" >&7; }

type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || fail "hosting did not start the game server"
LOBBY_PORT="$(find_lobby_port "$PEER")"
[ "$LOBBY_PORT" -ne 0 ] || { fail "no searcher found the hosted lobby"; exit 1; }

for c in a b; do
    mkdir -p "$WORK/$c"
    (cd "$WORK/$c" && exec "$CLIENT" "$LOBBY_PORT" 3658 60 > out 2> err) &
    CLIENT_PIDS+=($!)
done
for c in a b; do
    wait_for 20 "$WORK/$c/out" " lobby name " || fail "client $c did not join the lobby"
done
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# A few frames of the running level.
sleep 3

type_lines "Entity.GetProperty $SQUAD Position" "Entity.GetProperty $SQUAD Can Throw Grenade" \
    "Entity.GetProperty $DEFAULT_SQUAD Can Point"
wait_for 20 "$OUT" "Can Point: " || fail "the default squad did not answer"
expect_answer "$OUT" "Entity.GetProperty $SQUAD Position" "Position: property not found"
answer "$OUT" "Entity.GetProperty $SQUAD Can Throw Grenade" | grep -qiE "^Can Throw Grenade: (true|1)$" ||
    fail "the squad's members may not throw a grenade: $(answer "$OUT" "Entity.GetProperty $SQUAD Can Throw Grenade")"
answer "$OUT" "Entity.GetProperty $DEFAULT_SQUAD Can Point" | grep -qiE "^Can Point: (false|0)$" ||
    fail "a squad without members may point: $(answer "$OUT" "Entity.GetProperty $DEFAULT_SQUAD Can Point")"

wait_for 10 "$ASSERTS" "already got a default German Infantry squad and another loaded" ||
    fail "the second default german squad was not reported"
[ "$(grep -caF "already got a default German Infantry squad and another loaded" "$ASSERTS")" -eq 1 ] ||
    fail "the second default german squad was not reported exactly once"
for c in a b; do
    grep -qE " class $SQUAD_CLASS " "$WORK/$c/out" && fail "client $c was told of a squad"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server squads test passed"
exit "$FAILURES"
