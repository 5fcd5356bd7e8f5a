#!/bin/bash
# The game's physical objects on the real server binary, in a match on the generated
# "TestLevel1". The game's entity classes register once each. Two objects wait inactive for
# an action of their own: a plain physical object (class 2) whose activation block makes it
# tag itself, so that each client hears of the tag once, naming it; and a crate (class 7)
# 2 m above the floor, woken as it is activated, which each client is told of with the game's
# creation data and then sees fall and come to rest through its records. The level's static message of a type the
# game has no class for, which carries a payload, is reported while the level loads.
# Usage: server_physical_objects_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_PHYSICAL_OBJECTS_TEST_INNER:-}" ]; then
    SERVER_PHYSICAL_OBJECTS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server physical objects test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_physical_objects_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_PHYSICAL_OBJECTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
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
# The level's objects and the actions that wake them (tools/leveldata/talmor_leveldata_writer.h).
TAGGED_OBJECT=5501
CRATE=5510
TAG_ACTION=51a70055
CRATE_ACTION=51a70056
NO_ACTION=51a7fffe
TAGGED_ID=32876
CLIENTCREATE_ID=153
CLIENTUPDATE_ID=152
CRATE_CLASS=7
# The game's creation data of a physics object: the game physical object's 103 bytes, then
# one byte and three bools of its own.
CRATE_CREATE_SIZE=107

size() { stat -c %s "$1" 2> /dev/null || echo 0; }
# The little-endian hex of a GUID, as the test client prints message data.
guid_hex() { printf '%02x%02x%02x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

# Whether client <c>'s records of the crate show it fall (y points down) and come to rest on
# the floor within 3 s of the first record.
crate_fell_and_rested() { # client
    grep -E "entity id $CLIENTUPDATE_ID class $CRATE_CLASS size [0-9]+ from $CRATE " "$WORK/$1/out" > "$WORK/$1/records"
    python3 - "$WORK/$1/records" << 'EOF'
import struct, sys
samples = []
for line in open(sys.argv[1]):
    words = line.split()
    data = bytes.fromhex(words[words.index("data") + 1])
    if len(data) != 64:
        sys.exit("a record of %d bytes" % len(data))
    # The position follows the game's flag word and the orientation; the health follows it.
    x, y, z, health = struct.unpack_from("<4f", data, 20)
    parent = struct.unpack_from("<I", data, 48)[0]
    if abs(x) > 0.5 or abs(z - 10.0) > 0.5 or health != 100.0 or parent != 999:
        sys.exit("record %s" % ((x, y, z, health, parent),))
    # When the server made the record (its stamp), else when the client got it.
    at = float(words[words.index("sent") + 1]) if "sent" in words else int(words[0]) / 1000.0
    samples.append((at, y))
if len(samples) < 3:
    sys.exit("too few records: %s" % samples)
start, first = samples[0]
if not (-2.1 < first < -1.0):
    sys.exit("first record at y %f" % first)
if max(y for _, y in samples) < first + 1.0:
    sys.exit("it did not fall: %s" % samples)
rest = [y for t, y in samples if t - start >= 3.0]
if not rest or max(rest) - min(rest) > 0.01 or abs(rest[-1]) > 0.1:
    sys.exit("it did not rest on the floor within 3 s: %s" % samples)
EOF
}

start_server_on_pipe

host_level 2 TestLevel1

# Actions named in the first moments of the match may come before the server plays it, so
# actions no trigger answers go first and each object's action is named twice (its trigger
# answers once).
start_client a --hold 2 --action-wait 2 --action "$NO_ACTION" --action "$NO_ACTION" --action "$TAG_ACTION" \
    --action "$TAG_ACTION" --action "$CRATE_ACTION" --action "$CRATE_ACTION" --sent-times
start_client b --sent-times
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 40 "$WORK/a/out" "action $CRATE_ACTION sent" 2 || fail "the client did not name the crate's action"
# The crate falls for well under a second and is watched for 4 s more of the server's play.
for c in a b; do
    wait_server_seconds 5 "$WORK/$c/out" || fail "client $c did not see the server play five seconds more"
done

# Every game class registers once.
for f in "$OUT" "$LOG"; do
    plain < "$f" | grep -aF "already registered" && fail "an entity class was registered twice in $f"
done

# The object tagged itself once, and every client heard of it once, naming it.
for c in a b; do
    got="$(grep -cE "id $TAGGED_ID .* data $(guid_hex $TAGGED_OBJECT)" "$WORK/$c/out")"
    [ "$got" -eq 1 ] || fail "client $c heard of the tag $got times, not once: $(grep -E "id $TAGGED_ID " "$WORK/$c/out")"
done

# The level's message of a type without a class was reported as it loaded.
grep -qaF "Failed to get static message node for message type 32775 , which has some message data associated with it..." \
    "$ASSERTS" 2> /dev/null || grep -qaF \
    "Failed to get static message node for message type 32775 , which has some message data associated with it." \
    "$ASSERTS" 2> /dev/null || fail "the level's message 0x8007 was not reported"

# Each client was told of the crate once with the game's creation data, then read in its
# records that it fell (y points down) and came to rest on the floor within 3 s of the first.
for c in a b; do
    create="$(grep -E "create id $CLIENTCREATE_ID class $CRATE_CLASS size [0-9]+ from $CRATE " "$WORK/$c/out")"
    [ "$(grep -c . <<< "$create")" -eq 1 ] || fail "client $c was not told of the crate once: $create"
    grep -qE " size $CRATE_CREATE_SIZE " <<< "$create" || fail "the crate's creation data is not $CRATE_CREATE_SIZE bytes: $create"
    # On a busy machine the records of the rest may come later than the wait above: they are
    # looked at again until they show it or 30 s have passed.
    end=$((SECONDS + 30))
    until crate_fell_and_rested "$c" 2> "$WORK/$c/why" || [ "$SECONDS" -ge "$end" ]; do sleep 1; done
    crate_fell_and_rested "$c" 2> "$WORK/$c/why" ||
        fail "client $c did not see the crate fall and rest ($(cat "$WORK/$c/why")): $(head -c 1500 "$WORK/$c/records")"
done
plain < "$LOG" | grep -aF "Failed to read all data in client creation chunk" &&
    fail "a client copy did not read its creation data whole"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server physical objects test passed"
exit "$FAILURES"
