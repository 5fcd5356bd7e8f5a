#!/bin/bash
# The default level's rescue cut short: one test client fights until it sees a soldier felled, then
# shoots the squad mate that comes to revive it while it revives, and fights on; the other never
# shoots. The felled soldier does not get up when its rescuer falls, and the level completes only
# once every soldier is really dead (see server_quarry_fight_test.sh, which this runs so).
# A match in which no rescue was there to cut (the felled soldier died of a round already on its
# way, or the players fell before a squad mate came) shows nothing either way: it is played once
# more, and only then does that count as a failure.
# Usage: server_quarry_rescue_cut_test.sh <path of talmor_server> <path of talmor_test_client>
FIGHT_TEST="$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" # hosts Quarry
OUTPUT="$(mktemp /tmp/server_quarry_rescue_cut_test.XXXXXX)"
trap 'rm -f "$OUTPUT"' EXIT
for attempt in 1 2; do
    QUARRY_FIGHT_MODE=cut bash "$FIGHT_TEST" "$@" > "$OUTPUT" 2>&1
    status=$?
    cat "$OUTPUT"
    [ "$status" -eq 0 ] && exit 0
    # The one failure a match without a rescue to cut gives, and no other.
    [ "$attempt" -eq 1 ] && [ "$(grep -c '^FAIL: ' "$OUTPUT")" -eq 1 ] &&
        grep -q '^FAIL: a: no rescuer was seen shot down while it revived a felled soldier; b: no rescuer was seen shot down while it revived a felled soldier$' "$OUTPUT" ||
        exit "$status"
    echo "no rescue was there to cut in that match: it is played once more"
done
exit "$status"
