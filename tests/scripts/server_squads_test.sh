#!/bin/bash
# The level's infantry squads on the real server binary, in a match on the generated
# "TestLevel1": two default german squads, of which the second is reported in Assert!.txt and
# the first stays the default, and a german squad without members, which leaves "Position"
# unanswered and answers that its members may throw a grenade. The squads are nobody's client
# entities: no client is told of them. Once a client names the action that asks the german
# squad to take a german AI actor of the level, the squad answers that actor's position; the
# action asking it to take a russian actor is refused, reported twice in Assert!.txt, and
# leaves the squad as it was.
# Usage: server_squads_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SQUADS_TEST_INNER:-}" ]; then
    SERVER_SQUADS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server squads test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_squads_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SQUADS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# The level's squads (tools/leveldata/talmor_leveldata_squads.h).
DEFAULT_SQUAD=7400
SQUAD=7402
SQUAD_CLASS=32784
GERMAN_ACTOR=7403
GERMAN_POSITION="Position: 4.00, 0.00, -8.00"
RUSSIAN_ACTOR=7405
ADD_GERMAN_ACTION=51a77406
ADD_RUSSIAN_ACTION=51a77407
NO_ACTION=51a7fffe
REFUSED_ALLEGIANCE="an entity Guid ($RUSSIAN_ACTOR) is trying to be added to a squad that has a different allegiance"
REFUSED_ADDITION="an entity that is not a quadruped is tryingto be added to a quadruped squad, denying addition"
# The two additions the squads refuse, asked for on purpose below.
EXPECTED_REPORTS+=("$REFUSED_ALLEGIANCE" "$REFUSED_ADDITION")

start_server_on_pipe

host_level 2 TestLevel1

# The answers to what was typed after the output's first <from> lines.
answer_after() { # from typed-line
    tail -n +"$(($1 + 1))" "$OUT" > "$WORK/out.tail"
    answer "$WORK/out.tail" "$2"
}
lines_of() { wc -l < "$1"; }

# Client a asks for the german actor once the first answers are in, client b for the russian
# one once the german actor has joined: each client's actions wait for a line in its gate file.
# An action no trigger answers goes first, and each is named twice (its trigger answers once).
# Each message line ends with the server's stamp (--sent-times).
CLIENT_SECONDS=120
GATE_A="$WORK/gate_a"
GATE_B="$WORK/gate_b"
start_client a --sent-times --action "$NO_ACTION" --action-gate "$GATE_A" \
    --gated-action "$ADD_GERMAN_ACTION" --gated-action "$ADD_GERMAN_ACTION"
start_client b --sent-times --action "$NO_ACTION" --action-gate "$GATE_B" \
    --gated-action "$ADD_RUSSIAN_ACTION" --gated-action "$ADD_RUSSIAN_ACTION"
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# A few frames of the running level: a second of the server's play.
wait_for 60 "$WORK/a/out" " sent " || fail "client a heard nothing of the match"
wait_server_seconds 1 "$WORK/a/out" || fail "client a did not see the server play a second"

type_lines "Entity.GetProperty $SQUAD Position" "Entity.GetProperty $SQUAD Can Throw Grenade" \
    "Entity.GetProperty $DEFAULT_SQUAD Can Point"
wait_for 60 "$OUT" "Can Point: " || fail "the default squad did not answer"
grep -qF "action $ADD_GERMAN_ACTION sent" "$WORK/a/out" && fail "the german actor was asked for before the first answers"
expect_answer "$OUT" "Entity.GetProperty $SQUAD Position" "Position: property not found"
answer "$OUT" "Entity.GetProperty $SQUAD Can Throw Grenade" | grep -qiE "^Can Throw Grenade: (true|1)$" ||
    fail "the squad's members may not throw a grenade: $(answer "$OUT" "Entity.GetProperty $SQUAD Can Throw Grenade")"
answer "$OUT" "Entity.GetProperty $DEFAULT_SQUAD Can Point" | grep -qiE "^Can Point: (false|0)$" ||
    fail "a squad without members may point: $(answer "$OUT" "Entity.GetProperty $DEFAULT_SQUAD Can Point")"

wait_for 30 "$ASSERTS" "already got a default German Infantry squad and another loaded" ||
    fail "the second default german squad was not reported"
[ "$(grep -caF "already got a default German Infantry squad and another loaded" "$ASSERTS")" -eq 1 ] ||
    fail "the second default german squad was not reported exactly once"
for c in a b; do
    grep -qE " class $SQUAD_CLASS " "$WORK/$c/out" && fail "client $c was told of a squad"
done

# The german actor joins: the squad's position is its only member's. Asked until the squad
# answers it (the action reaches the server and its trigger fires a few frames on).
printf 'go\ngo\n' >> "$GATE_A"
wait_for 60 "$WORK/a/out" "action $ADD_GERMAN_ACTION sent" 2 || fail "client a did not name the german actor's action"
end=$((SECONDS + 60))
while :; do
    FROM="$(lines_of "$OUT")"
    type_lines_and_wait 60 "Entity.GetProperty $SQUAD Position" || break
    [ "$(answer_after "$FROM" "Entity.GetProperty $SQUAD Position")" = "$GERMAN_POSITION" ] && break
    [ "$SECONDS" -lt "$end" ] || break
    sleep 0.2
done
[ "$(answer_after "$FROM" "Entity.GetProperty $SQUAD Position")" = "$GERMAN_POSITION" ] ||
    fail "after the german actor $GERMAN_ACTOR joined the squad answered '$(answer_after "$FROM" "Entity.GetProperty $SQUAD Position")'"
grep -qaF "$REFUSED_ALLEGIANCE" "$ASSERTS" && fail "the russian actor was refused before it was asked for"

# The russian actor is refused, both reports in Assert!.txt, and the squad stays as it was.
printf 'go\ngo\n' >> "$GATE_B"
wait_for 60 "$WORK/b/out" "action $ADD_RUSSIAN_ACTION sent" 2 || fail "client b did not name the russian actor's action"
wait_for 60 "$ASSERTS" "$REFUSED_ALLEGIANCE" || fail "the russian actor's allegiance was not reported"
wait_for 60 "$ASSERTS" "$REFUSED_ADDITION" || fail "the refused addition was not reported"
FROM="$(lines_of "$OUT")"
type_lines_and_wait 60 "Entity.GetProperty $SQUAD Position" "Entity.GetProperty $SQUAD Can Point" ||
    fail "the squad did not answer after the refusal"
[ "$(answer_after "$FROM" "Entity.GetProperty $SQUAD Position")" = "$GERMAN_POSITION" ] ||
    fail "after the russian actor was refused the squad answered '$(answer_after "$FROM" "Entity.GetProperty $SQUAD Position")'"
# One living member: still no pointing.
answer_after "$FROM" "Entity.GetProperty $SQUAD Can Point" | grep -qiE "^Can Point: (false|0)$" ||
    fail "a squad of one may point: $(answer_after "$FROM" "Entity.GetProperty $SQUAD Can Point")"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server squads test passed"
exit "$FAILURES"
