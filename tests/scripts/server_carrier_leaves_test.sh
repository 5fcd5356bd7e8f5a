#!/bin/bash
# A carry lasts only while its carrier is there to hold it, on the real server binary in a co-op
# match of "TestLevel72" (as server_body_carry_test.sh plays it). Client b, holding the level's
# rifle, shoots the level's soldier 12650 dead; client a walks up to the body and grabs it
# (TALMOR_MSGID_GRAB_BODY naming the soldier at the level's grab point 0x51A7B200), and then its
# player leaves the match while it carries the body. Client b then grabs the body from its start,
# 4 m from it. Shown: b's grab is taken (the server starts b's grab move on every machine, b's own
# included): the body a's actor carried when it left play is free.
# Usage: server_carrier_leaves_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CARRIER_LEAVES_TEST_INNER:-}" ]; then
    SERVER_CARRIER_LEAVES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server carrier leaves test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_carrier_leaves_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CARRIER_LEAVES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The carrier's hands are free: "TestLevel72" offers no default loadout (as in server_body_carry_test.sh).
EXPECTED_REPORTS+=("has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
BODY=12650
hexf() { python3 -c "import struct,sys; print(b''.join(struct.pack('<f', float(v)) for v in sys.argv[1:]).hex())" "$@"; }
hexu() { python3 -c "import struct,sys; print(b''.join(struct.pack('<I', int(v, 0)) for v in sys.argv[1:]).hex())" "$@"; }
# The grab: start (-4, 0, 3), direction and test direction (0, 0, 1), grab point 0x51A7B200, the soldier.
GRAB="$(hexu 0x94DB835C 0)$(hexf -4 0 3 0 0 1 0 0 1)$(hexu 0 0x51A7B200 $BODY 0)"
# Plain player commands (as server_body_carry_test.sh sends them), the client position at byte 24.
COMMANDS="00000000000000000000803f000000000000000000000000XXXXXXXX00000000000040400000000000000000000000000000803f0100000000000000000000000000000000000000"
commands_at() { echo "${COMMANDS:0:48}$(hexf "$@")${COMMANDS:72}"; }

start_server_on_pipe
host_level 2 TestLevel72
CLIENT_SECONDS=60
start_client b --slot 0 --sent-times --received 186 --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0 \
    --send-on-start --send "2*victim:$BODY:50" --action-gate "$WORK/gate_b" --gated-send "rawto:myactor:8083:$GRAB"
wait_joined b
# a walks up to the body and grabs it once it is dead.
start_client a --slot 1 --sent-times --send-on-start --send "victim:myactor:0" \
    --send-after 1 "rawto:self:8034:$(commands_at 0 0 3)" --send-after 2 "rawto:self:8034:$(commands_at -2 0 3)" \
    --send-after 3 "rawto:self:8034:$(commands_at -4 0 3)" --send-after 4 "rawto:myactor:8083:$GRAB"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" " 8083 sent" || fail "client a did not send its grab"
ACTOR_A="$(actor_of a)"
ACTOR_B="$(actor_of b)"
[ -n "$ACTOR_A" ] && [ -n "$ACTOR_B" ] || fail "the clients' actors are not known"
# The server took a's grab: b hears of a's grab move.
wait_for_match 30 "$WORK/b/out" " received id 186 .* from $ACTOR_A .* data 5c83db94" ||
    fail "a's grab of the soldier's body was not taken"
wait_server_seconds 1 "$WORK/b/out" || fail "the server did not play on after a's grab"

# a's player leaves while its actor carries the body; b grabs it once the server has played on.
kill "${CLIENT_PIDS[1]}"
wait "${CLIENT_PIDS[1]}" 2> /dev/null
wait_for_match 40 "$OUT" "Player [0-9]+ lost \(" || fail "the server did not see a's player leave"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on after a left"
echo grab >> "$WORK/gate_b"
wait_for 30 "$WORK/b/out" " 8083 sent" || fail "client b did not send its grab"
wait_for_match 20 "$WORK/b/out" " received id 186 .* from $ACTOR_B .* data 5c83db94" ||
    fail "b's grab of the body a carried when it left was not taken: the body stayed carried by an actor gone from play"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server carrier leaves test passed"
exit "$FAILURES"
