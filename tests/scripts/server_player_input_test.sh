#!/bin/bash
# The dedicated server reads no player input of its own, on the real server binary. Its console
# knows none of the local player's input values ("Player.WeaponCycleDelay",
# "Player.ContextMovePrompted", "TLM.HUD.TimeInLockedAirlock": only a machine with a local
# player registers them). A hosted co-op match on "TestLevel1" with two test clients runs as
# before: client a sends its actor, through its player, player commands (0x8034) at (3, -1, 4)
# and two seconds later at (-3, -1, 6), and each reaches client b in a's actor record in turn;
# the server writes no report of an input handler or of its control maps.
# Usage: server_player_input_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PLAYER_INPUT_TEST_INNER:-}" ]; then
    SERVER_PLAYER_INPUT_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server player input test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_player_input_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_PLAYER_INPUT_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
ASSERTS="$WORK/logfiles/Assert!.txt"

start_server_on_pipe

for NAME in Player.WeaponCycleDelay Player.ContextMovePrompted TLM.HUD.TimeInLockedAirlock; do
    type_lines "$NAME"
done
wait_for 30 "$OUT" "Invalid command or variable 'TLM.HUD.TimeInLockedAirlock'." ||
    fail "the console did not answer the input values' names"
for NAME in Player.WeaponCycleDelay Player.ContextMovePrompted TLM.HUD.TimeInLockedAirlock; do
    expect_answer "$OUT" "$NAME" "Invalid command or variable '$NAME'."
done

host_level 2 TestLevel1

# A plain record: direction (0, 0, 1), no velocity, the position (3, -1, 4), the identity
# rotation, move speed 1, nothing else set.
PLAIN_COMMANDS="00000000000000000000803f00000000000000000000000000004040000080bf000080400000000000000000000000000000803f0100000000000000000000000000000000000000"
start_client b
wait_joined b
# The same record at (-3, -1, 6), two seconds later.
LATER_COMMANDS="${PLAIN_COMMANDS:0:48}000040c0000080bf0000c040${PLAIN_COMMANDS:72}"
# They go once client a knows its actor: the server takes a player's commands only once it has
# given the player its actor, which a loaded server may do well after play began.
start_client a --send-on-start --send-on-actor --send "rawto:self:8034:$PLAIN_COMMANDS" \
    --send-after 2 "rawto:self:8034:$LATER_COMMANDS"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "rawto" 2 || fail "client a did not send its commands"
# A loaded machine runs fewer frames: looked for again until b has seen both, at most 60 s (a
# bound on a hang).
end=$((SECONDS + 60))
while :; do
    CHECK="$(python3 - "$WORK/a/out" "$WORK/b/out" << 'PYEOF'
import re, struct, sys
def lines(path):
    return [l.split() for l in open(path, errors="replace") if re.match(r"^\d+ ", l)]
a, b = lines(sys.argv[1]), lines(sys.argv[2])
guid_a = next((int(l[2]) for l in a if l[1] == "guid"), None)
def field(l, k): return l[l.index(k) + 1]
# Each player's actor records (172 bytes: the position at byte 20, the player at byte 140).
places = []
for l in b:
    if len(l) > 12 and l[2] == "id" and field(l, "id") == "152" and field(l, "class") == "32769":
        data = bytes.fromhex(field(l, "data"))
        if len(data) >= 144 and struct.unpack("<I", data[140:144])[0] == guid_a:
            places.append(struct.unpack("<3f", data[20:32]))
def near(p, q): return max(abs(x - y) for x, y in zip(p, q)) < 0.01
out = []
first = next((i for i, p in enumerate(places) if near(p, (3.0, -1.0, 4.0))), None)
later = next((i for i, p in enumerate(places) if near(p, (-3.0, -1.0, 6.0))), None)
if first is None: out.append("a's first commands did not move its actor for b")
if later is None: out.append("a's later commands did not move its actor for b")
if first is not None and later is not None and later < first:
    out.append("b saw a's actor at the later commands' place before the first ones'")
print("; ".join(out))
PYEOF
    )"
    [ -z "$CHECK" ] || grep -qF "before the first" <<< "$CHECK" || [ "$SECONDS" -ge "$end" ] && break
    sleep 0.5
done
[ -z "$CHECK" ] || fail "$CHECK"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the match"

for REPORT in "Talmor_Actor_InputHandler" "control-map" "level of controls" "control flags with" "Locking to camera"; do
    if cat "$OUT" "$WORK"/logfiles/*.txt 2> /dev/null | plain | grep -qaF -- "$REPORT"; then
        fail "the server wrote an input-handler report ($REPORT)"
    fi
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server player input test passed"
exit "$FAILURES"
