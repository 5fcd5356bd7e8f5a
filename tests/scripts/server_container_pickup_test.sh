#!/bin/bash
# A pickup shown by a container on the real server binary. The generated "TestLevel82" holds a
# class-92 pickup (GUID 13220) whose blueprint (0x51A7B2B0) names a container: one mesh
# (0x51A7B2B1) on a one-bone skin with a ten-minute animation, in place of a skin
# (tools/leveldata/talmor_leveldata_containerpickup.h). It loads as a pickup, each of two test
# clients in the match is sent its creation once, naming that blueprint, and the run writes no
# report about the pickup, its container, the attachment that would hold it or the container
# system. (The players' machines hang the container on their pickup; this server's own client side
# is not sent a level pickup's creation, so it shows none: the unit tests show the hanging.)
# Usage: server_container_pickup_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONTAINER_PICKUP_TEST_INNER:-}" ]; then
    SERVER_CONTAINER_PICKUP_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server container pickup test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_container_pickup_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONTAINER_PICKUP_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
PICKUP=13220
PICKUP_CLASS=92
# The pickup's blueprint, little-endian, as its creation carries it.
BLUEPRINT_HEX=b0b2a751

start_server_on_pipe
host_level 2 TestLevel82
CLIENT_SECONDS=60
start_client a --projectiles
start_client b --projectiles
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

at="$(stat -c %s "$OUT")"
type_lines "Entity.GetProperty $PICKUP Classification"
wait_for 20 "$OUT" "Classification: $PICKUP_CLASS" || fail "the pickup was not loaded: $(tail -c +$((at + 1)) "$OUT")"
pattern="create id 153 class $PICKUP_CLASS size [0-9]+ from $PICKUP "
for c in a b; do
    end=$((SECONDS + 40))
    until grep -qaE "$pattern" "$WORK/$c/out" || [ "$SECONDS" -ge "$end" ]; do sleep 1; done
    created="$(grep -aE "$pattern" "$WORK/$c/out")"
    [ "$(grep -c . <<< "$created")" -eq 1 ] || fail "client $c was sent the pickup's creation $(grep -c . <<< "$created") times"
    grep -qa "$BLUEPRINT_HEX" <<< "$created" || fail "client $c: the pickup's creation names no blueprint 0x51A7B2B0: $created"
done

end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

where="kelto_containerwrapper\.cpp @ |kelto_animationattachment_containerinstance\.cpp @ |kelto_container_system\.cpp @ |"
where+="kelto_clientcontainerinstance[a-z_]*\.cpp @ |kelto_[a-z]*entity_pickupobject\.cpp @ |talmor_[a-z]*entity_pickup\.cpp @ |"
where+="kelto_physicalobject_engineattachmentsystems\.cpp @ |kelto_servercontainerinstance\.cpp @ |kelto_chunk_hierarchy\.cpp @ "
got="$(grep -caE "$where" "$ASSERTS" 2> /dev/null)"
[ "${got:-0}" -eq 0 ] || fail "the pickup and its container made ${got:-0} reports: $(grep -aE -B4 "$where" "$ASSERTS" | head -40)"
for report in "Pickup blueprint has no container or skin set!" "No animation to attach container to." \
    "Creating an identifier with an invalid unique-ID." "Failed to create container instance"; do
    got="$(grep -caF "$report" "$ASSERTS" 2> /dev/null)"
    [ "${got:-0}" -eq 0 ] || fail "'$report' was reported ${got:-0} times"
done

[ "$FAILURES" -eq 0 ] && echo "server container pickup test passed"
exit "$FAILURES"
