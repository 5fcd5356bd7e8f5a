#!/bin/bash
# Console answers an operator can rely on, typed at the real server binary: "IP" names the address
# -ip= binds, the time-out the README gives the operator ("Network.TimeoutMilliseconds") is set
# and shown when typed, and a typed "Exec" of a file that cannot be read says why. A mistake in a
# file run by Exec names the file and line before the answer the same line gets typed, and is
# said whole however deep the file's folder (carried onto the lines after it); an
# operator's mistakes (those, a malformed command line) write no assertion report, and a run that
# reports nothing leaves no Assert!.txt. A second server given a log folder a running one uses is
# refused with status 1 and touches none of the first one's logs; the folder is free again once
# the first is gone, however it ended.
# Usage: server_console_answers_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
if [ -z "${SERVER_CONSOLE_ANSWERS_TEST_INNER:-}" ]; then
    SERVER_CONSOLE_ANSWERS_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi
SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
WORK="$(mktemp -d /tmp/server_console_answers_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
install_server "$SERVER" "$DATA" "$WORK"
OUT="$WORK/out"

printf '%s\n' "IP" "Network.TimeoutMilliseconds 5000" "Network.TimeoutMilliseconds" "Exec nosuch.cfg" "Quit" |
    timeout 60 ./bin/talmor_server -ip=127.0.0.1 -logdir=logs > "$OUT" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the server ended with $rc after Quit"
expect_answer "$OUT" "IP" "IP: 127.0.0.1"
grep -qaF "Invalid command or variable 'Network.TimeoutMilliseconds'" "$OUT" &&
    fail "the typed Network.TimeoutMilliseconds was called an invalid variable"
answer "$OUT" "Network.TimeoutMilliseconds" | grep -qF "5000" ||
    fail "Network.TimeoutMilliseconds did not show the 5000 typed: '$(answer "$OUT" "Network.TimeoutMilliseconds")'"
answer "$OUT" "Exec nosuch.cfg" | grep -qxF 'Cannot read the configuration file "nosuch.cfg": No such file or directory.' ||
    fail "the failed Exec did not say why: '$(answer "$OUT" "Exec nosuch.cfg")'"

# The same mistakes from a file and typed: the file's refusal is the typed one behind "<file>:<line>: ".
MISTAKES=('MapRotation.AddMap "Quarry" COOP TL=abc' "Dedicated.MaxPlayers abc" "Dedicated.PauseLimitSeconds 99999"
    "Frontend.Lobby.FriendlyFire maybe" "Dedicated.Hots")
{
    echo "// an operator's settings, one mistake a line from line 2"
    printf '%s\n' "${MISTAKES[@]}"
} > ops.cfg
OUT="$WORK/mistakes"
printf '%s\n' "Exec ops.cfg" "${MISTAKES[@]}" "Quit" | timeout 60 ./bin/talmor_server -logdir=mistakes_logs > "$OUT" 2> "$WORK/mistakes.err"
rc=$?
[ "$rc" -eq 0 ] || fail "the server ended with $rc after Quit"
expect_answer "$OUT" 'MapRotation.AddMap "Quarry" COOP TL=abc' "Invalid timelimit." "Map Quarry not added."
expect_answer "$OUT" "Dedicated.MaxPlayers abc" "Dedicated.MaxPlayers: ERROR: Invalid parameter (requires an integer)."
expect_answer "$OUT" "Dedicated.Hots" "Invalid command or variable 'Dedicated.Hots'."
line=2
for mistake in "${MISTAKES[@]}"; do
    typed="$(answer "$OUT" "$mistake")"
    [ -n "$typed" ] || fail "'$mistake' typed got no answer"
    # Each refusal line of the file's answer; a help line after it (an allowed range) is as typed.
    expected="$(printf '%s\n' "$typed" | sed -E "/^Allowed range/! s|^|ops.cfg:$line: |")"
    got="$(answer "$OUT" "Exec ops.cfg" | grep -aF -A1 "ops.cfg:$line: " | grep -av '^--$' |
        grep -av "^ops.cfg:$((line + 1)): ")"
    [ "$got" = "$expected" ] || fail "line $line of ops.cfg ('$mistake') answered '$got', not '$expected'"
    line=$((line + 1))
done
# Lines only a file reaches (the menus' own items) refuse an index out of their range the same way.
printf '%s\n' "Frontend.SinglePlayer.MissionSelect.SetMissionIndex 99" "Frontend.SinglePlayer.Challenge.MapIndex 100" \
    "Frontend.SinglePlayer.Challenge.OnDeInit" "Exec nosuch.cfg" > menus.cfg
printf '%s\n' "Exec menus.cfg" "Quit" | timeout 60 ./bin/talmor_server -logdir=mistakes_logs2 > "$WORK/menus" 2>> "$WORK/mistakes.err"
MENUS="$(answer "$WORK/menus" "Exec menus.cfg")"
grep -qxF "menus.cfg:1: No mission 99: the missions are 0 to 10." <<< "$MENUS" &&
    grep -qE "^menus.cfg:3: No challenge map 100 in this game type \([0-9]+ maps\); none chosen\.$" <<< "$MENUS" ||
    fail "the menus' indexes out of range were not refused with their file and line: '$MENUS'"
grep -qxF 'menus.cfg:4: Cannot read the configuration file "nosuch.cfg": No such file or directory.' <<< "$MENUS" ||
    fail "a file's Exec of a file that cannot be read did not name its line: '$MENUS'"
[ ! -e mistakes_logs2/Assert!.txt ] || fail "an index out of a menu's range wrote $(head -c 300 mistakes_logs2/Assert!.txt)"
grep -aF "Assertion failed" "$WORK/mistakes.err" && fail "an operator's mistake was an assertion report"
[ ! -e mistakes_logs/Assert!.txt ] || fail "a run with nothing reported wrote $(head -c 300 mistakes_logs/Assert!.txt)"

# A file in a deep folder, run by -exec= and by a line of that file: each refusal begins a line with its
# file and line and goes on whole over the lines after it, on standard output and in the log.
DEEP="deep/$(printf 'd%.0s' {1..40})/$(printf 'e%.0s' {1..40})"
START="$DEEP/start.cfg" # -exec= takes up to 98 characters
INNER="$DEEP/$(printf 'f%.0s' {1..25})/inner.cfg" # "Exec <file>" fills a 127-character line
mkdir -p "$(dirname "$INNER")"
printf '%s\n' "// the operator's settings" "Dedicated.MaxPlayers abc" "Exec $INNER" "Exec $DEEP/nosuch.cfg" > "$START"
printf '%s\n' 'MapRotation.AddMap "Quarry" COOP TL=abc' > "$INNER"
OUT="$WORK/deep.out"
timeout 60 ./bin/talmor_server -logdir=deep_logs -exec="$START" > "$OUT" 2> "$WORK/deep.err" < /dev/null
rc=$?
[ "$rc" -eq 1 ] || fail "a start whose file hosts nothing ended with $rc, not 1"
# The text begins a line and the lines after it, joined, give it whole.
whole() { # file text
    awk -v want="$2" '{
        if (acc != "" && index(want, acc $0) == 1) acc = acc $0
        else if ($0 != "" && index(want, $0) == 1) acc = $0
        else acc = ""
        if (acc == want) { found = 1; exit }
    } END { exit !found }' "$1"
}
answer "$OUT" "Exec $START" > "$WORK/deep.answer"
tr -d '\r' < deep_logs/dedicated_console.txt | sed -E 's/^  [0-9]{2}:[0-9]{2}:[0-9]{2} //' > "$WORK/deep.log"
for refusal in "$START:2: Dedicated.MaxPlayers: ERROR: Invalid parameter (requires an integer)." \
    "$INNER:1: Invalid timelimit." "$INNER:1: Map Quarry not added." \
    "$START:4: Cannot read the configuration file \"$DEEP/nosuch.cfg\": No such file or directory."; do
    whole "$WORK/deep.answer" "$refusal" || fail "'$refusal' was not said whole: '$(cat "$WORK/deep.answer")'"
    whole "$WORK/deep.log" "$refusal" || fail "'$refusal' did not reach dedicated_console.txt whole"
done
awk 'length($0) > 127 { exit 1 }' "$WORK/deep.answer" ||
    fail "a console line is over 127 characters: '$(cat "$WORK/deep.answer")'"
grep -aF "Assertion failed" "$WORK/deep.err" && fail "a deep folder's mistake was an assertion report"

# A malformed command line is the operator's mistake too: its reason, a failing status, no report.
timeout 30 ./bin/talmor_server -logdir=quote_logs '"unmatched' > "$WORK/quote.out" 2> "$WORK/quote.err" < /dev/null
rc=$?
[ "$rc" -ne 0 ] || fail "a command line with an unmatched quote ended with 0"
grep -qF "the command line has an unmatched double quote; not started." "$WORK/quote.err" ||
    fail "the unmatched quote was not said: $(cat "$WORK/quote.err")"
grep -aF "Assertion failed" "$WORK/quote.err" && fail "the unmatched quote was an assertion report"
for folder in logfiles quote_logs; do
    [ ! -e "$folder/Assert!.txt" ] || fail "a malformed command line wrote $folder/Assert!.txt"
done

# Two servers, one log folder: the second is refused and the first one's logs stay where it writes.
mkfifo "$WORK/first.in"
./bin/talmor_server -logdir=shared_logs < "$WORK/first.in" > "$WORK/first.out" 2> "$WORK/first.err" &
FIRST_PID=$!
exec 7> "$WORK/first.in"
wait_for 60 "$WORK/first.out" 'Logging to "shared_logs' || fail "the first server did not start"
timeout 30 ./bin/talmor_server -logdir=shared_logs > "$WORK/second.out" 2> "$WORK/second.err" < /dev/null
rc=$?
[ "$rc" -eq 1 ] || fail "a second server on the first one's log folder ended with $rc, not 1"
grep -qF 'another running server writes its logs to "shared_logs"; not started.' "$WORK/second.err" ||
    fail "the second server did not say why: $(cat "$WORK/second.err")"
[ ! -e logfile_backups ] || fail "the second server moved the first one's logs: $(ls logfile_backups)"
printf '%s\n' "Dedicated.MatchInfo" >&7
wait_for 30 shared_logs/dedicated_console.txt "Dedicated.MatchInfo" ||
    fail "the first server's console no longer reaches its own log folder"
# Killed outright, the first frees the folder: the next start takes it and keeps the first one's run.
kill -KILL "$FIRST_PID"
wait "$FIRST_PID" 2> /dev/null
exec 7>&-
printf 'Quit\n' | timeout 60 ./bin/talmor_server -logdir=shared_logs > "$WORK/third.out" 2> "$WORK/third.err"
rc=$?
[ "$rc" -eq 0 ] || fail "a server on a folder freed by a killed one ended with $rc: $(cat "$WORK/third.err")"
grep -qaF "Dedicated.MatchInfo" logfile_backups/shared_logs_*/dedicated_console.txt 2> /dev/null ||
    fail "the killed server's run was not kept in logfile_backups"

[ "$FAILURES" -eq 0 ] || exit 1
echo "server console answers test passed"
