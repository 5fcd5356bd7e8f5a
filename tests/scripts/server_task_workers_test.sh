#!/bin/bash
# The real server binary starts one task worker per CPU it may run on, less one (the main
# thread's): pinned to two CPUs (taskset) it runs one worker, pinned to one it runs none,
# whatever the machine has; and it still answers and quits cleanly.
# Usage: server_task_workers_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_TASK_WORKERS_TEST_INNER:-}" ]; then
    SERVER_TASK_WORKERS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v taskset > /dev/null || { echo "FAIL: no taskset to pin the server with"; exit 1; }

WORK="$(mktemp -d /tmp/server_task_workers_test.XXXXXX)"
SERVER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2> /dev/null
    [ -n "${SERVER_TASK_WORKERS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"

# The CPUs this test may use, one number a line ("0-3,8" gives 0 1 2 3 8).
allowed_cpus() {
    local part
    for part in $(grep -a '^Cpus_allowed_list:' /proc/self/status | awk '{ print $2 }' | tr ',' ' '); do
        case "$part" in
            *-*) seq "${part%-*}" "${part#*-}" ;;
            *) echo "$part" ;;
        esac
    done
}
mapfile -t CPUS < <(allowed_cpus)
[ "${#CPUS[@]}" -ge 1 ] || { echo "FAIL: no CPU list in /proc/self/status"; exit 1; }
ALL="$(IFS=,; echo "${CPUS[*]}")"

# Each worker names itself "Kelto_Task_System_<n>", which the kernel cuts to 15 characters.
WORKER_NAME="Kelto_Task_Syst"
workers_of() { # pid
    cat /proc/"$1"/task/*/comm 2> /dev/null | grep -cxF "$WORKER_NAME"
}

for case in "2 1" "1 0"; do
    set -- $case
    pinned="$1" expected="$2"
    if [ "${#CPUS[@]}" -lt "$pinned" ]; then
        echo "only ${#CPUS[@]} CPU(s) to use: the case of $pinned CPUs is left out"
        continue
    fi
    cpus="$(IFS=,; echo "${CPUS[*]:0:$pinned}")"
    folder="$WORK/pinned$pinned"
    out="$folder/out"
    mkdir -p "$folder"
    # The server inherits the shell's affinity, as under "taskset -c <cpus> talmor_server".
    taskset -pc "$cpus" $$ > /dev/null || { fail "could not pin the test to CPUs $cpus"; continue; }
    start_server_on_pipe "$folder" "$out"
    taskset -pc "$ALL" $$ > /dev/null
    # A typed line is answered only once start-up, the task system's included, is over.
    type_lines "Talmor.DisplayESRBNotices"
    if wait_for 60 "$out" "Talmor.DisplayESRBNotices:"; then
        workers="$(workers_of "$SERVER_PID")"
        [ "$workers" -eq "$expected" ] ||
            fail "on CPUs $cpus the server runs $workers task workers, not $expected"
    else
        fail "the server pinned to CPUs $cpus did not answer a typed line"
    fi
    type_lines "Quit"
    exec 7>&-
    wait "$SERVER_PID"
    rc=$?
    SERVER_PID=""
    [ "$rc" -eq 0 ] || fail "the server pinned to CPUs $cpus ended with $rc"
done

[ "$FAILURES" -eq 0 ] && echo "server task workers test passed"
exit "$FAILURES"
