#!/bin/bash
# The default level's rescue cut short: one test client fights until it sees a soldier felled, then
# shoots the squad mate that comes to revive it while it revives, and fights on; the other never
# shoots. The felled soldier does not get up when its rescuer falls, and the level completes only
# once every soldier is really dead (see server_quarry_fight_test.sh, which this runs so, and
# which keeps the players immune while the rescue is awaited, so that a match lost meanwhile
# cannot leave it uncut).
# Usage: server_quarry_rescue_cut_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=cut exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
