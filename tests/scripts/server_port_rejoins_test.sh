#!/bin/bash
# Players who quit and come back from the one address and port their machine always uses, on the
# real server binary with test clients on 127.0.0.1 hosting TestLevel1 for two. Player a connects
# directly and stays; the second seat's machines bind one fixed port each and reach the game port
# through a relay of their own (tests/scripts/lib/lossy_relay.py), which keeps one port towards the
# server for that machine, as its address and port stay the same from one start to the next:
# - through a relay that drops every close the machine sends, b quits after the first match (its
#   close lost on the way, so the server closes the connection itself); c, on the same port, joins
#   the next match, quits in the middle of it (its close lost again), and d joins the running match;
#   no datagram of theirs is answered as the old connection's;
# - through a relay that loses 5 % of the datagrams each way, 20 machines in turn join the running
#   match from one port and quit: every join finishes (START_MATCH), none is told of an old drop
#   that ends it, and the console never says a join did not finish.
# Usage: server_port_rejoins_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PORT_REJOINS_TEST_INNER:-}" ]; then
    SERVER_PORT_REJOINS_TEST_INNER=1 exec timeout 600 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server port rejoins test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_port_rejoins_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
RELAY_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}" "${RELAY_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_PORT_REJOINS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
RELAY="$SOURCE/tests/scripts/lib/lossy_relay.py"
OUT="$WORK/out"
CLIENT_SECONDS=200
REJOINS=20
START_MATCH=" id 32862 "
END_LEVEL=" id 32774 class 0 size 16 from "

start_server_on_pipe
# The machines' own fixed ports, claimed as the server's game port is (hold_game_port keeps one).
SERVER_GAME_PORT="$GAME_PORT"
SERVER_GAME_PORT_FD="$GAME_PORT_LOCK_FD"
machine_ports=()
machine_fds=()
for m in 0 1; do
    GAME_PORT_LOCK_FD=""
    hold_game_port
    machine_ports+=("$GAME_PORT")
    machine_fds+=("$GAME_PORT_LOCK_FD")
done
GAME_PORT="$SERVER_GAME_PORT"
: "$SERVER_GAME_PORT_FD" "${machine_fds[@]}"
CLOSING_PORT="${machine_ports[0]}"
LOSSY_PORT="${machine_ports[1]}"
host_level 2 TestLevel1

# Starts a relay towards the game port; its own port goes into RELAY_PORT.
start_relay() { # name options...
    local name="$1"
    shift
    python3 "$RELAY" "$GAME_PORT" --log "$WORK/$name.log" "$@" > "$WORK/$name.out" 2>&1 &
    RELAY_PIDS+=($!)
    wait_for 10 "$WORK/$name.out" "relay port" || { fail "relay $name did not start"; exit 1; }
    RELAY_PORT="$(awk '/relay port/ { print $3; exit }' "$WORK/$name.out")"
}
start_relay closing --drop-up-id f005
CLOSING_RELAY="$RELAY_PORT"
start_relay lossy --loss 0.05 --seed 343
LOSSY_RELAY="$RELAY_PORT"

# A client of the second seat from a machine port through a relay.
start_machine() { # name relay-port machine-port options...
    local name="$1" relay="$2" port="$3"
    shift 3
    GAME_PORT="$relay" start_client "$name" --slot 1 --port "$port" "$@"
}
guid_of() { awk '$2 == "guid" { print $3; exit }' "$WORK/$1/out"; }
closes_dropped() { awk '$2 == "up" && $4 == "f005" && $5 == "dropped"' "$WORK/closing.log" | wc -l; }
# The client's process, by its place in CLIENT_PIDS, has ended as a quitting player's does.
quit_ended() { # client index
    wait "${CLIENT_PIDS[$2]}" 2> /dev/null
    grep -qaE "^[0-9]+ done$" "$WORK/$1/out" || fail "$1 did not quit as a player does: $(tail -3 "$WORK/$1/out")"
    wait_for 30 "$OUT" "Player $(guid_of "$1") lost (quit)." || fail "the console did not say that $1 quit"
}

# --- b plays the first match and quits after it; its close is lost.
start_client a --slot 0 --next-match
start_machine b "$CLOSING_RELAY" "$CLOSING_PORT"
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 60 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "the first match did not start for both"; exit 1; }
type_lines "Dedicated.EndMatch"
wait_all 60 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || fail "END_LEVEL did not reach both players"
wait "${CLIENT_PIDS[1]}" 2> /dev/null
grep -qaE "^[0-9]+ done$" "$WORK/b/out" || fail "b did not end after the match: $(tail -3 "$WORK/b/out")"
[ "$(closes_dropped)" -ge 1 ] || fail "the relay dropped no close of b's"
wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not go back to its lobby"
wait_for 60 "$WORK/a/out" "back to the lobby for the next match" || fail "a did not go back to the lobby"

# --- c joins the next match from the same port, and quits in the middle of it; its close is lost.
start_machine c "$CLOSING_RELAY" "$CLOSING_PORT" --quit-after 2
wait_joined c
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "$START_MATCH" 2 || fail "a did not get the second match's START_MATCH"
wait_for 60 "$WORK/c/out" "$START_MATCH" || fail "c did not get START_MATCH in the next match"
closes_before="$(closes_dropped)"
quit_ended c 2
[ "$(closes_dropped)" -gt "$closes_before" ] || fail "the relay dropped no close of c's"

# --- d joins the running match from the same port.
start_machine d "$CLOSING_RELAY" "$CLOSING_PORT" --quit-after 1
wait_joined d
wait_for 30 "$WORK/d/out" "joining game in progress" || fail "d did not ask to join the running match"
wait_for 60 "$WORK/d/out" "$START_MATCH" || fail "d did not get START_MATCH in the running match"
quit_ended d 3
# Over a link that loses nothing but the closes, each new join's challenge comes first: no datagram
# of a new join is answered as the old connection's.
grep -aqF "which sent again after its connection timed out" "$WORK/logfiles/debugger_output.txt" 2> /dev/null &&
    fail "a new join over the lossless link was told an old connection was dropped"

# --- 20 quits and joins of the running match from one port, over a lossy link.
for i in $(seq "$REJOINS"); do
    start_machine "r$i" "$LOSSY_RELAY" "$LOSSY_PORT" --quit-after 1
    wait_joined "r$i"
    wait_for 60 "$WORK/r$i/out" "$START_MATCH" || { fail "join $i of $REJOINS over the lossy link did not finish"; break; }
    quit_ended "r$i" $((3 + i))
done
echo "the lossy relay dropped $(grep -c dropped "$WORK/lossy.log") of $(wc -l < "$WORK/lossy.log") datagrams;" \
    "the server told an old connection's port of its drop $(grep -caF "which sent again after its connection timed out" "$WORK/logfiles/debugger_output.txt") times"
plain < "$OUT" | grep -aqF "its join did not finish" && fail "a join did not finish: $(plain < "$OUT" | grep -aF "its join did not finish")"

type_lines "Dedicated.EndMatch"
wait_for 60 "$WORK/a/out" "$END_LEVEL" 2 || fail "the second match's END_LEVEL did not reach a"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server port rejoins test passed"
exit "$FAILURES"
