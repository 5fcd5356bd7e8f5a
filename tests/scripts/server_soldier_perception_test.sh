#!/bin/bash
# The AI soldiers' knowledge on the real server binary, in a match on the generated "TestLevel1":
# every german soldier's brain owns a knowledge system whose records come from the shared pool.
# The level's second german soldier sees through one cone of 30 m; the players start in front of
# it, so it notices them and tells each player it sighted once (message 140, reward 0x88DE0FD1,
# which every client machine receives from the sighted player's info).
# A test client sends a soldier the add-knowledge, remove-knowledge and targeting-priority
# messages that only level logic may send: each is dropped and reported once, and the soldier's
# knowledge is unchanged: the add and the removal of the record of the player it has already
# sighted come after that sighting, and the player stays in its view, so a record removed would be
# made anew at the next look and the player told of a second sighting; none is told twice. At
# "Quit" every knowledge record has gone back to the pool: the pool's shutdown reports none left.
# Then, on a second server, a match on "TestLevel12" (tools/leveldata/talmor_leveldata_perception.h):
# its soldier sees only the player of slot 1, straight ahead, and calls the sighting out with the
# level's dialogue line (message 178). A teleporter takes both players out of its sight for ten
# seconds and another brings both back into it: the soldier calls out again, but its record of the
# player it saw first lived on, so that player is not told of a second sighting (the other one is
# told once, when it is first seen).
# Usage: server_soldier_perception_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SOLDIER_PERCEPTION_TEST_INNER:-}" ]; then
    SERVER_SOLDIER_PERCEPTION_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server soldier perception test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_soldier_perception_test.XXXXXX)"
TOP_WORK="$WORK"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SOLDIER_PERCEPTION_TEST_KEEP:-}" ] || rm -rf "$TOP_WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
REPORT_CHECK_TEST_DEFAULT=on
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
# A german soldier of the level (tools/leveldata/talmor_leveldata_squads.h).
ACTOR=7404
# Sense type 0 (vision), sub type 1, target 1001 (the first player), value 1.0; the priority: prefer
# type 1, GUID 1001.
ADD="rawto:$ACTOR:8009:0000000001000000e90300000000803f"
REMOVE="rawto:$ACTOR:800a:0000000001000000e9030000"
PRIORITY="rawto:$ACTOR:800b:000000000100000000000000e9030000"
STORAGE_REPORT="Vesk_Knowledge_System::DestroyStorage - there are still"

# The reports of one dropped message, wherever the server wrote them.
count_dropped() {
    cat "$OUT" "$WORK"/logfiles/*.txt 2> /dev/null | plain | grep -aF -- "Dropped $1 from machine" |
        grep -caF -- "to entity $ACTOR: the client message table"
}

start_server_on_pipe
host_level 2 TestLevel1
start_client b --received 140
# The priority goes a second after the start, the add and the removal once the soldier has sighted
# the first player (the gate file has a line for each). Client a shows the server's stamps, by
# which the test waits for a stretch of its play.
GATE="$WORK/gate"
start_client a --received 140 --send-on-start --send "$PRIORITY" --action-gate "$GATE" --gated-send "$ADD" \
    --gated-send "$REMOVE" --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

wait_for_match 60 "$WORK/a/out" "received id 140 .* from 1001 " || fail "client a was not told that player 1001 was sighted"
printf '%s\n' add remove >> "$GATE"
for id in 8009 800a 800b; do
    wait_for 60 "$WORK/a/out" "rawto $ACTOR $id sent" || fail "client a did not send message $id"
done
for name in TALMOR_MSGID_ADD_KNOWLEDGE TALMOR_MSGID_REMOVE_KNOWLEDGE TALMOR_MSGID_SET_TARGETING_PRIORITY; do
    wait_for 20 "$LOG" "Dropped $name from machine" || fail "the client's $name to the soldier was not reported as dropped"
done
wait_for 60 "$WORK/a/out" "received id 140" || fail "client a was never told it was sighted"
plain < "$WORK/a/out" | grep -aF "received id 140" | head -1 | grep -qai "d10fde88" ||
    fail "the sighting message does not carry the reward 0x88DE0FD1"
# The removal names a record the soldier holds: player 1001 was sighted before it went.
T_SIGHTED="$(plain < "$WORK/a/out" | grep -aE "^[0-9]+ received id 140 .* from 1001 " | head -1 | cut -d' ' -f1)"
T_REMOVE="$(plain < "$WORK/a/out" | grep -aE "^[0-9]+ rawto $ACTOR 800a sent" | head -1 | cut -d' ' -f1)"
if [ -z "$T_SIGHTED" ] || [ -z "$T_REMOVE" ] || [ "$T_SIGHTED" -ge "$T_REMOVE" ]; then
    fail "player 1001 was not sighted (at ${T_SIGHTED:-never}) before the removal went (at ${T_REMOVE:-never})"
fi
# A record removed is made anew, with its sighting message, at the soldier's next look: three
# seconds of the server's play after the removal went, it has looked again.
wait_server_seconds 3 "$WORK/a/out" || fail "the server did not play on: no message stamped 3 s later"
# The soldier's brain still answers: the server handled everything before this.
printf '%s\n' "AI.Actor.Breakpoints.Toggle $ACTOR" > "$WORK/toggle.cfg"
type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Actor $ACTOR breakpoints disabled." || fail "the soldier's brain was not found"
for name in TALMOR_MSGID_ADD_KNOWLEDGE TALMOR_MSGID_REMOVE_KNOWLEDGE TALMOR_MSGID_SET_TARGETING_PRIORITY; do
    [ "$(count_dropped "$name")" -eq 1 ] || fail "$name was reported $(count_dropped "$name") times, not once"
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the messages"
# Several knowledge updates later the record lives on: no second sighting message.
type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Actor $ACTOR breakpoints enabled." || fail "the second toggle did not answer"
for player in 1001 1002; do
    SIGHTED="$(plain < "$WORK/a/out" | grep -aF "received id 140" | grep -caF "from $player ")"
    [ "$SIGHTED" -eq 1 ] || fail "the sighting of player $player was told $SIGHTED times, not once"
done

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "$STORAGE_REPORT" "$ASSERTS" 2> /dev/null && fail "knowledge records were left when the AI shut down"

# Out of sight and back, on a server of its own in a folder of its own.
WORK="$WORK/view"
mkdir -p "$WORK"
install_server "$SERVER" "$DATA" "$WORK"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
SOLDIER=8450
OUT_OF_SIGHT=51a78c01
BACK_IN_SIGHT=51a78c02
# The line's hash, then the interrupt flag (0) and three bytes of padding.
SIGHTING_DATA=208ca75100000000
start_server_on_pipe
host_level 2 TestLevel12
# The call-out as the test client prints it (the actor class 0x8001).
CALL_OUT="received id 178 class 32769 size 8 from $SOLDIER to 2 data $SIGHTING_DATA"
# Client a takes the players away once it has heard the soldier call out at its sighting; client b
# brings them back ten seconds of the server's play after that began (each once its gate file has a
# line). Client a shows the server's stamps.
start_client b --slot 0 --received 140 --received 178 --action-gate "$WORK/b/gate" --gated-action "$BACK_IN_SIGHT"
start_client a --slot 1 --received 140 --received 178 --action-gate "$WORK/a/gate" --gated-action "$OUT_OF_SIGHT" \
    --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "TestLevel12 did not load"
wait_for 60 "$WORK/a/out" "$CALL_OUT" || fail "client a heard no sighting call-out before the players were taken away"
echo away >> "$WORK/a/gate"
wait_for 60 "$WORK/a/out" "teleport begin" || fail "client a did not see the players taken away"
wait_server_seconds 10 "$WORK/a/out" || fail "the server did not play on: no message stamped 10 s later"
echo back >> "$WORK/b/gate"
wait_for 60 "$WORK/a/out" "action $OUT_OF_SIGHT sent" || fail "client a did not name the action that takes the players away"
wait_for 60 "$WORK/b/out" "action $BACK_IN_SIGHT sent" || fail "client b did not name the action that brings them back"
wait_for 20 "$WORK/a/out" "teleport begin" 2 || fail "client a did not see both teleports begin"
# Whether client a has printed a call-out after the second teleport began.
called_back() { awk -v c="$CALL_OUT" '/ teleport begin / { n++ } n >= 2 && index($0, c) { f = 1 } END { exit !f }' "$WORK/a/out"; }
for try in $(seq 150); do called_back && break; sleep 0.2; done
CHECK="$(python3 - "$WORK/a/out" "$WORK/b/out" "$SOLDIER" "$SIGHTING_DATA" << 'PYEOF'
import sys
soldier, line = sys.argv[3], sys.argv[4]
out = []
for name, path in zip("ab", sys.argv[1:3]):
    ls = [l.split() for l in open(path, errors="replace") if l[:1].isdigit()]
    teleports = [int(l[0]) for l in ls if l[1:3] == ["teleport", "begin"]]
    calls = [int(l[0]) for l in ls if l[1:4] == ["received", "id", "178"] and
             l[l.index("from") + 1] == soldier and l[l.index("data") + 1] == line]
    sightings = [(int(l[0]), l[l.index("from") + 1], l[l.index("data") + 1].lower()) for l in ls
                 if l[1:4] == ["received", "id", "140"]]
    if any(not data.startswith("d10fde88") for _, _, data in sightings):
        out.append("client %s: a sighting does not carry the reward 0x88DE0FD1" % name)
    if len(teleports) < 2:
        out.append("client %s saw %d teleports begin, not two" % (name, len(teleports)))
        continue
    first = sorted(set(who for t, who, _ in sightings if t < teleports[0]))
    if len(first) != 1:
        out.append("client %s was told of the sightings of %s before the players were taken away, not of one player" %
                   (name, " ".join(first) or "nobody"))
    for who in sorted(set(who for _, who, _ in sightings)):
        told = sum(1 for _, w, _ in sightings if w == who)
        if told != 1:
            out.append("client %s was told %d times that player %s was sighted, not once" % (name, told, who))
    if not any(t < teleports[0] for t in calls):
        out.append("client %s heard no sighting call-out before the players were taken away" % name)
    if not any(t > teleports[1] for t in calls):
        out.append("client %s heard no call-out when the players came back in sight" % name)
print("\n".join(out))
PYEOF
)"
[ -z "$CHECK" ] || fail "$CHECK"
end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the second run ended with $rc"
grep -qaF "$STORAGE_REPORT" "$ASSERTS" 2> /dev/null && fail "knowledge records were left when the second run's AI shut down"

[ "$FAILURES" -eq 0 ] && echo "server soldier perception test passed"
exit "$FAILURES"
