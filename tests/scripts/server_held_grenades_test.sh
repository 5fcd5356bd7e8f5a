#!/bin/bash
# Held grenades asked for in bulk on the real server binary, two test clients in a match on
# "TestLevel1", whose grenade (0x51A76500) a player holds as an item, three at most. Client a
# confirms a loadout of the rifle alone, client b a loadout of two grenades; each then asks its own actor
# for 2,000 grenades held in the hand (0x803F, not launched), 150 a second. A grenade in the hand
# takes a unit of the item: a makes none and b two, so each client is told of exactly two
# grenades (class 0x800B), both b's, and the server's memory stays where it was. Each client is
# the other's partner: both still get their actors' records after the bursts and the destruct
# of the level's trap that a shoots last, and the refusals are noted without a flood.
# Usage: server_held_grenades_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_HELD_GRENADES_TEST_INNER:-}" ]; then
    SERVER_HELD_GRENADES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server held grenades test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_held_grenades_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_HELD_GRENADES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The refused grenades are notes, never assertion reports.

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
CLIENT_SECONDS=90
CLIENT_OPTIONS=(--projectiles)

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$SERVER_PID/status" 2> /dev/null; }

start_server_on_pipe
host_level 2 TestLevel1

# The level's grenade held in the hand at (0, 1, 0), as the thrown items test asks.
HELD="000000000000803f00000000""000000000000000000000000""000000000000000000000000""0000803f"
HELD+="0000803f""0065a751""00000000""e7030000""01000000"
ASK="rawas:myactor:myactor:803f:$HELD"
# The level's loadout with no weapons and one item: two grenades.
TWO_GRENADES=0x51A76750,0,0,0,0,0,1,0,0x51A76500,2

start_client b --slot 0 --loadout "$TWO_GRENADES" --send-on-start --burst "2000:150:$ASK"
wait_joined b
# a holds the level's rifle and no grenade, and shoots the trap (5 m over the origin) with it after the bursts.
RIFLE_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0
start_client a --slot 1 --loadout "$RIFLE_LOADOUT" --send-on-start --burst "2000:150:$ASK" --send-after 16 "victimat:0:-5:0:6850:30"
wait_joined a
type_lines "Dedicated.StartMatch"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "burst $ASK started" || fail "client $c did not start its burst"
done
RSS_BEFORE="$(rss_kb)"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "burst $ASK sent 2000" || fail "client $c did not send its 2,000 requests"
done
# The level's trap, shot by a after the bursts: both machines are still in the match.
for c in a b; do
    wait_for 30 "$WORK/$c/out" "id 2 class 32781 size 1 from 6850 to 2 data 01" ||
        fail "client $c did not get the level trap's destruct after the bursts"
done
RSS_AFTER="$(rss_kb)"

for c in a b; do
    python3 - "$WORK/$c/out" "$WORK/b/out" << 'EOF' || fail "client $c: see above"
import struct, sys
path, b_path = sys.argv[1], sys.argv[2]

def lines(p):
    out = []
    for line in open(p, errors="replace"):
        w = line.split()
        if len(w) >= 13 and w[2] == "id" and w[4] == "class":
            out.append({"at": int(w[0]), "kind": w[1], "id": int(w[3]), "cls": int(w[5]), "size": int(w[7]),
                        "frm": int(w[9]), "to": int(w[11]), "data": bytes.fromhex(w[13]) if len(w) > 13 else b""})
    return out

def b_actor():
    guid = next(int(l.split()[2]) for l in open(b_path, errors="replace") if l.split()[1:2] == ["guid"])
    for m in lines(b_path):
        at = 167 if m["id"] == 153 else 140
        if m["kind"] == "create" and m["cls"] == 0x8001 and len(m["data"]) >= at + 4 and \
                struct.unpack_from("<I", m["data"], at)[0] == guid:
            return m["frm"]
    sys.exit("no actor of b's player was created on b")

msgs = lines(path)
actor = b_actor()
made = [m for m in msgs if m["kind"] == "create" and m["cls"] == 0x800B]
owners = sorted(struct.unpack_from("<I", m["data"], 80)[0] for m in made)
if owners != [actor, actor]:
    sys.exit("told of %d grenades owned by %s, not the 2 of b's actor %d" % (len(made), owners, actor))
# The partner plays on: its own actor's records keep coming after the bursts.
last_grenade = max(m["at"] for m in made)
records = [m for m in msgs if m["kind"] == "entity" and m["id"] == 152 and m["cls"] == 0x8001 and m["at"] > last_grenade]
if len(records) < 16:
    sys.exit("only %d actor records came after the last grenade" % len(records))
EOF
done
[ -n "$RSS_BEFORE" ] && [ -n "$RSS_AFTER" ] || fail "the server's memory could not be read"
# 4,000 grenades held take tens of MB; 4,000 refused requests leave only the sanitizer's churn.
echo "server memory $RSS_BEFORE KB before the bursts, $RSS_AFTER KB after"
[ $((RSS_AFTER - RSS_BEFORE)) -lt 16384 ] ||
    fail "the server's memory grew from $RSS_BEFORE KB to $RSS_AFTER KB over the bursts"
refusals="$(grep -caF "Held projectile 0x51a76500 for" "$LOG")"
[ "$refusals" -gt 0 ] || fail "the refused grenades were not noted"
[ "$refusals" -lt 40 ] || fail "the refused grenades flooded the notes ($refusals)"
grep -qaF "outgoing buffer: out of memory" "$LOG" && fail "a connection's reliable buffer overflowed"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server held grenades test passed"
exit "$FAILURES"
