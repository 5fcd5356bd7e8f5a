#!/bin/bash
# A server in the foreground of a terminal that stops reading its output (a paused pane, a stuck
# remote login) keeps its match going: for 10 s nobody reads the terminal while two test clients
# play Quarry and the operator types 400 lines whose answers the terminal cannot hold; both
# clients keep getting the server's records at their rate all the while; the terminal then reads
# again, is told how many lines it missed (the console mirror has them all), the console answers,
# and SIGTERM ends the server with 0.
# Usage: server_stalled_terminal_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_STALLED_TERMINAL_TEST_INNER:-}" ]; then
    SERVER_STALLED_TERMINAL_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server stalled terminal test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_stalled_terminal_test.XXXXXX)"
TERMINAL_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$TERMINAL_PID" ] && kill "$TERMINAL_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
: > "$OUT"

# The terminal: the server runs in a pseudo-terminal of its own, in its foreground. What it
# writes goes to OUT while the terminal reads; the lines of the FIFO "terminal" are typed into
# it ("type <line>"), "stop" stops its reading and "read" starts it again.
hold_game_port
mkfifo "$WORK/terminal"
python3 - "$WORK/terminal" "$OUT" ./bin/talmor_server "-port=$GAME_PORT" 2> "$WORK/err" << 'PYEOF' &
import os, pty, select, signal, sys, time
control, out = sys.argv[1], sys.argv[2]
pid, master = pty.fork()
if pid == 0:
    os.execv(sys.argv[3], sys.argv[3:])
# The server's own end, reached through the FIFO: the test ends it by a signal to it.
with open(out + ".pid", "w") as f:
    f.write("%d\n" % pid)
ctl = os.open(control, os.O_RDONLY | os.O_NONBLOCK)
reading, pending = True, b""
with open(out, "ab", buffering=0) as log:
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            log.write(b"\n[server ended with %d]\n" % os.waitstatus_to_exitcode(status))
            break
        ready, _, _ = select.select([ctl] + ([master] if reading else []), [], [], 0.05)
        if master in ready:
            try:
                log.write(os.read(master, 65536))
            except OSError:
                reading = False
        if ctl in ready:
            data = os.read(ctl, 4096)
            if not data:
                os.close(ctl)
                ctl = os.open(control, os.O_RDONLY | os.O_NONBLOCK)
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if line == b"stop":
                    reading = False
                elif line == b"read":
                    reading = True
                elif line.startswith(b"type "):
                    os.write(master, line[5:] + b"\r")
PYEOF
TERMINAL_PID=$!
exec 8> "$WORK/terminal"
terminal() { printf '%s\n' "$*" >&8; }
wait_for 60 "$OUT" "Logging to" || { fail "the server did not start in its terminal"; exit 1; }
SERVER_PID="$(cat "$OUT.pid")"

terminal "type Exec host.cfg"
wait_for 30 "$OUT" "Server listening on" || { fail "host.cfg did not start the game server"; exit 1; }
find_hosted_lobby
CLIENT_SECONDS=200
CLIENT_OPTIONS=(--loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
start_client a
start_client b
wait_joined a b
terminal "type Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
# A few seconds into play, the terminal stops reading for 10 s (the stall is the point: a sleep),
# while the operator goes on typing: the answers are far more than the terminal holds.
sleep 3
terminal "stop"
STALL_FROM="$(date +%s%3N)"
for i in $(seq 400); do
    terminal "type Dedicated.MatchInfo"
    sleep 0.02
done
# (The parentheses matter: awk reads a bare "print s > 0" as printing into a file named 0.)
sleep "$(awk -v from="$STALL_FROM" -v now="$(date +%s%3N)" 'BEGIN { s = 10 - (now - from) / 1000; print (s > 0 ? s : 0) }')"
STALL_TO="$(date +%s%3N)"
terminal "read"

# Each client got the server's entity records through the stall at their rate: at least 20 a
# second on the whole (the server sends about 30), and never a silence of 2.5 s. A server held by
# its terminal would fall silent for the whole stall; a machine busy with other work can hold
# back a server's frame for a second now and then, which is not what this test is after.
for c in a b; do
    CHECK="$(awk -v from="$STALL_FROM" -v to="$STALL_TO" '
        $1 ~ /^[0-9]+$/ && $1 >= from && $1 < to && / id 152 / {
            n++
            if ($1 - last > gap) gap = $1 - last
            last = $1
        }
        BEGIN { last = from; gap = 0 }
        END {
            if (to - last > gap) gap = to - last
            if (n < 20 * (to - from) / 1000) printf "only %d records in %.1f s", n, (to - from) / 1000
            if (gap >= 2500) printf "%sno record for %.1f s", (n < 20 * (to - from) / 1000 ? "; " : ""), gap / 1000
        }' "$WORK/$c/out")"
    [ -z "$CHECK" ] || fail "client $c while the terminal did not read: $CHECK"
done
[ $((STALL_TO - STALL_FROM)) -ge 9500 ] || fail "the terminal read again after only $((STALL_TO - STALL_FROM)) ms"


# The terminal reads again: the console answers, and SIGTERM ends the server at once with 0.
# The terminal is told what it missed (dedicated_console.txt has every answer).
wait_for 30 "$OUT" "console lines not shown: the output was not read; see dedicated_console.txt)" ||
    fail "the terminal was not told of the lines it missed"
[ "$(grep -caF "Map time limit: 600 seconds" "$WORK/logfiles/dedicated_console.txt")" -eq 400 ] ||
    fail "the console mirror does not hold the 400 answers typed while the terminal did not read"
answers="$(grep -caF "Map time limit" "$OUT")"
terminal "type Dedicated.MatchInfo"
wait_for 30 "$OUT" "Map time limit" $((answers + 1)) || fail "the console did not answer once the terminal read again"
kill -TERM "$SERVER_PID" 2> /dev/null
wait_for 30 "$OUT" "[server ended with " || fail "SIGTERM did not end the server"
grep -qaF "[server ended with 0]" "$OUT" || fail "the server ended with $(grep -ao 'server ended with [0-9-]*' "$OUT")"
end_clients
exec 8>&-
wait "$TERMINAL_PID" 2> /dev/null
TERMINAL_PID=""
[ "$FAILURES" -eq 0 ] || exit 1
echo "server_stalled_terminal_test: all checks passed"
