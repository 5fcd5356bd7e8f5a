#!/bin/bash
# A soldier's Attach decorator on the real server binary, in a hosted match on the generated
# "TestLevel9": the german soldier 8300's tree is an Attach decorator whose parent is the crate
# 8301 (at the crate's marker "TestLevel9_CrateTop"), over a True that keeps running. The test
# client receives the link with physics (180, 8 bytes: the crate's GUID and the marker's hash)
# from the soldier while its tree runs, and no unlink; once the client names the level action
# whose block gives the soldier another tree (122, mode 1), the decorator stops and the client
# receives the unlink (183) from the soldier.
# Usage: server_soldier_attach_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SOLDIER_ATTACH_TEST_INNER:-}" ]; then
    SERVER_SOLDIER_ATTACH_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server soldier attach test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_soldier_attach_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SOLDIER_ATTACH_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's soldier, crate and action (tools/leveldata/talmor_leveldata_soldiermovement.h).
SOLDIER=8300
# Little-endian: the crate's GUID 8301 (0x206d), then the hash of "TestLevel9_CrateTop" (0xd0a44faa).
LINK_DATA="6d200000aa4fa4d0"
RETREE_ACTION=51a78940
NO_ACTION=51a7fffe

start_server_on_pipe
host_level 2 TestLevel9
# Actions named in the first moments of the match may come before the server plays it: an
# action no trigger answers goes first, and the tree change is named twice (its trigger answers
# once). The wait leaves the tree time to run with the soldier linked.
start_client a --received 180 --received 183 --action-wait 25 --action "$NO_ACTION" \
    --action "$RETREE_ACTION" --action "$RETREE_ACTION"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

CLIENT_OUT="$WORK/a/out"
wait_for 60 "$CLIENT_OUT" "received id 180 " || fail "the client received no link: $(tail -3 "$CLIENT_OUT")"
grep -qaiE "received id 180 class [0-9]+ size 8 from $SOLDIER to 2 data $LINK_DATA" "$CLIENT_OUT" ||
    fail "the client received no link of the soldier to the crate: $(grep -a "received id 180" "$CLIENT_OUT" | tail -3)"
wait_for 60 "$CLIENT_OUT" "action $RETREE_ACTION sent" || fail "the client did not name the tree change"
wait_for 20 "$CLIENT_OUT" "received id 183 " || fail "the client received no unlink after the tree change"
grep -qaE "received id 183 class [0-9]+ size 0 from $SOLDIER to 2 " "$CLIENT_OUT" ||
    fail "the client received no unlink of the soldier: $(grep -a "received id 183" "$CLIENT_OUT" | tail -3)"
# In order: the link, the tree change named, then the unlink; one of each.
python3 - "$CLIENT_OUT" "$SOLDIER" "$RETREE_ACTION" << 'PY' || fail "the link, the tree change and the unlink came out of order"
import re, sys
# Each line starts with the client's clock.
lines = [re.sub(r"^[0-9]+ ", "", l) for l in open(sys.argv[1], errors="replace").read().splitlines()]
soldier, action = sys.argv[2], sys.argv[3]
links = [i for i, l in enumerate(lines) if l.startswith("received id 180 ") and f" from {soldier} " in l]
unlinks = [i for i, l in enumerate(lines) if l.startswith("received id 183 ") and f" from {soldier} " in l]
named = [i for i, l in enumerate(lines) if l == f"action {action} sent"]
sys.exit(0 if len(links) == 1 and len(unlinks) == 1 and named and links[0] < named[0] < unlinks[0] else 1)
PY
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "Attach() - failed to get owner" "$ASSERTS" 2> /dev/null && fail "the decorator found no owner"
grep -qaF "Vesk_Brain::ShutdownStatic" "$ASSERTS" 2> /dev/null && fail "behaviours were left at Quit"

[ "$FAILURES" -eq 0 ] && echo "server soldier attach test passed"
exit "$FAILURES"
