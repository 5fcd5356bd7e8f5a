#!/bin/bash
# Grenades a client asks for that nothing it holds backs, on the real server binary, in co-op
# matches of Quarry, whose soldiers stand at x = -7, -5, ..., 7, z = -8; in each a partner, b,
# plays along and checks that the soldiers are unhurt and that the match goes on. The players are
# invisible to the soldiers, so that nothing but the grenades asked for could hurt a soldier.
# - Client a, holding the rifle and no grenade, asks its own actor for the level's grenade made
#   already launched with no fuse (0x803F with its launched byte set) on each soldier: refused
#   and noted, every soldier at 100, no END_LEVEL.
# - Client a sends 2,000 such records, 200 a second, 50 m above and 52 m behind the soldiers:
#   refused and noted without a flood, both players' machines still get the server's play after
#   the burst and no soldier is hurt.
# - Client a, holding two grenades, makes one held in its hand as a game client does, holds it
#   4 s, then launches it beside soldier 14000, about 12 m from its hand, at rest and with a fuse
#   of 0: the server places it at the hand it holds it in, at the grenade's throw speed the way a
#   aims (away from the soldiers: a launch at rest has no way of its own), with the grenade's whole
#   fuse (the game client's item sends it as its data gives it, and no holding burns it), as the
#   launch both clients are told of says, so it goes off far from the soldiers, 3.5 s later, and no
#   soldier is hurt.
# Usage: server_launched_grenades_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LAUNCHED_GRENADES_TEST_INNER:-}" ]; then
    SERVER_LAUNCHED_GRENADES_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server launched grenades test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_launched_grenades_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LAUNCHED_GRENADES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The grenades nothing backs are refused, and the launch beyond the hand bounded, and noted.
REFUSED="a client's projectile is launched only from the hand"
BOUNDED="bounded: placed at the hand it is held in; its speed set to its throw speed; its fuse given its data's full time;"
# Both are notes of the debug output, never assertion reports.
# Quarry's soldiers shoot at the players, whose clients hold no hit reactions.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
CLIENT_SECONDS=90
CLIENT_OPTIONS=(--sent-times)
RIFLE_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0
TWO_GRENADES=0x51A76750,0,0,0,0,0,1,0,0x51A76500,2
SOLDIERS=(14000 14001 14002 14003 14004 14005 14006 14007)

f32() { python3 -c 'import struct, sys; print(struct.pack("<f", float(sys.argv[1])).hex())' "$1"; }
# The level's grenade (0x51A76500) at (x, y, z), orientation (0, 0, 0, 1), multiplier 1; LAUNCHED
# and NO_FUSE are the bytes at 48 and 56.
create_record() { # x y z launched no-fuse
    printf '%s%s%s%s%s%s%s%s%s%s' "$(f32 "$1")" "$(f32 "$2")" "$(f32 "$3")" "000000000000000000000000" \
        "000000000000000000000000" "0000803f" "0000803f" "0065a751" "0${4}000000" "e70300000${5}000000"
}

snapshot() { cp "$WORK/$1/out" "$WORK/$1/out.at_check"; }
lowest_at_check() { lowest_healths "$WORK/$1/out.at_check" | awk -v g="$2" '$1 == g { print $2 }'; }
soldiers_unhurt() { # client what
    local s low
    snapshot "$1"
    for s in "${SOLDIERS[@]}"; do
        low="$(lowest_at_check "$1" "$s")"
        [ -n "$low" ] || { fail "$2: client $1 had no record of soldier $s"; continue; }
        [ "$low" = 100 ] || fail "$2: soldier $s was hurt ($low)"
    done
}
# Until <file> holds an actor's record stamped <until> or later, at most 60 s of wall time.
until_played() { # until file
    local end=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$end" ]; do
        awk -v u="$1" '/ entity id 152 / && $(NF - 1) == "sent" && $NF + 0 >= u + 0 { f = 1; exit } END { exit !f }' \
            "$2" 2> /dev/null && return 0
        sleep 0.2
    done
    return 1
}
no_end_level() { # clients...
    local c
    for c; do grep -qa "$END_LEVEL" "$WORK/$c/out" && fail "client $c got END_LEVEL"; done
}
next_match() { # clients...
    local c files=() lobbies
    for c; do files+=("$WORK/$c/out"); done
    lobbies="$(grep -caF "Next map will be Quarry (COOP)" "$OUT")"
    type_lines "Dedicated.EndMatch"
    wait_all 60 "$END_LEVEL" "${files[@]}" || true
    end_clients
    wait_for 60 "$OUT" "Next map will be Quarry (COOP)" $((lobbies + 1)) || fail "the lobby did not come back with Quarry"
}
# The match starts and its players are made invisible to the soldiers, who then neither shoot
# them (which would end the match) nor throw grenades (which would hurt one another). The cheats
# are the game's: the console has them once the level's game has started.
begin_match() { # clients...
    local c files=() seen i
    for c; do files+=("$WORK/$c/out"); done
    seen="$(grep -caF "Cheat.Player.Invisible: true" "$OUT")"
    type_lines "Dedicated.StartMatch"
    wait_all 90 "$START_MATCH" "${files[@]}" || { fail "START_MATCH did not reach both clients"; exit 1; }
    for i in $(seq 60); do
        type_lines "Cheat.Player.Invisible 1" "Cheat.Player.Invisible"
        wait_for 1 "$OUT" "Cheat.Player.Invisible: true" $((seen + 1)) && return 0
    done
    fail "the players could not be made invisible"
    exit 1
}

start_server_on_pipe
host_level 2 Quarry Quarry Quarry

# --- One launched grenade with no fuse on each soldier, from a client that holds none.
SENDS=()
for x in -7 -5 -3 -1 1 3 5 7; do
    SENDS+=(--send "rawas:myactor:myactor:803f:$(create_record "$x" -0.3 -8 1 1)")
done
start_client b1 --slot 0 --loadout "$RIFLE_LOADOUT"
wait_joined b1
start_client a1 --slot 1 --loadout "$RIFLE_LOADOUT" --send-on-start "${SENDS[@]}"
wait_joined a1
begin_match a1 b1
wait_for_match 60 "$WORK/a1/out" "rawas [0-9]+ [0-9]+ 803f sent size 60" 8 || fail "client a did not send its 8 records"
wait_for 20 "$LOG" "$REFUSED" || fail "the launched grenades were not refused and noted"
# Long enough for a grenade with no fuse to have gone off many times over.
wait_server_seconds 3 "$WORK/b1/out" || fail "the server did not play on for 3 s"
soldiers_unhurt b1 "the eight launched grenades"
no_end_level a1 b1
next_match a1 b1

# --- 2,000 of them, 200 a second, 50 m above and 52 m behind the soldiers.
FLOOD="rawas:myactor:myactor:803f:$(create_record 0 -50 -60 1 0)"
start_client b2 --slot 0 --loadout "$RIFLE_LOADOUT"
wait_joined b2
start_client a2 --slot 1 --loadout "$RIFLE_LOADOUT" --send-on-start --burst "2000:200:$FLOOD"
wait_joined a2
begin_match a2 b2
wait_for 60 "$WORK/a2/out" "burst $FLOOD sent 2000" || fail "client a did not send its 2,000 records"
# Both machines still get the server's play after the burst: actors' records stamped a second
# after the last that b had seen (a's own "burst ... sent 2000" line is no stamp).
AFTER="$(awk '/ entity id 152 / && $(NF - 1) == "sent" { t = $NF } END { print t + 1 }' "$WORK/b2/out")"
for c in a2 b2; do
    until_played "$AFTER" "$WORK/$c/out" || fail "client $c got no more of the server's play after the burst"
    grep -qa "game connection ended" "$WORK/$c/out" && fail "client $c's game connection ended"
done
soldiers_unhurt b2 "the 2,000 launched grenades"
refusals="$(grep -caF "$REFUSED" "$LOG")"
[ "$refusals" -lt 40 ] || fail "the refused grenades flooded the report ($refusals)"
no_end_level a2 b2
next_match a2 b2

# --- A held grenade held 4 s, then launched beside soldier 14000, 12 m from the thrower's hand,
# at rest, fuse 0.
HELD="rawas:myactor:myactor:803f:$(create_record 0 1 0 0 0)"
# Class 0x800B, the projectile, position (-7, -0.3, -7.5), orientation (0, 0, 0, 1), velocity 0,
# multiplier 1, fuse 0.
LAUNCH="0b800000{projectile}$(f32 -7)$(f32 -0.3)$(f32 -7.5)000000000000000000000000""0000803f"
LAUNCH+="000000000000000000000000""0000803f""00000000"
start_client b3 --slot 0 --loadout "$RIFLE_LOADOUT"
wait_joined b3
start_client a3 --slot 1 --loadout "$TWO_GRENADES" --projectiles --send-on-start --send "$HELD" \
    --send-after 4.0 "rawas:myactor:myactor:8040:$LAUNCH"
wait_joined a3
begin_match a3 b3
wait_for_match 60 "$WORK/a3/out" "rawas [0-9]+ [0-9]+ 8040 sent size 56" || fail "client a did not launch its grenade"
wait_for 20 "$LOG" "$BOUNDED" || fail "the launch 12 m from the hand was not placed at the hand with its whole fuse, and noted"
# The grenade's own fuse, and more, in the server's play.
wait_server_seconds 6 "$WORK/b3/out" || fail "the server did not play on for 6 s after the launch"
soldiers_unhurt b3 "the grenade launched 12 m from the hand"
# The launch the thrower's machine, which is told of projectiles, is told of is the server's: at
# a's hand, at the grenade's 16 m/s throw speed, with its whole 3.5 s fuse.
for c in a3; do
    python3 - "$WORK/$c/out" << 'PYEOF' || fail "client $c was not told of the launch as the server bounded it"
import struct, sys
launches = []
for l in open(sys.argv[1], errors="replace"):
    w = l.split()
    f = lambda k: w[w.index(k) + 1] if k in w else None
    if len(w) >= 14 and w[0][:1].isdigit() and f("id") == "32832" and f("size") == "56" and f("data") != "sent":
        launches.append(bytes.fromhex(f("data")))
if not launches:
    sys.exit("no launch told")
x, y, z = struct.unpack_from("<3f", launches[-1], 8)
fuse = struct.unpack_from("<f", launches[-1], 52)[0]
speed = sum(v * v for v in struct.unpack_from("<3f", launches[-1], 36)) ** 0.5
print("launch told at (%.1f, %.1f, %.1f), %.2f m/s, fuse %.2f s" % (x, y, z, speed, fuse))
if abs(fuse - 3.5) > 0.01 or abs(speed - 16) > 0.1 or ((x + 6) ** 2 + (z - 4) ** 2) ** 0.5 > 3:
    sys.exit("the launch told was not at a's hand at the throw speed with the whole fuse")
PYEOF
done
# Where the thrower's machine, which is told of projectiles, last saw the grenade (the position
# at byte 16 of its records): beyond its blast's 5 m of every soldier's post, not at the soldier.
python3 - "$WORK/a3/out" << 'PYEOF' || fail "the launched grenade came down by the soldiers"
import struct, sys
last = {}
for l in open(sys.argv[1], errors="replace"):
    w = l.split()
    f = lambda k: w[w.index(k) + 1] if k in w else None
    if len(w) < 14 or not w[0][:1].isdigit() or f("class") != "32779" or f("id") != "152":
        continue
    data = bytes.fromhex(f("data"))
    if len(data) >= 32:
        last[f("from")] = struct.unpack_from("<3f", data, 16)
if not last:
    sys.exit("client a saw no grenade")
for guid, (x, y, z) in last.items():
    print("grenade %s last seen at (%.1f, %.1f, %.1f)" % (guid, x, y, z))
    if min(((x - sx) ** 2 + (z + 8) ** 2) ** 0.5 for sx in range(-7, 8, 2)) < 5:
        sys.exit("grenade %s came down by a soldier's post" % guid)
PYEOF
no_end_level a3 b3
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the grenades"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server launched grenades test passed"
exit "$FAILURES"
