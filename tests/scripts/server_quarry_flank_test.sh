#!/bin/bash
# The default level's soldiers flanked: two test clients whose players never shoot run round the
# ends of the soldiers' line once they have been fired at. Flanked soldiers leave their cover for
# points that cover them from the flank (see server_quarry_fight_test.sh, which this runs so).
# Usage: server_quarry_flank_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=flank exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
