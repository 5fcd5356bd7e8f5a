# Sweeps of transport IDs a peer never sends numbered (0xF00D and 0xFFFF, which no row of the
# transport table lists, and 0xF010, the LAN chat's), and of a well-formed engine message (the
# 20-byte header of ID 0x8001), each at every serial, on the real server binary in a two-player
# match; then a flood of unknown unnumbered datagrams at 500 a second. SIDE (set by the test that
# sources this) says where:
# - server: from client a's game port to the server, while a talks and while it is stopped 1, 3
#   and 8 s at the sweep's start; then a stopped 10.5 s and challenge requests with every serial
#   from its port (a repeated challenge request after 10 s of silence, once taken for a restart);
# - client: from the server's game port to client b, while the server talks and while it is
#   stopped 1, 3 and 8 s at the sweep's start; then closes with every serial while the server is
#   stopped 4 s, and two such sweeps while it is stopped 12 s (b keeps its lobby connection to the
#   server, so b holds its server's close until its game connection's time-out).
# On both sides, before that: two forged datagrams at one far serial, 300 ms apart, at three serials
# (a blind forger's cheapest try at carrying a quiet window off), and a sweep of every ID with serial
# 0 and of closes, pongs, pings and acknowledgements of the wrong size, which write notes and no
# assertion report (the report check at the end reads every log).
# After each, a's next reliable message (a map marker, which the server relays to every player)
# reaches b: a reliable message of the swept side's victim taken, and one of the server's taken by
# b. At the end both get END_LEVEL and nobody was lost. A malformed packed message and a garbled
# trail from a's own connection, and the sweeps, leave notes and no assertion report anywhere. The datagrams go through a raw socket (the
# source port of another program), which needs root.
# Usage: <test> <path of talmor_server> <path of talmor_test_client>
set -u

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
NAME="server unknown sweeps at the $SIDE test"
command -v python3 > /dev/null || { echo "$NAME skipped: no python3"; exit 0; }
FORGE="$SOURCE/tests/scripts/lib/forge_datagram.py"
python3 -c 'import socket; socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)' 2> /dev/null ||
    { echo "$NAME skipped: a raw socket needs root"; exit 0; }
command -v ss > /dev/null || { echo "$NAME skipped: no ss"; exit 0; }

WORK="$(mktemp -d "/tmp/server_unknown_sweeps_$SIDE.XXXXXX")"
SERVER_PID=""
CLIENT_PIDS=()
FORGE_PID=""
cleanup() {
    [ -n "$FORGE_PID" ] && kill "$FORGE_PID" 2> /dev/null
    # A stopped process takes no other signal.
    [ -n "$SERVER_PID" ] && kill -KILL "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_UNKNOWN_SWEEPS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$SOURCE/tests/scripts/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
NOTES="$WORK/logfiles/server.txt"
END_LEVEL=" id 32774 class 0 size 16 from "
# A map marker of player a's (the numbered sweeps test's): the server relays it to every player.
MARKER="e7030000{self}0000803f000000000000a04000000000000080bf0000000007000000"
RELAYED=" id 32876 class 0 size 36 from 0 to 5 "
GATE="$WORK/gate"
: > "$GATE"
CLIENT_OPTIONS+=(--sent-times)
CLIENT_SECONDS=400
GATED=()
for i in $(seq 1 24); do GATED+=(--gated-send "raw:806c:$MARKER"); done

start_server_on_pipe
host_level 2 TestLevel2
# From a's own game connection as play begins: a packed message whose entry omits its sent time,
# and a compressed trail with a garbage body of 42 bytes. Each is refused with a note, never an
# assertion report (the report check at the end).
MALFORMED=(--send "raw:9a:6c01fc000000"
    --send "raw:805d:927f1035cee38459721728cde6bb5c710a2fc0e5be53740922c798bd566b0c21fa9fb0556e0324f992b7")
start_client a --send-on-start --send "raw:806c:$MARKER" "${MALFORMED[@]}" --action-gate "$GATE" "${GATED[@]}"
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" " id 32862 " || fail "client a did not get START_MATCH"
wait_for 30 "$WORK/b/out" " id 32862 " || fail "client b did not get START_MATCH"
wait_for 30 "$WORK/b/out" "$RELAYED" || fail "client a's first marker did not reach client b"

read_client_game_ports || exit 1
if [ "$SIDE" = server ]; then
    FROM="$A_PORT" TO="$GAME_PORT" QUIET_PID="${CLIENT_PIDS[0]}" WHERE="from a's port"
else
    FROM="$GAME_PORT" TO="$B_PORT" QUIET_PID="$SERVER_PID" WHERE="at b"
fi

# a's next marker reaches b: the victim's next reliable message taken, and the server's to b.
next_marker() { # what
    local relayed
    relayed="$(grep -caF "$RELAYED" "$WORK/b/out")"
    echo go >> "$GATE"
    wait_for 20 "$WORK/b/out" "$RELAYED" $((relayed + 1)) || { fail "after $1 a's next marker did not reach b"; return 1; }
}
# The datagrams of a kind from the swept side's port, with the side that port belongs to stopped
# for the first <quiet> seconds of the sweep (0: not stopped).
forge() { # kind quiet
    if [ "$2" = 0 ]; then
        python3 "$FORGE" "$FROM" "$TO" "$1" || fail "the $1 datagrams $WHERE were not sent"
        return
    fi
    kill -STOP "$QUIET_PID"
    python3 "$FORGE" "$FROM" "$TO" "$1" &
    FORGE_PID=$!
    # How long the swept side is silent is what the case is about.
    sleep "$2"
    kill -CONT "$QUIET_PID"
    wait "$FORGE_PID" || fail "the $1 datagrams $WHERE were not sent"
    FORGE_PID=""
}

for kind in numberedall:f00d numberedall:f010 numberedall:ffff engineall; do
    for quiet in 0 1 3 8; do
        before=$FAILURES
        forge "$kind" "$quiet"
        # A sweep of engine messages takes what its victim sends while it lasts and half a second
        # after (docs/server.md): the next marker is the one sent once the window is quiet.
        [ "$kind" = engineall ] && sleep 1
        next_marker "the $kind sweep $WHERE (quiet $quiet s)"
        [ "$FAILURES" -eq "$before" ] && echo "after the $kind sweep $WHERE, quiet $quiet s, a's next marker reached b"
    done
done
# The swept side's connection log: the server's, or client b's.
if [ "$SIDE" = server ]; then swept_notes=("$NOTES"); else swept_notes=("$WORK"/b/*/client.txt); fi
grep -qaF "its message ID is one the transport does not know" "${swept_notes[@]}" ||
    fail "no unknown ID was noted $WHERE: the sweeps did not reach a connection's window"

# A flood of unknown unnumbered datagrams at 500 a second for 8 s; a's marker 3 s into it.
before=$FAILURES
python3 "$FORGE" "$FROM" "$TO" flood:f00d 4000 500 &
FORGE_PID=$!
wait_server_seconds 3 "$WORK/b/out" || fail "client b stopped hearing the server in a flood $WHERE"
relayed="$(grep -caF "$RELAYED" "$WORK/b/out")"
echo go >> "$GATE"
wait_for 4 "$WORK/b/out" "$RELAYED" $((relayed + 1)) || fail "in a flood $WHERE a's marker did not reach b within 4 s"
wait "$FORGE_PID" || fail "the flood $WHERE was not sent"
FORGE_PID=""
[ "$FAILURES" -eq "$before" ] && echo "in a flood of 500 unknown datagrams a second $WHERE a's marker reached b within 4 s"

# Two datagrams at one far serial, 300 ms apart, while the victim's reliable traffic is quiet: they
# take no serial and move no window, and the victim's next reliable message is delivered.
for serial in 2000 7000 c000; do
    before=$FAILURES
    sleep 1
    python3 "$FORGE" "$FROM" "$TO" "farpair:$serial" || fail "the far pair at 0x$serial $WHERE was not sent"
    next_marker "two forged datagrams at serial 0x$serial $WHERE"
    [ "$FAILURES" -eq "$before" ] && echo "after two forged datagrams at serial 0x$serial $WHERE, a's next marker reached b"
done

# Every ID with serial 0, and the wrong sizes: dropped and noted, no assertion report.
before=$FAILURES
python3 "$FORGE" "$FROM" "$TO" unnumberedall || fail "the unnumbered datagrams $WHERE were not sent"
python3 "$FORGE" "$FROM" "$TO" wrongsizes || fail "the wrong-sized datagrams $WHERE were not sent"
next_marker "every ID with serial 0 and the wrong sizes $WHERE"
grep -qaF "Dropped a datagram from the peer's address: it is malformed" "${swept_notes[@]}" ||
    fail "no wrong-sized datagram was noted $WHERE"
[ "$FAILURES" -eq "$before" ] && echo "after every ID with serial 0 and the wrong sizes $WHERE, a's next marker reached b"

before=$FAILURES
if [ "$SIDE" = server ]; then
    # a silent 10.5 s, then a challenge request with every serial from its port; a resumes at 17 s.
    kill -STOP "${CLIENT_PIDS[0]}"
    stopped=$SECONDS
    while [ $((SECONDS - stopped)) -lt 11 ]; do sleep 0.2; done
    python3 "$FORGE" "$A_PORT" "$GAME_PORT" challengerequestall &
    FORGE_PID=$!
    while [ $((SECONDS - stopped)) -lt 17 ]; do sleep 0.2; done
    kill -CONT "${CLIENT_PIDS[0]}"
    wait "$FORGE_PID" || fail "the challenge requests from a's port were not sent"
    FORGE_PID=""
    grep -aF "Duplicate connection request after 10 seconds inactivity" "$NOTES" &&
        fail "a repeated challenge request ended a player whose lobby connection is up"
    next_marker "challenge requests from the port of a player silent 10 s"
    [ "$FAILURES" -eq "$before" ] && echo "a player silent 10 s under challenge requests from its port plays on"
else
    # The server silent 4 s while closes with every serial come from its port to b.
    kill -STOP "$SERVER_PID"
    python3 "$FORGE" "$GAME_PORT" "$B_PORT" closeall &
    FORGE_PID=$!
    sleep 4
    kill -CONT "$SERVER_PID"
    wait "$FORGE_PID" || fail "the closes at b were not sent"
    FORGE_PID=""
    grep -aF "game connection ended" "$WORK/b/out" && fail "closes from the server's port ended b's game connection"
    next_marker "closes at b while the server was silent 4 s"
    [ "$FAILURES" -eq "$before" ] && echo "client b, its server silent 4 s under closes from the server's port, plays on"
    # Two close sweeps while the server is silent 12 s: b holds the close while its lobby connection
    # to the server is up, and the server's traffic, once it runs, overtakes it.
    before=$FAILURES
    kill -STOP "$SERVER_PID"
    python3 "$FORGE" "$GAME_PORT" "$B_PORT" closetwice &
    FORGE_PID=$!
    sleep 12
    kill -CONT "$SERVER_PID"
    wait "$FORGE_PID" || fail "the two close sweeps at b were not sent"
    FORGE_PID=""
    grep -aF "game connection ended" "$WORK/b/out" && fail "two close sweeps while the server was silent 12 s ended b's game connection"
    next_marker "two close sweeps at b while the server was silent 12 s"
    [ "$FAILURES" -eq "$before" ] && echo "client b, its server silent 12 s under two close sweeps, plays on"
    # The match's end right behind a far pair at b: END_LEVEL still reaches it.
    python3 "$FORGE" "$GAME_PORT" "$B_PORT" farpair:9000 || fail "the far pair at b before the end was not sent"
fi

type_lines "Dedicated.EndMatch"
wait_for 30 "$OUT" "Match ending." || fail "the match did not end"
wait_for 30 "$WORK/a/out" "$END_LEVEL" || fail "client a did not get END_LEVEL"
wait_for 30 "$WORK/b/out" "$END_LEVEL" || fail "client b did not get END_LEVEL"
plain < "$OUT" | grep -aF " lost (" && fail "a player was lost to a sweep"
grep -aF "game connection ended" "$WORK/a/out" && fail "client a's game connection ended"
grep -aF "game connection ended" "$WORK/b/out" && fail "client b's game connection ended"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "$NAME passed"
exit "$FAILURES"
