#!/bin/bash
# The default level's soldiers shot in the head: two test clients whose players shoot each soldier
# once, in the head, as a game client claims a head shot (the head's bone, a kill in its critical
# zone). The server takes the kill because its own twin of the soldier, tested bone by bone along
# the claimed line, shows the head's zone (see server_quarry_fight_test.sh, which this runs so).
# Usage: server_quarry_headshot_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=head exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
