#!/bin/bash
# A soldier's Fire Weapon on the real server binary, in a match on the generated "TestLevel7"
# (tools/leveldata/talmor_leveldata_firingsoldiers.h): the first german soldier carries a rifle
# firing bursts of three from a magazine of six, and its tree runs Fire Weapon at its current
# threat once Has Threat passes. The players start in its view. The test client sees, from that
# soldier: its tree's event, then after the first-burst wait (1 s) a burst begun with a full
# magazine (the item's begin-usage, 0x8043, usage 3, six rounds), the shots' hits on the floor
# (0x8059), the burst's end with three rounds (0x8044), the next burst only after the kind's
# 3 s pause, its end with the magazine empty, the reload begun (usage 1) and ended with the magazine
# full, and the next burst begun from it. The second soldier's friend stands in the line from its
# muzzle (a marker of the soldiers' skin) to the players: it has its threat too, and never fires.
# Usage: server_firing_soldiers_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FIRING_SOLDIERS_TEST_INNER:-}" ]; then
    SERVER_FIRING_SOLDIERS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server firing soldiers test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_firing_soldiers_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FIRING_SOLDIERS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel7" reports its newer and unreadable tree chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL7_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
SHOOTER=8200
BLOCKED_SHOOTER=8201
EVENT=32769      # the tree's Send Messages event, told to every client machine
BEGIN_USING=32835
BEGIN_IDLING=32836
HIT_GROUND=32857 # TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED
HIT_BODY=32855   # TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY_COMPRESSED, told from its victim
PLAYERS="1000000[01]"
# The item message's third word, little-endian: usage in bits 8-11, rounds in the magazine from bit 16.
BURST_FULL="00030600"
BURST_HALF="00030300"
BURST_EMPTY="00030000"
RELOAD_FROM_EMPTY="00010000"
RELOADED="00010600"

# The test clients confirm the loadout every level offers, as a player does at the loading screen.
CLIENT_OPTIONS+=(--loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
start_server_on_pipe
host_level 2 TestLevel7
start_client a --received "$EVENT" --received "$BEGIN_USING" --received "$BEGIN_IDLING" --received "$HIT_GROUND" \
    --received "$HIT_BODY"
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

A="$WORK/a/out"
wait_for 60 "$A" "received id $EVENT class 0 size 1 from $SHOOTER " || fail "the soldier's tree never had a threat"
wait_for 60 "$A" "received id $BEGIN_USING class 0 size 12 from $SHOOTER to 2 data 1cc2cdd00587a751$RELOAD_FROM_EMPTY" ||
    fail "the soldier never began to reload"
# The first burst and the one after the reload begin with a full magazine.
wait_for 30 "$A" "received id $BEGIN_USING class 0 size 12 from $SHOOTER to 2 data 1cc2cdd00587a751$BURST_FULL" 2 ||
    fail "the soldier fired no burst after its reload"

# The soldier's item messages and hits as "time kind data", in the order they came.
EVENTS="$WORK/events"
# A hit on a player's body is told from the player's actor; only the shooter fires at the players.
grep -aE "^[0-9]+ received id (($EVENT|$BEGIN_USING|$BEGIN_IDLING|$HIT_GROUND) class 0 size [0-9]+ from $SHOOTER|$HIT_BODY class 0 size [0-9]+ from $PLAYERS) " "$A" |
    awk -v b="$HIT_BODY" -v g="$HIT_GROUND" '{ k = $4 == b ? g : $4; print $1, k, substr($NF, length($NF) - 7), $4 }' > "$EVENTS"
# The time of the first record of a kind (and word) after a time; empty when there is none.
first_after() { # time kind [word]
    awk -v t="$1" -v k="$2" -v w="${3:-}" '$1 >= t && $2 == k && (w == "" || $3 == w) { print $1; exit }' "$EVENTS"
}
T_EVENT="$(first_after 0 "$EVENT")"
T_BURST1="$(first_after 0 "$BEGIN_USING" "$BURST_FULL")"
T_END1="$(first_after "${T_BURST1:-0}" "$BEGIN_IDLING" "$BURST_HALF")"
T_BURST2="$(first_after "${T_END1:-0}" "$BEGIN_USING" "$BURST_HALF")"
T_END2="$(first_after "${T_BURST2:-0}" "$BEGIN_IDLING" "$BURST_EMPTY")"
T_RELOAD="$(first_after "${T_END2:-0}" "$BEGIN_USING" "$RELOAD_FROM_EMPTY")"
T_RELOADED="$(first_after "${T_RELOAD:-0}" "$BEGIN_IDLING" "$RELOADED")"
T_BURST3="$(first_after "${T_RELOADED:-0}" "$BEGIN_USING" "$BURST_FULL")"
for name in T_EVENT T_BURST1 T_END1 T_BURST2 T_END2 T_RELOAD T_RELOADED T_BURST3; do
    [ -n "${!name}" ] || fail "no $name among the soldier's messages: $(tr '\n' ';' < "$EVENTS")"
done
if [ "$FAILURES" -eq 0 ]; then
    [ "$(head -1 "$EVENTS" | cut -d' ' -f2)" = "$EVENT" ] || fail "the soldier used its weapon before it had a threat"
    # The first burst waits a second after the start; the next waits the 3 s pause (less what the
    # messages' packing may shift).
    [ $((T_BURST1 - T_EVENT)) -ge 700 ] || fail "the first burst came $((T_BURST1 - T_EVENT)) ms after the threat"
    [ $((T_BURST2 - T_END1)) -ge 2500 ] || fail "the second burst came $((T_BURST2 - T_END1)) ms after the first"
    HITS="$(awk -v a="$T_BURST1" -v b="$T_END2" -v k="$HIT_GROUND" '$2 == k && $1 >= a && $1 <= b' "$EVENTS" | wc -l)"
    [ "$HITS" -ge 1 ] || fail "no shot of the two bursts was seen to land"
    # The shots leave the muzzle towards a player standing in the open: some meet its body.
    BODY_HITS="$(awk -v k="$HIT_BODY" '$4 == k' "$EVENTS" | wc -l)"
    [ "$BODY_HITS" -ge 1 ] || fail "no shot of the soldier met a player's body: $(tr '\n' ';' < "$EVENTS")"
    # Between the bursts the gun is silent. The last shot's hit may be told a few frames after the
    # burst's end, and a loaded machine's frames are long; a shot fired in the 3 s pause lands later.
    # The next burst's first hit may come in the same frame as its start, a moment before it.
    QUIET="$(awk -v a="$T_END1" -v b="$T_BURST2" -v k="$HIT_GROUND" '$2 == k && $1 > a + 600 && $1 < b - 100' "$EVENTS" | wc -l)"
    [ "$QUIET" -eq 0 ] ||
        fail "$QUIET shots landed during the pause between the bursts (first burst ended at $T_END1): $(tr '\n' ';' < "$EVENTS")"
fi
# The second soldier sees the players as well (its tree's event), but holds its fire for the friend
# in its line: it never begins to use its rifle, and none of its shots lands, for as long as the
# first soldier fired three bursts.
grep -qaE "^[0-9]+ received id $EVENT class 0 size 1 from $BLOCKED_SHOOTER " "$A" ||
    fail "the second soldier's tree never had a threat"
BLOCKED_SHOTS="$(grep -aE "^[0-9]+ received id ($BEGIN_USING|$HIT_GROUND) class 0 size [0-9]+ from $BLOCKED_SHOOTER " "$A" | wc -l)"
[ "$BLOCKED_SHOTS" -eq 0 ] ||
    fail "the second soldier fired through its friend ($BLOCKED_SHOTS of its bursts and hits were seen)"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server firing soldiers test passed"
exit "$FAILURES"
