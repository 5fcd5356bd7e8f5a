#!/bin/bash
# Cutscene attachments on the real server binary: the generated "TestLevel60" holds an active
# dynamic light (GUID 12000) and a 3 s cutscene whose hierarchy actor carries an entity
# attachment on it, attached at the start; client a names the action that starts the
# cutscene. The server's own copy of the cutscene asks the light's server entity to activate
# when the attachment attaches (the light is active already) and to deactivate when the
# cutscene's stop detaches it: both clients are told the light went out about 3 s after the
# cutscene started, and only once.
# Usage: server_cutscene_attachments_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CUTSCENE_ATTACHMENTS_TEST_INNER:-}" ]; then
    SERVER_CUTSCENE_ATTACHMENTS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server cutscene attachments test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_cutscene_attachments_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CUTSCENE_ATTACHMENTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The test clients hold none of the level's cutscenes: the controller's start message makes their engine
# build a controller of no known class.
EXPECTED_CLIENT_REPORTS=(
    "Kelto_Entity::Kelto_Entity - classification not set"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
LIGHT=12000
CONTROLLER=12001
ACTION=51a7b144
NO_ACTION=51a7b14f
started() { echo "received id 162 class 3 size 16 from $CONTROLLER to 2 "; }
went_out() { echo "entity id 2 class 71 size 0 from $LIGHT to 2 "; }
stamp() { grep -aF "$2" "$WORK/$1/out" | head -1 | cut -d' ' -f1; }

start_server_on_pipe

host_level 2 TestLevel60

CLIENT_SECONDS=60
start_client a --sent-times --received 162 --watch "$LIGHT" \
    --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" --action "$ACTION"
start_client b --sent-times --received 162 --watch "$LIGHT"
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "$(started)" || fail "client $c did not get the cutscene's start"
done
for c in a b; do
    wait_for 30 "$WORK/$c/out" "$(went_out)" || fail "client $c was not told that the light went out"
done
# A second more of the server's play, so that a second time would show.
for c in a b; do
    wait_server_seconds 1 "$WORK/$c/out" || fail "client $c did not see the server play a second more"
done
for c in a b; do
    got="$(grep -caF "$(went_out)" "$WORK/$c/out")"
    [ "$got" -eq 1 ] || fail "client $c was told $got times that the light went out, not once"
    out="$(stamp "$c" "$(went_out)")"
    start="$(stamp "$c" "$(started)")"
    delay=$((out - start))
    [ "$delay" -ge 2000 ] && [ "$delay" -le 10000 ] ||
        fail "client $c was told the light went out $delay ms after the cutscene's start, not about 3 s"
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server cutscene attachments test passed"
exit "$FAILURES"
