#!/bin/bash
# Hit claims a client sends the real server binary about its partner, on TestLevel1: client b
# (the partner, slot 0) plays along; client a, holding the level's rifle, claims a hit of
# 1,000,000 damage on b's actor and a blast of radius 100,000 at the level's origin, then a hit
# of the rifle's own damage. The server refuses and notes the first two (more damage than one
# hit of the rifle it names; a blast from no explosive its actor holds), takes the
# third, and the match goes on: b's actor loses the 30 of that hit and no more. Then the two
# players walk apart as fast as a player's reports may carry an actor, a's to (200, 0, 200) and
# b's to (-200, 0, -200), some 565 m apart, and a claims 1,000,000 and then 30 on b's actor from
# there: both are refused and noted (beyond the rifle's range), b's actor keeps its 70, nobody
# gets END_LEVEL, and the crate by the origin stays.
# Usage: server_hit_claims_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_HIT_CLAIMS_TEST_INNER:-}" ]; then
    SERVER_HIT_CLAIMS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server hit claims test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_hit_claims_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_HIT_CLAIMS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The claims past the rifle's damage and range, and a blast from no explosive, are refused with notes
# (never assertion reports); a's own machine packs the 1,000,000 it claims out of range.
EXPECTED_CLIENT_REPORTS+=("Position 1000000.000000 out of range for NetMsg compression" "Pack float - float our of range")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
CRATE=7100
CLIENT_SECONDS=120
# The loadout blueprint with the rifle in its slot, nothing else.
RIFLE_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0

start_server_on_pipe
# Friendly fire on: the partner is what the claims aim at (with it off none would land).
type_lines "Frontend.Lobby.FriendlyFire 1"
host_level 2 TestLevel1

# The player commands of a walk from a start position to a place on the floor, a step of 5.5 m
# each second (the position at byte 24): two steps a stalled client sends together still come
# within what a player's reports may carry its actor. As --send-step options.
walk() { # x0 z0 x1 z1
    python3 - "$@" << 'PYEOF'
import math, struct, sys
x0, z0, x1, z1 = map(float, sys.argv[1:])
n = math.ceil(math.hypot(x1 - x0, z1 - z0) / 5.5)
for i in range(1, n + 1):
    x, z = x0 + (x1 - x0) * i / n, z0 + (z1 - z0) * i / n
    print("--send-step")
    print("rawto:self:8034:" + struct.pack("<3f3f3f4fII", 0, 0, 1, 0, 0, 0, x, 0, z, 0, 0, 0, 1, 1, 0).hex() + "00" * 12)
PYEOF
}
mapfile -t WALK_A < <(walk 2 0 200 200)
mapfile -t WALK_B < <(walk -2 0 -200 -200)
# b's walk goes with its first report, where it stands.
mapfile -t STAND_B < <(walk -2 0 -2 0.001 | sed -n 2p)
# The claims from afar go once both walks are over.
FAR_AFTER=$((${#WALK_A[@]} / 2 + 4))
start_client b --slot 0 --send-on-start --send "${STAND_B[0]}" "${WALK_B[@]}"
wait_joined b
start_client a --slot 1 --loadout "$RIFLE_LOADOUT" --send-on-start --send "victim:otheractor:1000000" \
    --send "radialat:myactor:0:0:0:1000000:100000:100000" --send-after 2 "victim:otheractor:30" "${WALK_A[@]}" \
    --send-after "$FAR_AFTER" "victim:otheractor:1000000" --send-after "$FAR_AFTER" "victim:otheractor:30"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 120 "$WORK/a/out" "victim sent victim" 4 || fail "client a did not send its claims"
wait_for 20 "$LOG" "more damage than one hit of the weapon it names" ||
    fail "the claim of 1,000,000 damage was not refused"
wait_for 20 "$LOG" "its actor holds no explosive the blast could come from" || fail "the blast of radius 100,000 was not refused"

# b's actor's health, the float at byte 32 of each 172-byte actor record it gets of its own actor:
# the rifle's 30 shows, and nothing took more.
HEALTHS="$WORK/b/healths.py"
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
# In the order they came, each change once: health regenerates a while after a hit.
changes = [h for i, h in enumerate(healths) if i == 0 or h != healths[i - 1]]
print(" ".join("%g" % h for h in changes))
PYEOF
seen=""
for _ in $(seq 1 100); do
    seen="$(python3 "$HEALTHS" "$WORK/b/out")"
    case " $seen " in *" 70 "*) break ;; esac
    sleep 0.2
done
lowest() { tr ' ' '\n' <<< "$1" | sort -g | head -1; }
# The rifle's 30 took it from 100 to 70 at once; it may come back since, never going lower.
[ "$(cut -d' ' -f1-2 <<< "$seen")" = "100 70" ] && [ "$(lowest "$seen")" = "70" ] ||
    fail "b's actor's health went through '$seen', not 100 then 70"
# From 565 m both claims are beyond the rifle's reach; the one of 30 is the only 30 refused.
wait_for 20 "$LOG" "of 30 damage: the victim is beyond the range of the weapon it names" ||
    fail "the hit of 30 from 565 m away was not refused for its range"
# The claim of 1,000,000 goes out packed, as 65535.
wait_for 20 "$LOG" "of 65535 damage: the victim is beyond the range of the weapon it names" ||
    fail "the hit of 1,000,000 from 565 m away was not refused for its range"
[ "$(grep -caE "Victim damage request from machine [0-9]+ on [0-9]+ of 30 damage" "$LOG")" -eq 1 ] ||
    fail "the plausible hit of the rifle's damage from nearby was refused"
# Its health may come back from 70 since; it never went lower.
seen="$(python3 "$HEALTHS" "$WORK/b/out")"
[ "$(lowest "$seen")" = "70" ] || fail "after the claims from afar b's actor's health went through '$seen', never below 70"
# The match goes on for both, and the blast did not reach the crate beside the origin.
type_lines "Dedicated.MatchInfo"
wait_for 10 "$OUT" "Dedicated.MatchInfo" || fail "the server did not answer the console"
for c in a b; do
    grep -qa " id 32774 " "$WORK/$c/out" && fail "client $c got END_LEVEL"
    grep -qa "entity id 2 class 7 size 0 from $CRATE " "$WORK/$c/out" && fail "client $c was told the crate went"
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the claims"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server hit claims test passed"
exit "$FAILURES"
