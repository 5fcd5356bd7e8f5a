#!/bin/bash
# Radial damage requests that a client machine sends the real server binary: two test
# clients in a match; client a sends bit-packed radial requests (0x805B) to the server.
# Its own player as the attacker: applied without a report (a metre above the floor, both
# clients get the floor's environment hit); with the radii the wrong way round: the server
# reports the bad radii and ignores it. The other player as the attacker,
# or three zero bytes of data: dropped, with the limited report of the refused sender.
# Usage: server_damage_requests_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_DAMAGE_REQUESTS_TEST_INNER:-}" ]; then
    SERVER_DAMAGE_REQUESTS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server damage requests test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_damage_requests_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_DAMAGE_REQUESTS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
# The requests refused on purpose: the radii the wrong way round, the other player's name, and
# the three bytes (too short to unpack) that name no one.
EXPECTED_REPORTS+=("Bad radius values - 100% = 8.000 -> 0% = 2.000, ignoring damage."
                   "Radial damage request from machine" "invalid unpack amount requested")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
ASSERTS="$WORK/logfiles/Assert!.txt"
BLAST_CRATE=7100

start_server_on_pipe

host_level 2 TestLevel1

# Client b joins first so that client a's "other" player is b.
start_client b
wait_joined b
start_client a --sent-times --hold 3 --send radial:self:2:8 --send radial:self:8:2 --send radial:other:2:8 --send raw:805b:000000 \
    --send radial:self:0.5:1.5:-1:Explosion
wait_joined a
type_lines "Dedicated.StartMatch"
wait_for 60 "$WORK/a/out" "raw 805b sent size 3" || fail "client a did not send its requests"
# A blast a metre above the level's floor: its downward ray meets the floor, and both client
# machines get the bit-packed environment hit (0x8059).
for c in a b; do
    wait_for 10 "$WORK/$c/out" " id 32857 " || fail "client $c did not get the environment hit of the floor"
done
GUID_A="$(grep -a " guid " "$WORK/a/out" | head -1 | awk '{ print $3 }')"
GUID_B="$(grep -a " guid " "$WORK/b/out" | head -1 | awk '{ print $3 }')"
[ -n "$GUID_A" ] && [ -n "$GUID_B" ] || fail "a client got no GUID"
grep -qaF "radial sent attacker $GUID_B" "$WORK/a/out" || fail "client a's third request did not name player $GUID_B"
wait_for 20 "$ASSERTS" "Radial damage request from machine" 2 || fail "the refused requests were not reported"
# A second more of the server's play, so that a third refusal would show.
wait_server_seconds 1 "$WORK/a/out" || fail "client a did not see the server play a second more"

BAD="Bad radius values - 100% = 8.000 -> 0% = 2.000, ignoring damage."
[ "$(grep -caF -- "$BAD" "$ASSERTS")" -eq 1 ] || fail "the request with the radii the wrong way round was not reported once"
# Exactly the two refused requests: the other player's name, and the three bytes that name no one.
[ "$(grep -caF "Radial damage request from machine" "$ASSERTS")" -eq 2 ] ||
    fail "the refused requests were not reported once each"
grep -qaF "for attacker $GUID_B and instigator 999; dropped." "$ASSERTS" ||
    fail "the request in player $GUID_B's name was not refused"
grep -qaF "for attacker 999 and instigator 999; dropped." "$ASSERTS" ||
    fail "the three-byte request was not refused"
grep -qaF "for attacker $GUID_A " "$ASSERTS" && fail "a request in client a's own name was refused"
# The crate resting 1 m from the blasts, its own centre within the full-damage radius of the
# blast at the floor and of the one above it, took both hits and lost the 100 health it started
# with: each client heard of the two hits and of the crate's destruction (one frame carries all).
for c in a b; do
    wait_for 15 "$WORK/$c/out" " id 32855 class 0 size " || fail "client $c heard of no damage"
    wait_for 25 "$WORK/$c/out" "entity id 2 class 7 size 0 from $BLAST_CRATE " || fail "client $c was not told the crate went"
    python3 - "$WORK/$c/out" "$BLAST_CRATE" << 'EOF' || fail "client $c did not hear of both hits on the crate before it went"
import sys
hits = set()
gone = False
for line in open(sys.argv[1], errors="replace"):
    words = line.split()
    if len(words) < 13 or words[1] != "entity" or words[9] != sys.argv[2]:
        continue
    if words[3] == "32855":
        hits.add(words[13])
    elif words[3] == "2":
        gone = True
if len(hits) < 2 or not gone:
    sys.exit("%d different hits, destroyed %s" % (len(hits), gone))
EOF
done
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the requests"
# The level data carries the damage types the message compression numbers.
grep -qaF "Suspiciously we found no damage blueprints" "$WORK/err" "$ASSERTS" &&
    fail "the server found no damage types in its level data"

[ "$FAILURES" -eq 0 ] && echo "server damage requests test passed"
exit "$FAILURES"
