#!/bin/bash
# Nothing a client names of the level is taken once a "TestLevel1" match has ended. The operator
# ends the match ("Dedicated.EndMatch"); the moment END_LEVEL reaches client a it names the level's
# teleporter action (0x51A70070, which in play moves both players' actors 5 m on to the level's
# destinations) and takes the pickup beside it (6500, 2 m from its start). Shown: neither actor
# moves in any record either client gets in the two seconds after the end, client b is told of
# no pickup, and neither is noted (an honest machine sends them until it hears of the end).
# Usage: server_after_end_actions_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_AFTER_END_ACTIONS_TEST_INNER:-}" ]; then
    SERVER_AFTER_END_ACTIONS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server after end actions test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_after_end_actions_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
# tools/leveldata/talmor_leveldata_writer.h: the teleporter's action and the pickup, as the wire
# carries them (little-endian).
TELEPORT_ACTION=7000a751
PICKUP=64190000
PICKUP_ACQUIRED_ID=32878

start_server_on_pipe
host_level 2 TestLevel1
CLIENT_SECONDS=60
CLIENT_OPTIONS=(--sent-times)
start_client b --slot 0
wait_joined b
start_client a --slot 1 --send-on-end "raw:d6:$TELEPORT_ACTION" --send-on-end "rawto:myactor:806e:$PICKUP"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
type_lines "Cheat.Player.ImmunityToDamage 1"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play 2 s"
type_lines "Dedicated.EndMatch"
wait_all 60 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || { fail "END_LEVEL did not reach both clients"; exit 1; }
wait_for_match 30 "$WORK/a/out" "rawto [0-9]+ 806e sent size" || fail "client a did not take the pickup at the end"
# Two seconds of the server's records after the end (its actors' records go on once a second),
# where a teleport taken would show.
ended_at="$(grep -aF "$END_LEVEL" "$WORK/b/out" | head -1 | awk '{ print $NF }')"
for c in a b; do
    wait_server_stamp 2 "$ended_at" "$WORK/$c/out" || fail "client $c got no records 2 s after the end"
done
end_clients
# Both players' actors, in each client's records after END_LEVEL, stay within half a metre of their
# places in the last records before it.
for c in a b; do
    python3 - "$WORK/$c/out" << 'PYEOF' || fail "client $c: an actor moved after the end"
import struct, sys
ended, before, after = False, {}, {}
for l in open(sys.argv[1], errors="replace"):
    w = l.split()
    if " id 32774 class 0 size 16 from " in l:
        ended = True
    f = lambda k: w[w.index(k) + 1] if k in w else None
    if len(w) < 14 or not w[0][:1].isdigit() or w[1] != "entity" or f("id") != "152" or f("size") != "172":
        continue
    g = f("from")
    if int(g) < 10000000:
        continue
    place = struct.unpack_from("<3f", bytes.fromhex(f("data")), 20)
    (after if ended else before).setdefault(g, []).append(place)
if len(before) < 2:
    sys.exit("records of %d players' actors before the end, not 2" % len(before))
if not any(after.get(g) for g in before):
    sys.exit("no record of the players' actors after the end")
for g, places in before.items():
    x0, _, z0 = places[-1]
    for x, _, z in after.get(g, []):
        if ((x - x0) ** 2 + (z - z0) ** 2) ** 0.5 > 0.5:
            sys.exit("actor %s moved to (%.1f, %.1f) after the end, from (%.1f, %.1f)" % (g, x, z, x0, z0))
print("the actors %s stayed put after the end" % sorted(before))
PYEOF
done
grep -aE "^[0-9]+ entity id $PICKUP_ACQUIRED_ID " "$WORK/b/out" | grep -qa . &&
    fail "client b was told of a pickup after the end: $(grep -aE "^[0-9]+ entity id $PICKUP_ACQUIRED_ID " "$WORK/b/out" | head -1)"
grep -qaE "dropped KELTO_MSG_TRIGGER_ACTION|TALMOR_MSGID_PICKUP_ACQUIRED" "$LOG" &&
    fail "what an honest client sends at the end was noted: $(grep -aE "KELTO_MSG_TRIGGER_ACTION|PICKUP_ACQUIRED" "$LOG" | head -2)"

type_lines "Quit"
wait_for 30 "$OUT" "Bye!" || fail "Quit did not end the server"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server after end actions test passed"
