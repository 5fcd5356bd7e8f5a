#!/bin/bash
# Who the real server's lobby lets in, with joiners on 127.0.0.1 (the test client program
# and raw lobby peers). With "Password x" typed before hosting, as the README has it: the
# game server is told the lobby needs a password, a joiner without it is refused and one
# with it admitted, and so again after the net link went down and came back; "ClearPassword"
# is refused while the lobby exists. A player ID in the game server's ban file is refused
# and the file is not rewritten. 32 connections from one address trickling a byte a second
# do not keep a player out. Then, without a password, a second joiner with a present
# player ID is refused, connect requests of any malformed size get the graceful refusal
# (reason 10), and eight addresses trickling four connections each (the players' own
# among them) do not keep a player out.
# Usage: server_lobby_access_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LOBBY_ACCESS_TEST_INNER:-}" ]; then
    SERVER_LOBBY_ACCESS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="$(realpath "${1:?usage: $0 <talmor_server> <talmor_test_client>}")"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lobby access test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lobby_access_test.XXXXXX)"
SERVER_PID=""
BACKGROUND_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${BACKGROUND_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LOBBY_ACCESS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The second joiner with a present player ID, and the connect requests of malformed sizes.
EXPECTED_REPORTS+=("player ID already in lobby" "Unknown lobby connect data (size ")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
export XDG_DATA_HOME="$WORK/data"
# The ban list is named for the game port: the port is held now, and every start here takes it.
hold_game_port
BANS="$XDG_DATA_HOME/TLMR dedicated server/bans_$GAME_PORT.dat"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"

# Waits up to <seconds> for <pattern> (fixed text) <count> times in <file>.
wait_for() { # seconds file pattern [count]
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        local count
        count="$(grep -caF -- "$3" "$2" 2> /dev/null)"
        [ "${count:-0}" -ge "${4:-1}" ] && return 0
        sleep 0.2
    done
    return 1
}
# Starts the server afresh: no logs and no pipe of the run before.
start_server() {
    rm -rf "$WORK/logfiles" "$WORK/in"
    start_server_on_pipe
}
stop_server() {
    type_lines "Quit"
    exec 7>&-
    wait "$SERVER_PID"
    SERVER_PID=""
}
# Whether a connection from <address> (127.0.0.N) to the lobby is open, or closed by the host
# and not yet by the trickler.
connected_from() { # address
    local hex
    hex="$(printf '%02X%02X%02X%02X' $(tr '.' ' ' <<< "$1" | awk '{ print $4, $3, $2, $1 }'))"
    awk -v from="$hex" -v port="$(printf '%04X' "$LOBBY_PORT")" \
        'NR > 1 { split($2, l, ":"); split($3, r, ":") }
         NR > 1 && l[1] == from && r[2] == port && ($4 == "01" || $4 == "08") { found = 1 }
         END { exit !found }' /proc/net/tcp
}
# Until each given address has been seen trickling (at most 30 s, a bound on a hang).
wait_trickling() { # addresses...
    local end=$((SECONDS + 30)) a
    local -A seen=()
    while [ "$SECONDS" -lt "$end" ]; do
        for a in "$@"; do [ -n "${seen[$a]:-}" ] || ! connected_from "$a" || seen[$a]=1; done
        [ "${#seen[@]}" -eq "$#" ] && return 0
        sleep 0.1
    done
    return 1
}
# The host's first frame to a raw joiner (a refusal as f002:<reason>): join <port> <player index>.
join() { python3 "$PEER" join-early "$1" 30 "$2" 2> /dev/null; }
start_client() { # name seconds [options]
    local name="$1" seconds="$2"
    shift 2
    mkdir -p "$WORK/$name"
    (cd "$WORK/$name" && exec "$CLIENT" "$LOBBY_PORT" "$GAME_PORT" "$seconds" "$@" > out 2> err) &
    BACKGROUND_PIDS+=($!)
}

# The ban file holds raw joiner 2 (its player ID is the bytes 0x50 to 0x57) before the start.
mkdir -p "$(dirname "$BANS")"
python3 -c '
import struct, sys
name = "banned".encode("utf-16-le").ljust(128, b"\0")
record = bytes(range(0x50, 0x58)) + name
open(sys.argv[1], "wb").write(struct.pack("<Ii", 1, 1) + record)' "$BANS"
cp "$BANS" "$WORK/bans.before"
BANS_STAMP="$(stat -c '%i %Y' "$BANS")"

# --- With a password, set before hosting.
start_server
type_lines "Password x" "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || fail "hosting did not start the game server"
wait_for 10 "$LOG" "Changed state to 'Pre Game'" || fail "the lobby did not open"
find_hosted_lobby
grep -qF "Read ban list, 1 entries" "$OUT" || fail "the ban file was not read"
grep -qF "[Steam server] Published 2 players max, password protected" "$LOG" ||
    fail "the game server was not told of the password"
grep -qF "no password" "$LOG" && fail "the game server was told there is no password"

[ "$(join "$LOBBY_PORT" 0)" = "f002:14" ] || fail "a joiner without the password was not refused with reason 14"
[ "$(join "$LOBBY_PORT" 2)" = "f002:15" ] || fail "the banned player ID was not refused with reason 15"
cmp -s "$BANS" "$WORK/bans.before" && [ "$(stat -c '%i %Y' "$BANS")" = "$BANS_STAMP" ] ||
    fail "a refusal rewrote the ban file"

# 32 connections from 127.0.0.2 trickle their requests; a player from 127.0.0.1 comes in
# while they do.
# The trickle lasts long enough for a loaded machine's client to come in while it goes on:
# the player must be let in while it does, however long the client takes to start.
python3 "$PEER" trickle "$LOBBY_PORT" 32 30 127.0.0.2 > "$WORK/trickle" &
TRICKLE_PID=$!
BACKGROUND_PIDS+=($TRICKLE_PID)
wait_trickling 127.0.0.2 || fail "the trickling connections did not open"
start_client a 45 --password x
wait_for 60 "$WORK/a/out" " lobby name " || fail "a player with the password was kept out while others trickled"
kill -0 "$TRICKLE_PID" 2> /dev/null || fail "the player with the password came in only after the trickle ended"
wait "$TRICKLE_PID"
[ "$(cat "$WORK/trickle")" -ge 28 ] 2> /dev/null ||
    fail "the host kept more than 4 trickling connections from one address: $(cat "$WORK/trickle") closed"

# The link goes down and comes back: the password still holds.
type_lines "DVS.AllowFromConsole 1" "Network.NetLink.DropConnection.Full"
# A reconnection that fails (a slow, loaded machine) is retried 30 s later: allow for one retry.
wait_for 45 "$LOG" "Changed state to 'Pre Game'" 2 || fail "the lobby did not come back after the link"
LOBBY_PORT="$(find_lobby_port "$PEER")"
[ "$(join "$LOBBY_PORT" 0)" = "f002:14" ] || fail "after the link came back a joiner without the password got in"
start_client b 20 --password x
wait_for 15 "$WORK/b/out" " lobby name " || fail "after the link came back a player with the password was kept out"
type_lines_and_wait 60 "Password" "ClearPassword" || fail "the password commands were not answered"
expect_answer "$OUT" "Password" "A password is set (not shown)"
expect_answer "$OUT" "ClearPassword" "You cannot clear the password while connected to a game"
stop_server

# --- Without a password: a second joiner with a present player ID.
start_server
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host"
wait_for 30 "$LOG" "Changed state to 'Pre Game'" || fail "the lobby did not open without a password"
LOBBY_PORT="$(find_lobby_port "$PEER")"
grep -qF "[Steam server] Published 2 players max, no password" "$LOG" ||
    fail "the game server was not told that there is no password"
# The first joiner says the host's answer as soon as it comes and stays in meanwhile.
python3 "$PEER" join-early "$LOBBY_PORT" 30 0 60 > "$WORK/first" 2> /dev/null &
FIRST_PID=$!
BACKGROUND_PIDS+=($FIRST_PID)
wait_for 30 "$WORK/first" "f" || fail "the host did not answer the first joiner"
[ "$(join "$LOBBY_PORT" 0)" = "f002:3" ] || fail "a second joiner with a present player ID was not refused"
[ "$(join "$LOBBY_PORT" 1)" = "f001" ] || fail "a joiner with another player ID was refused"
[ "$(head -1 "$WORK/first")" = "f001" ] || fail "the first joiner was not admitted"
kill "$FIRST_PID" 2> /dev/null
wait "$FIRST_PID" 2> /dev/null
for size in 0 3 4 5 1020 1024; do
    [ "$(python3 "$PEER" request-early "$LOBBY_PORT" "$size" 30 2> /dev/null)" = "f002:10" ] ||
        fail "a connect request with a $size-byte body did not get the refusal with reason 10"
done

# Eight addresses, 127.0.0.1 (the players' own) among them, trickle four connections each.
TRICKLE_PIDS=()
for a in 1 2 3 4 5 6 7 8; do
    python3 "$PEER" trickle "$LOBBY_PORT" 4 30 "127.0.0.$a" > "$WORK/trickle$a" &
    TRICKLE_PIDS+=($!)
done
BACKGROUND_PIDS+=("${TRICKLE_PIDS[@]}")
wait_trickling 127.0.0.{1..8} || fail "the eight addresses' trickling connections did not open"
start_client c 45
wait_for 60 "$WORK/c/out" " lobby name " || fail "a player was kept out while eight addresses trickled"
for pid in "${TRICKLE_PIDS[@]}"; do
    kill -0 "$pid" 2> /dev/null || { fail "the player came in only after a trickle ended"; break; }
done
wait "${TRICKLE_PIDS[@]}"
stop_server

[ "$FAILURES" -eq 0 ] && echo "server lobby access test passed"
exit "$FAILURES"
