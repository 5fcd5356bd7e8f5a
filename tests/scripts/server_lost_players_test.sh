#!/bin/bash
# Players who vanish from a match on the real server binary, with two game clients on
# 127.0.0.1 (the test client program) each time. Two clients that both leave their slot
# byte at 0 get slots 0 and 1 and, on a level without start points, different start
# positions. A client killed with SIGKILL, and one that falls silent without closing
# anything (stopped, as a crashed machine or a cut cable leaves it), are dropped within the
# transport's time-out: the other player sees their player leave, and the match goes on
# as it does when a player leaves.
# Usage: server_lost_players_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LOST_PLAYERS_TEST_INNER:-}" ]; then
    SERVER_LOST_PLAYERS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lost players test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lost_players_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    # A stopped client takes no other signal.
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    # What the server wrote last tells why a match ended or a player stayed.
    if [ "${FAILURES:-0}" -ne 0 ] && [ -f "$WORK/logfiles/debugger_output.txt" ]; then
        echo "--- the end of the server's debugger output"
        tr -d '\000' < "$WORK/logfiles/debugger_output.txt" | grep -av '^$' | tail -40
    fi
    [ -n "${SERVER_LOST_PLAYERS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")
# The player dropped by its time-out leaves the lobby too: its machine's lobby ends so.
EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with KELTO_NDR_TIMEOUT")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"

start_server_on_pipe
host_level 2 TestLevel2 TestLevel2
CLIENT_SECONDS=120
# The transport's time-out, and what the server's clock may add to it between the last stamp the
# other client heard before the loss and the drop: a frame of the server's, and the messages
# the other client had not yet read.
TIMEOUT_SECONDS=20
DROP_SLACK_SECONDS=5

guid_of() { grep -a " guid " "$WORK/$1/out" | head -1 | awk '{ print $3 }'; }
# The player slot in each player's player-info create, and where each player's actor first
# appeared, as client <name> saw them: "slot x,y,z" per player, sorted by slot.
slots_and_places() { # client
    python3 - "$WORK/$1/out" << 'EOF'
import struct, sys
slots, actors, firsts = {}, {}, {}
for line in open(sys.argv[1], errors="replace"):
    words = line.split()
    if len(words) < 14 or words[1] not in ("create", "entity") or words[12] != "data":
        continue
    kind, source, data = words[5], int(words[9]), bytes.fromhex(words[13])
    if kind == "32778" and words[1] == "create" and len(data) == 80:
        slots[source] = struct.unpack_from("<I", data, 76)[0]
    # The players' actors have game-made GUIDs; a level's own actors do not.
    elif kind == "32769" and len(data) == 172 and source >= 10000000 and source not in firsts:
        firsts[source] = struct.unpack_from("<3f", data, 20)
# Each player's actor: the one whose first record is nearest its start position is not
# known here, so the places are listed apart from the slots.
print(" ".join(str(s) for s in sorted(slots.values())))
print(" ".join("%g,%g,%g" % p for p in sorted(firsts.values())))
EOF
}
# Plays a match of two clients up to its start.
# Each message line ends with the server's stamp (--sent-times): the match's play is measured
# on the server's own frames, however late a loaded machine hands the messages on.
CLIENT_OPTIONS+=(--sent-times)
start_match() { # client-a client-b
    start_client "$1"
    start_client "$2"
    wait_joined "$1" "$2"
    type_lines "Dedicated.StartMatch"
    wait_for 60 "$WORK/$1/out" " id 32862 " || fail "client $1 did not get START_MATCH"
    wait_for 30 "$WORK/$2/out" " id 32862 " || fail "client $2 did not get START_MATCH"
}
# Client <gone> is lost by <signal>: within the time-out the other client sees its player
# info destroyed, and the match is still playing a few seconds on; then the operator ends it.
check_dropped() { # signal other gone gone-pid matches-ended-before
    local signal="$1" other="$2" gone="$3" pid="$4" before="$5" guid lost_at dropped_at
    guid="$(guid_of "$gone")"
    # The server's time as the other client last heard it: the loss came no earlier.
    lost_at="$(awk '$(NF - 1) == "sent" { t = $NF } END { print t }' "$WORK/$other/out")"
    kill "-$signal" "$pid"
    # The drop is measured on the server's clock, by its stamp on the player info's destroy; the
    # wait bounds a hang.
    wait_for 120 "$WORK/$other/out" "entity id 2 class 32778 size 0 from $guid " ||
        fail "the player of the client lost by SIG$signal was not dropped"
    dropped_at="$(grep -aF "entity id 2 class 32778 size 0 from $guid " "$WORK/$other/out" | head -1 | awk '{ print $NF }')"
    awk -v l="$lost_at" -v d="$dropped_at" -v b=$((TIMEOUT_SECONDS + DROP_SLACK_SECONDS)) \
        'BEGIN { exit !(l != "" && d != "" && d - l <= b) }' ||
        fail "the player of the client lost by SIG$signal was dropped at the server's $dropped_at s, not within $TIMEOUT_SECONDS s of $lost_at s"
    echo "the client lost by SIG$signal was dropped $(awk -v l="$lost_at" -v d="$dropped_at" 'BEGIN { printf "%.1f", d - l }') s of the server's clock after it was last heard"
    # A stalled machine runs on after its drop, as a machine back from a stall does, and is told.
    if [ "$signal" = STOP ]; then
        kill -CONT "$pid"
        wait_for 20 "$WORK/$gone/out" "game connection ended" || fail "the client dropped after SIG$signal was not told once it ran again"
    else
        kill -KILL "$pid" 2> /dev/null
    fi
    # Three seconds of the server's play after the drop: the player left still gets its player
    # info's updates, and the match did not end.
    local updates
    updates="$(grep -caF "entity id 152 class 32778 size 8 from $(guid_of "$other") " "$WORK/$other/out")"
    wait_server_seconds 3 "$WORK/$other/out" ||
        fail "the client left after SIG$signal did not see the server play three seconds more"
    [ "$(plain < "$OUT" | grep -caF "Match ending.")" -eq "$before" ] ||
        fail "the match ended when the client lost by SIG$signal was dropped"
    [ "$(grep -caF "entity id 152 class 32778 size 8 from $(guid_of "$other") " "$WORK/$other/out")" -gt "$updates" ] ||
        fail "the match stopped playing for the player left after SIG$signal"
    type_lines "Dedicated.EndMatch"
    wait_for 30 "$OUT" "Match ending." $((before + 1)) || fail "the match did not end after SIG$signal"
}

# --- Match 1: two clients with slot byte 0; then one is killed.
start_match a b
# Until client a has heard of both players' infos and actors (a bound on a hang).
end=$((SECONDS + 60))
while :; do
    { read -r SLOTS; read -r PLACES; } < <(slots_and_places a)
    [ "$(wc -w <<< "$SLOTS")" -ge 2 ] && [ "$(wc -w <<< "$PLACES")" -ge 2 ] && break
    [ "$SECONDS" -lt "$end" ] || break
    sleep 0.2
done
[ "$SLOTS" = "0 1" ] || fail "two clients with slot byte 0 got the slots '$SLOTS', not '0 1'"
[ "$PLACES" = "-2,0,0 2,0,0" ] || fail "the two players' actors first appeared at '$PLACES', not at -2,0,0 and 2,0,0"
check_dropped KILL a b "${CLIENT_PIDS[1]}" 0
wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not return to its lobby"
kill -KILL "${CLIENT_PIDS[0]}" 2> /dev/null
CLIENT_PIDS=()

# --- Match 2: one client falls silent without closing its connections, and runs again after its drop.
start_match c d
check_dropped STOP c d "${CLIENT_PIDS[1]}" 1
wait_for 60 "$OUT" "Entering Dedicated Lobby" 3 || fail "the server did not return to its lobby again"
# The dropped player left the lobby with its drop: the lobby names the next map as it comes
# back, without waiting for that machine to leave its game.
named_after_return() {
    plain < "$OUT" | awk '/Entering Dedicated Lobby/ { n++ } n >= 3 && /Next map will be/ { found = 1 } END { exit !found }'
}
end=$((SECONDS + 10))
until named_after_return || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
named_after_return || fail "the lobby did not name the next map when it came back"
grep -qaF "Host timed out waiting for Client(s)" "$WORK/logfiles/debugger_output.txt" &&
    fail "the lobby after the match waited for the player the server had dropped"
kill -KILL "${CLIENT_PIDS[1]}" 2> /dev/null

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server lost players test passed"
exit "$FAILURES"
