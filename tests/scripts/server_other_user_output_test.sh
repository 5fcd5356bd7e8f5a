#!/bin/bash
# A server run as another user (as setpriv, runuser or sudo -u run it) whose output is a pipe
# that root made, and which stops reading: the server cannot open that pipe again for writes of
# its own that never wait, yet no write of its ever waits. The reader stops in the lobby, the
# operator types 4,000 lines, then starts a Quarry match: both clients get it and keep getting
# the server's records while nobody reads, the console mirror holds every answer, and once the
# reader reads again it is told what it missed and the console answers. The same holds for a
# terminal root made that stops reading. Then the same user, with no home, hosts from a folder it
# may only read, and is told where its data would go.
# Usage: server_other_user_output_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_OTHER_USER_OUTPUT_TEST_INNER:-}" ]; then
    SERVER_OTHER_USER_OUTPUT_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server other user output test skipped: no python3"; exit 0; }
command -v setpriv > /dev/null || { echo "server other user output test skipped: no setpriv"; exit 0; }
# Only root can run the server as another user, and only root's pipe is another user's.
[ "$(id -u)" -eq 0 ] || { echo "server other user output test skipped: not run as root"; exit 0; }

WORK="$(mktemp -d /tmp/server_other_user_output_test.XXXXXX)"
SERVER_PID=""
READER_PID=""
TYPIST_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$TYPIST_PID" ] && kill "$TYPIST_PID" 2> /dev/null
    [ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2> /dev/null
    [ -n "$READER_PID" ] && kill "$READER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
: > "$OUT"
# The server's user writes its logs, its instance lock and its ban list here; the rest stays root's.
mkdir -p "$XDG_DATA_HOME"
chmod 777 "$WORK" "$XDG_DATA_HOME"
printf '%s\n' 'MapRotation.AddMap Quarry COOP TL=600' 'Dedicated.MaxPlayers 2' 'Dedicated.Host' > "$WORK/host.cfg"

# The reader of the server's output: it copies the pipe into OUT while it reads; "stop" on its
# control FIFO stops its reading, "read" starts it again.
cat > "$WORK/reader.py" << 'PYEOF'
import os, select, sys
control, out = sys.argv[1], sys.argv[2]
ctl = os.open(control, os.O_RDONLY | os.O_NONBLOCK)
reading, pending = True, b""
with open(out, "ab", buffering=0) as log:
    while True:
        ready, _, _ = select.select([ctl] + ([0] if reading else []), [], [], 0.05)
        if 0 in ready:
            data = os.read(0, 65536)
            if not data:
                break
            log.write(data)
        if ctl in ready:
            data = os.read(ctl, 4096)
            if not data:
                os.close(ctl)
                ctl = os.open(control, os.O_RDONLY | os.O_NONBLOCK)
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                reading = {b"stop": False, b"read": True}.get(line, reading)
PYEOF
hold_game_port
mkfifo "$WORK/in" "$WORK/reader"
exec 9<> "$WORK/reader"
# The pipe between the server and its reader is made by this (root's) shell.
(
    echo "$BASHPID" > "$WORK/server.pid"
    exec setpriv --reuid=65534 --regid=65534 --clear-groups ./bin/talmor_server "-port=$GAME_PORT" < "$WORK/in" 2>&1
) | python3 "$WORK/reader.py" "$WORK/reader" "$OUT" &
READER_PID=$!
exec 7> "$WORK/in"
reader() { printf '%s\n' "$1" >&9; }
wait_for 60 "$OUT" "Logging to" || { fail "the server did not start as another user"; exit 1; }
SERVER_PID="$(cat "$WORK/server.pid")"
[ "$(stat -c %u "/proc/$SERVER_PID")" = 65534 ] || { fail "the server does not run as uid 65534"; exit 1; }

type_lines "Exec host.cfg"
wait_for 30 "$OUT" "Server listening on" || { fail "host.cfg did not start the game server"; exit 1; }
find_hosted_lobby
CLIENT_SECONDS=200
start_client a
start_client b
wait_joined a b

# check_records (the library) holds each client to the server's entity records at their rate: a
# server held by its output would fall silent for as long as nobody reads.

# The reader stops; 4,000 typed lines give far more answers than the pipe holds, then the match
# starts, and its players cannot die while it is watched.
# (Typed from a process of its own: a server held by its output reads no more input, and the
# typing would wait on it.)
reader "stop"
{
    for i in $(seq 4000); do echo "Dedicated.MatchInfo"; done
    printf '%s\n' "Dedicated.StartMatch" "Cheat.Player.ImmunityToDamage 1"
} >&7 &
TYPIST_PID=$!
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" ||
    { fail "START_MATCH did not reach both clients while nobody read the server's output"; exit 1; }
PLAY_FROM="$(awk -v id="$START_MATCH" 'index($0, id) { print $1; exit }' "$WORK/a/out")"
wait "$TYPIST_PID"
TYPIST_PID=""
# Every answer is in the mirror, though none could reach the reader.
wait_for 60 "$WORK/logfiles/dedicated_console.txt" "Map time limit: 600 seconds" 4000 ||
    fail "the console mirror holds $(grep -caF "Map time limit: 600 seconds" "$WORK/logfiles/dedicated_console.txt") of the 4000 answers"
# The match runs on for a while with nobody reading (the stall is the point: a sleep).
sleep 6
PLAY_TO="$(date +%s%3N)"
check_records "$PLAY_FROM" "$PLAY_TO" "in the match started while nobody read the server's output"
grep -qaF "Map time limit: 600 seconds" "$OUT" && [ "$(grep -caF "Map time limit: 600 seconds" "$OUT")" -ge 4000 ] &&
    fail "the reader that stopped got every answer: it did not stop"

# The reader reads again: it is told what it missed, and the console answers.
reader "read"
wait_for 30 "$OUT" "console lines not shown: the output was not read; see dedicated_console.txt)" ||
    fail "the reader was not told of the lines it missed"
answers="$(grep -caF "Map time limit" "$OUT")"
type_lines "Dedicated.MatchInfo"
wait_for 30 "$OUT" "Map time limit" $((answers + 1)) || fail "the console did not answer once the reader read again"
type_lines "Quit"
wait_for 30 "$OUT" "Bye!" || fail "Quit did not end the server"
end_clients
exec 7>&-
wait "$READER_PID" 2> /dev/null
READER_PID=""
SERVER_PID=""

# The same user's server in the foreground of a terminal root made (a pseudo-terminal it cannot open
# again by its name), which stops reading: 2,000 typed lines are all answered in the mirror, and once
# the terminal reads again it is told what it missed and Quit ends the server with 0.
mkdir -p "$WORK/tty_logs"
chmod 777 "$WORK/tty_logs"
hold_game_port
python3 - "$WORK/tty_logs" ./bin/talmor_server "-port=$GAME_PORT" > "$WORK/tty_result" 2>&1 << 'PYEOF'
import os, pty, sys, time
logs = sys.argv[1]
pid, master = pty.fork()
if pid == 0:
    os.execv("/usr/bin/env", ["env", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + sys.argv[2:] +
             ["-logdir=" + logs])
os.set_blocking(master, False)
def read_until(text, seconds):
    seen, end = b"", time.time() + seconds
    while time.time() < end and text not in seen:
        try:
            seen += os.read(master, 65536)
        except BlockingIOError:
            time.sleep(0.05)
        except OSError:
            break
    return text in seen
if not read_until(b"Logging to", 60):
    print("no start"); sys.exit(0)
def answered():
    try:
        return open(logs + "/dedicated_console.txt", errors="replace").read().count("Map time limit")
    except OSError:
        return 0
# Typed 50 lines at a time, each batch once the mirror holds the answers of the one before (a
# terminal's input queue takes a few kilobytes): a server held by its output answers no more.
typed, end = 0, time.time() + 90
while typed < 2000 and time.time() < end:
    if answered() < typed:
        time.sleep(0.02)
        continue
    for _ in range(50):
        os.write(master, b"Dedicated.MatchInfo\r")
    typed += 50
while answered() < typed and time.time() < end:
    time.sleep(0.05)
print("typed", typed, "answered", answered())
print("told", read_until(b"console lines not shown: the output was not read", 30))
os.write(master, b"Quit\r")
end = time.time() + 30
while time.time() < end:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        print("ended", os.waitstatus_to_exitcode(status)); break
    read_until(b"\0", 0.2)
else:
    os.kill(pid, 9); print("ended never")
PYEOF
grep -qx "typed 2000 answered 2000" "$WORK/tty_result" ||
    fail "the server held by a terminal it cannot open again: $(tr '\n' ' ' < "$WORK/tty_result")"
grep -qx "told True" "$WORK/tty_result" || fail "the terminal was not told what it missed: $(tr '\n' ' ' < "$WORK/tty_result")"
grep -qx "ended 0" "$WORK/tty_result" || fail "Quit at the terminal did not end the server with 0: $(tr '\n' ' ' < "$WORK/tty_result")"

# The same user without a home, its server in a folder it may only read: one line names the folder
# its data (the ban list) would take and what to do, and nothing is reported.
mkdir -p "$WORK/ro/bin" "$WORK/ro_logs"
ln "$WORK/bin/talmor_server" "$WORK/ro/bin/talmor_server" 2> /dev/null || cp "$WORK/bin/talmor_server" "$WORK/ro/bin/"
for folder in DLCData envs fonts Text; do [ -e "$WORK/$folder" ] && ln -s "$WORK/$folder" "$WORK/ro/$folder"; done
cp "$WORK/host.cfg" "$WORK/ro/host.cfg"
chmod 755 "$WORK/ro"
chmod 777 "$WORK/ro_logs"
hold_game_port
mkfifo "$WORK/ro_in"
timeout 120 setpriv --reuid=65534 --regid=65534 --clear-groups env -u XDG_DATA_HOME HOME=/nonexistent \
    "$WORK/ro/bin/talmor_server" "-port=$GAME_PORT" "-logdir=$WORK/ro_logs" < "$WORK/ro_in" > "$WORK/ro_out" 2> "$WORK/ro_err" &
SERVER_PID=$!
exec 6> "$WORK/ro_in"
echo "Exec host.cfg" >&6
wait_for 60 "$WORK/ro_out" "Server listening on" || fail "the server without a home did not host"
echo "Quit" >&6
wait_for 30 "$WORK/ro_out" "Bye!" || fail "the server without a home did not quit"
exec 6>&-
wait "$SERVER_PID" 2> /dev/null
SERVER_PID=""
plain < "$WORK/ro_out" | grep -aA1 "^No ban list: this user may not make its folder (set XDG_DATA_HOME to one it can write" |
    tail -n 1 | grep -qxF "  $WORK/ro/userdata/TLMR dedicated server" ||
    fail "a user without a home was not told where its data would go: $(plain < "$WORK/ro_out" | grep -aA1 "ban list")"
grep -aq "appdata folder" "$WORK/ro_err" "$WORK/ro_logs/Assert!.txt" && fail "the folder it may not make was reported as a fault"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server_other_user_output_test: all checks passed"
