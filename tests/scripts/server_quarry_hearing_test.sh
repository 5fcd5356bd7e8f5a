#!/bin/bash
# The default level's soldiers hear shots: two test clients whose players stand in the open and
# never shoot at anyone, one of them firing a single round into the air as play begins. The squad's
# dozing soldier, which sees no further than 4 m while passive, hears it and turns alert with the
# shooter as its target (see server_quarry_fight_test.sh, which this runs so).
# Usage: server_quarry_hearing_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=hear exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
