#!/bin/bash
# The game's cover manager on the real server binary, in a match on the generated "TestLevel13"
# (tools/leveldata/talmor_leveldata_coversoldiers.h). Two german soldiers' trees are Cover
# managers on the level's cover point whose six phases are each a Send Messages decorator: each
# phase's start tells the players' machines a message of its own (Entering 0x8001, In Cover
# 0x8004, Emerging 0x8005, At Emerge Point 0x8013, Returning 0x8014, Exiting 0x801C), so the
# test client hears which phases start and in what order.
# - The paced soldier's phases each last half a second: the client hears Entering, In Cover,
#   Emerging, At Emerge Point, Returning and In Cover again, in that order, and the cycle goes on.
# - The cycler's phases each finish as soon as they start. The manager goes round at most one
#   cycle per update, so the client hears its phases in the same order at every update (at most
#   six starts in each of the brain's updates, ten a second), while the server goes on answering
#   its console and its clients.
# A third soldier selects an emerge point of a cover point that has none, which is reported in
# Assert!.txt with its GUID.
# Usage: server_cover_soldiers_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_COVER_SOLDIERS_TEST_INNER:-}" ]; then
    SERVER_COVER_SOLDIERS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server cover soldiers test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_cover_soldiers_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_COVER_SOLDIERS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The third soldier's cover point has no emerge points on purpose.
EXPECTED_REPORTS+=("Coverpoint 8510 has no emerge points")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
CYCLER=8500
PACED=8900
# The phases' messages, phase 1 (Entering) to 6 (Exiting).
PHASE_IDS=(32769 32772 32773 32787 32788 32796)
RECEIVED=()
for id in "${PHASE_IDS[@]}"; do RECEIVED+=(--received "$id"); done
# The clients show the server's stamps: the cycler's rate is counted over the server's own time.
RECEIVED+=(--sent-times)
# The count of the soldier's phase messages client a heard.
heard() { # soldier [client]
    grep -caE "received id [0-9]+ class 0 size 1 from $1 " "$WORK/${2:-a}/out"
}
wait_heard() { # seconds soldier count
    local end=$((SECONDS + $1))
    until [ "$(heard "$2")" -ge "$3" ]; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
}

start_server_on_pipe
host_level 2 TestLevel13
start_client a "${RECEIVED[@]}"
start_client b "${RECEIVED[@]}"
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"

# The paced soldier goes round its cycle twice (Entering, then four phases a cycle).
wait_heard 60 "$PACED" 9 || fail "the paced soldier's cover phases were not heard: $(heard "$PACED") of 9"
# The cycler's phases come at every update; the server's frame comes back between the updates:
# its console still answers.
wait_heard 30 "$CYCLER" 12 || fail "the cycler's cover phases were not heard at two updates"
printf '%s\n' "AI.Actor.Breakpoints.Toggle $CYCLER" > "$WORK/toggle.cfg"
type_lines "Exec $WORK/toggle.cfg"
wait_for 20 "$OUT" "Actor $CYCLER breakpoints disabled." || fail "the server stopped answering its console"
# Over three seconds of the server's play, at most six phase starts in each of the brain's updates,
# of which it makes ten a second (a tenth more, and three updates of margin for where the updates
# fall against the stamps). The phases are counted by the server's stamps, however slowly a loaded
# machine plays, from the last message client a had when the count began.
CYCLER_BEFORE="$(heard "$CYCLER")"
FROM="$(awk '$(NF - 1) == "sent" { t = $NF } END { print t + 0 }' "$WORK/a/out")"
wait_server_seconds 3 "$WORK/a/out" || fail "the server did not play on: no message stamped 3 s later"
CYCLER_AFTER="$(heard "$CYCLER")"
SPAN="$(awk -v from="$FROM" -v soldier="$CYCLER" '$(NF - 1) == "sent" && index($0, " received id ") && index($0, " class 0 size 1 from " soldier " ") &&
    $NF + 0 > from + 0 && $NF + 0 <= from + 3 { n++ } END { print n + 0 }' "$WORK/a/out")"
[ "$CYCLER_AFTER" -gt $((CYCLER_BEFORE + 12)) ] && [ "$SPAN" -gt 12 ] ||
    fail "the cycler's cover cycle did not go on: $CYCLER_BEFORE, then $CYCLER_AFTER; $SPAN in 3 s of the server's play"
echo "the cycler started $SPAN phases in 3 s of the server's play"
[ "$SPAN" -le $((6 * (10 * 3 * 11 / 10 + 3))) ] || fail "the cycler went round more than a cycle an update"
# The other client is answered too.
[ "$(heard "$CYCLER" b)" -gt "$CYCLER_BEFORE" ] && [ "$(heard "$PACED" b)" -ge 9 ] ||
    fail "client b did not hear the soldiers' phases: $(heard "$CYCLER" b) and $(heard "$PACED" b)"

# Each soldier's phases in the order each client heard them: Entering once, then In Cover, Emerging,
# At Emerge Point and Returning, round and round; never Exiting, nothing out of turn.
for c in a b; do
python3 - "$WORK/$c/out" "$CYCLER" "$PACED" "${PHASE_IDS[@]}" << 'PY' || fail "client $c heard the soldiers' cover phases out of order"
import re, sys
path, cycler, paced, ids = sys.argv[1], sys.argv[2], sys.argv[3], [int(x) for x in sys.argv[4:]]
names = ["Entering", "In Cover", "Emerging", "At Emerge Point", "Returning", "Exiting"]
heard = {cycler: [], paced: []}
for line in open(path, errors="replace"):
    m = re.search(r"received id (\d+) class 0 size 1 from (\d+) ", line)
    if m and m.group(2) in heard and int(m.group(1)) in ids:
        heard[m.group(2)].append(ids.index(int(m.group(1))) + 1)
ok = True
for soldier, least in ((paced, 9), (cycler, 12)):
    phases = heard[soldier]
    expected = [1] + [2 + (i % 4) for i in range(len(phases) - 1)]
    if len(phases) < least or phases != expected:
        at = next((i for i, (a, b) in enumerate(zip(phases, expected)) if a != b), len(phases))
        print(f"soldier {soldier}: {len(phases)} phases heard, from the {at + 1}th on: "
              + ", ".join(names[p - 1] for p in phases[at:at + 8]))
        ok = False
    else:
        print(f"soldier {soldier}: " + ", ".join(names[p - 1] for p in phases[:6]) + f" ... ({len(phases)} phases)")
sys.exit(0 if ok else 1)
PY
done

wait_for 20 "$ASSERTS" "Coverpoint 8510 has no emerge points" ||
    fail "Assert!.txt does not say that the cover point has no emerge points"

end_clients
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server cover soldiers test passed"
exit "$FAILURES"
