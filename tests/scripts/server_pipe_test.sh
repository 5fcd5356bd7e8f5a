#!/bin/bash
# Drives the real server binary with piped input: banner, commands, a config
# file, quitting with exit code 0, a second instance's own log directory, and a
# malformed command line. Usage: server_pipe_test.sh <path of talmor_server>
set -u

# The whole test is bounded, whatever hangs.
if [ -z "${SERVER_PIPE_TEST_INNER:-}" ]; then
    SERVER_PIPE_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_pipe_test.XXXXXX)"
FAILURES=0
PID_FIRST=""
cleanup() {
    [ -n "$PID_FIRST" ] && kill -9 "$PID_FIRST" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}
expect_in() { # file text description
    grep -qF -- "$2" "$1" || fail "$3: '$2' not in $1"
}

# The server works in the folder above its own: give it a layout of its own.
mkdir -p "$WORK/bin" "$WORK/config"
cp "$SERVER" "$WORK/bin/talmor_server"
BIN="$WORK/bin/talmor_server"
cd "$WORK" || exit 1

# Waits (bounded) until a process has ended; its exit code in WAITED_RC.
wait_for_exit() { # pid seconds
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        kill -9 "$1" 2>/dev/null
        WAITED_RC=timeout
    else
        wait "$1"
        WAITED_RC=$?
    fi
}

# 1. With -logdir everything, the assertion log's first banner included, lands in
#    the given directory, and nothing in the default one.
printf 'Quit\n' | "$BIN" -logdir=own_logs > "$WORK/out_own" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "-logdir run ended with $rc"
expect_in "$WORK/out_own" ' Logging to "own_logs\"' "-logdir banner line"
grep -q "The logfiles directory can be set using" "$WORK/out_own" && fail "-logdir hint shown with -logdir"
expect_in "$WORK/own_logs/dedicated_console.txt" "Bye!" "-logdir mirror"
if [ -f "$WORK/own_logs/Assert!.txt" ]; then
    expect_in "$WORK/own_logs/Assert!.txt" "About to prevent all subsequent asserts" "-logdir assertion banner"
fi
[ -e "$WORK/logfiles" ] && fail "a -logdir run wrote to the default log directory"

# 2. A command line with an odd number of double quotes ends at once, not with 0.
start=$(date +%s)
"$BIN" '-logdir="unbalanced' > "$WORK/out_quotes" 2>&1 < /dev/null
rc=$?
[ "$rc" -ne 0 ] || fail "unbalanced quotes ended with exit code 0"
[ $(($(date +%s) - start)) -lt 20 ] || fail "unbalanced quotes did not end at once"
grep -q "TLMR dedicated server" "$WORK/out_quotes" && fail "unbalanced quotes started the server"
expect_in "$WORK/logfiles/Assert!.txt" "Error in parsing commandline" "unbalanced quotes report"

# 3. A first instance that keeps running on an open input.
mkfifo "$WORK/in_first"
exec 3<> "$WORK/in_first"
"$BIN" < "$WORK/in_first" > "$WORK/out_first" 2>&1 &
PID_FIRST=$!
for ((i = 0; i < 600; i++)); do
    grep -q "Logging to" "$WORK/out_first" 2>/dev/null && break
    sleep 0.1
done
expect_in "$WORK/out_first" ' Logging to "logfiles\"' "first instance log directory"

# 4. A second instance, concurrently, with its lines piped in.
cat > "$WORK/config/test.cfg" << 'CFG'
// set by the config file
DVS.AllowFromConsole 1
CFG
printf 'Help\nListCmds\nDVS.AllowFromConsole\nExec %s\nDVS.AllowFromConsole\nQuit\n' "$WORK/config/test.cfg" |
    "$BIN" > "$WORK/out_second" 2>&1 &
PID_SECOND=$!
wait_for_exit "$PID_SECOND" 60
[ "$WAITED_RC" = "0" ] || fail "second instance ended with '$WAITED_RC' after Quit"
OUT="$WORK/out_second"
expect_in "$OUT" "TLMR dedicated server" "banner"
expect_in "$OUT" "-----------------------------------------------" "banner separator"
expect_in "$OUT" " Logging to \"logfiles_${PID_SECOND}\\\"" "second instance log directory"
[ -d "$WORK/logfiles_${PID_SECOND}" ] || fail "no directory logfiles_${PID_SECOND}"
expect_in "$OUT" "How to use the console:" "Help"
expect_in "$OUT" "Type 'listcmds' for a list of all available commands." "Help"
for name in Exec IP Help Quit; do
    grep -qx "    $name" "$OUT" || fail "ListCmds does not list $name"
done
# The variable reads false before the config file and true after it.
first=$(grep -n "^DVS.AllowFromConsole: false" "$OUT" | head -1 | cut -d: -f1)
second=$(grep -n "^DVS.AllowFromConsole: true" "$OUT" | head -1 | cut -d: -f1)
[ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ] ||
    fail "Exec of the config file did not set the variable"
expect_in "$OUT" "Bye!" "Quit"
expect_in "$WORK/logfiles_${PID_SECOND}/dedicated_console.txt" "Bye!" "console mirror"

# 5. The first instance quits through its own input.
printf 'Quit\n' >&3
wait_for_exit "$PID_FIRST" 60
[ "$WAITED_RC" = "0" ] || fail "first instance ended with '$WAITED_RC' after Quit"
PID_FIRST=""
exec 3>&-
expect_in "$WORK/out_first" "Bye!" "first instance Quit"
expect_in "$WORK/logfiles/dedicated_console.txt" "Bye!" "first instance mirror"

# 6. Started with its standard input closed (as some service managers do), the
# server reads no console lines from whatever file takes that descriptor, and
# SIGTERM still ends it cleanly.
"$BIN" -logdir="$WORK/closed_stdin_logs" > "$WORK/out_closed" 2>&1 0<&- &
PID_CLOSED=$!
for _ in $(seq 1 100); do
    grep -q "Logging to" "$WORK/out_closed" 2>/dev/null && break
    sleep 0.1
done
kill -TERM "$PID_CLOSED"
wait_for_exit "$PID_CLOSED" 60
[ "$WAITED_RC" = "0" ] || fail "closed-stdin instance ended with '$WAITED_RC' after SIGTERM"
if grep -q "Invalid command or variable" "$WORK/out_closed"; then
    fail "closed-stdin instance ran lines it was never given"
fi

if [ "$FAILURES" -ne 0 ]; then
    echo "--- second instance output"; cat "$WORK/out_second"
    exit 1
fi
echo "server_pipe_test: all checks passed"
