#!/bin/bash
# The default level's soldiers get away from a grenade: two test clients whose players stand in
# the open and never shoot, but throw their grenades at the nearest soldier once the soldiers have
# hurt one of them. A soldier near a landed grenade moves away from it before it goes off (see
# server_quarry_fight_test.sh, which this runs so).
# Usage: server_quarry_grenade_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=grenade exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
