#!/bin/bash
# A fight on the generated "TestLevel1": two test clients with the players' rifle play it (--fight)
# until the match ends (its time limit 90 s), shooting down soldiers, the truck's driver 7501 and the soldier 7404 of a
# squad the level lacks among them. A soldier seated in no seat (the truck's model has no seat markers) dies without telling a
# vehicle it never got to stop ("Unhandled message ... TALMOR_MSGID_STOP_VEHICLE"), and a soldier
# whose squad the level lacks dies without a squad to leave ("Could not remove actor to squad").
# The shared report check (tests/scripts/lib/server_reports.sh) finds no report outside the
# README's lists and the level's own (TESTLEVEL1_REPORTS), and no "Memleaks.txt".
# Usage: server_testlevel1_fight_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
export REPORT_CHECK="${REPORT_CHECK:-on}"

if [ -z "${SERVER_TESTLEVEL1_FIGHT_TEST_INNER:-}" ]; then
    SERVER_TESTLEVEL1_FIGHT_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server testlevel1 fight test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_testlevel1_fight_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TESTLEVEL1_FIGHT_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The truck's driver, seated in no seat, and the soldier of the squad the level lacks.
SHOWN_DEAD=(7501 7404)

start_server_on_pipe
# The match ends at its time limit at the latest, or once the soldiers have downed both players.
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP TL=90" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || fail "hosting did not start the game server"
find_hosted_lobby
CLIENT_SECONDS=200
CLIENT_OPTIONS=(--fight --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
start_client a --slot 1
start_client b --slot 0
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 180 "$OUT" "Match ended: " || fail "the match did not end"
# A dead actor's record carries health 0 (a float at byte 32 of the actor record); both soldiers
# whose deaths are shown are seen dead at client a.
DEAD="$(python3 - "$WORK/a/out" "${SHOWN_DEAD[@]}" << 'PY'
import re, struct, sys
wanted = set(sys.argv[2:])
dead = set()
for l in open(sys.argv[1], errors="replace"):
    m = re.search(r" id 152 class 32769 size \d+ from (\d+) .*data ([0-9a-fA-F]+)", l)
    if m and m.group(1) in wanted and len(m.group(2)) >= 72 and \
            struct.unpack_from("<f", bytes.fromhex(m.group(2)), 32)[0] <= 0.0:
        dead.add(m.group(1))
print(" ".join(sorted(dead)))
PY
)"
[ "$(echo "$DEAD" | wc -w)" -eq "${#SHOWN_DEAD[@]}" ] ||
    fail "not every soldier of ${SHOWN_DEAD[*]} was shot down (dead: ${DEAD:-none}; a: $(grep -ac 'fight shot victim' "$WORK/a/out") shots)"
end_clients
wait_for 30 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not go back to its lobby"
type_lines "Quit"
wait "$SERVER_PID"
SERVER_PID=""
for report in "TALMOR_MSGID_STOP_VEHICLE" "Could not remove actor to squad"; do
    for file in "$ASSERTS" "$LOG"; do
        [ -f "$file" ] || continue
        ! grep -qaF "$report" "$file" ||
            fail "$(basename "$file") holds \"$report\": $(grep -aF "$report" "$file" | head -2)"
    done
done
[ "$FAILURES" -eq 0 ] && echo "server testlevel1 fight test passed"
