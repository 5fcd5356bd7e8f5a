#!/bin/bash
# A conveyor belt on the real server binary, in a match on the generated "TestLevel1": the
# belt is active from the start and carries the crate resting on it along x at its velocity;
# once a client names the action whose trigger deactivates the belt (a static message), the
# crate stays where it is.
# Usage: server_conveyor_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_CONVEYOR_TEST_INNER:-}" ]; then
    SERVER_CONVEYOR_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server conveyor test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_conveyor_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_CONVEYOR_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
# The level's belt and crate (tools/leveldata/talmor_leveldata_writer.h).
CRATE=6600
STOP_ACTION=51a70100
NO_ACTION=51a7fffe
SPEED=0.5

size() { stat -c %s "$1" 2> /dev/null || echo 0; }
since() { tail -c +$(($1 + 1)) "$OUT" | plain; }

start_server_on_pipe
# The crate's x as the server answers it now, with the time it was asked.
sample() { # file
    local at
    at="$(size "$OUT")"
    type_lines "Entity.GetProperty $CRATE Position"
    local t
    t="$(date +%s.%N)"
    local end=$((SECONDS + 5))
    while [ "$SECONDS" -lt "$end" ]; do
        local line
        line="$(since "$at" | grep -aE "^Position: " | head -n 1)"
        if [ -n "$line" ]; then
            echo "$t ${line#Position: }" >> "$1"
            return 0
        fi
        sleep 0.05
    done
    fail "the crate did not answer its position: $(since "$at")"
    return 1
}

host_level 2 TestLevel1

# A match needs two players.
# The stop is named once the test has watched the crate carried on the moving belt (the gate file
# has a line for each); an action no trigger answers goes first, and the stop is named twice (its
# trigger answers once). Client a shows the server's stamps: the crate's records, stamped with the
# server's time, give the belt's rate.
GATE="$WORK/gate"
start_client a --action "$NO_ACTION" --action-gate "$GATE" --gated-action "$STOP_ACTION" \
    --gated-action "$STOP_ACTION" --sent-times
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
# The game plays once its 1.5 s fade-in is over and the crate settles on the belt within a second
# or two, later on a loaded machine; it is watched while the belt runs from the first answer that
# shows it resting on the belt and carried along.
: > "$WORK/settling"
end=$((SECONDS + 60))
until awk 'NR == 1 { gsub(",", ""); x0 = $2 } END { gsub(",", ""); exit !($2 > x0 + 0.05 && $3 <= 0.02 && $3 >= -0.02) }'     "$WORK/settling" 2> /dev/null || [ "$SECONDS" -ge "$end" ]; do
    sample "$WORK/settling"
    sleep 0.2
done
# The crate's records as client a got them, "<the server's stamp> <x>" a line (x at bytes 20 to 23).
crate_records() {
    python3 - "$WORK/a/out" "$CRATE" << 'PY'
import struct, sys
for line in open(sys.argv[1], errors="replace"):
    w = line.split()
    if len(w) > 15 and w[1:4] == ["entity", "id", "152"] and w[5] == "7" and w[9] == sys.argv[2] and w[-2] == "sent":
        data = bytes.fromhex(w[13])
        if len(data) >= 24:
            print(w[-1], struct.unpack_from("<f", data, 20)[0])
PY
}
# Watched over four samples at least, until the crate's records show it carried on from the first
# sample for three seconds of the server's play.
end=$((SECONDS + 90))
while [ "$SECONDS" -lt "$end" ]; do
    sample "$WORK/moving"
    [ "$(wc -l < "$WORK/moving")" -ge 4 ] && crate_records | awk -v x0="$(head -n 1 "$WORK/moving" | cut -d' ' -f2 | tr -d ,)" \
        '$2 + 0 > x0 + 0.05 { if (!n++) t0 = $1; t = $1 } END { exit !(n && t - t0 >= 3) }' && break
    sleep 0.5
done
printf '%s\n' stop stop >> "$GATE"
wait_for 40 "$WORK/a/out" "action $STOP_ACTION sent" 2 || fail "the client did not name the stop action"
# The stop reaches the server a moment after the client names it, later on a loaded machine:
# the samples are kept from the first that the next one no longer passes, and four are taken.
: > "$WORK/stopped"
prev=""
for _ in $(seq 30); do
    sample "$WORK/sampled"
    last="$(tail -n 1 "$WORK/sampled" | cut -d' ' -f2 | cut -d, -f1)"
    if [ -s "$WORK/stopped" ] ||
       { [ -n "$prev" ] && awk -v a="$prev" -v b="$last" 'BEGIN { d = a - b; exit !(d <= 0.011 && d >= -0.011) }'; }; then
        [ -s "$WORK/stopped" ] || tail -n 2 "$WORK/sampled" | head -n 1 >> "$WORK/stopped"
        tail -n 1 "$WORK/sampled" >> "$WORK/stopped"
        [ "$(wc -l < "$WORK/stopped")" -ge 4 ] && break
    fi
    prev="$last"
    sleep 0.5
done

crate_records > "$WORK/records"
python3 - "$WORK/moving" "$WORK/stopped" "$SPEED" "$WORK/records" << 'EOF' || fail "the belt did not carry the crate as it should: $(cat "$WORK/moving" "$WORK/stopped" 2> /dev/null)"
import sys
def read(path):
    rows = []
    for line in open(path):
        t, rest = line.split(" ", 1)
        x, y, z = (float(v) for v in rest.split(","))
        rows.append((float(t), x, y, z))
    return rows
moving, stopped, speed = read(sys.argv[1]), read(sys.argv[2]), float(sys.argv[3])
records = [tuple(float(v) for v in line.split()) for line in open(sys.argv[4])]
if len(moving) < 4 or len(stopped) < 3:
    sys.exit("too few samples")
for t, x, y, z in moving + stopped:
    if abs(z - 20.0) > 0.05 or abs(y) > 0.5:
        sys.exit("the crate left the belt's line: %s" % ((x, y, z),))
# On a loaded machine the crate can still be settling onto the belt at the first samples: the
# rate is taken from the first sample that shows it resting on the belt and carried on.
# A loaded machine can stall the server for seconds, leaving two such samples: two give a rate.
carried = [r for r in moving if r[1] > moving[0][1] + 0.05 and abs(r[2]) <= 0.02]
if len(carried) < 2:
    sys.exit("the crate was carried over too few samples: %s" % moving)
(t0, x0, _, _), (t1, x1, _, _) = carried[0], carried[-1]
# The rate is timed by the server's own stamps on the crate's records, from the first sample that
# saw it carried to a little before where it came to rest: the belt's velocity times the time,
# give or take. The stamps are the server's clock; its physics takes at most seven steps of 1/90 s
# a frame, so a loaded server's long frames carry the crate less far than their time.
span = [r for r in records if x0 <= r[1] <= stopped[0][1] - 0.05] if stopped else []
if len(span) < 2 or span[-1][0] - span[0][0] < 1.0:
    sys.exit("too few records of the carried crate: %s" % span)
rate = (span[-1][1] - span[0][1]) / (span[-1][0] - span[0][0])
print("the crate moved at %.3f m/s over %.2f s of the server's play" % (rate, span[-1][0] - span[0][0]))
if not (0.4 * speed < rate < 1.4 * speed):
    sys.exit("it moved at %.3f m/s, not %.3f" % (rate, speed))
if any(b[1] < a[1] for a, b in zip(moving, moving[1:])):
    sys.exit("it went back")
xs = [x for _, x, _, _ in stopped]
if max(xs) - min(xs) > 0.011:
    sys.exit("it went on moving after the belt stopped: %s" % xs)
if xs[0] <= x1:
    sys.exit("it did not move on between the samples and the stop")
EOF

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server conveyor test passed"
exit "$FAILURES"
