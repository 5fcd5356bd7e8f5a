#!/bin/bash
# Tactical routes and passive sniping on the real server binary, in a match on the generated
# "TestLevel24" (tools/leveldata/talmor_leveldata_snipers.h). A german soldier's tree plans a
# direct route between the level's two positions over its three tactical nodes under a Send
# Messages decorator whose success event tells every client machine (message 0x8001 from that
# soldier); a second soldier's plans a route of type 2, which is no route, and its failure event
# tells them the same way. A russian soldier takes up the level's sniper point and snipes
# passively: within 9 s of its start it looks round into a new direction, which reaches the
# clients as the aim direction of its actor record (bytes 92 to 104 of message 152).
# Usage: server_snipers_routes_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SNIPERS_ROUTES_TEST_INNER:-}" ]; then
    SERVER_SNIPERS_ROUTES_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server snipers routes test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_snipers_routes_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SNIPERS_ROUTES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ROUTER=9120
NO_ROUTE=9121
SNIPER=9122
# TALMOR_MSGID_SAVECHECKPOINT, which the soldiers' static-message block sends.
EVENT=32769
RECORD=152

start_server_on_pipe
host_level 2 TestLevel24
start_client a --received "$EVENT" --received "$RECORD" --sent-times
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

wait_for 60 "$WORK/a/out" "received id $EVENT class 0 size 1 from $ROUTER " ||
    fail "the direct route over the level's tactical nodes was not reported as made"
wait_for 60 "$WORK/a/out" "received id $EVENT class 0 size 1 from $NO_ROUTE " ||
    fail "the route of type 2 was not reported as failed"

# The sniper's records: its first aim direction (its facing), then a different one. Looked
# for again until they have come or the game has run on past the bound, at most 120 s (a loaded
# machine runs fewer frames).
end=$((SECONDS + 120))
while :; do
    CHECK="$(python3 - "$WORK/a/out" "$SNIPER" "$RECORD" << 'PYEOF'
import struct, sys
path, sniper, record = sys.argv[1], sys.argv[2], sys.argv[3]
# (the server's stamp, aim direction) of each of the sniper's records, and every stamp of the
# server's on what the client heard.
facings, stamps = [], set()
for line in open(path, errors="replace"):
    l = line.split()
    if len(l) < 2 or l[-2] != "sent":
        continue
    stamps.add(float(l[-1]))
    if len(l) < 12 or l[1] not in ("entity", "received") or "data" not in l:
        continue
    if l[l.index("id") + 1] != record or l[l.index("from") + 1] != sniper:
        continue
    data = bytes.fromhex(l[l.index("data") + 1])
    if len(data) >= 116:
        facings.append((float(l[-1]), struct.unpack("<3f", data[92:104])))
# The timer runs on game time, which the stamps do not carry: they are the server's clock, and a
# frame longer than 0.2 s (a loaded machine's) moves the game on by 0.2 s only. Between two
# stamps the server ran at least one frame, so the game went on by at least the gap or 0.2 s,
# whichever is less: summed over the stamps, the least game time that can have passed.
def least_game_time(t0, t1):
    marks = sorted(t for t in stamps if t0 <= t <= t1)
    return sum(min(b - a, 0.2) for a, b in zip(marks, marks[1:]))
def apart(f, g): return max(abs(x - y) for x, y in zip(f, g))
if not facings:
    print("no actor record of the sniper reached the client")
else:
    t0, first = facings[0]
    # The record carries the direction in steps of 1/255, and a sniper standing at its point
    # sends the same one in every record; the new direction is drawn anywhere in a sector, at
    # times a degree or two from the old (0.027 has been seen), so three steps tell it.
    turned = next(((t, f) for t, f in facings if apart(f, first) > 0.01), None)
    if turned is None and least_game_time(t0, max(stamps)) <= 11.0:
        print("wait")
    elif turned is None:
        print("the sniper's facing did not change in %d records over %.1f s of game time or more: %s" %
              (len(facings), least_game_time(t0, max(stamps)), first))
    # 9 s of game time at most from its start. Its first record comes before the level's fade-in,
    # during which the server sends nothing (one gap, so at most 0.2 s of it counts); the sniper
    # starts in the first frames of play, and a look round shows in a record a few frames after
    # the timer ran out: 2 s more.
    elif least_game_time(t0, turned[0]) > 11.0:
        print("the sniper first looked round after %.1f s of game time or more (%.1f s on the server's clock) after its first record" %
              (least_game_time(t0, turned[0]), turned[0] - t0))
    # A look round stays level.
    elif abs(turned[1][1]) > 0.01:
        print("the sniper's new facing is not level: %s" % (turned[1],))
PYEOF
    )"
    [ -z "$CHECK" ] || ! grep -qx "wait\|no actor record.*" <<< "$CHECK" || [ "$SECONDS" -ge "$end" ] && break
    sleep 0.5
done
[ "$CHECK" != wait ] || CHECK="the sniper's facing did not change in 120 s"
[ -z "$CHECK" ] || fail "$CHECK"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the match"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server snipers routes test passed"
exit "$FAILURES"
