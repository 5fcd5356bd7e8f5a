#!/bin/bash
# The default level's soldiers rescue a fallen comrade: two test clients, one of whose players
# fights until it sees a soldier felled by a bullet lying hurt and then holds its fire, while the
# other never shoots. A squad mate comes for the felled soldier and resuscitates it, and it stands
# again (see server_quarry_fight_test.sh, which this runs so).
# Usage: server_quarry_rescue_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=rescue exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
