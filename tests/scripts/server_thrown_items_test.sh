#!/bin/bash
# Thrown and placed items on the real server binary, in a co-op match on the generated
# "TestLevel1". Client a, whose loadout gives it one grenade, asks its own actor for a grenade held
# in the hand (0x803F, 60 bytes, not launched): both clients are told of the projectile by its first record (class 0x800B, a's actor
# as owner, not launched). Two seconds later a throws it (0x8040, 56 bytes naming the projectile):
# the launch reaches b with the projectile's GUID as its sender, and the projectile's records say
# it is launched from then on. Client b lays a trap for a's actor (0x806B, 32 bytes, From and To
# a's actor): the message is dropped with one report and no trap is made.
# Usage: server_thrown_items_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_THROWN_ITEMS_TEST_INNER:-}" ]; then
    SERVER_THROWN_ITEMS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server thrown items test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_thrown_items_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_THROWN_ITEMS_TEST_KEEP:-}" ] || rm -rf "$WORK"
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

CLIENT_OPTIONS=(--projectiles --sent-times)

# The level's grenade (0x51A76500) held in the hand: at (0, 1, 0), no spare vector, the identity
# orientation, multiplier 1, not launched, no spare GUID (999), no fuse.
HELD="000000000000803f00000000""000000000000000000000000""000000000000000000000000""0000803f"
HELD+="0000803f""0065a751""00000000""e7030000""01000000"
[ "${#HELD}" -eq 120 ] || fail "the creation request is not 60 bytes"
# Its throw: class 0x800B, the projectile (the client puts its GUID in for "{projectile}"), from
# (0, 1, 0), unturned, at the grenade's throw speed (its data's 20 m/s) along z, multiplier 1, fuse 2 s.
LAUNCH="0b800000""{projectile}""000000000000803f00000000""0000000000000000000000000000803f"
LAUNCH+="0000000000000000""0000a041""0000803f""00000040"
[ "${#LAUNCH}" -eq $((2 * 56 - 8 + 12)) ] || fail "the launch is not 56 bytes"
# A trap of the level's trap blueprint 0x51A70128 at (3, 0, 3), unturned.
PLACEMENT="000040400000000000004040000000000000000000000000""0000803f""2801a751"
[ "${#PLACEMENT}" -eq 64 ] || fail "the trap placement is not 32 bytes"

# The level's loadout with no weapons and one item: one grenade.
start_client a --loadout 0x51A76750,0,0,0,0,0,1,0,0x51A76500,1 --send-on-start --send "rawas:myactor:myactor:803f:$HELD" \
    --send-late "rawas:myactor:myactor:8040:$LAUNCH"
wait_joined a
start_client b --send-on-start --send "rawas:otheractor:otheractor:806b:$PLACEMENT"
wait_joined b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 60 "$WORK/a/out" " 8040 sent size 56" || fail "client a did not throw"
wait_for 20 "$WORK/b/out" " 806b sent size 32" || fail "client b did not lay its trap"
# Three seconds more of the server's play: the throw's flight and the trap's answers.
for c in a b; do
    wait_server_seconds 3 "$WORK/$c/out" || fail "client $c did not see the server play three seconds more"
done

for c in a b; do
    python3 - "$WORK/$c/out" "$WORK/a/out" << 'EOF2' || fail "client $c: see above"
import struct, sys
PROJECTILE_CLASS, LAUNCH_ID = 0x800B, 0x8040
path, a_path = sys.argv[1], sys.argv[2]

def lines(p):
    out = []
    for line in open(p, errors="replace"):
        w = line.split()
        if len(w) >= 13 and w[2] == "id" and w[4] == "class":
            out.append({"at": int(w[0]), "kind": w[1], "id": int(w[3]), "cls": int(w[5]), "size": int(w[7]),
                        "frm": int(w[9]), "to": int(w[11]), "data": bytes.fromhex(w[13]) if len(w) > 13 and w[13] != "sent" else b""})
    return out

def a_actor():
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
thrown = next(l.split() for l in open(a_path, errors="replace") if l.split()[1:2] == ["rawas"] and l.split()[4] == "8040")
made = [m for m in msgs if m["kind"] == "create" and m["cls"] == PROJECTILE_CLASS]
if len(made) != 1:
    sys.exit("%d projectiles were created, not 1" % len(made))
p = made[0]
owner, launched = struct.unpack_from("<I", p["data"], 80)[0], p["data"][88]
if p["id"] != 152 or p["size"] != 104 or owner != actor or launched != 0 or p["at"] > int(thrown[0]):
    errors.append("the held projectile's record: id %d size %d owner %d (a's actor %d) launched %d"
                  % (p["id"], p["size"], owner, actor, launched))
launches = [m for m in msgs if m["id"] == LAUNCH_ID]
if len(launches) != 1:
    errors.append("%d launches came, not 1" % len(launches))
else:
    l = launches[0]
    if l["frm"] != p["frm"] or l["size"] != 56 or struct.unpack_from("<I", l["data"], 4)[0] != p["frm"] or l["at"] < p["at"]:
        errors.append("the launch: from %d size %d names %d (the projectile %d)"
                      % (l["frm"], l["size"], struct.unpack_from("<I", l["data"], 4)[0], p["frm"]))
    # Records sent in the launch's own millisecond may come either side of it.
    later = [m for m in msgs if m["kind"] == "entity" and m["id"] == 152 and m["frm"] == p["frm"] and m["at"] >= l["at"]]
    if not any(m["data"][88] == 1 for m in later) or any(m["data"][88] != 1 for m in later if m["at"] > l["at"]):
        errors.append("the projectile's records after the launch: %s" % [m["data"][88] for m in later])
# No trap but the level's own (6850) was made.
traps = [m for m in msgs if m["kind"] == "create" and m["cls"] == 0x800D and m["frm"] != 6850]
if traps:
    errors.append("traps were made: %s" % [m["frm"] for m in traps])
if errors:
    sys.exit("; ".join(errors))
EOF2
done

# b's placement for a's actor is not b's to send: one report.
[ "$(cat "$OUT" "$WORK"/logfiles/*.txt 2> /dev/null | plain |
    grep -caF "Dropped TALMOR_MSGID_INVENTORY_CREATE_TRAP from machine")" -eq 1 ] ||
    fail "b's trap placement for a's actor was not reported exactly once"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server thrown items test passed"
exit "$FAILURES"
