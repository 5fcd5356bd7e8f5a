#!/bin/bash
# The default level's fight lost: two test clients whose players stand in the open at their
# start points and never shoot. The soldiers perceive and down the players, and the match ends
# as the co-op rules end a lost one (see server_quarry_fight_test.sh, which this runs so).
# Usage: server_quarry_players_down_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=still exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
