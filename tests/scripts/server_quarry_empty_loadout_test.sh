#!/bin/bash
# A match on the default level as a simple client plays it: two test clients that confirm an empty
# loadout (the test client's default: a confirmation that names nothing) join the lobby an operator
# hosts ("Exec host.cfg"), the match starts, and their players stand still for 20 s of play; then
# the operator ends the match (unless the soldiers have downed both players before) and quits.
# Each player's actor holds the players' rifle (the level's default loadout: the rifle's hash in
# its creation data at both clients), and the shared report check (tests/scripts/lib/server_reports.sh)
# finds no report outside the README's lists and no "Memleaks.txt".
# Usage: server_quarry_empty_loadout_test.sh <path of talmor_server> <path of talmor_test_client>
set -u
export REPORT_CHECK="${REPORT_CHECK:-on}"

if [ -z "${SERVER_QUARRY_EMPTY_LOADOUT_TEST_INNER:-}" ]; then
    SERVER_QUARRY_EMPTY_LOADOUT_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_quarry_empty_loadout_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_QUARRY_EMPTY_LOADOUT_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
# The players' rifle, as the bytes of its hash in a message's data.
RIFLE="5167a751"

# No --loadout: each client confirms an empty loadout. Messages carry the server's stamps, so that
# the 20 s of play are the server's.
CLIENT_OPTIONS=(--sent-times)
start_server_on_pipe
type_lines "Exec host.cfg"
wait_for 30 "$OUT" "Server listening on" || { fail "host.cfg did not start the game server"; exit 1; }
find_hosted_lobby
wait_for 30 "$OUT" "Next map will be Quarry (COOP)" || fail "host.cfg did not put Quarry next"
start_client a --slot 1
start_client b --slot 0
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
# 20 s of the server's play, unless the soldiers have downed both players first (a lost match).
PLAY_FROM="$(awk '$(NF - 1) == "sent" { t = $NF } END { print t + 0 }' "$WORK/a/out")"
END_AT=$((SECONDS + 80))
until awk -v u="$PLAY_FROM" '$(NF - 1) == "sent" && $NF + 0 >= u + 20 { found = 1; exit } END { exit !found }' \
        "$WORK/a/out" || grep -q "$END_LEVEL" "$WORK/a/out" || [ "$SECONDS" -ge "$END_AT" ]; do
    sleep 0.2
done
grep -q "$END_LEVEL" "$WORK/a/out" || type_lines "Dedicated.EndMatch"
wait_all 60 "$END_LEVEL" "$WORK/a/out" "$WORK/b/out" || fail "END_LEVEL did not reach both clients"
for name in a b; do
    for actor in 10000000 10000001; do
        grep -a " create id 153 class 32769 .* from $actor " "$WORK/$name/out" | grep -qa "$RIFLE" ||
            fail "$name: player actor $actor was created without the players' rifle"
    done
done
end_clients
type_lines "Quit"
wait "$SERVER_PID"
SERVER_PID=""
[ "$FAILURES" -eq 0 ] && echo "server quarry empty loadout test passed"
