#!/bin/bash
# A hit on a carrier's chest sets off nothing it carries, on the real server binary in a co-op match of the
# default level "Quarry" with friendly fire on. The partner b (slot 0) carries two grenades; client a (slot 1,
# the rifle) claims a hit of 0.01 on b's chest and, right behind it, the blast of a grenade b carries, 0.5 m
# above b's feet, with the level grenade's damage and radii: the claim a forger makes so that a hit anywhere
# on a carrier sets off its grenades (one such hit downed a partner at once). The hit is taken, b loses what it
# takes (a point) and no more; the blast is refused and noted, as no hit struck the part that carries a grenade; and b's
# grenades stay whole: b throws both at the soldiers afterwards as a game client throws them, each taken.
# The players are made invisible to the soldiers, so that their grenades do not down b. (A hit on the
# grenade's own part, which does set it off, is the game's shot's test: GameShotClaimTest.)
# Usage: server_quarry_carried_grenade_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_QUARRY_CARRIED_GRENADE_TEST_INNER:-}" ]; then
    SERVER_QUARRY_CARRIED_GRENADE_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server quarry carried grenade test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_quarry_carried_grenade_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_QUARRY_CARRIED_GRENADE_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The forged blast is refused; Quarry's soldiers and their grenades' blasts reach clients that hold no hit reactions.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint"
    "has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
NOTES="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
CLIENT_SECONDS=120
CLIENT_OPTIONS=(--sent-times)
RIFLE_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0
GRENADES_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,1,0,0x51A76500,2
# The level grenade's blast: 100 within 1.5 m, none beyond 5 m.
BLAST="radialon:self:otheractor:100:1.5:5"

start_server_on_pipe
type_lines "Frontend.Lobby.FriendlyFire 1"
host_level 2 Quarry
# b throws its two grenades at the nearest soldier 30 s into play (no soldier's shot hurts anyone first).
start_client b --slot 0 --loadout "$GRENADES_LOADOUT" --grenade 2 --projectiles
wait_joined b
start_client a --slot 1 --loadout "$RIFLE_LOADOUT" --send-on-start --send "victim:otheractor:0.01" --send "$BLAST"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
# The cheats are the game's: the console has them once the level's game has started.
for i in $(seq 60); do
    type_lines "Cheat.Player.Invisible 1" "Cheat.Player.Invisible"
    wait_for 1 "$OUT" "Cheat.Player.Invisible: true" && break
done
grep -qaF "Cheat.Player.Invisible: true" "$OUT" || { fail "the players could not be made invisible"; exit 1; }

wait_for 60 "$WORK/a/out" "radial sent attacker" || fail "client a did not send its hit and blast"
grep -qaF "victim sent victim" "$WORK/a/out" || fail "client a did not send its hit"
wait_for 20 "$NOTES" "Radial damage request from machine" || fail "the blast on b's grenade was not refused"

# b's actor's health, the float at byte 32 of each 172-byte actor record it gets of its own actor, each change once.
HEALTHS="$WORK/healths.py"
cat > "$HEALTHS" << 'PYEOF'
import struct, sys
lines = [l.split() for l in open(sys.argv[1], errors="replace") if l[:1].isdigit()]
def field(l, k): return l[l.index(k) + 1]
guid = next((int(l[2]) for l in lines if l[1] == "guid"), None)
mine = set()
for l in lines:
    if len(l) >= 14 and l[1] == "create" and field(l, "class") == "32769" and field(l, "id") == "153":
        data = bytes.fromhex(field(l, "data"))
        if len(data) >= 171 and struct.unpack_from("<I", data, 167)[0] == guid:
            mine.add(field(l, "from"))
healths = []
for l in lines:
    if len(l) >= 14 and l[1] == "entity" and field(l, "id") == "152" and field(l, "class") == "32769" \
            and field(l, "size") == "172" and field(l, "from") in mine:
        healths.append(struct.unpack_from("<f", bytes.fromhex(field(l, "data")), 32)[0])
changes = [h for i, h in enumerate(healths) if i == 0 or h != healths[i - 1]]
print(" ".join("%.2f" % h for h in changes))
PYEOF
seen=""
for _ in $(seq 1 100); do
    seen="$(python3 "$HEALTHS" "$WORK/b/out")"
    [ "$(wc -w <<< "$seen")" -ge 2 ] && break
    sleep 0.2
done
# The hit's point, not the grenade's 100 within 1.5 m, which would have downed b at once.
awk -v s="$seen" 'BEGIN { n = split(s, h, " "); exit !(n >= 2 && h[1] == 100 && h[2] >= 99 && h[2] < 100) }' ||
    fail "b's actor's health went through '$seen', not from 100 to what a's hit takes"

# b's grenades are whole: both thrown at the soldiers and taken (a grenade the server's copy no longer
# holds is never made in the hand).
wait_for 90 "$WORK/b/out" "thrown at soldier" 2 || fail "b did not throw its two grenades: $(grep -a "grenade" "$WORK/b/out" | head -4 | tr '\n' ' ')"
grep -qaF "grenade never held" "$WORK/b/out" && fail "a grenade of b's was never held: the server's copy had lost it"
# Nothing took more than a rifle's few points at once (a soldier's shot at the start, before the players were
# hidden, takes two), and b was never downed.
seen="$(python3 "$HEALTHS" "$WORK/b/out")"
awk -v s="$seen" 'BEGIN { n = split(s, h, " "); for (i = 2; i <= n; ++i) if (h[i] < 50 || h[i - 1] - h[i] >= 20) exit 1 }' ||
    fail "b's actor's health went through '$seen': a blast hurt it"
for c in a b; do
    grep -qaF "$END_LEVEL" "$WORK/$c/out" && fail "client $c got END_LEVEL"
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the claims"
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server quarry carried grenade test passed"
exit "$FAILURES"
