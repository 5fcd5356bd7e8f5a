#!/bin/bash
# The level's tank on the real server binary: two test clients in a match. Each client gets the
# tank's create message (153: not destroyed, no destroyed wheels, its turret time and two flags,
# then its guns' inventory) and its 124-byte updates (152). Client a then sends a radial request of
# 2000 damage centred in the tank with its actor as the attacker: both clients get one
# TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE (20 bytes: the position, the attacker, the instigator)
# and then updates that show the tank destroyed (1 at offset 64). A second request changes nothing.
# Usage: server_vehicles_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_VEHICLES_TEST_INNER:-}" ]; then
    SERVER_VEHICLES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server vehicles test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_vehicles_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_VEHICLES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
TANK=7450
TANK_CLASS=32791
DESTROY_VIA_EXPLOSIVE=32888

mkfifo "$WORK/in"
./bin/talmor_server < "$WORK/in" > "$OUT" 2> "$WORK/err" &
SERVER_PID=$!
exec 7> "$WORK/in"
type_lines() { printf "%s\n" "$@" >&7; }

type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || fail "hosting did not start the game server"
LOBBY_PORT="$(find_lobby_port "$PEER")"
[ "$LOBBY_PORT" -ne 0 ] || { fail "no searcher found the hosted lobby"; exit 1; }

start_client() {
    local name="$1"
    shift
    mkdir -p "$WORK/$name"
    (cd "$WORK/$name" && exec "$CLIENT" "$LOBBY_PORT" 3658 60 "$@" > out 2> err) &
    CLIENT_PIDS+=($!)
}

start_client b
wait_for 20 "$WORK/b/out" " lobby name " || fail "client b did not join the lobby"
# The blast's centre lies inside the tank's body (which rises above its origin: Y points down).
start_client a --hold 3 --send radialat:myactor:40:-2:40:2000:2:6 --send radialat:myactor:40:-2:40:2000:2:6
wait_for 20 "$WORK/a/out" " lobby name " || fail "client a did not join the lobby"
type_lines "Dedicated.StartMatch"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "entity id 153 class $TANK_CLASS size [0-9]* from $TANK " ||
        fail "client $c got no create message of the tank"
    wait_for 30 "$WORK/$c/out" "entity id 152 class $TANK_CLASS size 124 from $TANK " ||
        fail "client $c got no 124-byte update of the tank"
done
wait_for 30 "$WORK/a/out" "radial sent attacker" 2 || fail "client a did not send its requests"
ACTOR_A="$(grep -a "radial sent attacker" "$WORK/a/out" | head -1 | awk '{ print $NF }')"
for c in a b; do
    wait_for 20 "$WORK/$c/out" "entity id $DESTROY_VIA_EXPLOSIVE class $TANK_CLASS size 20 from $TANK " ||
        fail "client $c did not hear of the tank's destruction"
done
sleep 2
for c in a b; do
    python3 - "$WORK/$c/out" "$TANK" "$DESTROY_VIA_EXPLOSIVE" "$ACTOR_A" << 'EOF' || fail "client $c: $(tail -c 300 "$WORK/$c/out")"
import struct, sys
path, tank, destroy, attacker = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
create = None
destroys = []
before = after = 0
destroyed_after = False
for line in open(path, errors="replace"):
    words = line.split()
    if len(words) < 14 or words[1] != "entity" or words[9] != tank:
        continue
    data = bytes.fromhex(words[words.index("data") + 1]) if "data" in words and words.index("data") + 1 < len(words) else b""
    if words[3] == "153" and create is None:
        create = data
    elif words[3] == destroy:
        destroys.append(data)
    elif words[3] == "152":
        flag = struct.unpack_from("<I", data, 64)[0]
        if destroys:
            after += 1
            destroyed_after = destroyed_after or flag == 1
        else:
            before += 1
            if flag != 0:
                sys.exit("an update before the destruction shows the tank destroyed")
if create is None:
    sys.exit("no create message")
if len(destroys) != 1:
    sys.exit("%d destruction messages, not one" % len(destroys))
position = struct.unpack_from("<3f", destroys[0], 0)
got_attacker, instigator = struct.unpack_from("<2I", destroys[0], 12)
if got_attacker != attacker or instigator != 999:
    sys.exit("destroyed by %u (instigator %u), not by %u" % (got_attacker, instigator, attacker))
if before == 0:
    sys.exit("no update before the destruction")
if not destroyed_after:
    sys.exit("no update after the destruction shows the tank destroyed")
EOF
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the requests"

[ "$FAILURES" -eq 0 ] && echo "server vehicles test passed"
exit "$FAILURES"
