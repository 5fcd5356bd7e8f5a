#!/bin/bash
# Teleports and attractors on the real server binary: the generated "TestLevel1" holds an
# enabled teleporter with two teleport destinations, triggered by an action trigger, and an
# attractor controller of three attractors placed inactive, activated by another action's
# static message. A game client names both actions; every client machine then begins a
# teleport (mask 3, fade 0.25 s, opaque black) and enables the three attractors, and the
# server moves both players' actors to the teleport destinations without a report: every
# client's next records of them place them there.
# Usage: server_teleport_attractors_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_TELEPORT_ATTRACTORS_TEST_INNER:-}" ]; then
    SERVER_TELEPORT_ATTRACTORS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server teleport and attractors test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_teleport_attractors_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_TELEPORT_ATTRACTORS_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
TELEPORT_ACTION=51a70070
ATTRACTOR_ACTION=51a70071
NO_ACTION=51a7fffe

start_server_on_pipe

host_level 2 TestLevel1

CLIENT_SECONDS=90
# Actions named in the first moments of the match may come before the server plays it, so an
# action no trigger answers goes first.
start_client a --hold 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" \
    --action "$TELEPORT_ACTION" --action "$ATTRACTOR_ACTION" --sent-times
start_client b --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 30 "$WORK/a/out" "action $ATTRACTOR_ACTION sent" || fail "the client did not name its actions"
# Two seconds more of the server's play: the messages arrived, and a repeat would show.
for c in a b; do
    wait_server_seconds 2 "$WORK/$c/out" || fail "client $c did not see the server play two seconds more"
done

# The client machines' own systems print what the messages did (the systems take them before
# any handler sees them).
for c in a b; do
    got="$(grep -caF "teleport begin mask 3 fade 0.25 colour ff000000" "$WORK/$c/out")"
    [ "$got" -eq 1 ] || fail "client $c began $got teleports, not one: $(grep -a teleport "$WORK/$c/out")"
    for id in 31 32 33; do
        grep -qaF "attractor $id flags 1" "$WORK/$c/out" || fail "client $c did not enable attractor $id"
    done
done
# The teleport slots hold the players: the server finds the actor each player controls and
# moves it, which the next records of the players' actors show every client.
grep -qaF "Cannot find server-entity" "$WORK/logfiles/Assert!.txt" 2> /dev/null &&
    fail "the server did not find the players' actors to teleport: $(grep -aF "Cannot find server-entity" "$WORK/logfiles/Assert!.txt")"
at_destinations() { # clients...
    python3 - "${@/#/$WORK/}" << 'EOF'
import struct, sys
destinations = [(0.0, 0.0, 5.0), (3.0, 0.0, 5.0)]
def refuse(text):
    print(text)
    sys.exit(1)
for name in sys.argv[1:]:
    last = {}  # players' actors (game-created GUIDs) -> their last recorded position
    for line in open(name + "/out", errors="replace"):
        words = line.split()
        if len(words) < 14 or words[1] not in ("create", "entity") or words[12] != "data":
            continue
        if words[5] == "32769" and int(words[9]) >= 10000000 and len(words[13]) == 2 * 172:
            last[int(words[9])] = struct.unpack_from("<3f", bytes.fromhex(words[13]), 20)
    if len(last) != 2:
        refuse("%s has records of %d players' actors: %s" % (name, len(last), last))
    for actor, position in last.items():
        if not any(max(abs(a - b) for a, b in zip(position, d)) <= 0.01 for d in destinations):
            refuse("%s: actor %d last at %s, at no teleport destination" % (name, actor, position))
EOF
}
# Looked for until the clients have heard of the move, at most 60 s (a bound on a hang).
end=$((SECONDS + 60))
until WHERE="$(at_destinations a b)"; do
    [ "$SECONDS" -lt "$end" ] || { fail "the server did not move the players' actors to the destinations: $WHERE"; break; }
    sleep 0.5
done

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server teleport and attractors test passed"
exit "$FAILURES"
