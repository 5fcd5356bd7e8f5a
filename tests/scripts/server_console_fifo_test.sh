#!/bin/bash
# scripts/run-fifo.sh, as a service manager starts it: the server hosts from host.cfg with nobody at
# its console, takes lines written to its FIFO whenever they come (each writer opens and closes
# it), and quits on a line or on SIGTERM with status 0.
# Usage: server_console_fifo_test.sh <path of talmor_server>
set -u
if [ -z "${SERVER_CONSOLE_FIFO_TEST_INNER:-}" ]; then
    SERVER_CONSOLE_FIFO_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi
SERVER="${1:?usage: $0 <talmor_server>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
WORK="$(mktemp -d /tmp/server_console_fifo_test.XXXXXX)"
SERVER_PID=""
trap '[ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2> /dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"

# Started with standard input at its end, as a service manager starts a program.
start_fifo_server() {
    hold_game_port
    TALMOR_SERVER="$WORK/bin/talmor_server" TALMOR_CONSOLE_FIFO="$WORK/console" \
        "$SOURCE/scripts/run-fifo.sh" "-port=$GAME_PORT" < /dev/null > "$OUT" 2> "$WORK/err" &
    SERVER_PID=$!
}
# Each line by a writer of its own, as `echo ... > console` gives it.
write_line() { echo "$1" > "$WORK/console"; }
# Waits (bounded) for the server to end; its status in ENDED_WITH.
wait_ended() { # seconds
    local i
    for ((i = 0; i < $1 * 10; i++)); do
        kill -0 "$SERVER_PID" 2> /dev/null || break
        sleep 0.1
    done
    if kill -0 "$SERVER_PID" 2> /dev/null; then ENDED_WITH=timeout; else wait "$SERVER_PID"; ENDED_WITH=$?; fi
    SERVER_PID=""
}

start_fifo_server
wait_for 60 "$OUT" "Server listening on" || fail "the server did not host from host.cfg through its FIFO"
[ -p "$WORK/console" ] || fail "run-fifo.sh made no FIFO"
[ "$(stat -c %a "$WORK/console")" = 600 ] || fail "the FIFO can be written by others: $(stat -c %a "$WORK/console")"
find_hosted_lobby
# Two writers one after the other: the first one's close is no end of the console's input.
write_line "Dedicated.MatchInfo"
wait_for 20 "$OUT" "> Dedicated.MatchInfo" || fail "a line written to the FIFO was not run"
write_line "Dedicated.MaxPlayers"
wait_for 20 "$OUT" "> Dedicated.MaxPlayers" || fail "a second writer's line was not run"
# A second server on the same FIFO, from the script and by hand, refuses to start: its start line
# and the operator's later lines would otherwise reach either server.
TALMOR_SERVER="$WORK/bin/talmor_server" TALMOR_CONSOLE_FIFO="$WORK/console" \
    timeout 60 "$SOURCE/scripts/run-fifo.sh" "-logdir=$WORK/second_logs" < /dev/null > "$WORK/out2" 2> "$WORK/err2"
rc=$?
[ "$rc" = 255 ] || fail "a second run-fifo.sh on the same FIFO ended with $rc, not 255"
grep -qF "another server already reads its console from $WORK/console; not started." "$WORK/err2" ||
    fail "the second run-fifo.sh did not say why it refused: $(cat "$WORK/err2")"
grep -q "Logging to" "$WORK/out2" && fail "a second server on the same FIFO started"
timeout 60 "$WORK/bin/talmor_server" "-logdir=$WORK/third_logs" < "$WORK/console" > "$WORK/out3" 2> "$WORK/err3"
rc=$?
[ "$rc" = 255 ] || fail "a server started by hand on the FIFO another reads ended with $rc, not 255"
grep -qF "another server already reads its console from the FIFO $WORK/console; not started." "$WORK/err3" ||
    fail "the server started by hand did not say why it refused: $(cat "$WORK/err3")"
# The first server took every line: its start line once, and each of the lines written after.
[ "$(grep -c "^> Exec host.cfg" "$OUT")" = 1 ] || fail "the first server ran another start line: $(grep "Exec host.cfg" "$OUT")"
for i in 1 2 3 4 5 6; do write_line "Dedicated.MatchInfo"; done
wait_for 20 "$OUT" "> Dedicated.MatchInfo" 7 || fail "the first server did not take every line written after the refusals"
write_line "Quit"
wait_ended 30
[ "$ENDED_WITH" = 0 ] || fail "Quit through the FIFO ended the server with $ENDED_WITH"

# Started again with the FIFO left from the first run: SIGTERM quits it with status 0.
start_fifo_server
wait_for 60 "$OUT" "Server listening on" || fail "a second start did not host through the FIFO left by the first"
kill -TERM "$SERVER_PID"
wait_ended 30
[ "$ENDED_WITH" = 0 ] || fail "SIGTERM ended the server with $ENDED_WITH"

[ "$FAILURES" -eq 0 ] || exit 1
echo "server_console_fifo_test: all checks passed"
