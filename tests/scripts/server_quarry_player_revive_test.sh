#!/bin/bash
# A player revives its partner on the default level: two test clients whose players never shoot
# walk to places 10 m apart; once the soldiers have downed one, the other revives it as a game
# client asks to, and it stands again at both clients, with no report from the server (see
# server_quarry_fight_test.sh, which this runs so).
# Usage: server_quarry_player_revive_test.sh <path of talmor_server> <path of talmor_test_client>
QUARRY_FIGHT_MODE=revive exec bash "$(dirname "${BASH_SOURCE[0]}")/server_quarry_fight_test.sh" "$@" # hosts Quarry
