#!/bin/bash
# A player's body is its own, on the real server binary in a co-op match of the generated
# "TestLevel72" (the players start at x -2 and 2, z 0). With friendly fire on (so that client a can
# down its partner at all), a downs b with two claims of the rifle's damage and walks to 1 m from
# b's body; it then sends a drop of b's body (never carried), a search of it and its "searched"
# report, and a grab of it, and walks on to (5, 0, 0). b bleeds out where it fell. Shown:
# - the drop, the search, the "searched" report and the grab are each refused and noted, and b hears
#   of none of them;
# - b's dead body stays where it fell.
# Usage: server_player_body_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PLAYER_BODY_TEST_INNER:-}" ]; then
    SERVER_PLAYER_BODY_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server player body test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_player_body_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_PLAYER_BODY_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# a's acts on b's body are refused, each with a note (never an assertion report).
# b holds no weapon: "TestLevel72" offers no default loadout (as in server_body_carry_test.sh).
EXPECTED_REPORTS+=("has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
# The refused moves, grabs and searches are notes, lines of the debug output.
LOG="$WORK/logfiles/debugger_output.txt"
RIFLE_LOADOUT=0x51A76750,0x51A76751,0,0,0,0,0,0
SEARCHING_CORPSE=32892
hexf() { python3 -c "import struct,sys; print(b''.join(struct.pack('<f', float(v)) for v in sys.argv[1:]).hex())" "$@"; }
hexu() { python3 -c "import struct,sys; print(b''.join(struct.pack('<I', int(v, 0)) for v in sys.argv[1:]).hex())" "$@"; }
# Plain player commands (as server_body_carry_test.sh sends them), the client position at byte 24.
COMMANDS="00000000000000000000803f000000000000000000000000XXXXXXXX00000000000040400000000000000000000000000000803f0100000000000000000000000000000000000000"
commands_at() { echo "${COMMANDS:0:48}$(hexf "$@")${COMMANDS:72}"; }
# The drop of b's body, put down at (-1, 0, 5) facing +z, with the carrier's drop key; the grab of
# it where it lies, at the level's grab point 0x51A7B200.
DROP="$(hexu 0x9DDD7911 0)$(hexf -1 0 5 0 0 1 0 0 0)$(hexu 0x8E398EB5 0){otheractor}$(hexu 0)"
GRAB="$(hexu 0x94DB835C 0)$(hexf -2 0 0 0 0 1 0 0 1)$(hexu 0 0x51A7B200){otheractor}$(hexu 0)"
WALK=()
for step in "2 1.5 0" "3 0.5 0" "3.5 -1 0" "7 0.5 0" "8 2 0" "9 3.5 0" "10 5 0"; do
    read -r t x z <<< "$step"
    WALK+=(--send-after "$t" "rawto:self:8034:$(commands_at "$x" 0 "$z")")
done

start_server_on_pipe
type_lines "Frontend.Lobby.FriendlyFire 1"
host_level 2 TestLevel72

start_client b --slot 0 --sent-times --received 186 --received "$SEARCHING_CORPSE"
wait_joined b
start_client a --slot 1 --sent-times --loadout "$RIFLE_LOADOUT" --send-on-start --send "victim:otheractor:50" \
    --send-after 0.6 "victim:otheractor:50" "${WALK[@]}" --send-after 4.2 "rawto:myactor:ba:$DROP" \
    --send-after 5 "rawas:myactor:otheractor:807c:{myactor}" --send-after 5.5 "rawas:myactor:otheractor:806f:" \
    --send-after 6 "rawto:myactor:8083:$GRAB"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" " 8083 sent" || fail "client a did not send its grab"
ACTOR_A="$(actor_of a)"
ACTOR_B="$(actor_of b)"
[ -n "$ACTOR_A" ] && [ -n "$ACTOR_B" ] || fail "the clients' actors are not known"
# b bleeds out and the match ends lost.
wait_for 90 "$OUT" "Match ended" || fail "the match did not end with b's death"
# The records a is sent until it leaves, some seconds after the end.
wait_for_match 60 "$WORK/a/out" "^[0-9]+ done" || fail "client a did not end after the match"

grep -qaE "Move start 0x9DDD7911 for actor $ACTOR_A from machine [0-9]+: a player's body, which no other player handles; dropped" "$LOG" ||
    fail "a's drop of b's body was not dropped and noted"
[ "$(grep -acE "Search of actor $ACTOR_B by actor $ACTOR_A \(machine [0-9]+\) [0-9.e-]+ m away, which is a player's; dropped" "$LOG")" -ge 2 ] ||
    fail "a's search of b's body and its report of it were not both dropped and noted"
grep -qaE "Actor $ACTOR_A \(machine [0-9]+\) grabbed actor $ACTOR_B [0-9.e-]+ m away, which is a player's; refused" "$LOG" ||
    fail "a's grab of b's body was not refused and noted"
python3 - "$WORK/b/out" "$ACTOR_A" "$SEARCHING_CORPSE" << 'PYEOF' || fail "a's acts on b's body reached b"
import sys
seen = [l.strip() for l in open(sys.argv[1], errors="replace")
        if (" received id 186 " in l and " from %s " % sys.argv[2] in l) or " received id %s " % sys.argv[3] in l]
if seen:
    sys.exit("\n".join(seen))
PYEOF
# b's records of its dead body, as a received them: where it fell, not where a walked to.
CHECK="$(python3 - "$WORK/a/out" "$ACTOR_B" << 'PYEOF'
import struct, sys
def field(l, k): return l[l.index(k) + 1]
dead = []
for l in (l.split() for l in open(sys.argv[1], errors="replace")):
    if len(l) > 12 and l[2] == "id" and field(l, "id") == "152" and field(l, "from") == sys.argv[2]:
        data = bytes.fromhex(field(l, "data"))
        if len(data) >= 36 and struct.unpack("<f", data[32:36])[0] == 0.0:
            dead.append(struct.unpack("<3f", data[20:32]))
if not dead:
    print("a got no record of b's dead body")
far = [p for p in dead if ((p[0] + 2.0) ** 2 + p[2] ** 2) ** 0.5 > 1.0]
if far:
    print("b's dead body left where it fell, to (%.2f, %.2f, %.2f)" % far[0])
PYEOF
)"
[ -z "$CHECK" ] || fail "$CHECK"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server player body test passed"
exit "$FAILURES"
