#!/bin/bash
# Projectiles and pickups on the real server binary, in a co-op match on the generated
# "TestLevel1". Client a, holding two grenades, asks its own actor for one held in the hand
# (0x803F, From and To its actor) and a second later drops it (0x8040, at 1 m/s) with its data's
# whole fuse, as a game client's item sends it: both clients get the projectile's 104-byte record (class 0x800B, a's actor as owner at
# 80, not launched at 88, no target at 100), a record of it launched, then its destruct once it
# has exploded. A request for b's actor is dropped with one report. The level's grenade
# pickup (GUID 6500) reaches both clients as a create message ending in the game's fields, not
# taken; a pickup's 64-byte record goes out when its state changes, and the next one after a
# tells its actor it took the pickup (0x806E) has bit 0 set at offset 60.
# Usage: server_projectiles_pickups_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PROJECTILES_PICKUPS_TEST_INNER:-}" ]; then
    SERVER_PROJECTILES_PICKUPS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server projectiles and pickups test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_projectiles_pickups_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_PROJECTILES_PICKUPS_TEST_KEEP:-}" ] || rm -rf "$WORK"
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

start_server_on_pipe

host_level 2 TestLevel1

# The 60-byte creation request (tools/leveldata/talmor_leveldata_writer.h's grenade, 0x51A76500):
# at (0, 1, 0), no spare vector, the identity orientation, multiplier 1, held in the hand, no
# spare GUID (999), the data's fuse.
HELD="000000000000803f00000000""000000000000000000000000""000000000000000000000000""0000803f"
HELD+="0000803f""0065a751""00000000""e7030000""00000000"
[ "${#HELD}" -eq 120 ] || fail "the creation request is not 60 bytes"
# The same, launched at once with no fuse: no client's machine may ask for that, and not for
# another's actor either.
CREATE="${HELD:0:96}01000000e703000001000000"
# The launch of the held grenade: class 0x800B, its GUID, at (0, 1, 0), the identity orientation,
# thrown straight down (+y) at the grenade's throw speed (its data's 20 m/s), multiplier 1, its
# whole 2 s fuse.
LAUNCH="0b800000{projectile}000000000000803f00000000""000000000000000000000000""0000803f"
LAUNCH+="000000000000a04100000000""0000803f""00000040"
# The level's loadout with no weapons and one item: two grenades.
TWO_GRENADES=0x51A76750,0,0,0,0,0,1,0,0x51A76500,2
PICKUP=6500
PICKUP_HEX=64190000
# Client a's requests come a second into the match.
start_client a --projectiles --sent-times --loadout "$TWO_GRENADES" --send-on-start \
    --send "rawas:myactor:myactor:803f:$HELD" --send "rawas:otheractor:otheractor:803f:$CREATE" \
    --send "rawto:myactor:806e:$PICKUP_HEX" --send-after 1 "rawas:myactor:myactor:8040:$LAUNCH"
start_client b --projectiles --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 60 "$WORK/a/out" "rawto " || fail "client a did not send its requests"
wait_for 60 "$WORK/a/out" " 8040 sent" || fail "client a did not launch its grenade"
# Four seconds more of the server's play: the projectiles' flights and the pickup's answers.
for c in a b; do
    wait_server_seconds 4 "$WORK/$c/out" || fail "client $c did not see the server play four seconds more"
done

for c in a b; do
    python3 - "$WORK/$c/out" "$WORK/a/out" "$PICKUP" << 'EOF' || fail "client $c: see above"
import struct, sys
PROJECTILE_CLASS, PICKUP_CLASS = 0x800B, 92
path, a_path, pickup = sys.argv[1], sys.argv[2], int(sys.argv[3])

def lines(p):
    out = []
    for line in open(p, errors="replace"):
        w = line.split()
        if len(w) >= 13 and w[2] == "id" and w[4] == "class":
            out.append({"at": int(w[0]), "kind": w[1], "id": int(w[3]), "cls": int(w[5]), "size": int(w[7]),
                        "frm": int(w[9]), "to": int(w[11]), "data": bytes.fromhex(w[13]) if len(w) > 13 and w[13] != "sent" else b""})
    return out

def a_actor():
    # The actor whose creation names a's player info: its create message carries it at 167, an
    # actor record at 140.
    guid = next(int(l.split()[2]) for l in open(a_path, errors="replace") if l.split()[1:2] == ["guid"])
    for m in lines(a_path):
        at = 167 if m["id"] == 153 else 140
        if m["kind"] == "create" and m["cls"] == 0x8001 and len(m["data"]) >= at + 4 and \
                struct.unpack_from("<I", m["data"], at)[0] == guid:
            return m["frm"]
    sys.exit("no actor of a's player was created on a")

msgs = lines(path)
errors = []
actor = a_actor()
sent = next(int(l.split()[0]) for l in open(a_path, errors="replace") if l.split()[1:2] == ["rawas"])
# The projectile: its first record creates it in the hand, a later one shows it launched, then
# its destruct.
made = [m for m in msgs if m["kind"] == "create" and m["cls"] == PROJECTILE_CLASS]
if len(made) != 1:
    errors.append("%d projectiles were created, not 1" % len(made))
else:
    p = made[0]
    owner, launched, target = struct.unpack_from("<I", p["data"], 80)[0], p["data"][88], struct.unpack_from("<I", p["data"], 100)[0]
    if p["id"] != 152 or p["size"] != 104 or owner != actor or launched != 0 or target != 999:
        errors.append("the projectile's record: id %d size %d owner %d (a's actor %d) launched %d target %d"
                      % (p["id"], p["size"], owner, actor, launched, target))
    if struct.unpack_from("<I", p["data"], 92)[0] != 0x2D6282F8 or struct.unpack_from("<I", p["data"], 96)[0] != 0x51A76500:
        errors.append("the projectile's record names blueprint %s" % p["data"][92:100].hex())
    flights = [m for m in msgs if m["kind"] == "entity" and m["id"] == 152 and m["frm"] == p["frm"] and
               len(m["data"]) > 88 and m["data"][88] == 1]
    if not flights:
        errors.append("no record showed the projectile launched")
    ends = [m for m in msgs if m["kind"] == "entity" and m["id"] == 2 and m["frm"] == p["frm"]]
    if len(ends) != 1 or ends[0]["at"] < p["at"]:
        errors.append("the projectile's destruct: %s" % [m["at"] for m in ends])
# The pickup: its create message, its 64-byte records, and bit 0 once a took it.
creates = [m for m in msgs if m["kind"] == "create" and m["frm"] == pickup]
if len(creates) != 1 or creates[0]["id"] != 153 or creates[0]["cls"] != PICKUP_CLASS:
    errors.append("the pickup's create: %s" % [(m["id"], m["cls"]) for m in creates])
else:
    # ... the game's fields: collect hash, item (the grenade), weapon, type 3, two values, quantity 1,
    # no gold index, four extra hashes, not made at run time, not removed at rest.
    tail = struct.pack("<IIIiiiIi4I??", 0, 0x51A76500, 0, 3, 0, 0, 1, -1, 0, 0, 0, 0, False, False)
    if not creates[0]["data"].endswith(tail):
        errors.append("the pickup's create data ends %s" % creates[0]["data"][-len(tail):].hex())
    # ... and starts with the engine pickup's flags: not taken.
    if creates[0]["data"][0] & 1:
        errors.append("the pickup was created taken")
# A pickup's record goes out when its state changes: here, once a has taken it.
updates = [m for m in msgs if m["kind"] == "entity" and m["id"] == 152 and m["frm"] == pickup]
if not updates or any(m["size"] != 64 or m["cls"] != PICKUP_CLASS for m in updates):
    errors.append("pickup records: %s" % [(m["size"], m["cls"]) for m in updates])
elif updates[0]["at"] < sent or not updates[0]["data"][60] & 1:
    errors.append("the first pickup record came at %d (a took it at %d) with flags %s"
                  % (updates[0]["at"], sent, updates[0]["data"][60:64].hex()))
elif any(not m["data"][60] & 1 for m in updates):
    errors.append("bit 0 went back after a took the pickup")
if errors:
    sys.exit("; ".join(errors))
EOF
done

# b's actor is not a's to ask: one report, and nothing made for it.
[ "$(cat "$OUT" "$WORK"/logfiles/*.txt 2> /dev/null | plain |
    grep -caF "Dropped TALMOR_MSGID_CREATE_GENERICPROJECTILE from machine")" -eq 1 ] ||
    fail "a's request for b's actor was not reported exactly once"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server projectiles and pickups test passed"
exit "$FAILURES"
