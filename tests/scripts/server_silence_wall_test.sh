#!/bin/bash
# A report that makes up a time without reports, on the real server binary, in a co-op match of
# "TestLevel83", whose floor carries a wall 8 m behind the start points (3 m high, at z = -8 from
# x = -40 to 40). Client b (slot 0) sends a plain standing player-commands record at the first
# start point (-2, 0, 0) ten times a second for 3 s, then none for 4 s of the server's play, then
# one that puts its actor 20 m away behind the wall at (-2, 0, -20): farther than steady reports
# carry a body (12.1 m), within what 4 s without a report allow (12.1 + 9 * 4 m), but its straight
# way goes through the wall. The server drops it with a note and sends b its actor's place, and
# no record of b's actor at either client shows it behind the wall. After 4 s more without a
# report b sends one that puts its actor as far away along the wall, at (-22, 0, 0), a clear
# way: the server takes it, and its partner a is told of b's actor there. Then steps through the
# wall that the room alone would allow, each one dropped, noted and answered with b's place: one of
# 11 m at once after the one taken; after 4 s more, two of 10 m in one frame; after 6 s more, four
# in one frame (12, 24, 36 and 47 m). Then b walks up to the wall in steps of 0.75 m, all taken (its
# partner sees it there, 0.4 m short of the wall, and b is sent no place), and sends two steps of 0.8 m
# through it in one frame, each shorter than a sprint's two frames: both dropped and answered with
# b's place. No client is told of b's actor beyond the wall at any time.
# Usage: server_silence_wall_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SILENCE_WALL_TEST_INNER:-}" ]; then
    SERVER_SILENCE_WALL_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server silence wall test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_silence_wall_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SILENCE_WALL_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
ASSERTS="$WORK/logfiles/Assert!.txt"
LOG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 class 0 size 12 from "
CLIENT_SECONDS=120
CLIENT_OPTIONS=(--sent-times)
# The server's play each silence lasts, read from a's messages (b's output also holds its burst's
# "sent 30" line, which is no stamp).
SILENCE=4
GATE="$WORK/gate"
: > "$GATE"
# A plain standing record of slot 0's player, as server_move_bounds_test.sh sends it: aim, velocity,
# position, orientation, move speed 1, no stance byte set; the position's three floats given.
record() { # x y z
    local position
    position="$(python3 -c 'import struct, sys; print(struct.pack("<3f", *map(float, sys.argv[1:])).hex())' "$@")"
    echo "0000000000000000000080bf""000000000000000000000000""$position""000000000000000000000000""0000803f""01000000""00000000000000000000000000000000"
}
STANDING="$(record -2 0 0)"
BEHIND="$(record -2 0 -20)"
ALONG="$(record -22 0 0)"
NEAR=("$(record -22 0 -11)")
SPLIT=("$(record -22 0 -10)" "$(record -22 0 -20)")
CHAIN=("$(record -22 0 -12)" "$(record -22 0 -24)" "$(record -22 0 -36)" "$(record -22 0 -47)")
WALK=()
for i in $(seq 1 10); do WALK+=("$(record -22 0 "-$((75 * i / 100)).$(printf '%02d' $((75 * i % 100)))")"); done
SHORT=("$(record -22 0 -8.3)" "$(record -22 0 -9.1)")

# The records of the actor in a client's output that place it within 1.5 m of the place behind the
# wall or of the one along it: "STAMP behind|along X Z" each (the client's stamp, in milliseconds).
PLACES="$WORK/places.py"
cat > "$PLACES" << 'PYEOF'
import math, struct, sys
POSITION = 20  # the actor record's position: three floats
for l in open(sys.argv[1], errors="replace"):
    w = l.split()
    if len(w) < 14 or not w[0][:1].isdigit() or w[1] != "entity":
        continue
    f = lambda k: w[w.index(k) + 1] if k in w else None
    if f("id") != "152" or f("class") != "32769" or f("size") != "172" or f("from") != sys.argv[2]:
        continue
    x, y, z = struct.unpack_from("<3f", bytes.fromhex(f("data")), POSITION)
    for name, (px, pz) in (("behind", (-2.0, -20.0)), ("along", (-22.0, 0.0))):
        if math.hypot(x - px, z - pz) < 1.5:
            print(w[0], name, "%g" % x, "%g" % z)
    if math.hypot(x + 22.0, z + 7.5) < 0.1:
        print(w[0], "wallside", "%g" % x, "%g" % z)
    # Past the wall's far face (it stands from z -8.1 to -7.9).
    if z < -8.1:
        print(w[0], "beyond", "%g" % x, "%g" % z)
PYEOF
# Whether the client's records have shown b's actor at the place named, once or more.
shown_at() { # client place
    python3 "$PLACES" "$WORK/$1/out" "$ACTOR_B" | grep -q " $2 "
}

start_server_on_pipe
host_level 2 TestLevel83
start_client b --slot 0 --send-on-start --burst "30:10:rawto:self:8034:$STANDING" --action-gate "$GATE" \
    --gated-send "rawto:self:8034:$BEHIND" --gated-send "rawto:self:8034:$ALONG" \
    $(for r in "${NEAR[@]}" "${SPLIT[@]}" "${CHAIN[@]}" "${WALK[@]}" "${SHORT[@]}"; do echo --gated-send "rawto:self:8034:$r"; done)
wait_joined b
start_client a --slot 1
wait_joined a
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
ACTOR_B=""
end=$((SECONDS + 30))
while [ -z "$ACTOR_B" ] && [ "$SECONDS" -lt "$end" ]; do
    ACTOR_B="$(actor_of b)"
    [ -n "$ACTOR_B" ] || sleep 0.5
done
[ -n "$ACTOR_B" ] || { fail "client b was not told of its own actor"; exit 1; }
wait_for 60 "$WORK/b/out" "burst rawto:self:8034:$STANDING sent 30" || { fail "client b did not send its standing records"; exit 1; }

# Behind the wall after the silence: dropped and noted, and b is sent its actor's place again.
TELEPORT=" entity id 184 class [0-9]+ size 28 from $ACTOR_B "
teleports="$(grep -caE "$TELEPORT" "$WORK/b/out")"
wait_server_seconds "$SILENCE" "$WORK/a/out" || fail "the server's play did not go on for $SILENCE s"
echo behind >> "$GATE"
wait_for 10 "$WORK/b/out" " 8034 sent size 72" 1 || fail "client b did not send the record behind the wall"
wait_for 20 "$LOG" "Player commands move actor $ACTOR_B 20 m from (-2, 0, 0) through the level's geometry; dropped, its place sent again." ||
    fail "the server did not note the record behind the wall: $(grep -ah "Player commands" "$LOG" "$ASSERTS" 2> /dev/null | head -3)"
wait_for_match 10 "$WORK/b/out" "$TELEPORT" $((teleports + 1)) || fail "client b was not sent its actor's place again"

# Along the wall after as long a silence: taken, and the partner sees b's actor there.
wait_server_seconds "$SILENCE" "$WORK/a/out" || fail "the server's play did not go on for $SILENCE s"
echo along >> "$GATE"
wait_for 10 "$WORK/b/out" " 8034 sent size 72" 2 || fail "client b did not send the record along the wall"
end=$((SECONDS + 20))
while ! shown_at a along && [ "$SECONDS" -lt "$end" ]; do
    sleep 0.5
done
shown_at a along || fail "client a was not told of b's actor along the wall, where its record put it"

# Steps through the wall within the room: each group dropped with a note (the notes of one place are
# written in full for the first four, then at every power of two: each group here brings one at
# least) and b sent its place again.
THROUGH="Player commands move actor $ACTOR_B [0-9.]+ m from \(-22, 0, 0\) through the level's geometry; dropped, its place sent again\."
sent=2
noted=0
for group in "NEAR:1:0" "SPLIT:2:$SILENCE" "CHAIN:4:6"; do
    IFS=: read -r name count silence <<< "$group"
    teleports="$(grep -caE "$TELEPORT" "$WORK/b/out")"
    [ "$silence" -eq 0 ] || wait_server_seconds "$silence" "$WORK/a/out" || fail "the server's play did not go on for $silence s"
    for ((i = 0; i < count; ++i)); do echo "$name" >> "$GATE"; done
    sent=$((sent + count))
    wait_for 10 "$WORK/b/out" " 8034 sent size 72" "$sent" || fail "client b did not send its $name records"
    wait_for_match 20 "$LOG" "$THROUGH" $((noted + 1)) ||
        fail "the server did not note b's $name records through the wall: $(grep -ah "Player commands" "$LOG" "$ASSERTS" 2> /dev/null | tail -3)"
    noted="$(grep -caE "$THROUGH" "$LOG")"
    wait_for_match 10 "$WORK/b/out" "$TELEPORT" $((teleports + 1)) || fail "client b was not sent its actor's place again after its $name records"
done
# Up to the wall in short steps: each taken, along a clear way, and b sent no place for them.
teleports="$(grep -caE "$TELEPORT" "$WORK/b/out")"
for ((i = 0; i < ${#WALK[@]}; ++i)); do echo WALK >> "$GATE"; done
sent=$((sent + ${#WALK[@]}))
wait_for 10 "$WORK/b/out" " 8034 sent size 72" "$sent" || fail "client b did not send its walk up to the wall"
end=$((SECONDS + 20))
while ! shown_at a wallside && [ "$SECONDS" -lt "$end" ]; do
    sleep 0.5
done
shown_at a wallside || fail "client a was not told of b's actor at the wall, where its walk put it"
wait_server_seconds 1 "$WORK/a/out" || fail "the server's play did not go on for 1 s"
[ "$(grep -caE "$TELEPORT" "$WORK/b/out")" -eq "$teleports" ] || fail "client b was sent its place again during its walk"
# Two steps of 0.8 m through the wall in one frame: dropped, and b sent its place (their notes come
# after the eighth, which the limiter writes only at powers of two).
for ((i = 0; i < ${#SHORT[@]}; ++i)); do echo SHORT >> "$GATE"; done
sent=$((sent + ${#SHORT[@]}))
wait_for 10 "$WORK/b/out" " 8034 sent size 72" "$sent" || fail "client b did not send its short steps through the wall"
wait_for_match 10 "$WORK/b/out" "$TELEPORT" $((teleports + 1)) || fail "client b was not sent its actor's place again after its short steps"
# The partner goes on hearing of b's actor after the last of them: a record it was told later still
# shows it on this side.
wait_server_seconds 2 "$WORK/a/out" || fail "the server's play did not go on for 2 s"

# Neither client saw b's actor behind the wall; the server refused only the records that went through it.
for c in b a; do
    at="$(python3 "$PLACES" "$WORK/$c/out" "$ACTOR_B" | grep -E " (behind|beyond) ")"
    [ -z "$at" ] || fail "client $c saw b's actor behind the wall: $(echo "$at" | head -3 | tr '\n' ' ')"
done
other="$(cat "$LOG" "$ASSERTS" 2> /dev/null | grep -a "Player commands move actor" | grep -av "through the level's geometry; dropped")"
[ -z "$other" ] || fail "the server refused b's records for another cause: $(echo "$other" | head -4 | tr '\n' ' ')"
refused="$(cat "$LOG" "$ASSERTS" 2> /dev/null | grep -ac "through the level's geometry; dropped")"
[ "${refused:-0}" -ge 4 ] || fail "the server noted ${refused:-0} of b's records through the wall, 8 went through it"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the records"
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server silence wall test passed"
exit "$FAILURES"
