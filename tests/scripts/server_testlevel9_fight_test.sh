#!/bin/bash
# A fight on the generated "TestLevel9" (its soldiers passive, on the soldiers' skin, one of them
# standing on the crate 8301): two test clients with the players' rifle play it (--fight, which
# opens fire 30 s into play when nobody has shot at it) and shoot the soldiers down, the rounds at
# the soldier on the crate passing the crate's body. A hit soldier plays its hit reaction and a
# shot's sight line past the crate meets the crate's boxes: the server writes neither "PlayFlinch:
# Could not get the hit reaction blueprint" nor "no bounding box data for skin", in Assert!.txt or
# debugger_output.txt; and the players leaving mid-match writes no "Dropped ... a player that is not
# on the sending machine". The shared report check (tests/scripts/lib/server_reports.sh) finds no
# report outside the README's lists and no "Memleaks.txt".
# Usage: server_testlevel9_fight_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
export REPORT_CHECK="${REPORT_CHECK:-on}"

if [ -z "${SERVER_TESTLEVEL9_FIGHT_TEST_INNER:-}" ]; then
    SERVER_TESTLEVEL9_FIGHT_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_testlevel9_fight_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TESTLEVEL9_FIGHT_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
END_LEVEL=" id 32774 class 0 size 16 from "
# The level's soldiers (tools/leveldata/talmor_leveldata_soldiermovement.h); 8300 stands on the crate.
SOLDIERS=(8300 8302 8303 8304)
ON_CRATE=8300

start_server_on_pipe
host_level 2 TestLevel9
CLIENT_SECONDS=200
CLIENT_OPTIONS=(--fight --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
start_client a --slot 1
start_client b --slot 0
wait_joined a b
type_lines "Dedicated.StartMatch"
# A dead soldier's record carries health 0 (a float at byte 32 of the actor record); the fight is
# over once every soldier's is seen at client a, or after 150 s of it.
dead_soldiers() {
    python3 - "$WORK/a/out" "${SOLDIERS[@]}" << 'PY'
import re, struct, sys
soldiers = set(sys.argv[2:])
dead = set()
for l in open(sys.argv[1], errors="replace"):
    m = re.search(r" id 152 class 32769 size \d+ from (\d+) .*data ([0-9a-fA-F]+)", l)
    if m and m.group(1) in soldiers and len(m.group(2)) >= 72 and \
            struct.unpack_from("<f", bytes.fromhex(m.group(2)), 32)[0] <= 0.0:
        dead.add(m.group(1))
print(" ".join(sorted(dead)))
PY
}
FIGHT_END=$((SECONDS + 150))
until [ "$(dead_soldiers | wc -w)" -eq "${#SOLDIERS[@]}" ] || [ "$SECONDS" -ge "$FIGHT_END" ]; do
    sleep 1
done
DEAD="$(dead_soldiers)"
SHOTS="a: $(grep -ac 'fight shot victim' "$WORK/a/out") shots, b: $(grep -ac 'fight shot victim' "$WORK/b/out")"
[ "$(echo "$DEAD" | wc -w)" -eq "${#SOLDIERS[@]}" ] ||
    fail "the players did not shoot every soldier down (dead: ${DEAD:-none}; $SHOTS)"
grep -qaE "fight shot victim $ON_CRATE " "$WORK/a/out" "$WORK/b/out" ||
    fail "no round was fired at the soldier on the crate"
# The players leave mid-match, as players who quit.
end_clients
type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not go back to its lobby"
type_lines "Quit"
wait "$SERVER_PID"
SERVER_PID=""
for report in "Could not get the hit reaction blueprint" "no bounding box data for skin" \
        "a player that is not on the sending machine"; do
    for file in "$ASSERTS" "$LOG"; do
        [ -f "$file" ] || continue
        ! grep -qaF "$report" "$file" ||
            fail "$(basename "$file") holds \"$report\": $(grep -aF "$report" "$file" | head -2)"
    done
done
[ "$FAILURES" -eq 0 ] && echo "server testlevel9 fight test passed"
