#!/bin/bash
# The default level's soldiers under fire: two test clients whose players shoot each soldier once
# and no more. A wounded soldier leaves the cover point it was hit at for another that covers it
# (see server_quarry_fight_test.sh, which this runs so).
# Usage: server_quarry_under_fire_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=wound exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
