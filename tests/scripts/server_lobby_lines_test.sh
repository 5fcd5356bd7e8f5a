#!/bin/bash
# What the console says of the lobby's players, on the real server binary with test clients:
# - a join names the player's place in the lobby (slot 0, then 1), whatever slot byte its client
#   declares (9 for both here);
# - a joiner turned away is named with the reason: without the password, and with it once the
#   lobby is full;
# - a player who leaves the lobby is named;
# - "Frontend.Lobby.LeaveGameLobby" typed at the hosting server says that it drops the waiting
#   player and that a new lobby comes on another TCP port (which it does), and the player's
#   leave is named;
# - "Frontend.Lobby.Shutdown" typed at the empty new lobby says what it does, and shuts the lobby
#   down once: the hosting state does not shut it down again (a report; the shared check).
# Usage: server_lobby_lines_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LOBBY_LINES_TEST_INNER:-}" ]; then
    SERVER_LOBBY_LINES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lobby lines test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lobby_lines_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LOBBY_LINES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
CLIENT_SECONDS=90
JOINED='^Player "root" joined the lobby \(slot %s, player ID [0-9a-f]{16}\)\.$'
LEFT='^Player "root" left the lobby \(player ID [0-9a-f]{16}\)\.$'
REFUSED='^A joiner "root" from 127\.0\.0\.1:[0-9]+ was refused: %s\.$'
count() { plain < "$OUT" | grep -caE "$1"; }
# The first lines a typed line got in answer (other lines may follow them).
expect_answer_lines() { # typed-line lines...
    local typed="$1" expected got
    shift
    expected="$(printf '%s\n' "$@")"
    type_lines_and_wait 30 "$typed"
    got="$(plain < "$OUT" | answer /dev/stdin "$typed" | head -n $#)"
    [ "$got" = "$expected" ] || fail "'$typed' answered '$got', not '$expected'"
}
# The refused joiners' own lobbies end with the reason they were given.
EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with KELTO_NDR_PASSWORD"
    "Kelto_Lobby_System terminated with KELTO_NDR_SERVERFULL"
    # the player whose lobby the server closed
    "Kelto_Lobby_System terminated with KELTO_NDR_RELIABLESOCKET_ERROR")
# The flood's joiners go the moment they are refused: the lobby's byte count meets data of a
# connection it has already let go.
EXPECTED_REPORTS+=("Machine receiving data without being registered")

start_server_on_pipe
type_lines "Password secret1"
host_level 2 Quarry
read_hosted_ports "$OUT"
FIRST_TCP="$LOBBY_PORT"

start_client nopass --slot 9
wait_for_match 30 "$OUT" "$(printf "$REFUSED" "wrong password")" || fail "the joiner without the password was not named as refused"
start_client a --slot 9 --password secret1
wait_for_match 30 "$OUT" "$(printf "$JOINED" 0)" || fail "the first player was not said to join in slot 0"
start_client b --slot 9 --password secret1
wait_for_match 30 "$OUT" "$(printf "$JOINED" 1)" || fail "the second player was not said to join in slot 1"
start_client full --slot 9 --password secret1
wait_for_match 30 "$OUT" "$(printf "$REFUSED" "the server is full")" || fail "the joiner of a full lobby was not named as refused"
[ "$(count "$(printf "$JOINED" "[0-9]+")")" -eq 2 ] || fail "not two joins: $(plain < "$OUT" | grep -a "joined the lobby")"

# A flood of joiners of the full lobby (300, 8 at a time) writes a few dozen lines, the later
# ones with the count of those not shown, not a line a request.
before="$(count "was refused")"
flooded="$(python3 "$PEER" flood "$LOBBY_PORT" 300 8 2> /dev/null)"
type_lines_and_wait 30 "Dedicated.MatchInfo"
refused="$(($(count "was refused") - before))"
# More refusals than the limiter writes in full in a minute (30), however many a loaded machine's server
# answered in time.
[ "${flooded:-0}" -ge 40 ] || fail "only ${flooded:-0} of the flood's joiners were refused"
# The limiter's minute starts at the first refusal before the flood, so a flood can span two of them:
# at most 30 lines in full and a few counted ones in each.
[ "$refused" -ge 4 ] && [ "$refused" -le 80 ] || fail "${flooded:-0} refused joiners wrote $refused console lines"
plain < "$OUT" | grep -aqE "was refused: .*\. \([0-9]+ refusals before not shown\)$" ||
    fail "the refusal lines do not say how many were not shown"

# Client b goes: its leave is said.
kill "${CLIENT_PIDS[2]}"
wait_for_match 30 "$OUT" "$LEFT" || fail "the player who left the lobby was not named"

expect_answer_lines "Frontend.Lobby.LeaveGameLobby" \
    "Frontend.Lobby.LeaveGameLobby: the lobby on TCP port $FIRST_TCP is closed, its 1 waiting player dropped." \
    "A new lobby is hosted at once, on another TCP port; the game's UDP port stays."
wait_for_match 30 "$OUT" "$LEFT" 2 || fail "the player the lobby's end dropped was not named"
wait_for 30 "$OUT" "Hosting on UDP $GAME_PORT, lobby TCP" 2 || fail "no new lobby was hosted"
SECOND_TCP="$(plain < "$OUT" | grep -ao "lobby TCP [0-9]*" | sed -n 2p | awk '{ print $3 }')"
[ -n "$SECOND_TCP" ] && [ "$SECOND_TCP" != "$FIRST_TCP" ] || fail "the new lobby's TCP port is not another ($FIRST_TCP, $SECOND_TCP)"

expect_answer_lines "Frontend.Lobby.Shutdown" \
    "Frontend.Lobby.Shutdown: the lobby on TCP port $SECOND_TCP is closed, its 0 waiting players dropped." \
    "A new lobby is hosted once the link is back, on another TCP port; the game's UDP port stays."
wait_for 90 "$OUT" "Hosting on UDP $GAME_PORT, lobby TCP" 3 || fail "no lobby was hosted after the shutdown"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server lobby lines test passed"
exit "$FAILURES"
