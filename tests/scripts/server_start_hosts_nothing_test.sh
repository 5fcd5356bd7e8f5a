#!/bin/bash
# A start whose configuration file (-exec=, as scripts/run-server.sh, scripts/run-fifo.sh and the
# service unit give it) hosts nothing ends by itself with status 1 and the reason on standard
# error: a map no level has, an empty rotation, a mistyped "Dedicated.Host", a file too large to
# load. The same file typed as "Exec" at the console is its lines' answers only: the server waits
# for the next line. A start whose file hosts still hosts.
# Usage: server_start_hosts_nothing_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
if [ -z "${SERVER_START_HOSTS_NOTHING_TEST_INNER:-}" ]; then
    SERVER_START_HOSTS_NOTHING_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi
SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
WORK="$(mktemp -d /tmp/server_start_hosts_nothing_test.XXXXXX)"
SERVER_PID=""
cleanup() {
    [ -z "$SERVER_PID" ] || kill -9 "$SERVER_PID" 2> /dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
install_server "$SERVER" "$DATA" "$WORK"
hold_game_port

printf '%s\n' 'MapRotation.AddMap "Quary" COOP TL=600' 'Dedicated.MaxPlayers 2' 'Dedicated.Host' > unknown_map.cfg
printf '%s\n' 'Dedicated.MaxPlayers 2' 'Dedicated.Host' > empty_rotation.cfg
printf '%s\n' 'MapRotation.AddMap "Quarry" COOP TL=600' 'Dedicated.MaxPlayers 2' 'Dedicated.Hots' > mistyped_host.cfg
{
    printf '%s\n' 'MapRotation.AddMap "Quarry" COOP TL=600' 'Dedicated.Host'
    head -c 300000 /dev/zero | tr '\0' '/'
    printf '\n'
} > too_large.cfg

# File | what standard error gives as the reason.
CASES=(
    'unknown_map.cfg|"Dedicated.Host" refused: Cannot host, no maps in map rotation'
    'empty_rotation.cfg|"Dedicated.Host" refused: Cannot host, no maps in map rotation'
    'mistyped_host.cfg|no line of it ran "Dedicated.Host"'
    'too_large.cfg|it is larger than 262144 bytes'
)
# The input stays open and silent, as a service's FIFO does: the start has to end by itself.
mkfifo "$WORK/silent"
exec 8<> "$WORK/silent"
for case in "${CASES[@]}"; do
    file="${case%%|*}" reason="${case#*|}"
    expected="talmor_server: the configuration file \"$file\" given by -exec hosts nothing: $reason"
    timeout 45 ./bin/talmor_server "-port=$GAME_PORT" "-exec=$file" "-logdir=logs_$file" <&8 \
        > "$WORK/$file.out" 2> "$WORK/$file.err"
    rc=$?
    [ "$rc" -eq 1 ] || fail "-exec=$file ended with $rc, not 1 (124: it stayed up hosting nothing)"
    grep -qaF -- "$expected" "$WORK/$file.err" ||
        fail "-exec=$file did not give '$expected' on standard error: $(grep -av '^$' "$WORK/$file.err" | tail -3)"
    grep -qaF "Hosting on UDP" "$WORK/$file.out" && fail "-exec=$file hosted"
done

exec 8>&-

# Typed, the same file is one more answer: the server is still there for the next line.
OUT="$WORK/typed.out"
start_server_on_pipe
type_lines "Exec unknown_map.cfg"
wait_for 60 "$OUT" "Cannot host, no maps in map rotation" || fail "the typed Exec's refusal was not said"
type_lines "Dedicated.MatchInfo"
wait_for 30 "$OUT" "Map score limit:" || fail "the server did not answer the line after a typed Exec that hosts nothing"
grep -qaF "hosts nothing" "$OUT" "$WORK/err" && fail "a typed Exec that hosts nothing ended the server"
# A good file hosts after the refused one, and Quit then ends with 0.
cp "$SOURCE/host.cfg" host.cfg
type_lines "Exec host.cfg"
wait_for 60 "$OUT" "Hosting on UDP $GAME_PORT" || fail "Exec host.cfg after a refused file did not host"
type_lines "Quit"
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
exec 7>&-
[ "$rc" -eq 0 ] || fail "the server that hosted after a typed refusal ended with $rc on Quit, not 0"

# A start whose file hosts goes on hosting until told to quit.
rm -f "$WORK/in"
OUT="$WORK/good.out"
mkfifo "$WORK/in"
./bin/talmor_server "-port=$GAME_PORT" -exec=host.cfg -logdir=good_logs < "$WORK/in" > "$OUT" 2> "$WORK/good.err" &
SERVER_PID=$!
exec 7> "$WORK/in"
wait_for 60 "$OUT" "Hosting on UDP $GAME_PORT" || fail "-exec=host.cfg did not host"
type_lines "Dedicated.MatchInfo"
wait_for 30 "$OUT" "Map score limit:" || fail "the hosting server did not answer"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server of -exec=host.cfg ended by itself"
type_lines "Quit"
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
exec 7>&-
[ "$rc" -eq 0 ] || fail "-exec=host.cfg and Quit ended with $rc, not 0"
grep -qaF "hosts nothing" "$WORK/good.err" && fail "a start that hosted was said to host nothing"

[ "$FAILURES" -eq 0 ] || exit 1
echo "server start hosts nothing test passed"
