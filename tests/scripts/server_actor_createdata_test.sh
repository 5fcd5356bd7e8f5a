#!/bin/bash
# Two game clients in a match on the real server: every actor's create message that reaches a
# client carries the game physical object's part, then the actor's 25 fields in their order with
# the inventory's client-create block in its place (ammunition records; groups with kind,
# selection and default; items with class and hash), and nothing after the last field; the
# players' actors carry their player flag, their player's GUID and no fidget override. The
# server's own client copies read the same data without a report of unread bytes.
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

install_server "$SERVER" "$DATA" "$WORK"

wait_all() { # seconds pattern files...
    local end=$((SECONDS + $1)) pattern="$2" missing file
    shift 2
    while [ "$SECONDS" -lt "$end" ]; do
        missing=0
        for file in "$@"; do grep -qaF -- "$pattern" "$file" 2> /dev/null || missing=1; done
        [ "$missing" -eq 0 ] && return 0
        sleep 0.1
    done
    return 1
}

mkdir -p "$WORK/a" "$WORK/b"
mkfifo "$WORK/in"
./bin/talmor_server < "$WORK/in" > "$WORK/out" 2> "$WORK/err" &
PIDS=($!)
exec 7> "$WORK/in"
printf '%s\n' "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host" >&7
wait_all 30 "Hosting on UDP" "$WORK/out" || fail "the server did not host"
LOBBY_PORT="$(grep -ao "lobby TCP [0-9]*" "$WORK/out" | head -1 | awk '{ print $3 }')"
GAME_PORT="$(grep -ao "Hosting on UDP [0-9]*" "$WORK/out" | head -1 | awk '{ print $4 }')"
# The players' actors reach the clients first through their records; each client then asks both
# actors (the first two GUIDs the server gives out) for their create messages.
for c in a b; do
    (cd "$WORK/$c" && exec "$CLIENT" "$LOBBY_PORT" "$GAME_PORT" 40 --send-on-start \
        --send rawto:10000000:9c: --send rawto:10000001:9c: > out 2> err) &
    PIDS+=($!)
done
wait_all 20 " lobby name " "$WORK/a/out" "$WORK/b/out" || fail "the clients did not join the lobby"
printf '%s\n' "Dedicated.StartMatch" >&7
wait_all 40 " id 32862 " "$WORK/a/out" "$WORK/b/out" || fail "a client did not get the match start"
wait_all 20 " id 153 class 32769 " "$WORK/a/out" "$WORK/b/out" || fail "a client got no actor's create message"
sleep 1
printf 'Quit\n' >&7
exec 7>&-
for pid in "${PIDS[@]:1}"; do kill "$pid" 2> /dev/null; done
wait
PIDS=()

# Decodes each actor create message a client logged ("... id 153 class 32769 or 32770 ... data HEX").
check_creates() { # client output
    python3 - "$1" << 'PY'
import re, struct, sys
BASE = 103  # the game physical object's part
lines = [l for l in open(sys.argv[1], errors="replace") if re.search(r" id 153 class (32769|32770) ", l)]
players = set()
for line in lines:
    data = bytes.fromhex(line.split(" data ")[1].strip())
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
        for _ in range(ammo):
            take("II?")
        groups, = take("i")
        kinds = []
        for _ in range(groups):
            left_out, = take("?")
            if left_out:
                continue
            ghash, kind, count, selected, default = take("IiIII")
            kinds.append(kind)
            if count:
                raise ValueError("items in a loadout without items")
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
if not {1001, 1002} <= players:
    print("players' actors seen for %s of %d actor creates" % (sorted(players), len(lines))); sys.exit(1)
print("%d actor creates read" % len(lines))
PY
}
for c in a b; do
    RESULT="$(check_creates "$WORK/$c/out")" || fail "client $c: $RESULT"
done
grep -qaF "Failed to read all data in client creation chunk" "$WORK"/logfiles*/*.txt "$WORK/out" 2> /dev/null &&
    fail "the server's client copies left create data unread: $(grep -ahF "Failed to read all data" "$WORK"/logfiles*/*.txt | head -2)"
grep -qa "AddressSanitizer\|runtime error" "$WORK/err" && fail "the server faulted: $(grep -a -m3 "AddressSanitizer\|runtime error" "$WORK/err")"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s); work folder $WORK"; exit 1; }
echo "server actor create data test passed"
