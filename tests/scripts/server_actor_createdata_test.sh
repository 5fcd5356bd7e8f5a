#!/bin/bash
# Two game clients in a match on the real server: every actor's create message that reaches a
# client, sent when the player's actor spawns, carries the game physical object's part, then the
# actor's 25 fields in their order with the inventory's client-create block in its place
# (ammunition records; groups with kind, selection and default; items with class, hash and
# block, weapons adding burst, ammunition type and rounds), and nothing after the last field; the
# players' actors carry their player flag, their player's GUID and no fidget override. The
# server's own client copies read the same data without a report of unread bytes.
# Client a confirms the level's loadout with its rifle and an item of count -5: a's actor holds
# the rifle with its 90 rounds and that item, which is not infinite; b, with an empty loadout,
# holds no weapon. a's actor begins using the rifle: that message reaches b, and one stamped
# older than it does not.
# Usage: server_actor_createdata_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ACTOR_CREATEDATA_TEST_INNER:-}" ]; then
    SERVER_ACTOR_CREATEDATA_TEST_INNER=1 exec timeout 200 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_actor_createdata_test.XXXXXX)"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ACTOR_CREATEDATA_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
REPORT_CHECK_CLIENT_DIRS+=("$WORK/a" "$WORK/b")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"

mkdir -p "$WORK/a" "$WORK/b"
start_server_on_pipe "$WORK" "$WORK/out"
PIDS=("$SERVER_PID")
printf '%s\n' "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host" >&7
wait_all 30 "Hosting on UDP" "$WORK/out" || fail "the server did not host"
read_hosted_ports "$WORK/out"
# The loadout blueprint, the rifle in its rifle slot, no other weapon or rock, one item of count
# -5. Item messages carry the weapons group (0xD0CDC21C), the item and a word of transition,
# usage and quantity (7 in the first, 9 in the older one).
LOADOUT=0x51A76750,0x51A76751,0,0,0,0,1,0,0x51A76500,-5
USING=1cc2cdd05167a751
(cd "$WORK/a" && exec "$CLIENT" "$LOBBY_PORT" "$GAME_PORT" 40 --loadout "$LOADOUT" --send-on-start \
    --send "rawto:myactor:8043:${USING}00010700" --send "rawago:5:myactor:8043:${USING}00010900" > out 2> err) &
PIDS+=($!)
# Client b shows the server's stamps, by which the test waits for a stretch of its play.
(cd "$WORK/b" && exec "$CLIENT" "$LOBBY_PORT" "$GAME_PORT" 40 --sent-times > out 2> err) &
PIDS+=($!)
wait_all 20 " lobby name " "$WORK/a/out" "$WORK/b/out" || fail "the clients did not join the lobby"
printf '%s\n' "Dedicated.StartMatch" >&7
wait_all 40 " id 32862 " "$WORK/a/out" "$WORK/b/out" || fail "a client did not get the match start"
wait_all 20 " id 153 class 32769 " "$WORK/a/out" "$WORK/b/out" || fail "a client got no actor's create message"
wait_all 20 "rawago " "$WORK/a/out" || fail "client a did not send its item messages"
# The item use reaches b in the frame after the server reads it, with the older one, had it been
# let through: b is given a second of the server's play more. (Whether it came is checked below.)
wait_for_match 60 "$WORK/b/out" " id 32835 .* data ${USING}00010700" || true
wait_server_seconds 1 "$WORK/b/out" || fail "the server did not play on: no message stamped a second later"
printf 'Quit\n' >&7
exec 7>&-
for pid in "${PIDS[@]:1}"; do kill "$pid" 2> /dev/null; done
wait
PIDS=()

# Decodes each actor create message a client logged ("... id 153 class 32769 or 32770 ... data HEX").
check_creates() { # client output, player GUID of client a
    python3 - "$1" "$2" << 'PY'
import re, struct, sys
BASE = 103  # the game physical object's part
RIFLE, ROUNDS, GRENADE, WEAPONS_KIND = 0x51A76751, 0x51A76752, 0x51A76500, 0
lines = [l for l in open(sys.argv[1], errors="replace") if re.search(r" id 153 class (32769|32770) ", l)]
player_a = int(sys.argv[2])
players = set()
for line in lines:
    data = bytes.fromhex(line.split(" data ")[1].split()[0])
    p = BASE
    def take(fmt):
        global p
        v = struct.unpack_from("<" + fmt, data, p)
        p += struct.calcsize("<" + fmt)
        return v
    try:
        take("3f"); take("3f"); take("40s")                 # movement, aim, anim sequence
        guid, = take("I"); ground, player, temp_ai, corpse = take("B???")
        take("I"); take("??"); take("II"); take("3I")       # appearance, flags, speed, stance, skins
        ammo, = take("I")
        stores = [take("II?") for _ in range(ammo)]
        groups, = take("i")
        kinds, weapons, infinite, items = [], [], [], []
        for _ in range(groups):
            left_out, = take("?")
            if left_out:
                continue
            ghash, kind, count, selected, default = take("IiIII")
            kinds.append(kind)
            for _ in range(count):
                iclass, ihash, usage, word, quantity, most, endless = take("iIIIII?")
                if kind == WEAPONS_KIND:
                    burst, ammo_type, rounds = take("III")
                    weapons.append((ihash, ammo_type))
                else:
                    items.append(ihash)
                    if endless:
                        infinite.append(ihash)
        fidget, = take("I")
        take("II"); take("III"); take("I"); take("??"); take("II")
    except (struct.error, ValueError) as e:
        print("malformed create of %d bytes: %s" % (len(data), e)); sys.exit(1)
    if p != len(data):
        print("create of %d bytes ends at %d" % (len(data), p)); sys.exit(1)
    if any(k not in (0, 1) for k in kinds):
        print("groups of kinds %s" % kinds); sys.exit(1)
    if player:
        if fidget != 0xFFFFFFFF:
            print("a player's actor with fidget override %08x" % fidget); sys.exit(1)
        players.add(guid)
        if guid == player_a and weapons != [(RIFLE, ROUNDS)]:
            print("a's actor holds weapons %s, not its confirmed rifle" % [(hex(w), hex(t)) for w, t in weapons]); sys.exit(1)
        if guid != player_a and weapons:
            print("b's actor holds weapons %s after an empty loadout" % [(hex(w), hex(t)) for w, t in weapons]); sys.exit(1)
        if infinite:
            print("player %d's actor holds infinite items %s" % (guid, [hex(i) for i in infinite])); sys.exit(1)
        if guid == player_a and stores != [(ROUNDS, 90, False)]:
            print("a's actor stores ammunition %s, not the loadout's 90 rifle rounds" % stores); sys.exit(1)
        if guid == player_a and GRENADE not in items:
            print("a's actor holds items %s, not its confirmed grenade" % [hex(i) for i in items]); sys.exit(1)
if not {1001, 1002} <= players:
    print("players' actors seen for %s of %d actor creates" % (sorted(players), len(lines))); sys.exit(1)
print("%d actor creates read" % len(lines))
PY
}
PLAYER_A="$(grep -ao " guid [0-9]*" "$WORK/a/out" | head -1 | awk '{ print $2 }')"
for c in a b; do
    RESULT="$(check_creates "$WORK/$c/out" "${PLAYER_A:-0}")" || fail "client $c: $RESULT"
done
# a's actor is the one a sent its item messages to.
ACTOR_A="$(grep -ao "rawto [0-9]* 8043" "$WORK/a/out" | head -1 | awk '{ print $2 }')"
grep -qaE " id 32835 class [0-9]+ size 12 from ${ACTOR_A:-none} .* data ${USING}00010700" "$WORK/b/out" ||
    fail "a's actor's item use did not reach b"
grep -qaE " id 32835 .* data ${USING}00010900" "$WORK/b/out" && fail "the older item use reached b"
grep -qaF "Failed to read all data in client creation chunk" "$WORK"/logfiles*/*.txt "$WORK/out" 2> /dev/null &&
    fail "the server's client copies left create data unread: $(grep -ahF "Failed to read all data" "$WORK"/logfiles*/*.txt | head -2)"
grep -qa "AddressSanitizer\|runtime error" "$WORK/err" && fail "the server faulted: $(grep -a -m3 "AddressSanitizer\|runtime error" "$WORK/err")"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s); work folder $WORK"; exit 1; }
echo "server actor create data test passed"
