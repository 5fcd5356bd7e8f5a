#!/bin/bash
# A server in the foreground of a terminal that stops reading its output (a paused pane, a stuck
# remote login) keeps its match going. First the terminal stops reading in the lobby: the
# operator types 400 lines whose answers the terminal cannot hold, then starts the match on a test
# level, whose load writes assertion reports to standard error (the same terminal); the match starts
# for both clients, which get the server's records at their rate, and once the terminal reads
# again it is told how many console and report lines it missed, with no report line spliced into
# another. Then, mid-match, nobody reads the terminal for 10 s while the operator types 400 more
# lines; both clients keep getting records all the while; the terminal then reads again, is told
# how many lines it missed (the console mirror has them all), the console answers, and SIGTERM
# ends the match (by the operator) and the server with 0.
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
# A test level whose load writes assertion reports on purpose ("This level contains old trigger
# entities.", ...): they reach standard error while the terminal does not read.
printf '%s\n' 'MapRotation.AddMap TestLevel1 COOP TL=600' 'Dedicated.MaxPlayers 2' 'Dedicated.Host' > "$WORK/host.cfg"
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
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

# check_records (the library) holds each client to the server's entity records at their rate: a
# server held by its terminal would fall silent for the whole stall; a machine busy with other
# work can hold back a server's frame for a second now and then, which is not what this test is after.

# 1. The terminal stops reading in the lobby. The answers of 400 typed lines fill it and what
#    the console keeps for it; then the match starts, and its level load's reports come while
#    nothing more fits. (The stall is the point: sleeps.)
terminal "stop"
for i in $(seq 400); do
    terminal "type Dedicated.MatchInfo"
    sleep 0.02
done
terminal "type Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients while the terminal did not read"; exit 1; }
# The players cannot die: idle players are downed within half a minute, which would end the match
# this test watches through its second stall.
terminal "type Cheat.Player.ImmunityToDamage 1"
PLAY_FROM="$(awk -v id="$START_MATCH" 'index($0, id) { print $1; exit }' "$WORK/a/out")"
sleep 6
PLAY_TO="$(date +%s%3N)"
terminal "read"
check_records "$PLAY_FROM" "$PLAY_TO" "in the match started while the terminal did not read"
wait_for 30 "$OUT" "report lines not shown: the output was not read; see Assert!.txt)" ||
    fail "the terminal was not told of the report line it missed"
grep -qaF "This level contains old trigger entities." "$WORK/logfiles/Assert!.txt" || fail "the level load wrote no report to Assert!.txt"
# Every report line the terminal got is a line of its own, never spliced into a console line.
spliced="$(plain < "$OUT" | grep -a "Assertion failed" | grep -av "^Assertion failed" | head -3)"
[ -z "$spliced" ] || fail "a report line was spliced into another: $spliced"
# 2. A few seconds later, the terminal stops reading for 10 s (the stall is the point: a sleep),
#    while the operator goes on typing: the answers are far more than the terminal holds.
wait_for 30 "$OUT" "console lines not shown: the output was not read; see dedicated_console.txt)" ||
    fail "the terminal was not told of the lines it missed in the lobby"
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

check_records "$STALL_FROM" "$STALL_TO" "while the terminal did not read"
[ $((STALL_TO - STALL_FROM)) -ge 9500 ] || fail "the terminal read again after only $((STALL_TO - STALL_FROM)) ms"


# The terminal reads again: the console answers, and SIGTERM ends the server at once with 0.
# The terminal is told what it missed (dedicated_console.txt has every answer).
wait_for 30 "$OUT" "console lines not shown: the output was not read; see dedicated_console.txt)" 2 ||
    fail "the terminal was not told of the lines it missed"
[ "$(grep -caF "Map time limit: 600 seconds" "$WORK/logfiles/dedicated_console.txt")" -eq 800 ] ||
    fail "the console mirror does not hold the 800 answers typed while the terminal did not read"
answers="$(grep -caF "Map time limit" "$OUT")"
terminal "type Dedicated.MatchInfo"
wait_for 30 "$OUT" "Map time limit" $((answers + 1)) || fail "the console did not answer once the terminal read again"
kill -TERM "$SERVER_PID" 2> /dev/null
wait_for 30 "$OUT" "[server ended with " || fail "SIGTERM did not end the server"
grep -qaF "[server ended with 0]" "$OUT" || fail "the server ended with $(grep -ao 'server ended with [0-9-]*' "$OUT")"
# The match SIGTERM cut short has its result line, before the last one.
[ "$(grep -aE "Match ended|Bye!" "$WORK/logfiles/dedicated_console.txt" | tail -n 2 | cut -c 12- | tr -d '\r')" = \
    "$(printf 'Match ended: ended by the operator.\nBye!')" ] ||
    fail "SIGTERM mid-match did not end the match by the operator: $(grep -aE "Match ended|Bye!" "$WORK/logfiles/dedicated_console.txt")"
end_clients
exec 8>&-
wait "$TERMINAL_PID" 2> /dev/null
TERMINAL_PID=""
[ "$FAILURES" -eq 0 ] || exit 1
echo "server_stalled_terminal_test: all checks passed"
