#!/bin/bash
# A downed player's client reporting "standing", on the real server binary, in a co-op match of
# Quarry (the default level), where the soldiers fire at the player in slot 0. That player's
# client, b, sends a plain standing player-commands record (at its start point) ten times a
# second from the start of play. Once the soldiers have downed b's actor, the server's copy keeps
# it down: every later record of it, at b and at its partner a, shows it incapacitated until it
# is revived or dead; its stance report never stands it up.
# Usage: server_downed_stance_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_DOWNED_STANCE_TEST_INNER:-}" ]; then
    SERVER_DOWNED_STANCE_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server downed stance test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_downed_stance_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_DOWNED_STANCE_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# Quarry's soldiers shoot at the players, whose clients hold no hit reactions.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
CLIENT_SECONDS=150
CLIENT_OPTIONS=(--sent-times)
# A plain standing record of slot 0's player at its start point (6, 0, 4): aim, velocity,
# position, orientation, move speed 1, no stance byte set.
STANDING="0000000000000000000080bf""000000000000000000000000""0000c040""00000000""00008040"
STANDING+="000000000000000000000000""0000803f""01000000""00000000000000000000000000000000"

# The actor's records in the client's output, from its first down on: "down STAMP" for that
# record, then "up STAMP HEALTH" for each later one that shows it on its feet and alive.
DOWNS="$WORK/downs.py"
cat > "$DOWNS" << 'PYEOF'
import struct, sys
down = False
for l in open(sys.argv[1], errors="replace"):
    w = l.split()
    if len(w) < 14 or not w[0][:1].isdigit() or w[1] != "entity":
        continue
    f = lambda k: w[w.index(k) + 1] if k in w else None
    if f("id") != "152" or f("class") != "32769" or f("size") != "172" or f("from") != sys.argv[2]:
        continue
    data = bytes.fromhex(f("data"))
    health = struct.unpack_from("<f", data, 32)[0]
    incapacitated = (struct.unpack_from("<I", data, 124)[0] >> 9) & 1
    if not down and incapacitated:
        down = True
        print("down", f("sent"))
    elif down and not incapacitated and health > 0:
        print("up", f("sent"), "%g" % health)
PYEOF

start_server_on_pipe
host_level 2 Quarry
start_client b --slot 0 --send-on-start --burst "1200:10:rawto:self:8034:$STANDING"
wait_joined b
start_client a --slot 1
wait_joined a
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
ACTOR_B=""
end=$((SECONDS + 30))
while [ -z "$ACTOR_B" ] && [ "$SECONDS" -lt "$end" ]; do
    ACTOR_B="$(actor_of b)"
    [ -n "$ACTOR_B" ] || sleep 0.5
done
[ -n "$ACTOR_B" ] || { fail "client b was not told of its own actor"; exit 1; }
# The soldiers down b's actor (their grenades, within some 20 s of play; 120 s bound a hang).
end=$((SECONDS + 120))
while ! python3 "$DOWNS" "$WORK/b/out" "$ACTOR_B" | grep -q "^down" && [ "$SECONDS" -lt "$end" ]; do sleep 0.5; done
if ! python3 "$DOWNS" "$WORK/b/out" "$ACTOR_B" | grep -q "^down"; then
    # A burst or a grenade can take a player from its feet to its death between two records: then
    # no record showed it down, and no stance report had a down to undo.
    if plain < "$OUT" | grep -qaE "Match ended: lost: player [0-9]+ dead"; then
        echo "server downed stance test: a player died before any record showed b's actor down; nothing to check"
        type_lines "Quit"
        exit 0
    fi
    fail "the soldiers never downed b's actor"
    exit 1
fi
wait_for 30 "$WORK/b/out" "burst rawto:self:8034" || fail "client b did not send its standing records"
# Three more seconds of the server's play (30 records of b's standing report), or the match's end.
until="$(python3 "$DOWNS" "$WORK/b/out" "$ACTOR_B" | awk '$1 == "down" { print $2 + 3; exit }')"
wait_server_stamp_reached "$until" 60 "$WORK/b/out" || grep -qa "$END_LEVEL" "$WORK/b/out" ||
    fail "the server did not play on for 3 s after the down"
for c in b a; do
    ups="$(python3 "$DOWNS" "$WORK/$c/out" "$ACTOR_B" | grep "^up")"
    [ -z "$ups" ] || fail "client $c saw b's downed actor stand up: $(echo "$ups" | head -3 | tr '\n' ' ')"
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the reports"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server downed stance test passed"
exit "$FAILURES"
