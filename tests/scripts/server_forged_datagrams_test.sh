#!/bin/bash
# Datagrams forged with a player's game address as their source, on the real server binary
# in a two-player match: a close without a serial, a datagram with a bad checksum, 40 bytes of
# garbage and a keep-alive whose serial is far beyond the window. Each is dropped and noted in
# "server.txt", and the player they pretend to come from plays on: no "lost" line on the
# console, its client's connection does not end, and the server's records keep reaching it.
# Then what a forger who never sees the traffic can send: closes swept over the serials, a
# network-simulation settings datagram from the server's port to the other client, and 100,000
# enumeration requests from a player's port (the logs grow by a few KB at most).
# The datagrams go through a raw socket (the source port of another program), which needs root.
# Then a flood of 100 000 enumeration requests from the players' own address (127.0.0.1): the
# replies stay within that address's pace, and the records keep reaching the player at their rate.
# Usage: server_forged_datagrams_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_FORGED_DATAGRAMS_TEST_INNER:-}" ]; then
    SERVER_FORGED_DATAGRAMS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server forged datagrams test skipped: no python3"; exit 0; }
FORGE="$SOURCE/tests/scripts/lib/forge_datagram.py"
python3 -c 'import socket; socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)' 2> /dev/null ||
    { echo "server forged datagrams test skipped: a raw socket needs root"; exit 0; }
command -v ss > /dev/null || { echo "server forged datagrams test skipped: no ss"; exit 0; }

WORK="$(mktemp -d /tmp/server_forged_datagrams_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_FORGED_DATAGRAMS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
NOTES="$WORK/logfiles/server.txt"
CLIENT_OPTIONS+=(--sent-times)

start_server_on_pipe
host_level 2 TestLevel2
start_client a
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" " id 32862 " || fail "client a did not get START_MATCH"
wait_for 30 "$WORK/b/out" " id 32862 " || fail "client b did not get START_MATCH"
wait_server_seconds 2 "$WORK/a/out" || fail "client a did not see the match play"

read_client_game_ports || exit 1

# The records client a gets in three seconds of the server's play, before anything is forged.
records="$(grep -ca ' sent ' "$WORK/a/out")"
wait_server_seconds 3 "$WORK/a/out" || fail "client a did not see the match play on"
BEFORE=$(($(grep -ca ' sent ' "$WORK/a/out") - records))
echo "before anything was forged client a got $BEFORE records in 3 s of the server's play"
[ "$BEFORE" -ge 15 ] || fail "client a got only $BEFORE records in 3 s before anything was forged"

# Whether client <name> got at least two thirds of BEFORE records in the next three seconds of the
# server's play.
plays_on_after() { # name what
    local before now
    before="$(grep -ca ' sent ' "$WORK/$1/out")"
    wait_server_seconds 3 "$WORK/$1/out" || { fail "after $2 client $1 stopped hearing the server"; return 1; }
    now="$(grep -ca ' sent ' "$WORK/$1/out")"
    echo "after $2 client $1 got $((now - before)) records in 3 s of the server's play"
    [ $((3 * (now - before))) -ge $((2 * BEFORE)) ] || { fail "after $2 client $1 got $((now - before)) records in 3 s"; return 1; }
}

# One of each, then three seconds of the server's play: each is noted, and a plays on at its rate.
for kind in close checksum garbage window; do
    case "$kind" in
    close) note="it is a close or rejection without a serial" ;;
    checksum | garbage) note="its checksum does not match" ;;
    window) note="its serial is beyond the window" ;;
    esac
    noted="$(grep -caF "$note" "$NOTES")"
    records="$(grep -ca ' sent ' "$WORK/a/out")"
    python3 "$FORGE" "$A_PORT" "$GAME_PORT" "$kind" || fail "the forged $kind datagram was not sent"
    wait_for 10 "$NOTES" "$note" $((noted + 1)) || fail "the forged $kind datagram was not noted as dropped"
    wait_server_seconds 3 "$WORK/a/out" || fail "after the forged $kind datagram client a stopped hearing the server"
    now="$(grep -ca ' sent ' "$WORK/a/out")"
    [ $((3 * (now - records))) -ge $((2 * BEFORE)) ] || fail "after the forged $kind datagram client a got $((now - records)) records in 3 s"
    echo "after the forged $kind datagram client a got $((now - records)) records in 3 s of the server's play"
done

# Closes swept blind from a's port: one in each block of 64 serials (1,024 in a few ms), then one
# with every serial, so that some fall just past a's latest. A live player's connection goes on.
for kind in closesweep closeall; do
    case "$kind" in
    closesweep) note="it is a close whose serial is not just past the peer's latest" ;;
    closeall) note="it is a close after which the peer's traffic went on" ;;
    esac
    python3 "$FORGE" "$A_PORT" "$GAME_PORT" "$kind" || fail "the forged $kind was not sent"
    wait_for 20 "$NOTES" "$note" || fail "the forged $kind was not noted as dropped"
    plays_on_after a "the forged $kind"
done

# The same sweeps from the server's game port at client b: closes, and rejections, which a client
# takes only before its server has accepted it.
plays_on_after b "nothing forged at b"
for kind in closesweep rejectsweep; do
    python3 "$FORGE" "$GAME_PORT" "$B_PORT" "$kind" || fail "the forged $kind at b was not sent"
    plays_on_after b "the forged $kind at b"
done

# One network-simulation settings datagram (every datagram dropped) from the server's game port to
# b: b's simulation stays off and its records keep coming.
python3 "$FORGE" "$GAME_PORT" "$B_PORT" netsim || fail "the forged network-simulation settings were not sent"
plays_on_after b "the forged network-simulation settings"
wait_server_seconds 3 "$WORK/b/out" || fail "client b stopped hearing the server a while after the forged settings"

# 100,000 enumeration requests from a's own port, which the server ignores on a's connection: its
# logs grow by a few lines, however many it reads.
DEBUG_LOG="$WORK/logfiles/debugger_output.txt"
notes_size="$(stat -c %s "$NOTES")"
debug_size="$(stat -c %s "$DEBUG_LOG")"
python3 "$FORGE" "$A_PORT" "$GAME_PORT" enumhosts 100000 || fail "the forged enumeration requests were not sent"
plays_on_after a "100000 enumeration requests from its port"
grep -qaF "it is an enum hosts or reply message, which no connection takes" "$NOTES" ||
    fail "the server read none of the enumeration requests from a's port"
grown_notes=$(($(stat -c %s "$NOTES") - notes_size))
grown_debug=$(($(stat -c %s "$DEBUG_LOG") - debug_size))
echo "100000 enumeration requests from a's port grew server.txt by $grown_notes bytes and debugger_output.txt by $grown_debug"
[ "$grown_notes" -le 8192 ] || fail "100000 enumeration requests from a's port grew server.txt by $grown_notes bytes"
[ "$grown_debug" -le 8192 ] || fail "100000 enumeration requests from a's port grew debugger_output.txt by $grown_debug bytes"

# The flood, from an address whose pace allows a burst of 10 replies and 5 a second after it.
records="$(grep -ca ' sent ' "$WORK/a/out")"
python3 "$SOURCE/tests/scripts/lib/datagram_flood.py" enumerations "$GAME_PORT" 100000 60 replies > "$WORK/flood" &
FLOOD_PID=$!
wait_server_seconds 3 "$WORK/a/out" || fail "during the enumeration flood client a stopped hearing the server"
now="$(grep -ca ' sent ' "$WORK/a/out")"
[ $((3 * (now - records))) -ge $((2 * BEFORE)) ] || fail "during the enumeration flood client a got $((now - records)) records in 3 s"
echo "during the enumeration flood client a got $((now - records)) records in 3 s of the server's play"
wait "$FLOOD_PID"
read -r SENT REPLIES TOOK < "$WORK/flood"
[ "$SENT" -eq 100000 ] || fail "only $SENT enumeration requests were sent"
BOUND="$(awk -v t="$TOOK" 'BEGIN { printf "%d", 10 + 5 * (t + 2) }')"
[ "$REPLIES" -le "$BOUND" ] || fail "100000 enumeration requests in $TOOK s drew $REPLIES replies, more than $BOUND"
[ "$REPLIES" -ge 1 ] || fail "the enumeration flood drew no reply at all"
echo "100000 enumeration requests in $TOOK s drew $REPLIES replies (at most $BOUND)"
grep -qaF "not answered: past the pace of replies" "$WORK/logfiles/debugger_output.txt" ||
    fail "the unanswered requests were not noted"

plain < "$OUT" | grep -aF " lost (" && fail "a player was lost to a forged datagram"
grep -aF "game connection ended" "$WORK/a/out" && fail "client a's game connection ended"
grep -aF "game connection ended" "$WORK/b/out" && fail "client b's game connection ended"
grep -qaF "Received close connection message" "$NOTES" && fail "the server took the forged close"
grep -qaF "Closing connection" "$NOTES" && fail "the server closed a connection"

type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ending." || fail "the match did not end"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server forged datagrams test passed"
exit "$FAILURES"
