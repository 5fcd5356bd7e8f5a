#!/bin/bash
# What a client claims for its own actor, on the real server binary, in a co-op match of Quarry
# (the default level). The player in slot 0, b, holds the players' rifle and claims once a second a
# bullet camera's end with 30 s left (which would keep its actor from harm), and by turns, once a
# second beside it, claims a hit of nothing on the body its sequence names (a GUID that is no
# entity), shares a bullet-camera sequence of a shot it never fired and claims a health item's
# restore of 40 (which would heal it); 20 s in, it claims two rifle hits of 10 on its own actor, its
# only rounds. It took no kill shot and holds no health item: the server refuses and notes every
# claim, harm lands on b's actor (its own hits, whether or not the soldiers fire at it before they
# down its partner and end the match), and its health never jumps back up (it only regenerates, a
# little at a time). Its partner a plays along.
# Usage: server_self_claims_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SELF_CLAIMS_TEST_INNER:-}" ]; then
    SERVER_SELF_CLAIMS_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server self claims test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_self_claims_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_SELF_CLAIMS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The claims are refused and noted: notes of the debug output, never assertion reports.
# Quarry's soldiers shoot at the players, whose clients hold no hit reactions.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
START_MATCH=" id 32862 class 0 size 12 from "
CLIENT_SECONDS=120
CLIENT_OPTIONS=(--sent-times)
# 0x8084: 30.0 s left; 0x8048: mode 0, 40 over 0.1 s.
END_CLAIM="rawto:myactor:8084:0000f041"
RESTORE_CLAIM="rawto:myactor:8048:0000000000002042cdcccc3d"

# b's own actor's health, each change once, in the order its records came: "STAMP HEALTH" lines.
HEALTHS="$WORK/healths.py"
cat > "$HEALTHS" << 'PYEOF'
import struct, sys
lines = [l.split() for l in open(sys.argv[1], errors="replace") if l[:1].isdigit()]
f = lambda l, k: l[l.index(k) + 1] if k in l else None
guid = next((int(l[2]) for l in lines if len(l) > 2 and l[1] == "guid"), None)
mine = set()
for l in lines:
    if len(l) >= 14 and l[1] == "create" and f(l, "class") == "32769" and f(l, "id") == "153":
        data = bytes.fromhex(f(l, "data"))
        if len(data) >= 171 and struct.unpack_from("<I", data, 167)[0] == guid:
            mine.add(f(l, "from"))
last = None
for l in lines:
    if len(l) >= 14 and l[1] == "entity" and f(l, "id") == "152" and f(l, "class") == "32769" \
            and f(l, "size") == "172" and f(l, "from") in mine:
        h = struct.unpack_from("<f", bytes.fromhex(f(l, "data")), 32)[0]
        if h != last:
            print(f(l, "sent"), "%g" % h)
            last = h
PYEOF

start_server_on_pipe
host_level 2 Quarry
# The end claims a burst of one a second; beside them, one a second by turns, a hit on the body
# the sequence names, a shared bullet-camera sequence of b's own making (its actor the firer, that
# body named as hit) and a restore.
STEPS=()
for _ in $(seq 1 45); do
    STEPS+=(--send-step "victim:2000:0" --send-step "bulletcam:self:myactor:2" --send-step "$RESTORE_CLAIM")
done
start_client b --slot 0 --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0 --send-on-actor --burst "90:1:$END_CLAIM" \
    "${STEPS[@]}" --send-after 20 "victim:myactor:10" --send-after 22 "victim:myactor:10"
wait_joined b
start_client a --slot 1
wait_joined a
type_lines "Dedicated.StartMatch"
wait_all 90 "$START_MATCH" "$WORK/a/out" "$WORK/b/out" || { fail "START_MATCH did not reach both clients"; exit 1; }
wait_for 60 "$LOG" "no kill shot or shared sequence of its own started one" ||
    fail "the bullet camera's end was not refused"
wait_for 60 "$LOG" "on 2000 of 0 damage: the victim is no entity" || fail "the hit on no entity was not refused"
# Hit after hit lands: at most 120 s (a bound on a hang) until b's actor is down to 90 (its own two
# hits take 10 each, the soldiers' rounds 2).
end=$((SECONDS + 120))
low=100
while [ "$SECONDS" -lt "$end" ]; do
    low="$(python3 "$HEALTHS" "$WORK/b/out" | awk 'NR == 1 || $2 < m { m = $2 } END { print m + 0 }')"
    awk -v h="$low" 'BEGIN { exit !(h <= 90) }' && break
    sleep 0.5
done
awk -v h="$low" 'BEGIN { exit !(h <= 90) }' || fail "b's actor was kept from harm (lowest $low)"
wait_for 60 "$LOG" "it holds no health item" || fail "the restore from a loadout without a health item was not refused"
# It never healed by the 40 claimed: each rise between records is regeneration's, a point or two.
jump="$(python3 "$HEALTHS" "$WORK/b/out" | awk 'NR > 1 && $2 - p > m { m = $2 - p } { p = $2 } END { print m + 0 }')"
awk -v j="$jump" 'BEGIN { exit !(j <= 3) }' || fail "b's actor's health rose by $jump between two records"
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not survive the claims"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

[ "$FAILURES" -eq 0 ] && echo "server self claims test passed"
exit "$FAILURES"
