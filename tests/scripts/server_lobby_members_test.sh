#!/bin/bash
# The lobby as the operator sees it, on the real server binary with test clients:
# - "ListPlayers" lists the lobby's members outside a match (slot, name, player ID, "in the
#   lobby"), and says "No players connected." only when nobody is there;
# - "RemovePlayer <name>" and "RemovePlayer <player ID>" remove a lobby member outside a match:
#   it leaves the lobby, its game is told, ListPlayers no longer lists it, and its place takes
#   the next joiner; a name nobody has is refused;
# - in the match the members are listed "in the match" with their GUIDs, and a player removed
#   from the match is never listed as "[NULL]", also at once after its removal.
# Usage: server_lobby_members_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LOBBY_MEMBERS_TEST_INNER:-}" ]; then
    SERVER_LOBBY_MEMBERS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lobby members test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lobby_members_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill -KILL "$pid" 2> /dev/null; done
    [ -n "${SERVER_LOBBY_MEMBERS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
CLIENT_SECONDS=200
START_MATCH=" id 32862 "
# Each line of a client's output starts with its clock; its log folder gives its name a number.
name_of() { awk '$2 == "lobby" && $3 == "name" { print $4; exit }' "$WORK/$1/out"; }
# The player ID of the console's join line for that name.
id_of() { plain < "$OUT" | awk -v p="Player \"$1\" joined the lobby (slot " 'index($0, p) == 1 { sub(/.*player ID /, ""); sub(/\).*/, ""); id = $0 } END { print id }'; }
# The answer to the last ListPlayers typed.
last_list() { plain < "$OUT" | awk '$0 == "> ListPlayers" { c = 0; on = 1; next } /^> / { on = 0 } on { l[c++] = $0 } END { for (i = 0; i < c; i++) print l[i] }'; }
list_now() { type_lines_and_wait 30 "ListPlayers"; last_list; }
member_line() { # name id where
    printf '^  slot [0-9] "%s" player ID %s, %s$' "$(sed 's/[]()[]/\\&/g' <<< "$1")" "$2" "$3"
}

start_server_on_pipe
host_level 2 Quarry
[ "$(list_now)" = "No players connected." ] || fail "ListPlayers of an empty lobby answered '$(last_list)'"

start_client a --slot 0 --logdir logfiles1
wait_joined a
start_client b --slot 1 --logdir logfiles2
wait_joined b
NAME_A="$(name_of a)" NAME_B="$(name_of b)"
[ -n "$NAME_A" ] && [ -n "$NAME_B" ] && [ "$NAME_A" != "$NAME_B" ] ||
    { fail "the clients' lobby names '$NAME_A' and '$NAME_B' are not two names"; exit 1; }
wait_for 30 "$OUT" "Player \"$NAME_B\" joined the lobby" || fail "b's join was not said"
ID_A="$(id_of "$NAME_A")" ID_B="$(id_of "$NAME_B")"
LIST="$(list_now)"
for who in "$NAME_A $ID_A" "$NAME_B $ID_B"; do
    grep -qE "$(member_line "${who% *}" "${who#* }" "in the lobby")" <<< "$LIST" ||
        fail "ListPlayers outside a match did not list ${who% *} (player ID ${who#* }) in the lobby: '$LIST'"
done

# Removed by its name: gone from the lobby and the list, its game told, its place free.
type_lines "RemovePlayer nosuchplayer"
wait_for 20 "$OUT" "Invalid player name/ID." || fail "RemovePlayer of a name nobody has was not refused"
type_lines "RemovePlayer $NAME_B"
wait_for 20 "$OUT" "Removing $NAME_B (player ID $ID_B) from the lobby..." || fail "RemovePlayer $NAME_B did not find the lobby member"
wait_for 20 "$OUT" "Player \"$NAME_B\" left the lobby" || fail "the removed member kept its place in the lobby"
# The client notes the end its host gave in its log.
wait_for 30 "$WORK/b/logfiles2/debugger_output.txt" "terminated with KELTO_NDR_SERVERKICK" ||
    fail "the removed member's game was not told it was removed"
LIST="$(list_now)"
grep -qF "$ID_B" <<< "$LIST" && fail "ListPlayers still lists the removed member: '$LIST'"
grep -qE "$(member_line "$NAME_A" "$ID_A" "in the lobby")" <<< "$LIST" || fail "ListPlayers lost the member left: '$LIST'"
start_client c --slot 1 --logdir logfiles3
wait_joined c
grep -qaF "was refused: the server is full" "$OUT" && fail "the joiner after a removal was refused: the server is full"
NAME_C="$(name_of c)"
wait_for 30 "$OUT" "Player \"$NAME_C\" joined the lobby" || fail "c's join was not said"
ID_C="$(id_of "$NAME_C")"

# Removed by its player ID, as ListPlayers prints it.
type_lines "RemovePlayer $ID_C"
wait_for 20 "$OUT" "Removing $NAME_C (player ID $ID_C) from the lobby..." || fail "RemovePlayer $ID_C did not find the lobby member"
wait_for 20 "$OUT" "Player \"$NAME_C\" left the lobby" || fail "the member removed by its ID kept its place"
start_client d --slot 1 --logdir logfiles4
wait_joined d
NAME_D="$(name_of d)"
wait_for 30 "$OUT" "Player \"$NAME_D\" joined the lobby" || fail "d's join was not said"

# In the match: listed with their GUIDs; one removed is not listed as "[NULL]", not even at once.
type_lines "Dedicated.StartMatch"
wait_all 120 "$START_MATCH" "$WORK/a/out" "$WORK/d/out" || { fail "START_MATCH did not reach both players"; exit 1; }
LIST="$(list_now)"
GUID_D="$(awk -v n=" \"$NAME_D\" player ID " 'index($0, n) && / in the match \(#[0-9]+\)$/ { sub(/.*\(#/, ""); sub(/\)$/, ""); print }' <<< "$LIST")"
[ -n "$GUID_D" ] || fail "ListPlayers in the match did not list $NAME_D in the match: '$LIST'"
grep -qE "^ +$GUID_D $(sed 's/[]()[]/\\&/g' <<< "$NAME_D")$" <<< "$LIST" || fail "ListPlayers did not list GUID $GUID_D: '$LIST'"
type_lines "RemovePlayer #$GUID_D" "ListPlayers"
wait_for 20 "$OUT" "Player $GUID_D lost (removed by the server)." || fail "the removed player was not said to be lost"
for try in 1 2 3; do
    LIST="$(list_now)"
    grep -qF "[NULL]" <<< "$LIST" && fail "ListPlayers listed a removed player as [NULL]: '$LIST'"
done
plain < "$OUT" | grep -qaF "[NULL]" && fail "a ListPlayers answer held [NULL]"

end_clients
type_lines "Quit"
wait "$SERVER_PID"
SERVER_PID=""
[ "$FAILURES" -eq 0 ] || exit 1
echo "server lobby members test passed"
