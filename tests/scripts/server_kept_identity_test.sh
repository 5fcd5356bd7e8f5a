#!/bin/bash
# A player is who it was after a restart: a test client started again by the same user joins under
# the player ID its first start had, a second client of that user running beside it joins under
# another, and a ban written with scripts/ban.sh for the first ID refuses the first client started
# once more, after the server's own restart.
# Usage: server_kept_identity_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
if [ -z "${SERVER_KEPT_IDENTITY_TEST_INNER:-}" ]; then
    SERVER_KEPT_IDENTITY_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi
SERVER="$(realpath "${1:?usage: $0 <talmor_server> <talmor_test_client>}")"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
BAN="$SOURCE/scripts/ban.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server kept identity test skipped: no python3"; exit 0; }
WORK="$(mktemp -d /tmp/server_kept_identity_test.XXXXXX)"
SERVER_PID=""
cleanup() {
    end_clients
    [ -z "$SERVER_PID" ] || kill -9 "$SERVER_PID" 2> /dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The banned client's lobby ends with the refusal the server gave it.
EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with KELTO_NDR_USER_BLOCKED")
install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
hold_game_port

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
JOIN='joined the lobby \(slot [0-9], player ID [0-9a-f]{16}\)'
# The player ID of the <n>th join line of the server's output.
joined_id() { # n
    plain < "$OUT" | grep -aoE "$JOIN" | sed -n "$1p" | grep -oE '[0-9a-f]{16}'
}

host "$WORK/run1" "$WORK/out1"
start_client a
wait_for_match 60 "$OUT" "$JOIN" || { fail "the test client did not join"; exit 1; }
FIRST="$(joined_id 1)"
end_clients
wait_for 30 "$OUT" "left the lobby" || fail "the server did not see the first client leave"

# Started again: the same player. Beside it, a second client of the same user: another.
start_client a
wait_for_match 60 "$OUT" "$JOIN" 2 || { fail "the test client started again did not join"; exit 1; }
AGAIN="$(joined_id 2)"
[ "$AGAIN" = "$FIRST" ] || fail "the test client started again joined as $AGAIN, not as its first start's $FIRST"
start_client b
wait_for_match 60 "$OUT" "$JOIN" 3 || fail "a second client of the same user did not join beside the first"
SECOND="$(joined_id 3)"
[ -n "$SECOND" ] && [ "$SECOND" != "$FIRST" ] || fail "the second client joined as \"$SECOND\", the first's ID"
grep -qx "$FIRST" "$XDG_DATA_HOME/TLMR dedicated server"/player_id_*.txt ||
    fail "no kept ID file in the user's data folder holds $FIRST"
end_clients
quit_server

# Banned by that ID, the client started once more after the server's restart is refused.
"$BAN" "-port=$GAME_PORT" add "$FIRST" root > "$WORK/ban.out" 2>&1 || fail "ban.sh add $FIRST failed: $(cat "$WORK/ban.out")"
host "$WORK/run2" "$WORK/out2"
wait_for 30 "$OUT" "Read ban list, 1 entries" || fail "the server did not read the ban list: $(grep -a "ban list" "$OUT")"
start_client a
if wait_for_match 60 "$OUT" '^A joiner "[^"]*" from 127\.0\.0\.1:[0-9]+ was refused: banned\.$'; then
    wait "${CLIENT_PIDS[0]}"
    rc=$?
    CLIENT_PIDS=()
    [ "$rc" -eq 1 ] || fail "the banned client ended with $rc, not 1 (a failed join)"
    grep -q "join failed" "$WORK/a/out" || fail "the banned client did not say its join failed: $(tail -3 "$WORK/a/out")"
else
    fail "the banned client, started again, was not refused as banned: $(plain < "$OUT" | grep -aE "$JOIN")"
    end_clients
fi
plain < "$OUT" | grep -aqE "$JOIN" && fail "the banned client joined the lobby: $(plain < "$OUT" | grep -aE "$JOIN")"
quit_server

[ "$FAILURES" -eq 0 ] && echo "server kept identity test passed"
exit "$FAILURES"
