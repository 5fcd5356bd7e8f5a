#!/bin/bash
# The turret's seat and the paired moves a client starts, on the real server binary in a co-op match
# of the generated "TestLevel90" (turret 13430 at (0, 0, -20), activated by the action 0x51A7B410;
# the players start at x -2 and 2, z 0, 20 m from it). Client a, on its start, starts a mount of the
# free turret and uses it. Client b walks to the turret, mounts it from beside it and uses it: its use
# is taken. Client a, still on its start 20 m away, then starts a mount of the same turret, aborts its
# own move, starts a stealth kill naming b's actor as its victim, and uses the turret. Shown:
# - the server drops and notes a's mounts (of a turret beyond its reach, of b's seat) and its stealth
#   kill, and passes none of them on to b; a's first use is dropped: its mount took no seat;
# - b keeps its seat through a's mount and abort: its next use is taken, a's use is dropped.
# Usage: server_turret_seats_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TURRET_SEATS_TEST_INNER:-}" ]; then
    SERVER_TURRET_SEATS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server turret seats test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_turret_seats_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TURRET_SEATS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The level's shakes have no blueprint on the clients (as in server_vision_truck_test.sh).
EXPECTED_CLIENT_REPORTS=("Couldn't find blueprint 0x51a7b407 for camera shake"
    "Couldn't find blueprint 0x51a7b40e for camera shake")
# a's forged moves and its use of a turret it does not sit on are refused with a note.
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# tools/leveldata/talmor_leveldata_visionvehicles.h
TURRET=13430
TURRET_ACTION=51a7b410
BEGIN_USING=32835
hexf() { python3 -c "import struct,sys; print(b''.join(struct.pack('<f', float(v)) for v in sys.argv[1:]).hex())" "$@"; }
hexu() { python3 -c "import struct,sys; print(b''.join(struct.pack('<I', int(v, 0)) for v in sys.argv[1:]).hex())" "$@"; }
# A 60-byte move start: the move, no flags, the start position, facing +z, a zero vector, no key or
# move blueprint, the target (hex), no stow flag.
move_start() { # move x y z target-hex
    echo "$(hexu "$1")00000000$(hexf "$2" "$3" "$4" 0 0 1 0 0 0)$(hexu 0 0)$5$(hexu 0)"
}
MOUNT="$(move_start 0xE7E91C19 0 0 -20 "$(hexu $TURRET)")"
KILL="$(move_start 0xB074560F -2 0 0 "{otheractor}")"
USE="$(printf '0%.0s' $(seq 24))"
GATE_A="$WORK/gate_a"
GATE_B="$WORK/gate_b"
: > "$GATE_A"
: > "$GATE_B"

start_server_on_pipe
host_level 2 TestLevel90

# b joins first, in the first slot.
start_client b --slot 0 --sent-times --received 186 --revive 0,-19 --action-gate "$GATE_B" --send-on-start \
    --send "raw:8064:" --gated-send "rawto:myactor:ba:$MOUNT" --gated-send "rawto:$TURRET:8043:$USE" \
    --gated-send "rawto:$TURRET:8043:$USE"
wait_joined b
start_client a --slot 1 --sent-times --action-wait 2 --action "$TURRET_ACTION" \
    --action-gate "$GATE_A" --send-on-start --send "raw:8064:" --gated-send "rawto:myactor:ba:$MOUNT" \
    --gated-send "rawto:$TURRET:8043:$USE" --gated-send "rawto:myactor:ba:$MOUNT" \
    --gated-send "rawto:myactor:bb:191ce9e700000000" --gated-send "rawto:myactor:ba:$KILL" --gated-send "rawto:$TURRET:8043:$USE"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "action $TURRET_ACTION sent" || fail "client a did not name the turret's action"
wait_for 90 "$WORK/b/out" "revive place reached" || fail "client b did not reach the turret"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on"
ACTOR_A="$(actor_of a)"
ACTOR_B="$(actor_of b)"
[ -n "$ACTOR_A" ] && [ -n "$ACTOR_B" ] || fail "the clients' actors are not known"

# Counts the turret's drops of b's and a's uses, by the player GUID they come from.
GUID_A="$(grep -a " guid " "$WORK/a/out" | head -1 | awk '{ print $3 }')"
GUID_B="$(grep -a " guid " "$WORK/b/out" | head -1 | awk '{ print $3 }')"
use_drops() { # player-guid
    cat "$LOG" "$ASSERTS" 2> /dev/null | plain | grep -aE "(Dropped TALMOR_MSGID_ITEM_BEGIN_USING|Turret $TURRET dropped message $BEGIN_USING) from machine [0-9]+ \(From $1\)" | wc -l
}

# a's mount of the free turret from 20 m, then its use.
for what in mount use; do echo "$what" >> "$GATE_A"; done
wait_for 30 "$WORK/a/out" "rawto $TURRET 8043 sent" || fail "client a did not send its first mount and use"
wait_server_seconds 2 "$WORK/a/out" || fail "the server did not play on after a's first mount"
grep -qaE "Move start 0xE7E91C19 for actor $ACTOR_A from machine [0-9]+: a turret beyond its reach; dropped" "$LOG" ||
    fail "a's mount of the free turret from 20 m was not dropped and noted"
[ "$(use_drops "$GUID_A")" -ge 1 ] || fail "a's use after its mount from 20 m was taken: it took the seat"

# b mounts from beside the turret, then uses it.
echo mount >> "$GATE_B"
wait_for 30 "$WORK/b/out" "rawto $ACTOR_B 00ba sent size 60" || fail "client b did not send its mount"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on after b's mount"
echo use >> "$GATE_B"
wait_for 30 "$WORK/b/out" "rawto $TURRET 8043 sent" || fail "client b did not send its use"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on after b's use"
[ "$(use_drops "$GUID_B")" -eq 0 ] || fail "b's use of the turret it mounted was dropped"

# a's mount from 20 m, its abort, its stealth kill of b, its use.
DROPS_A="$(use_drops "$GUID_A")"
for what in mount abort kill use; do echo "$what" >> "$GATE_A"; done
wait_for 30 "$WORK/a/out" "rawto $TURRET 8043 sent" 2 || fail "client a did not send its moves and its use"
wait_server_seconds 2 "$WORK/a/out" || fail "the server did not play on after a's moves"
# b's seat is why: the seat is b's once it has mounted.
grep -qaE "Move start 0xE7E91C19 for actor $ACTOR_A from machine [0-9]+: a seat another actor holds; dropped" "$LOG" ||
    fail "a's mount from 20 m of b's seat was not dropped and noted"
grep -qaE "Move start 0xB074560F for actor $ACTOR_A from machine [0-9]+: .*; dropped" "$LOG" ||
    fail "a's stealth kill of b was not dropped and noted"
[ "$(use_drops "$GUID_A")" -gt "$DROPS_A" ] || fail "a's use of the turret b sits on was taken"

# b is still seated: its next use is taken.
echo use >> "$GATE_B"
wait_for 30 "$WORK/b/out" "rawto $TURRET 8043 sent" 2 || fail "client b did not send its second use"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play on after b's second use"
[ "$(use_drops "$GUID_B")" -eq 0 ] || fail "b lost its seat to a's mount or abort: its use was dropped"

# Nothing of a's moves reached b: no move start from a's actor (the stealth kill named b's actor).
python3 - "$WORK/b/out" "$ACTOR_A" << 'PYEOF' || fail "a's forged move starts reached b"
import sys
seen = [l.strip() for l in open(sys.argv[1], errors="replace")
        if " received id 186 " in l and " from %s " % sys.argv[2] in l]
if seen:
    sys.exit("\n".join(seen))
PYEOF
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"

[ "$FAILURES" -eq 0 ] && echo "server turret seats test passed"
exit "$FAILURES"
