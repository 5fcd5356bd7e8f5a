#!/bin/bash
# An environment hit (a bullet's impact, 0x8058, packed 0x8059) reaches the other machines only in
# its own shooter's name, on the real server binary in a co-op match of the generated
# "TestLevel60" (nothing there shoots). A shooter's game sends its impact to the server's player
# info of each player, its partner's too. Client a sends four: to b's player info in b's actor's
# name, to the server in b's actor's name (both dropped and noted), to b's player info in its own
# actor's name (the game's road), and to the server in its own actor's name. Shown: client b is
# told of the two a's own actor sent, each from a's actor, and of none in its own player's or its
# own actor's name.
# Usage: server_environment_hits_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ENVIRONMENT_HITS_TEST_INNER:-}" ]; then
    SERVER_ENVIRONMENT_HITS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server environment hits test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_environment_hits_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 class 0 size 12 from "
# A record's bytes: what the server passes on it does not read.
HIT="$(printf '00%.0s' $(seq 1 42))"

start_server_on_pipe
host_level 2 TestLevel60
CLIENT_OPTIONS=(--sent-times)
start_client b --slot 0
wait_joined b
start_client a --slot 1 --send-on-start --send "raw:8064:" \
    --send-after 1 "rawas:otheractor:otherplayer:8058:$HIT" --send-after 1 "rawas:otheractor:0:8059:$HIT" \
    --send-after 2 "rawas:myactor:otherplayer:8058:$HIT" --send-after 2 "rawas:myactor:0:8059:$HIT"
wait_joined a
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
wait_for_match 60 "$WORK/a/out" "rawas [0-9]+ 0 8059 sent size" 2 || fail "client a did not send its four hits"
wait_server_seconds 2 "$WORK/b/out" || fail "the server did not play two seconds after the hits"
ACTOR_A="$(actor_of a)"
ACTOR_B="$(actor_of b)"
[ -n "$ACTOR_A" ] && [ -n "$ACTOR_B" ] || fail "the players' actors are not known"
PLAYER_B="$(awk '$2 == "guid" { print $3; exit }' "$WORK/b/out")"
# What b was told of impacts: the sender of each.
FROMS="$(awk '($2 == "client" || $2 == "entity") && ($4 == "32856" || $4 == "32857") { for (i = 1; i < NF; ++i) if ($i == "from") print $4, $(i + 1) }' "$WORK/b/out")"
echo "client b's impacts (id, from): $(echo $FROMS)"
[ "$(echo "$FROMS" | grep -c "^32856 $ACTOR_A\$")" -ge 1 ] && [ "$(echo "$FROMS" | grep -c "^32857 $ACTOR_A\$")" -ge 1 ] ||
    fail "client b was not told of both of a's own impacts from a's actor $ACTOR_A"
echo "$FROMS" | grep -qE " ($ACTOR_B|$PLAYER_B)\$" && fail "client b was told of an impact in its own name"
echo "$FROMS" | grep -qvE " $ACTOR_A\$" && fail "client b was told of an impact from someone else than a's actor"
grep -qaF "an environment hit in another's name" "$LOG" || fail "the hit to the server in b's name was not noted"
grep -aF "TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT" "$LOG" | grep -qaF "of type PlayerInfo" ||
    fail "the hit to b's player info in b's name was not noted"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server environment hits test passed"
exit "$FAILURES"
