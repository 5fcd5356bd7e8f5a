#!/bin/bash
# Drives the real server binary with piped input: banner, commands, a config
# file, quitting with exit code 0, a second instance's own log directory,
# start-up errors on standard error, log directories, switches, hostile piped
# lines and configuration files, signals, and start-and-quit without a leak.
# Usage: server_pipe_test.sh <path of talmor_server>
set -u

# The whole test is bounded, whatever hangs.
if [ -z "${SERVER_PIPE_TEST_INNER:-}" ]; then
    SERVER_PIPE_TEST_INNER=1 exec timeout 420 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_pipe_test.XXXXXX)"
FAILURES=0
PID_FIRST=""
cleanup() {
    [ -n "$PID_FIRST" ] && kill -9 "$PID_FIRST" 2>/dev/null
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_reports.sh"
# Started from the build folder without the game's data, with hostile lines and switches: what it
# reports for them is the test's own doing.
EXPECTED_REPORTS+=("Suspiciously we found no damage blueprints" "font '\\Fonts\\Arial_11_Bold' not loaded"
    "Hit EOF unexpectedly")
REPORT_CHECK_TEST_DEFAULT=on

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

# Waits (bounded) until a server's output shows its banner's log line.
wait_for_banner() { # output file
    local i
    for ((i = 0; i < 600; i++)); do
        grep -q "Logging to" "$1" 2>/dev/null && break
        sleep 0.1
    done
}

# 1. With -logdir everything, the assertion log's first banner included, lands in
#    the given directory, and nothing in the default one.
printf 'Quit\n' | "$BIN" -logdir=own_logs > "$WORK/out_own" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "-logdir run ended with $rc"
expect_in "$WORK/out_own" ' Logging to "own_logs/"' "-logdir banner line"
grep -q "The logfiles directory can be set using" "$WORK/out_own" && fail "-logdir hint shown with -logdir"
expect_in "$WORK/own_logs/dedicated_console.txt" "Bye!" "-logdir mirror"
if [ -f "$WORK/own_logs/Assert!.txt" ]; then
    expect_in "$WORK/own_logs/Assert!.txt" "About to prevent all subsequent asserts" "-logdir assertion banner"
fi
[ -e "$WORK/logfiles" ] && fail "a -logdir run wrote to the default log directory"

# 1b. A restart keeps the runs before it: the last run's log directory is moved to
#     logfile_backups beside it, with the backups of the runs before (five in all; the log
#     files' unit test counts them), newest last.
runs=0
for run in second third; do
    printf 'Exec no_such_%s.cfg\nQuit\n' "$run" | "$BIN" -logdir=own_logs > "$WORK/out_own_$run" 2>&1
    runs=$((runs + 1))
    backups=("$WORK"/logfile_backups/own_logs_*)
    [ "${#backups[@]}" -eq "$runs" ] && [ -d "${backups[-1]}" ] ||
        fail "$run start: not $runs backups of own_logs: ${backups[*]}"
    expect_in "${backups[-1]}/Assert!.txt" "About to prevent all subsequent asserts" "$run start: the run before's Assert!.txt"
    expect_in "${backups[-1]}/dedicated_console.txt" "Bye!" "$run start: the run before's console mirror"
done
expect_in "${backups[-1]}/dedicated_console.txt" "Failed to load config 'no_such_second.cfg'" "the newest backup is the last run's"
expect_in "$WORK/own_logs/dedicated_console.txt" "Failed to load config 'no_such_third.cfg'" "the new run's own logs"
grep -q "no_such_second" "$WORK/own_logs/dedicated_console.txt" && fail "the last run's lines stayed in the new run's mirror"

# 2. A command line with an odd number of double quotes ends at once, not with 0.
start=$(date +%s)
"$BIN" '-logdir="unbalanced' > "$WORK/out_quotes" 2>&1 < /dev/null
rc=$?
[ "$rc" -ne 0 ] || fail "unbalanced quotes ended with exit code 0"
[ $(($(date +%s) - start)) -lt 20 ] || fail "unbalanced quotes did not end at once"
grep -q "Talmor Dedicated Server" "$WORK/out_quotes" && fail "unbalanced quotes started the server"
expect_in "$WORK/out_quotes" "the command line has an unmatched double quote; not started." "unbalanced quotes reason"
# An operator's typo is no fault of the program: no assertion report anywhere.
grep -qaF "Assertion failed" "$WORK/out_quotes" && fail "unbalanced quotes were an assertion report"
[ ! -e "$WORK/logfiles/Assert!.txt" ] || fail "unbalanced quotes wrote $WORK/logfiles/Assert!.txt"

# 3. A first instance that keeps running on an open input.
mkfifo "$WORK/in_first"
exec 3<> "$WORK/in_first"
"$BIN" < "$WORK/in_first" > "$WORK/out_first" 2>&1 &
PID_FIRST=$!
wait_for_banner "$WORK/out_first"
expect_in "$WORK/out_first" ' Logging to "logfiles/"' "first instance log directory"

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
expect_in "$OUT" "      Talmor Dedicated Server" "banner"
expect_in "$OUT" "-----------------------------------------------" "banner separator"
expect_in "$OUT" " Logging to \"logfiles_${PID_SECOND}/\"" "second instance log directory"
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
wait_for_banner "$WORK/out_closed"
kill -TERM "$PID_CLOSED"
wait_for_exit "$PID_CLOSED" 60
[ "$WAITED_RC" = "0" ] || fail "closed-stdin instance ended with '$WAITED_RC' after SIGTERM"
if grep -q "Invalid command or variable" "$WORK/out_closed"; then
    fail "closed-stdin instance ran lines it was never given"
fi

# 7. Start-up errors are said on standard error, and the report of a malformed
#    command line lands in the server's folder, not in the shell's.
mkdir -p "$WORK/elsewhere"
(cd "$WORK/elsewhere" && timeout 30 "$BIN" '-logdir="unbalanced' > "$WORK/out_quote2" 2> "$WORK/err_quote2" < /dev/null)
rc=$?
[ "$rc" -ne 0 ] || fail "unbalanced quote ended with 0"
expect_in "$WORK/err_quote2" "the command line has an unmatched double quote; not started." "unbalanced quote on stderr"
# The operator's typo is its line alone: no assertion report, on standard error or in a file.
grep -qaF "Assertion failed" "$WORK/err_quote2" && fail "an unbalanced quote was also an assertion report"
[ -z "$(ls -A "$WORK/elsewhere")" ] || fail "a failed start wrote into the shell's directory: $(ls -A "$WORK/elsewhere")"
timeout 30 "$BIN" "$(printf 'x%.0s' $(seq 1 2100))" > /dev/null 2> "$WORK/err_long" < /dev/null
[ $? -ne 0 ] || fail "an over-long command line ended with 0"
expect_in "$WORK/err_long" "the command line is longer than 2047 characters; not started." "long command line on stderr"
grep -qaF "Assertion failed" "$WORK/err_long" && fail "an over-long command line was also an assertion report"

# 8. A -logdir whose parents do not exist is made, parents and all; given with its closing
#    "/", the banner names it with that one.
printf 'Quit\n' | timeout 60 "$BIN" -logdir=deep/er/logs/ > "$WORK/out_deep" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "-logdir with missing parents ended with $rc"
expect_in "$WORK/out_deep" ' Logging to "deep/er/logs/"' "-logdir with missing parents"
expect_in "$WORK/deep/er/logs/dedicated_console.txt" "Bye!" "-logdir with missing parents mirror"

# 9. A log directory that cannot be written ends start-up with its reason, for
#    a -logdir and for the default folder (which is no second instance).
as_unprivileged() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
    else
        "$@"
    fi
}
chmod 755 "$WORK" "$WORK/bin"
mkdir -p "$WORK/readonly" "$WORK/rotree/bin"
cp "$BIN" "$WORK/rotree/bin/talmor_server"
chmod 555 "$WORK/readonly" "$WORK/rotree"
if as_unprivileged test -w "$WORK/readonly"; then
    echo "SKIP: unwritable log directories (no user here is refused a write)"
else
    as_unprivileged timeout 30 "$BIN" -logdir=readonly/logs > "$WORK/out_ro" 2> "$WORK/err_ro" < /dev/null
    rc=$?
    [ "$rc" -ne 0 ] || fail "an unwritable -logdir ended with 0"
    expect_in "$WORK/err_ro" 'cannot create or write the log directory "readonly/logs": Permission denied; not started.' \
        "unwritable -logdir"
    grep -q "Logging to" "$WORK/out_ro" && fail "an unwritable -logdir was announced"
    grep -q "Process finishing with Error Value" "$WORK/err_ro" && fail "an unwritable -logdir's line was followed by an assertion"
    as_unprivileged timeout 30 "$WORK/rotree/bin/talmor_server" > "$WORK/out_rodef" 2> "$WORK/err_rodef" < /dev/null
    rc=$?
    [ "$rc" -ne 0 ] || fail "an unwritable default log folder ended with 0"
    expect_in "$WORK/err_rodef" 'cannot create or write the log directory "logfiles": Permission denied; not started. Choose one with -logdir=<dir>.' \
        "unwritable default log folder"
    grep -q "logfiles_" "$WORK/out_rodef" "$WORK/err_rodef" && fail "an unwritable folder was taken for a second instance"
fi
chmod 755 "$WORK/readonly" "$WORK/rotree"

# 10. A bind address that is none or not this machine's, a port that is none, or a switch that
#     names nothing, ends the start with its reason and 255, as the other failed starts do: the
#     server would otherwise bind every network, fail to host 10 s later, serve on a port nobody
#     asked for, or log where the operator did not ask. (10.9.9.9 is only bound, never sent to:
#     the check refuses it before any socket exists.)
for value in -ip=abc -ip=999.1.1.1 -ip=127.0.0.1x -ip= -ip=10.9.9.9 -ip=224.0.0.1 -ip=255.255.255.255 \
    -port=abc -port=12345abc -port=0 -port=70000 -port= -logdir=; do
    timeout 30 "$BIN" "$value" > "$WORK/out_switch" 2> "$WORK/err_switch" < /dev/null
    rc=$?
    [ "$rc" -eq 255 ] || fail "$value ended with $rc, not 255"
    grep -q "^talmor_server: .*; not started\.$" "$WORK/err_switch" || fail "$value: no reason on standard error: $(cat "$WORK/err_switch")"
    grep -q "Assertion failed" "$WORK/err_switch" && fail "$value: its line was followed by an assertion"
    grep -q "Logging to" "$WORK/out_switch" && fail "$value: the server started"
    case "$value" in
        -port=*) expect_in "$WORK/err_switch" "invalid port \"${value#-port=}\" for -port (a whole number from 1 to 65535)" "$value" ;;
        -ip=10.9.9.9) expect_in "$WORK/err_switch" "no interface of this machine has the address 10.9.9.9 given by -ip" "$value" ;;
    esac
done
expect_in "$WORK/err_switch" '"-logdir=" names no directory' "an empty -logdir"

# 11. Piped lines: each runs on its own (a "\\" comment swallows nothing), an
#     over-long line is refused whole, text is never an editing key, malformed
#     UTF-8 and control characters go no further than U+FFFD.
long_line="DVS.AllowFromConsole 1 $(printf 'x%.0s' $(seq 1 200)) Quit"
{
    printf '\\\\ a comment\nHelp\n'
    printf '%s\n' "$long_line"
    printf 'Help\xee\x80\x97Quit\xee\x80\x86\n'
    printf 'Exec \xc0\xafetc/passwd\n'
    printf 'Help \xe6\xbc\xa2\xe5\xad\x97\x1b[2J\n'
    printf 'DVS.AllowFromConsole\nQuit\n'
} > "$WORK/piped_lines"
timeout 60 "$BIN" -logdir=piped_logs < "$WORK/piped_lines" > "$WORK/out_piped" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "hostile piped lines: ended with $rc"
OUT="$WORK/out_piped"
expect_in "$OUT" "How to use the console:" "a line after a \\\\ line"
expect_in "$OUT" "Input line too long. Max length 127. Ignoring command DVS.AllowFromConsole 1 xxx" "over-long piped line"
expect_in "$OUT" "DVS.AllowFromConsole: false" "nothing of an over-long piped line ran"
expect_in "$OUT" "Invalid command or variable 'Help"$'\xef\xbf\xbd'"Quit"$'\xef\xbf\xbd'"'." "piped editing keys are text"
expect_in "$OUT" "Failed to load config '"$'\xef\xbf\xbd'"etc/passwd'" "an overlong / stays U+FFFD"
# A control character of a typed (or piped) line passes nothing, as from the keyboard.
expect_in "$OUT" "Command '"$'\xe6\xbc\xa2\xe5\xad\x97'"[2J' not found." "CJK and a control character"
expect_in "$WORK/piped_logs/dedicated_console.txt" "Command '"$'\xe6\xbc\xa2\xe5\xad\x97'"" "the mirror is UTF-8"
[ "$(grep -c 'Bye!' "$OUT")" -eq 1 ] || fail "piped lines quit more than once or never"
if grep -q $'\x1b' "$OUT" "$WORK/piped_logs/"*; then fail "an escape character reached the output or a log"; fi

# 12. Configuration and Run files: a byte-order mark, lines that are too long,
#     not UTF-8 or hold a 0 byte are refused alone; FIFOs, oversized files and
#     self-running files are refused.
mkdir -p "$WORK/cfgs"
{
    printf '\xef\xbb\xbfDVS.AllowFromConsole 1\n'
    printf 'DVS.AllowFromConsole 0\xc0\xaf\n'
    printf '// %s Quit\n' "$(printf 'y%.0s' $(seq 1 600))"
    printf '%s Quit\n' "$(printf 'x%.0s' $(seq 1 600))"
    printf 'Bad\x1b]0;owned\x07\x1b[2J\n'
    printf 'Exec cfgs/zero.cfg\n'
    printf 'MapRotation.AddMap "Quarry COOP\n'
    printf 'Exec cfgs/empty.cfg\n'
} > "$WORK/cfgs/hostile.cfg"
: > "$WORK/cfgs/empty.cfg"
printf 'DVS.AllowFromConsole 1\n\0Quit\n' > "$WORK/cfgs/zero.cfg"
head -c 300000 /dev/zero | tr '\0' '\n' > "$WORK/cfgs/huge.cfg"
mkfifo "$WORK/cfgs/fifo.cfg"
printf 'Run cfgs/self.txt\n' > "$WORK/cfgs/self.txt"
printf 'Exec cfgs/hostile.cfg\nDVS.AllowFromConsole\nExec cfgs/fifo.cfg\nRun cfgs/fifo.cfg\nExec cfgs/huge.cfg\nRun cfgs/self.txt\nQuit\n' |
    "$BIN" -logdir=cfg_logs > "$WORK/out_cfg" 2>&1 &
PID_CFG=$!
wait_for_exit "$PID_CFG" 60
[ "$WAITED_RC" = "0" ] || fail "hostile configuration files: ended with '$WAITED_RC'"
OUT="$WORK/out_cfg"
expect_in "$OUT" "Loaded and parsed config 'cfgs/hostile.cfg'" "byte-order mark file loads"
expect_in "$OUT" "DVS.AllowFromConsole: true" "the first line after a byte-order mark runs"
expect_in "$OUT" 'cfgs/hostile.cfg:2: Not valid UTF-8. Ignoring command DVS.AllowFromConsole 0\xc0\xaf.' \
    "a line not UTF-8, shown as its bytes"
expect_in "$OUT" "cfgs/hostile.cfg:4: Too long, max length 127. Ignoring command xxxx" "an over-long configuration line"
# A file's unknown name is its console line with the file's line, and no report beside it.
expect_in "$OUT" "cfgs/hostile.cfg:5: Invalid command or variable 'Bad" "control characters of a file"
grep -qaF "Invalid command or variable" "$WORK/cfg_logs/Assert!.txt" && fail "a file's unknown name was also a report"
expect_in "$OUT" "cfgs/zero.cfg:2: Holds a 0 byte. Ignoring the rest of the file." "a 0 byte"
expect_in "$OUT" "cfgs/hostile.cfg:7: Unmatched double quote. Ignoring command MapRotation.AddMap \"Quarry COOP." \
    "an unmatched double quote"
expect_in "$OUT" "Loaded and parsed config 'cfgs/empty.cfg'" "an empty configuration file"
grep -qaF "Must specify a valid gametype" "$OUT" && fail "a line with an unmatched double quote ran"
grep -qaE "Hit EOF unexpectedly|Failed to load config 'cfgs/empty.cfg'" "$OUT" "$WORK/cfg_logs/Assert!.txt" &&
    fail "a configuration file's 0 byte was a report, or its empty file failed to load"
expect_in "$OUT" "Failed to load config 'cfgs/fifo.cfg'" "Exec of a FIFO"
expect_in "$OUT" "    Could not find the specified file." "Run of a FIFO"
expect_in "$OUT" "Config file 'cfgs/huge.cfg' is larger than 262144 bytes." "an oversized configuration file"
expect_in "$OUT" "Files nested more than 16 deep. Ignoring 'cfgs/self.txt'." "a self-running Run file"
[ "$(grep -c 'Bye!' "$OUT")" -eq 1 ] || fail "a configuration line quit the server"
if grep -q $'\x1b' "$OUT" "$WORK/cfg_logs/"*; then fail "an escape character of a file reached the output or a log"; fi

# 12b. Each mistyped line of a configuration file is said with its line, on the console and in
#      its mirror, after any earlier refusal: the second of a file and those of a second run.
#      Lines end at a line feed, a carriage return, or both: the same file with each kind of
#      line end says the same lines.
for end in lf crlf cr; do
    case "$end" in lf) e=$'\n' ;; crlf) e=$'\r\n' ;; cr) e=$'\r' ;; esac
    printf '%s' "DVS.AllowFromConsole 1${e}MapRotation.AddMapp \"Quarry\" COOP${e}// a comment${e}Dedicated.MaxPlayer 2${e}" \
        > "$WORK/cfgs/typos_$end.cfg"
done
printf 'Exec cfgs/typos_lf.cfg\nExec cfgs/typos_lf.cfg\nExec cfgs/typos_crlf.cfg\nExec cfgs/typos_cr.cfg\nQuit\n' |
    timeout 60 "$BIN" -logdir=typo_logs > "$WORK/out_typos" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "mistyped configuration lines: ended with $rc"
for end in lf crlf cr; do
    runs=1
    [ "$end" = lf ] && runs=2
    for typo in "2: Invalid command or variable 'MapRotation.AddMapp'" "4: Invalid command or variable 'Dedicated.MaxPlayer'"; do
        line="cfgs/typos_$end.cfg:$typo."
        [ "$(grep -cF -- "$line" "$WORK/out_typos")" -eq "$runs" ] || fail "not said at each run on the console: $line"
        [ "$(grep -cF -- "$line" "$WORK/typo_logs/dedicated_console.txt")" -eq "$runs" ] ||
            fail "not mirrored at each run: $line"
    done
done
grep -aF "Assertion failed: false: Invalid command or variable" "$WORK/out_typos" &&
    fail "a configuration file's typo wrote an assertion report beside its line"

# 13. A hang-up (the terminal closed) ends the server cleanly.
mkfifo "$WORK/in_hup"
exec 4<> "$WORK/in_hup"
"$BIN" -logdir=hup_logs < "$WORK/in_hup" > "$WORK/out_hup" 2>&1 &
PID_HUP=$!
wait_for_banner "$WORK/out_hup"
kill -HUP "$PID_HUP"
wait_for_exit "$PID_HUP" 60
exec 4>&-
[ "$WAITED_RC" = "0" ] || fail "SIGHUP ended the server with '$WAITED_RC'"
expect_in "$WORK/out_hup" "Bye!" "SIGHUP runs quit"

# 13b. Started as nohup starts it (a hang-up ignored), the server lives through a hang-up and
#      still quits on SIGTERM and SIGINT with 0. A script's background job starts with SIGINT
#      ignored, so the interrupt's server gets its default back before it starts.
for quit in TERM INT; do
    mkfifo "$WORK/in_nohup_$quit"
    exec 4<> "$WORK/in_nohup_$quit"
    (trap '' HUP && exec python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execv(sys.argv[1], sys.argv[1:])' "$BIN" -logdir="nohup_logs_$quit" < "$WORK/in_nohup_$quit" > "$WORK/out_nohup_$quit" 2>&1) &
    PID_NOHUP=$!
    wait_for_banner "$WORK/out_nohup_$quit"
    kill -HUP "$PID_NOHUP"
    sleep 1
    printf 'Help\n' >&4
    for ((i = 0; i < 100; i++)); do grep -q "How to use the console:" "$WORK/out_nohup_$quit" && break; sleep 0.1; done
    if ! kill -0 "$PID_NOHUP" 2> /dev/null; then
        fail "an ignored hang-up ended the server"
    else
        expect_in "$WORK/out_nohup_$quit" "How to use the console:" "after an ignored hang-up the console"
        kill "-$quit" "$PID_NOHUP"
        wait_for_exit "$PID_NOHUP" 60
        [ "$WAITED_RC" = "0" ] || fail "SIG$quit after an ignored hang-up ended the server with '$WAITED_RC'"
        [ "$(grep -c 'Bye!' "$WORK/out_nohup_$quit")" -eq 1 ] || fail "SIG$quit after an ignored hang-up did not quit once"
    fi
    exec 4>&-
done

# 14. Twenty plain starts and quits, not one leak report (a worker's name
#     freed after it signalled its end was reported now and then).
for i in $(seq 1 20); do
    printf 'Quit\n' | timeout 60 "$BIN" -logdir="leak_logs_$i" > /dev/null 2>&1
    if [ -e "$WORK/leak_logs_$i/Memleaks.txt" ] || grep -q "DETECTED MEMORY LEAKS" "$WORK/leak_logs_$i/debugger_output.txt"; then
        fail "start and quit $i reported a leak"
    fi
    expect_in "$WORK/leak_logs_$i/debugger_output.txt" "no leaks detected" "start and quit $i"
done

if [ "$FAILURES" -ne 0 ]; then
    echo "--- second instance output"; cat "$WORK/out_second"
    exit 1
fi
echo "server_pipe_test: all checks passed"
