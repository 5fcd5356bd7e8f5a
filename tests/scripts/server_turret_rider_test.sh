#!/bin/bash
# A turret's seat is its rider's only while the server's copy of the rider is at it, on the real
# server binary in a co-op match of the generated "TestLevel90" (turret 13430 at (0, 0, -20),
# activated by the action 0x51A7B410; the players start at x -2 and 2, z 0). Client a walks to
# 6.4 m from the seat (within the mount's reach), mounts the turret and uses it; its player commands
# then walk its actor to (0, 0, 10), 30 m from the seat, and it uses the turret from there. Client b
# then walks to 1 m from the seat, mounts it and uses it. Shown:
# - a's use from its mount place is taken: the mount seated it;
# - the server puts a off the seat once its reports took it beyond the mount's reach, and notes it;
#   a's use from 30 m is dropped and noted;
# - b's mount is taken (no "a seat another actor holds") and b's uses are taken.
# Usage: server_turret_rider_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TURRET_RIDER_TEST_INNER:-}" ]; then
    SERVER_TURRET_RIDER_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server turret rider test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_turret_rider_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TURRET_RIDER_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The level's shakes have no blueprint on the clients (as in server_vision_truck_test.sh).
EXPECTED_CLIENT_REPORTS=("Couldn't find blueprint 0x51a7b407 for camera shake"
    "Couldn't find blueprint 0x51a7b40e for camera shake")
# a is put off the seat it walked away from, and its use from there is refused, each with a note
# (a line of the debug output, not a report).
# The dismount every machine is told of finds no animation: the level's turret names none, and its
# actors' animation set has no dismount, which the server's client half reports.
EXPECTED_REPORTS+=("Move Anim not set in blueprint")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# tools/leveldata/talmor_leveldata_visionvehicles.h
TURRET=13430
TURRET_ACTION=51a7b410
hexf() { python3 -c "import struct,sys; print(b''.join(struct.pack('<f', float(v)) for v in sys.argv[1:]).hex())" "$@"; }
hexu() { python3 -c "import struct,sys; print(b''.join(struct.pack('<I', int(v, 0)) for v in sys.argv[1:]).hex())" "$@"; }
# A 60-byte move start: the move, no flags, the start position, facing +z, a zero vector, no key or
# move blueprint, the target (hex), no stow flag.
move_start() { # move x y z target-hex
    echo "$(hexu "$1")00000000$(hexf "$2" "$3" "$4" 0 0 1 0 0 0)$(hexu 0 0)$5$(hexu 0)"
}
MOUNT="$(move_start 0xE7E91C19 0 0 -20 "$(hexu $TURRET)")"
USE="$(printf '0%.0s' $(seq 24))"
# Plain player commands (as server_body_carry_test.sh sends them), the client position at byte 24.
COMMANDS="00000000000000000000803f000000000000000000000000XXXXXXXX00000000000040400000000000000000000000000000803f0100000000000000000000000000000000000000"
commands_at() { echo "${COMMANDS:0:48}$(hexf "$@")${COMMANDS:72}"; }
# A walk of player commands from (x0, z0) to (x1, z1) between the seconds given, a report every
# 0.25 s (under 4 m/s here): --send-after options.
walk() { # x0 z0 x1 z1 from to
    python3 - "$@" << 'PYEOF' | while read -r t x z; do printf '%s\n' --send-after "$t" "rawto:self:8034:$(commands_at "$x" 0 "$z")"; done
import sys
x0, z0, x1, z1, t0, t1 = map(float, sys.argv[1:])
n = int(round((t1 - t0) / 0.25))
for i in range(1, n + 1):
    f = i / n
    print("%.2f %.3f %.3f" % (t0 + i * 0.25, x0 + (x1 - x0) * f, z0 + (z1 - z0) * f))
PYEOF
}
mapfile -t WALK_A < <(walk 2 0 0 -13.6 1 5; walk 0 -13.6 0 10 8 14)
mapfile -t WALK_B < <(walk -2 0 0 -19 16 23)

start_server_on_pipe
host_level 2 TestLevel90

# b joins first, in the first slot; it stays at its start until a has walked off the seat.
start_client b --slot 0 --sent-times --send-on-start --send "raw:8064:" "${WALK_B[@]}" \
    --send-after 25 "rawto:myactor:ba:$MOUNT" --send-after 26 "rawto:$TURRET:8043:$USE" \
    --send-after 28 "rawto:$TURRET:8043:$USE"
wait_joined b
start_client a --slot 1 --sent-times --action-wait 2 --action "$TURRET_ACTION" --send-on-start --send "raw:8064:" \
    "${WALK_A[@]}" --send-after 6 "rawto:myactor:ba:$MOUNT" --send-after 7 "rawto:$TURRET:8043:$USE" \
    --send-after 7.5 "rawto:$TURRET:8044:$USE" --send-after 15 "rawto:$TURRET:8043:$USE" \
    --send-after 16 "rawto:$TURRET:8044:$USE"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "action $TURRET_ACTION sent" || fail "client a did not name the turret's action"
ACTOR_A="$(actor_of a)"
ACTOR_B="$(actor_of b)"
GUID_A="$(grep -a " guid " "$WORK/a/out" | head -1 | awk '{ print $3 }')"
GUID_B="$(grep -a " guid " "$WORK/b/out" | head -1 | awk '{ print $3 }')"
[ -n "$ACTOR_A" ] && [ -n "$ACTOR_B" ] || fail "the clients' actors are not known"
# The turret's drops of a player's uses, by the player GUID they come from.
use_drops() { # player-guid
    cat "$LOG" "$ASSERTS" 2> /dev/null | plain |
        grep -aE "(Dropped TALMOR_MSGID_ITEM_BEGIN_(USING|IDLING)|Turret $TURRET dropped message 3283[56]) from machine [0-9]+ \(From $1\)" | wc -l
}

# a's mount from 6.4 m and its use there.
wait_for 60 "$WORK/a/out" "rawto $TURRET 8044 sent" || fail "client a did not use the turret from its mount place"
wait_server_seconds 1 "$WORK/a/out" || fail "the server did not play on after a's first use"
grep -qaE "Move start 0xE7E91C19 for actor $ACTOR_A from machine [0-9]+" "$LOG" &&
    fail "a's mount 6.4 m from the seat was dropped"
[ "$(use_drops "$GUID_A")" -eq 0 ] || fail "a's use from its mount place was dropped: its mount took no seat"

# a's reports walk it 30 m off; its use from there.
wait_for 60 "$WORK/a/out" "rawto $TURRET 8044 sent" 2 || fail "client a did not use the turret from 30 m"
wait_server_seconds 1 "$WORK/a/out" || fail "the server did not play on after a's use from 30 m"
grep -qaE "Turret $TURRET: its rider, actor $ACTOR_A, stands [0-9.]+ m from the seat; put off it" "$LOG" ||
    fail "a was not put off the seat its reports walked it away from, with a note"
[ "$(use_drops "$GUID_A")" -ge 1 ] || fail "a's use of the turret from 30 m was taken"

# b walks to 1 m from the seat, mounts and uses the turret.
wait_for 90 "$WORK/b/out" "rawto $TURRET 8043 sent" 2 || fail "client b did not mount and use the turret"
wait_server_seconds 1 "$WORK/b/out" || fail "the server did not play on after b's uses"
grep -qaE "Move start 0xE7E91C19 for actor $ACTOR_B from machine [0-9]+: [^;]*; dropped" "$LOG" &&
    fail "b's mount from beside the seat a walked off was dropped: $(grep -aoE "Move start 0xE7E91C19 for actor $ACTOR_B [^;]*" "$LOG" | head -1)"
[ "$(use_drops "$GUID_B")" -eq 0 ] || fail "b's use of the seat a walked off was dropped"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server turret rider test passed"
exit "$FAILURES"
