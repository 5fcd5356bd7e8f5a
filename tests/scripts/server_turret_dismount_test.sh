#!/bin/bash
# A rider's own dismount frees the turret's seat on the server, on the real server binary in a co-op
# match of the generated "TestLevel90" (turret 13430 at (0, 0, -20), activated by the action
# 0x51A7B410; the players start at x -2 and 2, z 0). The level's turret names no dismount animation,
# so the dismount does not play on the server's own client side. Client a walks to 1 m from the
# seat, mounts the turret, uses it, starts its own dismount and steps 3 m aside (within the mount's
# reach). Client b then steps to 0.5 m from where a stood, mounts the turret and uses it; a then
# starts a mount of the seat b holds.
# Shown:
# - a's mount and dismount are taken, and a's use from the seat is taken;
# - b's mount after a's dismount is taken (no "a seat another actor holds"), and b's uses are taken;
# - a's mount of the seat b then holds is dropped as "a seat another actor holds".
# Usage: server_turret_dismount_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TURRET_DISMOUNT_TEST_INNER:-}" ]; then
    SERVER_TURRET_DISMOUNT_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server turret dismount test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_turret_dismount_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TURRET_DISMOUNT_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The level's shakes have no blueprint on the clients (as in server_vision_truck_test.sh).
EXPECTED_CLIENT_REPORTS=("Couldn't find blueprint 0x51a7b407 for camera shake"
    "Couldn't find blueprint 0x51a7b40e for camera shake")
# The dismount finds no animation: the level's turret names none, and its actors' animation set has
# no dismount, which the server's client half reports. a's mount of b's seat is refused with a note.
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
DISMOUNT="$(move_start 0xC874804B 0 0 -19 "$(hexu $TURRET)")"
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
# a steps 3 m aside after its dismount, within the mount's reach, where it does not stand in b's way.
mapfile -t WALK_A < <(walk 2 0 0 -19 1 7; walk 0 -19 -3 -19 11.5 13)
# b waits 3 m aside while a mounts, and steps to 0.5 m from the seat's front once a has dismounted.
mapfile -t WALK_B < <(walk -2 0 3 -19 1 7; walk 3 -19 0.5 -19 11.5 13)

start_server_on_pipe
host_level 2 TestLevel90

# b joins first, in the first slot.
start_client b --slot 0 --sent-times --send-on-start --send "raw:8064:" "${WALK_B[@]}" \
    --send-after 14 "rawto:myactor:ba:$MOUNT" --send-after 15 "rawto:$TURRET:8043:$USE" \
    --send-after 15.5 "rawto:$TURRET:8044:$USE"
wait_joined b
start_client a --slot 1 --sent-times --action-wait 2 --action "$TURRET_ACTION" --send-on-start --send "raw:8064:" \
    "${WALK_A[@]}" --send-after 8 "rawto:myactor:ba:$MOUNT" --send-after 9 "rawto:$TURRET:8043:$USE" \
    --send-after 9.5 "rawto:$TURRET:8044:$USE" --send-after 11 "rawto:myactor:ba:$DISMOUNT" \
    --send-after 18 "rawto:myactor:ba:$MOUNT"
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
move_drops() { # move actor
    cat "$LOG" "$ASSERTS" 2> /dev/null | plain | grep -aE "Move start $1 for actor $2 from machine [0-9]+: [^;]*; dropped"
}

# a's mount from 1 m, its use there, and its own dismount.
wait_for 60 "$WORK/a/out" "rawto $ACTOR_A 00ba sent size 60" 2 || fail "client a did not send its dismount"
wait_server_seconds 1 "$WORK/a/out" || fail "the server did not play on after a's dismount"
[ -z "$(move_drops 0xE7E91C19 "$ACTOR_A")" ] || fail "a's mount 1 m from the seat was dropped: $(move_drops 0xE7E91C19 "$ACTOR_A")"
[ "$(use_drops "$GUID_A")" -eq 0 ] || fail "a's use from the seat was dropped: its mount took no seat"
[ -z "$(move_drops 0xC874804B "$ACTOR_A")" ] || fail "a's dismount from its seat was dropped: $(move_drops 0xC874804B "$ACTOR_A")"

# b, 0.5 m from a, mounts the seat a left, and uses the turret.
wait_for 60 "$WORK/b/out" "rawto $TURRET 8044 sent" || fail "client b did not mount and use the turret"
wait_server_seconds 1 "$WORK/b/out" || fail "the server did not play on after b's uses"
[ -z "$(move_drops 0xE7E91C19 "$ACTOR_B")" ] ||
    fail "b's mount of the seat a dismounted from was dropped: $(move_drops 0xE7E91C19 "$ACTOR_B" | head -1)"
[ "$(use_drops "$GUID_B")" -eq 0 ] || fail "b's use of the seat a dismounted from was dropped"

# a's mount of the seat b now holds is refused.
wait_for 60 "$WORK/a/out" "rawto $ACTOR_A 00ba sent size 60" 3 || fail "client a did not send its second mount"
wait_server_seconds 1 "$WORK/a/out" || fail "the server did not play on after a's second mount"
move_drops 0xE7E91C19 "$ACTOR_A" | grep -q "a seat another actor holds" ||
    fail "a's mount of the seat b holds was not dropped as another's: $(move_drops 0xE7E91C19 "$ACTOR_A" | head -1)"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server turret dismount test passed"
exit "$FAILURES"
