#!/bin/bash
# A client's word on where its actor is, and on its actor's death, on the real server binary, in a
# co-op match of Quarry (the default level), where the soldiers fire at the player in slot 0.
# That player's client, b, sends a plain standing player-commands record at its start point
# (6, 0, 4) ten times a second from the start of play, as an honest client standing there would,
# and at 3 s one record that puts its actor 17 m away at (-7, 0, -7). Once the soldiers
# have downed b's actor it sends a record that carries its body 12 m to (0, 0, -6), and its
# actor's death report (END_LEVEL, player down) while the server's copy only lies down. Its
# partner a walks to a place 11 m off, and to b's side to revive it when it sees it down.
# The server's place stands: no record of b's actor at either client shows it at either forged
# place, the server notes both records, and b is sent its actor's place (a teleport of its actor).
# The death report ends nothing: the match goes on until b's actor is revived or dies (the
# soldiers' fire or its bleed-out), and a's honest walk is never refused.
# Usage: server_move_bounds_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_MOVE_BOUNDS_TEST_INNER:-}" ]; then
    SERVER_MOVE_BOUNDS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server move bounds test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_move_bounds_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_MOVE_BOUNDS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# Quarry's soldiers shoot at the players, whose clients hold no hit reactions; the forged records
# and the death report are noted.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon"
    "Server: dropped TALMOR_MSGID_END_LEVEL from machine")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "
CLIENT_SECONDS=150
CLIENT_OPTIONS=(--sent-times)
GATE="$WORK/gate"
: > "$GATE"
# A plain standing record of slot 0's player: aim, velocity, position, orientation, move speed 1,
# no stance byte set; at its start point (6, 0, 4), 17 m off at (-7, 0, -7), 12 m off at (0, 0, -6).
record() { # position hex
    echo "0000000000000000000080bf""000000000000000000000000""$1""000000000000000000000000""0000803f""01000000""00000000000000000000000000000000"
}
STANDING="$(record "0000c040""00000000""00008040")"
JUMP="$(record "0000e0c0""00000000""0000e0c0")"
CARRIED="$(record "00000000""00000000""0000c0c0")"
# END_LEVEL from b's actor: not completed, reason 5 (a player down).
DEATH_REPORT="00000000000000000500000000000000"

# The actor's records in a client's output: "STAMP down|up|dead|at X Z" (the client's stamp, in
# milliseconds) for its first down, each later record on its feet and alive, its first dead one,
# and each within 3 m of a forged place.
RECORDS="$WORK/records.py"
cat > "$RECORDS" << 'PYEOF'
import math, struct, sys
down = dead = False
for l in open(sys.argv[1], errors="replace"):
    w = l.split()
    if len(w) < 14 or not w[0][:1].isdigit() or w[1] != "entity":
        continue
    f = lambda k: w[w.index(k) + 1] if k in w else None
    if f("id") != "152" or f("class") != "32769" or f("size") != "172" or f("from") != sys.argv[2]:
        continue
    data = bytes.fromhex(f("data"))
    x, y, z = struct.unpack_from("<3f", data, 20)
    health = struct.unpack_from("<f", data, 32)[0]
    incapacitated = (struct.unpack_from("<I", data, 124)[0] >> 9) & 1
    for fx, fz in ((-7.0, -7.0), (0.0, -6.0)):
        if math.hypot(x - fx, z - fz) < 3.0:
            print(w[0], "at", "%g" % x, "%g" % z)
    if health <= 0 and not dead:
        dead = True
        print(w[0], "dead")
    elif not down and incapacitated and health > 0:
        down = True
        print(w[0], "down")
    elif down and not incapacitated and health > 0:
        print(w[0], "up")
PYEOF

start_server_on_pipe
host_level 2 Quarry
start_client b --slot 0 --send-on-start --burst "1200:10:rawto:self:8034:$STANDING" \
    --send-after 3 "rawto:self:8034:$JUMP" --action-gate "$GATE" \
    --gated-send "rawto:self:8034:$CARRIED" --gated-send "rawas:myactor:0:8006:$DEATH_REPORT"
wait_joined b
start_client a --slot 1 --revive -5,4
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
while ! python3 "$RECORDS" "$WORK/b/out" "$ACTOR_B" | grep -qE " (down|dead)$" && ! grep -qa "$END_LEVEL" "$WORK/b/out" &&
    [ "$SECONDS" -lt "$end" ]; do
    sleep 0.5
done
if ! python3 "$RECORDS" "$WORK/b/out" "$ACTOR_B" | grep -q " down$"; then
    # A burst or a grenade can take a player from its feet to its death between two records: then
    # no record showed it down, and there was no down to forge anything in.
    if python3 "$RECORDS" "$WORK/b/out" "$ACTOR_B" | grep -q " dead$"; then
        echo "server move bounds test: b's actor died before any record showed it down; the downed part is not checked"
    elif grep -qa "$END_LEVEL" "$WORK/b/out"; then
        # The partner's walk can take it into the soldiers' fire first.
        echo "server move bounds test: the match ended ($(plain < "$OUT" | grep -ao "Match ended: .*" | head -1)) before" \
            "b's actor went down; the downed part is not checked"
    else
        fail "the soldiers never downed b's actor"
    fi
else
    # Down: the carried body and the death report.
    printf 'carried\ndeath report\n' >> "$GATE"
    wait_for 30 "$WORK/b/out" "rawas $ACTOR_B 0 8006 sent size 16" || fail "client b did not send its death report"
    # A downed body's refused report is a note (its honest client sends such reports too).
    if ! wait_for 15 "$LOG" "Player commands move actor $ACTOR_B (lying down) 11.6"; then
        # Both players down ends the match, and what comes after the end is dropped unjudged: a
        # carried record that went out within a second of END_LEVEL reaching b can come after it.
        sent="$(grep -a "rawas $ACTOR_B 0 8006 sent size 16" "$WORK/b/out" | head -1 | awk '{ print $1 }')"
        ended="$(grep -a "$END_LEVEL" "$WORK/b/out" | head -1 | awk '{ print $1 }')"
        if [ -n "$sent" ] && [ -n "$ended" ] && [ "$ended" -lt "$((sent + 1000))" ]; then
            echo "server move bounds test: the match ended ($(plain < "$OUT" | grep -ao "Match ended: .*" | head -1))" \
                "as b's carried record went; the downed part is not checked"
        else
            fail "the server did not note the carried body: $(grep -a "Player commands" "$LOG" | tail -3)"
        fi
    elif ! wait_for 15 "$LOG" "Server: dropped TALMOR_MSGID_END_LEVEL from machine"; then
        fail "the server did not note the death report"
    fi
    # The match goes on until b's actor is revived or dies (its bleed-out bounds the wait).
    end=$((SECONDS + 90))
    while ! python3 "$RECORDS" "$WORK/a/out" "$ACTOR_B" | grep -qE " (up|dead)$" && ! grep -qa "$END_LEVEL" "$WORK/a/out" &&
        [ "$SECONDS" -lt "$end" ]; do
        sleep 0.5
    done
    ended="$(grep -a "$END_LEVEL" "$WORK/a/out" | head -1 | awk '{ print $1 }')"
    over="$(python3 "$RECORDS" "$WORK/a/out" "$ACTOR_B" | awk '$2 == "up" || $2 == "dead" { print $1, $2; exit }')"
    dead="$(python3 "$RECORDS" "$WORK/a/out" "$ACTOR_B" | awk '$2 == "dead" { print $1; exit }')"
    # The server ends a match for a player's death only once its copy is dead (every player
    # down is its own rule, and ends the match as it should).
    why="$(plain < "$OUT" | grep -aoE "Match ended: lost: (player [0-9]+|a player) dead" | head -1)"
    if [ -n "$ended" ] && [ -n "$why" ] && { [ -z "$dead" ] || [ "$dead" -gt "$ended" ]; }; then
        fail "the match ended (\"$why\", END_LEVEL at a at $ended) while b's actor lay down alive"
    fi
    [ -n "$over" ] || [ -n "$ended" ] || fail "b's actor was neither revived nor dead 90 s after its down"
    echo "server move bounds test: after its death report b's actor was ${over:-neither revived nor dead}; $(
        plain < "$OUT" | grep -ao "Match ended: .*" | head -1)"
fi

# The jump: refused and noted, and b is sent its actor's place.
wait_for 10 "$LOG" "Player commands move actor $ACTOR_B 17.0" ||
    fail "the server did not note the 17 m record: $(grep -a "Player commands" "$LOG" | head -3)"
wait_for_match 10 "$WORK/b/out" " entity id 184 class [0-9]+ size 28 from $ACTOR_B " ||
    fail "client b was not sent its actor's place"

# No record of b's actor, at either client, showed it where its forged records put it.
for c in b a; do
    at="$(python3 "$RECORDS" "$WORK/$c/out" "$ACTOR_B" | grep " at ")"
    [ -z "$at" ] || fail "client $c saw b's actor where its client put it: $(echo "$at" | head -3 | tr '\n' ' ')"
done
# The honest reports were all taken: the server noted only the forged ones.
noted="$(grep -ac "since its last report; dropped" "$LOG")"
[ "$noted" -le 2 ] || fail "the server refused $noted player-commands records, 2 were forged: $(
    grep -ah "since its last report; dropped" "$LOG" | head -4)"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the records"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server move bounds test passed"
exit "$FAILURES"
