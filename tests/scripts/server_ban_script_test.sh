#!/bin/bash
# scripts/ban.sh as the README has the operator use it: the player ID of a test client's join line,
# banned with "scripts/ban.sh -port=<game port> add <ID>", is refused as banned once the server
# hosts again (the list is read at hosting), "list" shows it, and "remove" lets it in at the next
# hosting. A bad argument gets the usage and status 2; a file that is no ban list is left as it is.
# Usage: server_ban_script_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
if [ -z "${SERVER_BAN_SCRIPT_TEST_INNER:-}" ]; then
    SERVER_BAN_SCRIPT_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi
SERVER="$(realpath "${1:?usage: $0 <talmor_server> <talmor_test_client>}")"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
BAN="$SOURCE/scripts/ban.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server ban script test skipped: no python3"; exit 0; }
WORK="$(mktemp -d /tmp/server_ban_script_test.XXXXXX)"
SERVER_PID=""
cleanup() {
    end_clients
    [ -z "$SERVER_PID" ] || kill -9 "$SERVER_PID" 2> /dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
hold_game_port
BANS="$XDG_DATA_HOME/TLMR dedicated server/bans_$GAME_PORT.dat"

# One hosting of the server on this test's game port, its output in <out>; "Quit" ends it.
host() { # folder out
    mkdir -p "$1"
    OUT="$2"
    start_server_on_pipe "$1" "$2"
    host_level 2 Quarry
}
quit_server() {
    type_lines "Quit"
    exec 7>&-
    wait "$SERVER_PID" || fail "the server ended with $? after Quit"
    SERVER_PID=""
}
# The host's first frame to a joiner with the player ID (f002:15 is the refusal "banned", f001 the welcome).
join_as() { python3 "$PEER" join-as "$LOBBY_PORT" "$1" 127.0.0.1 20 2> /dev/null; }

# Bad arguments: the usage, status 2, no file.
for args in "" "add" "add xyz" "add 12345678901234567" "remove" "list extra" "-port=0 list" "-port=abc list" "ban 1"; do
    # shellcheck disable=SC2086 # split on purpose
    "$BAN" $args > "$WORK/ban.out" 2>&1
    rc=$?
    [ "$rc" -eq 2 ] || fail "'ban.sh $args' ended with $rc, not 2: $(tail -2 "$WORK/ban.out")"
done
[ -e "$BANS" ] && fail "a refused ban.sh call wrote the ban list"

# A player joins; its ID is the one its join line prints.
host "$WORK/run1" "$WORK/out1"
start_client a
wait_for_match 60 "$OUT" 'joined the lobby \(slot 0, player ID [0-9a-f]{16}\)' || { fail "the test client did not join"; exit 1; }
ID="$(plain < "$OUT" | grep -aoE 'joined the lobby \(slot 0, player ID [0-9a-f]{16}' | head -1 | grep -oE '[0-9a-f]{16}$')"
end_clients
quit_server

"$BAN" "-port=$GAME_PORT" add "$ID" root > "$WORK/ban.out" 2>&1 || fail "ban.sh add $ID failed: $(cat "$WORK/ban.out")"
grep -qF "Banned $ID in $BANS" "$WORK/ban.out" || fail "ban.sh add did not name the ID and the file: $(cat "$WORK/ban.out")"
"$BAN" "-port=$GAME_PORT" add "$ID" root > "$WORK/ban.out" 2>&1 || fail "a second ban.sh add of $ID failed"
"$BAN" "-port=$GAME_PORT" list > "$WORK/list.out" 2>&1
[ "$(cat "$WORK/list.out")" = "$(printf '%s: 1 banned\n%s root' "$BANS" "$ID")" ] ||
    fail "ban.sh list did not list the one ban: $(cat "$WORK/list.out")"
[ "$(stat -c %a "$BANS")" = 600 ] || fail "the ban list is not the server's user's alone: mode $(stat -c %a "$BANS")"

# The next hosting reads it: that ID is refused as banned, another is let in.
host "$WORK/run2" "$WORK/out2"
wait_for 30 "$OUT" "Read ban list, 1 entries" || fail "the server did not read the ban list ban.sh wrote: $(grep -a "ban list" "$OUT")"
[ "$(join_as "$ID")" = "f002:15" ] || fail "the banned player ID $ID was not refused as banned"
wait_for_match 30 "$OUT" '^A joiner "[^"]*" from 127\.0\.0\.1:[0-9]+ was refused: banned\.$' ||
    fail "the console did not say the banned joiner was refused"
[ "$(join_as 0123456789abcdef)" = "f001" ] || fail "a player ID that is not banned was refused"
quit_server

"$BAN" "-port=$GAME_PORT" remove "$ID" > "$WORK/ban.out" 2>&1 || fail "ban.sh remove $ID failed: $(cat "$WORK/ban.out")"
"$BAN" "-port=$GAME_PORT" remove "$ID" > "$WORK/ban.out" 2>&1 && fail "a second ban.sh remove of $ID said it removed it"
host "$WORK/run3" "$WORK/out3"
[ "$(join_as "$ID")" = "f001" ] || fail "the unbanned player ID $ID was still refused"
quit_server

# A file that is no ban list (version 2) is not rewritten.
printf '\002\000\000\000\000\000\000\000' > "$BANS"
before="$(md5sum < "$BANS")"
"$BAN" "-port=$GAME_PORT" add "$ID" > "$WORK/ban.out" 2>&1 && fail "ban.sh added to a file that is no ban list"
[ "$(md5sum < "$BANS")" = "$before" ] || fail "ban.sh changed a file that is no ban list"

[ "$FAILURES" -eq 0 ] && echo "server ban script test passed"
exit "$FAILURES"
