#!/bin/bash
# The collision and skin effects on the real server binary. Their console items: the decal-size
# setting of the collision effects answers its default and refuses a value beyond its range;
# the skin effects' forced transition value refuses one beyond 2 and the bone particles are
# enabled by default. Then a co-op match of the generated "TestLevel78", whose physics object
# (GUID 12950) falls onto the floor as the match starts (a client names the action that
# activates it): its collision-effect blueprint's
# particle effect and sound reach both test clients in a collision-effect update (message 204,
# which the server addresses to every other client machine, so that each arrives from the server
# to the client machine itself, 1) within a second of the contact, as an entry
# of the object against the world of kind 0; no entry of kind 3 or 4 is ever sent.
# Usage: server_collision_skin_effects_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_COLLISION_SKIN_EFFECTS_TEST_INNER:-}" ]; then
    SERVER_COLLISION_SKIN_EFFECTS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server collision and skin effects test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_collision_skin_effects_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_COLLISION_SKIN_EFFECTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
# The level's falling object, its blueprint's particle effect and sound
# (tools/leveldata/talmor_leveldata_collisioneffects.h).
OBJECT=12950
PFX_TEMPLATE=$((0x51A7B269))
SOUND=$((0x51A7B26B))
CLIENTUPDATE_ID=152
OBJECT_CLASS=7
FALL_ACTION=51a7b26c
NO_ACTION=51a7fffe

expect_line_after() { # file line-typed expected-next-line
    grep -A1 -xF -- "> $2" "$1" | tail -n 1 | grep -qF -- "$3" || fail "'$2' is not answered by '$3'"
}

# Every entry of client <c>'s collision-effect updates, one line each: time, from, to, then the
# entry's GUIDs, kind, sound and particle template (- when not sent). The updates are packed
# bits, high bit first; positions take the game's widths, or the engine's when those do not
# account for the message's bits.
cfx_entries() { # client
    grep -aE "received id 204 class [0-9]+ size [0-9]+ from " "$WORK/$1/out" | python3 -c '
import signal, sys

# A reader that has seen enough may stop reading.
signal.signal(signal.SIGPIPE, signal.SIG_DFL)

class Bits:
    def __init__(self, data):
        self.s = "".join("{:08b}".format(b) for b in data)
        self.p = 0
    def read(self, n):
        if self.p + n > len(self.s):
            raise ValueError("past the end")
        v = int(self.s[self.p:self.p + n], 2) if n else 0
        self.p += n
        return v

def guid(r):
    return r.read([2, 12, 18, 24][r.read(2)])

def parse(data, position_bits):
    r = Bits(data)
    entries = []
    for _ in range(r.read(5) + 1):
        if r.read(1):
            first, second, kind = r.read(14) + 100000, 0, r.read(1)
        else:
            first, second, kind = guid(r), guid(r), r.read(3)
        sound, pfx = r.read(1), r.read(1)
        position, normal, volume = sound or pfx, pfx, sound
        if not sound and not pfx:
            position, normal, volume = r.read(1), r.read(1), r.read(1)
        sound_id = r.read(32) if sound else "-"
        if volume and r.read(1):
            r.read(7)
        pfx_id = "-"
        if pfx:
            pfx_id = r.read(32)
            if r.read(1):
                r.read(16)
        if position:
            r.read(position_bits)
        if normal:
            r.read(16)
        entries.append((first, second, kind, sound_id, pfx_id))
    if not 0 <= len(r.s) - r.p < 8:
        raise ValueError("bits left over")
    return entries

for line in sys.stdin:
    words = line.split()
    data = bytes.fromhex(words[words.index("data") + 1]) if words[-1] != "data" else b""
    sender, receiver = words[words.index("from") + 1], words[words.index("to") + 1]
    entries = None
    for position_bits in (16 + 14 + 16, 16 + 12 + 16):
        try:
            entries = parse(data, position_bits)
            break
        except ValueError:
            pass
    if entries is None:
        print(words[0], sender, receiver, "unreadable", words[words.index("data") + 1])
        continue
    for e in entries:
        print(words[0], sender, receiver, *e)
'
}

# The time (ms) of client <c>'s first record of the object at rest on the floor, or nothing.
object_landed_at() { # client
    grep -aE "entity id $CLIENTUPDATE_ID class $OBJECT_CLASS size [0-9]+ from $OBJECT " "$WORK/$1/out" | python3 -c '
import struct, sys
for line in sys.stdin:
    words = line.split()
    data = bytes.fromhex(words[words.index("data") + 1])
    if len(data) >= 32 and abs(struct.unpack_from("<f", data, 24)[0]) < 0.1:
        print(words[0])
        break
'
}

start_server_on_pipe

type_lines "Talmor.CFX.MinObjectSizeForDecals" "Talmor.CFX.MinObjectSizeForDecals 101" \
    "Talmor.CFX.MinObjectSizeForDecals 50" "Talmor.CFX.MinObjectSizeForDecals" \
    "SkinEffect.TransitionValue 3" "SkinEffect.TransitionValue" "SkinEffect.PFX.Enable"
wait_for 30 "$OUT" "SkinEffect.PFX.Enable: " || fail "the console items were not answered"

host_level 2 TestLevel78

# Actions named in the first moments of the match may come before the server plays it, so
# actions no trigger answers go first and the object's action is named twice (its trigger
# answers once).
start_client a --hold 2 --action-wait 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$FALL_ACTION" \
    --action "$FALL_ACTION" --received 204
start_client b --received 204
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 40 "$WORK/a/out" "action $FALL_ACTION sent" 2 || fail "the client did not name the object's action"

# The object falls for under a second; its effect's update follows at the next send tick.
for c in a b; do
    end=$((SECONDS + 40))
    until cfx_entries "$c" | grep -qE "^[0-9]+ 0 1 $OBJECT 0 0 " || [ "$SECONDS" -ge "$end" ]; do sleep 0.5; done
done
end=$((SECONDS + 30))
until [ -n "$(object_landed_at a)" ] && [ -n "$(object_landed_at b)" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.5; done

for c in a b; do
    cfx_entries "$c" > "$WORK/$c/entries"
    grep -q . "$WORK/$c/entries" || fail "client $c got no collision-effect update: $(grep -a 'id 204' "$WORK/$c/out" | head -5)"
    grep -aF " unreadable " "$WORK/$c/entries" && fail "client $c got an update it could not read"
    grep -avE "^[0-9]+ 0 1 " "$WORK/$c/entries" && fail "client $c got an update not from the server to its machine"
    ours="$(grep -aE "^[0-9]+ 0 1 $OBJECT 0 0 " "$WORK/$c/entries" | head -1)"
    [ -n "$ours" ] || fail "client $c got no entry of the object against the world of kind 0: $(head -5 "$WORK/$c/entries")"
    read -r at _ _ _ _ _ sound pfx <<< "$ours"
    [ "${sound:-}" = "$SOUND" ] || fail "client $c: the entry's sound is ${sound:-none}, not $SOUND: $ours"
    [ "${pfx:-}" = "$PFX_TEMPLATE" ] || fail "client $c: the entry's particle effect is ${pfx:-none}, not $PFX_TEMPLATE: $ours"
    landed="$(object_landed_at "$c")"
    if [ -z "$landed" ]; then
        fail "client $c never saw the object rest on the floor"
    elif [ -n "${at:-}" ] && { [ $((at - landed)) -gt 1000 ] || [ $((landed - at)) -gt 1000 ]; }; then
        fail "client $c got the object's effect at $at, not within 1 s of its landing at $landed"
    fi
    awk '$6 == 3 || $6 == 4' "$WORK/$c/entries" | grep -q . &&
        fail "client $c got an entry of kind 3 or 4: $(awk '$6 == 3 || $6 == 4' "$WORK/$c/entries" | head -3)"
done
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$(grep -cxF -- "> Talmor.CFX.MinObjectSizeForDecals" "$OUT")" -eq 2 ] || fail "the decal size was not asked twice"
grep -A1 -xF -- "> Talmor.CFX.MinObjectSizeForDecals" "$OUT" | grep -qF "Talmor.CFX.MinObjectSizeForDecals: 0.25" ||
    fail "the decal size did not answer its default 0.25"
grep -A1 -xF -- "> Talmor.CFX.MinObjectSizeForDecals" "$OUT" | grep -qF "Talmor.CFX.MinObjectSizeForDecals: 50.0" ||
    fail "the decal size did not take 50"
expect_line_after "$OUT" "Talmor.CFX.MinObjectSizeForDecals 101" \
    "Could not set floating point variable 'Talmor.CFX.MinObjectSizeForDecals' because value specified was outside permitted range."
grep -A2 -xF -- "> Talmor.CFX.MinObjectSizeForDecals 101" "$OUT" |
    grep -qxF "Allowed range of Talmor.CFX.MinObjectSizeForDecals: [0.0,100.0]" ||
    fail "the refused decal size did not name the range 0 to 100"
expect_line_after "$OUT" "SkinEffect.TransitionValue 3" \
    "Could not set floating point variable 'SkinEffect.TransitionValue' because value specified was outside permitted range."
expect_line_after "$OUT" "SkinEffect.TransitionValue" "SkinEffect.TransitionValue: 0.0"
expect_line_after "$OUT" "SkinEffect.PFX.Enable" "SkinEffect.PFX.Enable: true"

[ "$FAILURES" -eq 0 ] && echo "server collision and skin effects test passed"
exit "$FAILURES"
