#!/bin/bash
# The default level's soldiers shot in the head: two test clients whose players shoot each soldier
# once. The first shoots in the head as a game client claims a head shot (the head's bone, a kill in
# its critical zone): the server takes the kill because its own twin of the soldier, tested bone by
# bone along the claimed line, shows the head's zone. The second shoots in turn head hits that do not
# kill, claiming the rifle's damage times the head's zone multiplier of the level's weapon difficulty,
# and plain chest hits: both clients see the head hit take that much and the chest hit the rifle's own
# (see server_quarry_fight_test.sh, which this runs so).
# Usage: server_quarry_headshot_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=head exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
