#!/bin/bash
# The script tests' "kill" (tests/scripts/lib/server_reports.sh) signals only processes the
# test's shell started: its children and theirs, by number or by job, with any signal; a number
# that belongs to a process the shell did not start (here one whose starter has gone, so that it
# now hangs from another parent, as a process of another test does) is left alone and answers
# as a process already gone.
# Usage: own_processes_test.sh [anything: the arguments every script test is given]
set -u
WORK="$(mktemp -d /tmp/own_processes_test.XXXXXX)"
FOREIGN=""
cleanup() {
    [ -n "$FOREIGN" ] && builtin kill "$FOREIGN" 2> /dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_reports.sh"
FAILURES=0
fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}
alive() { builtin kill -0 "$1" 2> /dev/null; }

sleep 60 &
CHILD=$!
( sleep 60 & echo $! > "$WORK/grandchild"; wait ) &
SUBSHELL=$!
( sleep 60 & echo $! > "$WORK/foreign" ) # the subshell ends at once: its sleep is another's
sleep 60 &
BY_JOB=$!
for _ in $(seq 50); do [ -s "$WORK/grandchild" ] && [ -s "$WORK/foreign" ] && break; sleep 0.1; done
GRANDCHILD="$(cat "$WORK/grandchild")"
FOREIGN="$(cat "$WORK/foreign")"
for _ in $(seq 50); do [ "$(awk '{ print $4 }' "/proc/$FOREIGN/stat")" != "$$" ] && break; sleep 0.1; done

kill -0 "$CHILD" 2> /dev/null || fail "a child's liveness was not answered"
kill -0 "$FOREIGN" 2> /dev/null && fail "another's process was reported as this test's"
kill "$FOREIGN" 2> /dev/null && fail "the kill of another's process was reported done"
kill -KILL "$FOREIGN" 2> /dev/null
alive "$FOREIGN" || fail "another's process was signalled"
kill -TERM "$GRANDCHILD" 2> /dev/null || fail "the kill of a process a child started was refused"
kill "$CHILD" "$FOREIGN" 2> /dev/null || fail "a kill of a child and another's process was refused"
kill %3 2> /dev/null || fail "the kill of a job was refused"
wait "$CHILD" "$SUBSHELL" "$BY_JOB" 2> /dev/null
for pid in "$CHILD" "$GRANDCHILD" "$BY_JOB"; do
    alive "$pid" && fail "process $pid of this test was not signalled"
done
alive "$FOREIGN" || fail "another's process was signalled with a child"
kill "$CHILD" 2> /dev/null && fail "the kill of an ended child was reported done"

[ "$FAILURES" -eq 0 ] && echo "own processes test passed"
exit "$FAILURES"
