#!/bin/bash
# Nothing a client asks of the fight is taken once a Quarry match has ended. The operator ends
# the match ("Dedicated.EndMatch"); the moment END_LEVEL reaches client a it sends a pause
# (PAUSED from its player), a move of its actor 3 m off (plain player commands) and a hit claim of
# its rifle on soldier 14003. The console says the pause was refused because the match has
# ended, and says no pause; a's actor stays where it stood in every record both clients get in
# the two seconds after the end, and the soldier stays unhurt. An honest machine sends its moves
# until it hears of the end, so the dropped move is not noted.
# Usage: server_after_end_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_AFTER_END_TEST_INNER:-}" ]; then
    SERVER_AFTER_END_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server after end test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_after_end_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill -9 "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
RIFLE_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0
# Plain player commands: aim ahead, move speed 1, nothing else set, the actor at (-6, 0, 1), 3 m
# from where the second slot's actor starts (-6, 0, 4).
f32() { python3 -c 'import struct, sys; print(struct.pack("<f", float(sys.argv[1])).hex())' "$1"; }
COMMANDS="00000000000000000000803f000000000000000000000000$(f32 -6)$(f32 0)$(f32 1)"
COMMANDS+="0000000000000000000000000000803f0100000000000000000000000000000000000000"

start_server_on_pipe
type_lines "MapRotation.AddMap Quarry COOP TL=600"
host_level 2
CLIENT_SECONDS=90
CLIENT_OPTIONS=(--sent-times --hits)
start_client b --slot 0 --loadout "$RIFLE_LOADOUT"
wait_joined b
start_client a --slot 1 --loadout "$RIFLE_LOADOUT" --send-on-end "rawas:self:0:8063:" \
    --send-on-end "rawto:self:8034:$COMMANDS" --send-on-end "victim:14003:50"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
type_lines "Cheat.Player.ImmunityToDamage 1"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play 2 s"
type_lines "Dedicated.EndMatch"
wait_all 60 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || { fail "END_LEVEL did not reach both clients"; exit 1; }
wait_for_match 30 "$WORK/a/out" "rawto [0-9]+ 8034 sent size" || fail "client a did not send its move at the end"

wait_for 20 "$OUT" "pause refused: the match has ended." || fail "the pause after the end was not refused on the console"
grep -qaE "paused the match" "$OUT" && fail "a pause was taken after the end: $(grep -a "paused the match" "$OUT")"
# Two seconds of the server's records after the end (its actors' records go on once a second),
# where a move taken would show.
ended_at="$(grep -aF "$END_LEVEL" "$WORK/b/out" | head -1 | awk '{ print $NF }')"
for c in a b; do
    wait_server_stamp 2 "$ended_at" "$WORK/$c/out" || fail "client $c got no records 2 s after the end"
done
end_clients
# a's actor, in each client's records after END_LEVEL, stays within half a metre of its place
# in the last record before it; soldier 14003 is not hurt after it.
for c in a b; do
    python3 - "$WORK/$c/out" << 'PYEOF' || fail "client $c: something was taken after the end"
import struct, sys
ended, before, after, hurt = False, {}, {}, []
for l in open(sys.argv[1], errors="replace"):
    w = l.split()
    if " id 32774 class 0 size 16 from " in l:
        ended = True
    f = lambda k: w[w.index(k) + 1] if k in w else None
    if len(w) < 14 or not w[0][:1].isdigit() or w[1] != "entity" or f("id") != "152" or f("size") != "172":
        continue
    data = bytes.fromhex(f("data"))
    g = f("from")
    place = struct.unpack_from("<3f", data, 20)
    health = struct.unpack_from("<f", data, 32)[0]
    (after if ended else before).setdefault(g, []).append((place, health))
# The second slot's actor starts at (-6, 0, 4).
mine = [g for g, rs in before.items() if abs(rs[-1][0][0] + 6) < 1.0 and abs(rs[-1][0][2] - 4) < 1.0 and int(g) >= 10000000]
if not mine:
    sys.exit("no record of a's actor at (-6, 4) before the end")
if not any(after.get(g) for g in mine):
    sys.exit("no record of a's actor after the end")
for g in mine:
    x0, _, z0 = before[g][-1][0]
    for (x, _, z), _ in after.get(g, []):
        if ((x - x0) ** 2 + (z - z0) ** 2) ** 0.5 > 0.5:
            sys.exit("a's actor %s moved to (%.1f, %.1f) after the end, from (%.1f, %.1f)" % (g, x, z, x0, z0))
h0 = before.get("14003", [((0, 0, 0), 100.0)])[-1][1]
for _, h in after.get("14003", []):
    if h < h0:
        sys.exit("soldier 14003 was hurt after the end (%.1f to %.1f)" % (h0, h))
print("a's actor %s stayed put after the end; soldier 14003 at %.1f" % (mine, h0))
PYEOF
done

type_lines "Quit"
wait_for 30 "$OUT" "Bye!" || fail "Quit did not end the server"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server_after_end_test: all checks passed"
