#!/bin/bash
# The default level's squad alerts its own: two test clients whose players stand in the open and
# never shoot. The squad's dozing soldier, which sees no further than 4 m while passive, turns alert
# with a player as its target from what its squad mates saw (see server_quarry_fight_test.sh, which
# this runs so).
# Usage: server_quarry_squad_alert_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=alert exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
