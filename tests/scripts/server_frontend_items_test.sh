#!/bin/bash
# Drives the real server binary with piped lines: the lobby, game-create filter and browse
# pages' items answer the operator before hosting, every one of them runs with and without
# a value, "Quit" ends the program; then, hosting on 127.0.0.1, the lobby's rules set
# before hosting are the game's settings, the lobby page's items read the hosted lobby,
# and a player who joins and leaves is gone from it again; the single-player and options pages'
# items answer the hosting server and leave it in its lobby.
# Usage: server_frontend_items_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_FRONTEND_ITEMS_TEST_INNER:-}" ]; then
    SERVER_FRONTEND_ITEMS_TEST_INNER=1 exec timeout 180 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_frontend_items_test.XXXXXX)"
SERVER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    [ -n "${SERVER_FRONTEND_ITEMS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"

# Every item the three pages register, as the source names them.
mapfile -t ITEMS < <(grep -ohE 'u"Frontend\.(Lobby|Filter|Browse)\.[A-Za-z0-9.]+"' \
    "$SOURCE/project/talmor/game/independent/frontend/talmor_frontend_lobby_commands.cpp" | sed -E 's/^u"//; s/"$//' | sort -u)
[ "${#ITEMS[@]}" -eq 101 ] || fail "expected 101 items in the source, found ${#ITEMS[@]}"
# The frontend's own pages' items: its state machine, 3D menu, main menu and small pages.
mapfile -t MENU_ITEMS < <(grep -ohE 'u"(FrontEnd|Frontend|Talmor\.NetLink)\.[A-Za-z0-9.]+"' \
    "$SOURCE"/project/talmor/game/independent/frontend/talmor_frontend{,_3dmenuhandler,_mainmenu,_pages}.cpp |
    sed -E 's/^u"//; s/"$//' | sort -u)
[ "${#MENU_ITEMS[@]}" -ge 40 ] || fail "expected at least 40 frontend page items in the source, found ${#MENU_ITEMS[@]}"

{
    printf '%s\n' "Frontend.Lobby.PopulateGameTypeList 0" "Frontend.Lobby.PopulateGameTypeList 1" \
        "Frontend.Lobby.PopulateGameTypeList 2" "Frontend.Lobby.PopulateGameTypeList 3" \
        "Frontend.Lobby.PopulateGameTypeList 4" "Frontend.Lobby.PopulateCountdownTime 0" \
        "Frontend.Lobby.IsMatchLaunching" "Frontend.Lobby.ListRespawnTimeSeconds 0" \
        "Frontend.Filter.ScoreLimitText 2000000" "Frontend.Filter.ConsumeScoreLimitText" \
        "Frontend.Lobby.ListScoreLimit 0" \
        "Frontend.Filter.ScoreLimitText abc" "Frontend.Filter.ConsumeScoreLimitText" \
        "Frontend.Filter.PopulateScoreLimitText 0" \
        "Frontend.Filter.ScoreLimitText -25" "Frontend.Filter.ConsumeScoreLimitText" \
        "Frontend.Filter.PopulateScoreLimitText 0" \
        "Frontend.Filter.PopulateGameTypeFilterName 0" "Frontend.Filter.PopulateGameTypeFilterName 5" \
        "Frontend.Browse.CanRefresh" "Frontend.Browse.NoResults" \
        "FrontEnd.SetBackToMenu" "FrontEnd.SetBackToMenu 2" "Frontend.BackToMenu" "Talmor.NetLink.Connect 5" \
        "FrontEnd.CareerStats.PopulateStatName 39" "FrontEnd.Start.OnInit" "FrontEnd.ActivateCutscene mainmenu" \
        "FrontEnd.IsTransitionCutscene" "Quit"
} | ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
OUT="$WORK/out"

expect_answer "$OUT" "Frontend.Lobby.PopulateGameTypeList 0" "CAMPAIGN COOP"
expect_answer "$OUT" "Frontend.Lobby.PopulateGameTypeList 1" "KILL TALLY"
expect_answer "$OUT" "Frontend.Lobby.PopulateGameTypeList 2" "BOMBING RUN"
expect_answer "$OUT" "Frontend.Lobby.PopulateGameTypeList 3" "OVERWATCH"
expect_answer "$OUT" "Frontend.Lobby.PopulateGameTypeList 4" "NAME MISSING"
expect_answer "$OUT" "Frontend.Lobby.PopulateCountdownTime 0" "05"
expect_answer "$OUT" "Frontend.Lobby.IsMatchLaunching" "0"
expect_answer "$OUT" "Frontend.Lobby.ListRespawnTimeSeconds 0" "5"
expect_answer "$OUT" "Frontend.Lobby.ListScoreLimit 0" "1000000"
[ "$(answer "$OUT" "Frontend.Filter.PopulateScoreLimitText 0" | head -2 | tr '\n' ' ')" = "0 0 " ] ||
    fail "a text that is not a number or a negative one did not give 0"
expect_answer "$OUT" "Frontend.Filter.PopulateGameTypeFilterName 0" "ANY"
expect_answer "$OUT" "Frontend.Filter.PopulateGameTypeFilterName 5" "NAME MISSING"
expect_answer "$OUT" "Frontend.Browse.CanRefresh" "0"
expect_answer "$OUT" "Frontend.Browse.NoResults" "1"
expect_answer "$OUT" "FrontEnd.SetBackToMenu" "Sets the menu to back to"
expect_answer "$OUT" "Frontend.BackToMenu" "Frontend.BackToMenu: 2"
expect_answer "$OUT" "Talmor.NetLink.Connect 5" "Invalid NetLink type"
expect_answer "$OUT" "FrontEnd.CareerStats.PopulateStatName 39"
expect_answer "$OUT" "FrontEnd.Start.OnInit" "Start menu init"
# The server's lobby is not the frontend: the 3D menu drops the request.
expect_answer "$OUT" "FrontEnd.IsTransitionCutscene" "FrontEnd.IsTransitionCutscene: false"
answer "$OUT" "Quit" | grep -qx "Bye!" || fail "Quit did not answer Bye!"
grep -qa "^return 0" logfiles/debugger_output.txt || fail "the program did not end through its quit path"

# Every item with no value, with values and with a text of format directives.
{
    for item in "${ITEMS[@]}" "${MENU_ITEMS[@]}"; do
        printf '%s\n' "$item" "$item 0" "$item 3" "$item %s%n%s"
    done
    printf '%s\n' "Quit"
} | ./bin/talmor_server > "$WORK/all" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run of every item ended with $rc: $(head -5 "$WORK/err")"
for item in "${ITEMS[@]}" "${MENU_ITEMS[@]}"; do
    answer "$WORK/all" "$item" | grep -q "^Invalid command or variable" && fail "$item is not there for the operator"
done
grep -q "AddressSanitizer\|runtime error" "$WORK/err" && fail "the items faulted: $(head -5 "$WORK/err")"
answer "$WORK/all" "Quit" | grep -qx "Bye!" || fail "Quit did not answer Bye! after every item"

# Hosting: the lobby page reads the hosted lobby; a player who joins and leaves is gone again.
if command -v python3 > /dev/null; then
    # The runs before hosting keep their logs for the report check; the hosted run writes its own.
    mkdir -p "$WORK/before_hosting"
    mv "$WORK"/logfiles* "$WORK/before_hosting/"
    PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
    start_server_on_pipe "$WORK" "$WORK/hosted"
    # The game's settings are engine variables: the operator reaches them once allowed.
    printf '%s\n' "DVS.AllowFromConsole 1" "Talmor.Settings.FriendlyFireOn" "Talmor.Settings.UseBulletDrop" \
        "Frontend.Lobby.FriendlyFire 1" "Frontend.Lobby.BulletDrop 0" "Frontend.Lobby.WindSpeedStrength 2" >&7
    printf '%s\n' "Dedicated.MaxPlayers 1" "MapRotation.AddMap TestLevel1 COOP TL=600 SL=50" "Dedicated.Host" >&7
    wait_for 60 "$WORK/hosted" "Server listening on " || fail "the server did not host"
    # The single-player and options pages answer a hosting server without leaving its lobby.
    printf '%s\n' "FrontEnd.SinglePlayer.Campaign.OnContinuePressed" \
        "Frontend.SinglePlayer.Difficulty.OnDifficultyPressed" \
        "Frontend.SinglePlayer.MissionSelect.SetMissionIndex 2" "Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel" \
        "Frontend.SinglePlayer.MissionSelect.NumGoldInLevel" "Frontend.SinglePlayer.MissionSelect.SetMissionIndex 11" \
        "FRONTEND.SINGLEPLAYER.MISSIONSELECT.NUMBOTTLESINLEVEL" "FRONTEND.SINGLEPLAYER.MISSIONSELECT.NUMGOLDINLEVEL" \
        "Frontend.SinglePlayer.Campaign.PopulatePlayedTime 0" "Frontend.Options.ControlLayout.ListLayout 3" \
        "Frontend.Options.Display.Brightness" "Frontend.Options.GetVersionString 0" >&7
    # The lobby's rules are the game's settings once it is hosted.
    printf '%s\n' "talmor.settings.friendlyfireon" "talmor.settings.usebulletdrop" \
        "talmor.settings.windspeedstrength" >&7
    # Each search asks for 5 s; a loaded server may take longer to answer.
    for _ in 1 2 3 4 5 6; do
        PORT="$(find_lobby_port "$PEER")"
        [ "$PORT" -ne 0 ] && break
    done
    [ "$PORT" -ne 0 ] || fail "no searcher found the hosted lobby"
    # The player stays until the test ends it, once the lobby page has been read; the page is read
    # once the server lists the player, and the player who left is looked for once the server no
    # longer lists it (asked in capitals, told apart from the checked askings).
    OUT="$WORK/hosted"
    listed() { # name
        local at
        at="$(stat -c %s "$OUT")"
        type_lines_and_wait 30 "FRONTEND.LOBBY.GETPLAYERNAME 0" || return 1
        [ "$(tail -c +$((at + 1)) "$OUT" | plain | awk -v typed="> FRONTEND.LOBBY.GETPLAYERNAME 0" \
            '$0 == typed { on = 1; next } /^> / { on = 0 } on')" = "$1" ]
    }
    # Every frontend page item with and without a value in the hosted lobby: it stays in its
    # pre-game state and a player still joins.
    for item in "${MENU_ITEMS[@]}"; do
        printf '%s\n' "$item" "$item 0" >&7
    done
    type_lines_and_wait 60 "Frontend.BackToMenu" || fail "the server did not answer after the frontend page items"
    python3 "$PEER" join "$PORT" 120 > /dev/null 2>&1 &
    PEER_PID=$!
    end=$((SECONDS + 60))
    until listed "Joiner" || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
    type_lines_and_wait 30 "Frontend.Lobby.PopulateMapGametype 0" "Frontend.Lobby.ListTimeLimitMinutes 0" \
        "Frontend.Lobby.ListScoreLimit 0" "Frontend.Lobby.CanStartGame" "Frontend.Lobby.GetPlayerName 0" ||
        fail "the server did not answer the lobby page's items"
    kill "$PEER_PID" 2> /dev/null
    wait "$PEER_PID"
    end=$((SECONDS + 60))
    until listed "" || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
    # Names are not case-sensitive: the same item, told apart from the first asking.
    printf '%s\n' "frontend.lobby.getplayername 0" "Network.Lobby.IsPreGame" "Quit" >&7
    exec 7>&-
    wait "$SERVER_PID"
    SERVER_PID=""
    HOSTED="$WORK/hosted"
    expect_answer "$HOSTED" "Talmor.Settings.FriendlyFireOn" "Talmor.Settings.FriendlyFireOn: false"
    expect_answer "$HOSTED" "Talmor.Settings.UseBulletDrop" "Talmor.Settings.UseBulletDrop: true"
    expect_answer "$HOSTED" "talmor.settings.friendlyfireon" "Talmor.Settings.FriendlyFireOn: true"
    expect_answer "$HOSTED" "talmor.settings.usebulletdrop" "Talmor.Settings.UseBulletDrop: false"
    expect_answer "$HOSTED" "talmor.settings.windspeedstrength" "Talmor.Settings.WindSpeedStrength: 2"
    expect_answer "$HOSTED" "Frontend.Lobby.PopulateMapGametype 0" "CAMPAIGN COOP"
    expect_answer "$HOSTED" "Frontend.Lobby.ListTimeLimitMinutes 0" "600"
    expect_answer "$HOSTED" "Frontend.Lobby.ListScoreLimit 0" "50"
    expect_answer "$HOSTED" "Frontend.Lobby.CanStartGame" "0"
    expect_answer "$HOSTED" "Frontend.Lobby.GetPlayerName 0" "Joiner"
    expect_answer "$HOSTED" "Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel" \
        "Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel: 5"
    expect_answer "$HOSTED" "Frontend.SinglePlayer.MissionSelect.NumGoldInLevel" \
        "Frontend.SinglePlayer.MissionSelect.NumGoldInLevel: 10"
    expect_answer "$HOSTED" "FRONTEND.SINGLEPLAYER.MISSIONSELECT.NUMBOTTLESINLEVEL" \
        "Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel: 5"
    expect_answer "$HOSTED" "FRONTEND.SINGLEPLAYER.MISSIONSELECT.NUMGOLDINLEVEL" \
        "Frontend.SinglePlayer.MissionSelect.NumGoldInLevel: 10"
    # The mission index past the missions, typed on purpose: the operator's mistake is one line, not a report.
    expect_answer "$HOSTED" "Frontend.SinglePlayer.MissionSelect.SetMissionIndex 11" \
        "No mission 11: the missions are 0 to 10."
    expect_answer "$HOSTED" "Frontend.SinglePlayer.Campaign.PopulatePlayedTime 0" "00 : 00 : 00"
    expect_answer "$HOSTED" "Frontend.Options.ControlLayout.ListLayout 3"
    expect_answer "$HOSTED" "Frontend.Options.GetVersionString 0"
    [ "$(answer "$HOSTED" "Frontend.Options.Display.Brightness" | sed -E 's/^[^:]*: //')" = "0.000000" ] ||
        fail "the brightness copy read '$(answer "$HOSTED" "Frontend.Options.Display.Brightness")' before its page"
    plain < "$HOSTED" | grep -qaE "\((In-game|Ending-game)\) " && fail "the single-player presses left the lobby"
    [ -z "$(answer "$HOSTED" "frontend.lobby.getplayername 0")" ] || fail "the player who left is still listed"
    answer "$HOSTED" "Network.Lobby.IsPreGame" | grep -qx "1" ||
        fail "the hosted lobby left its pre-game state: $(answer "$HOSTED" "Network.Lobby.IsPreGame")"
    grep -q "can't kick human" logfiles/Assert\!.txt 2> /dev/null && fail "a player who left was taken for the server's own"
fi

[ "$FAILURES" -eq 0 ] && echo "server frontend items test passed"
exit "$FAILURES"
