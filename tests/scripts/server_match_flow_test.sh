#!/bin/bash
# Matches on the real server binary with game clients on 127.0.0.1 (the test client
# program): three maps in the rotation; for each match two clients join the hosted lobby,
# "Dedicated.StartMatch" loads the map, the clients join the game over UDP, confirm their
# loadouts, get their create messages, say they are connected and get the match start.
# Each player then has an actor, which reaches every client, and the match keeps playing
# until the operator ends it ("Dedicated.EndMatch", reason 4); the server then returns to
# its lobby with the next map. The level starts behind its 1.5 s fade back and the game's end
# fades to black over 3 s before the level finishes. The first match carries a chat line and
# asks the skybox's console variable; in the second one client leaves the lobby during the
# handshake; the third is the default level.
# Usage: server_match_flow_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_MATCH_FLOW_TEST_INNER:-}" ]; then
    SERVER_MATCH_FLOW_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server match flow test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_match_flow_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_MATCH_FLOW_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"

# A file's lines without the terminal's control sequences (the server's output is a
# terminal's when it runs under one); what the server printed after byte <offset>.
since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
size() { stat -c %s "$OUT"; }
# Waits up to <seconds> for <pattern> (fixed text) <count> times in <file>.

# On a terminal the server sets its title line every frame: run it under one when we can.
mkfifo "$WORK/in"
hold_game_port
if command -v script > /dev/null; then
    TERMINAL=1
    EOL=$'\r'
    script -qfec "./bin/talmor_server -port=$GAME_PORT" /dev/null < "$WORK/in" > "$OUT" 2>&1 &
else
    TERMINAL=0
    EOL=$'\n'
    ./bin/talmor_server "-port=$GAME_PORT" < "$WORK/in" > "$OUT" 2> "$WORK/err" &
fi
SERVER_PID=$!
exec 7> "$WORK/in"
type_lines() { printf "%s$EOL" "$@" >&7; }
# Types the lines, then waits until the server has answered every one of them (at most the
# seconds given, a bound on a hang): the console answers in order, so once it has answered a
# name typed after them (which it does not know), their answers are all in the output before
# it. On a terminal the typed lines are echoed at once, so the answer is waited for, not the echo.
MARK_NAME="Test.EndOfTypedLines"
answered() { # seconds lines...
    local bound="$1" marks
    shift
    marks="$(plain < "$OUT" | grep -caF -- "Invalid command or variable '$MARK_NAME'.")"
    type_lines "$@" "$MARK_NAME"
    wait_for "$bound" "$OUT" "Invalid command or variable '$MARK_NAME'." $((marks + 1))
}

type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP TL=600 SL=50" \
    "MapRotation.AddMap TestLevel2 COOP" "MapRotation.AddMap Quarry COOP" "Dedicated.Host"
wait_for 30 "$OUT" "Server listening on" || fail "hosting did not start the game server"
find_hosted_lobby

CLIENT_SECONDS=90
# Each message line ends with the server's stamp (--sent-times): the match's play is measured
# on the server's own frames.
CLIENT_OPTIONS+=(--sent-times)
# The clients confirm the loadout every level offers, as a player does at the loading screen.
CLIENT_OPTIONS+=(--loadout 0x51A76750,0x51A76751,0,0,0,0,0,0)
# The millisecond time of the first line of <client> holding <text>.
time_of() { grep -aF -- "$2" "$WORK/$1/out" | head -1 | cut -d' ' -f1; }
# The millisecond time at which <file> first holds <count> lines with <text>, polled every 50 ms
# for up to <seconds>; nothing when it never does.
appeared_at() { # seconds file text count
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        [ "$(grep -caF -- "$3" "$2" 2> /dev/null)" -ge "$4" ] && { date +%s%3N; return 0; }
        sleep 0.05
    done
    return 1
}
guid_of() { grep -a " guid " "$WORK/$1/out" | head -1 | awk '{ print $3 }'; }
# The UTF-16 bytes of a client's lobby name as hex, zero-padded to 32 characters.
name_hex() {
    python3 -c 'import sys; print(sys.argv[1].encode("utf-16-le").ljust(64, b"\0").hex())' \
        "$(grep -a " lobby name " "$WORK/$1/out" | head -1 | cut -d' ' -f4-)"
}
# Every client got, per player, one 80-byte player-info create (puppet 999, or the player's
# actor when it was made before that create went out, flags 1, lobby name, team 4, a slot:
# the test clients leave the slot byte of their lobby data at 0, so the first player takes
# slot 0 and the other the free slot 1); START_MATCH once, from the server (GUID 0).
check_started() { # clients...
    for c in "$@"; do
        local guid slots=""
        guid="$(guid_of "$c")"
        [ -n "$guid" ] || { fail "client $c got no GUID"; continue; }
        for other in "$@"; do
            local g expected
            g="$(guid_of "$other")"
            expected="[0-9a-f]{8}01000000$(name_hex "$other")04000000(00|01)000000"
            [ "$(grep -caE "create id 153 class 32778 size 80 from $g to 2 data $expected( sent -?[0-9.]+)?\$" "$WORK/$c/out")" -eq 1 ] ||
                fail "client $c did not get player $g's player info once as $expected: $(grep -aE "create id 153 class 32778 size 80 from $g " "$WORK/$c/out" | cut -d' ' -f12-)"
            slots+="$(grep -aE "create id 153 class 32778 size 80 from $g to 2 data " "$WORK/$c/out" | head -1 |
                awk '{ for (i = 1; i < NF; ++i) if ($i == "data") print substr($(i + 1), 153, 2) }') "
        done
        [ "$(tr ' ' '\n' <<< "$slots" | grep . | sort | uniq -d)" = "" ] ||
            fail "client $c saw two players in one slot: $slots"
        [ "$(grep -caF " id 32862 class 0 size 12 from 0 to " "$WORK/$c/out")" -eq 1 ] ||
            fail "client $c did not get START_MATCH once from the server"
    done
}
# END_LEVEL once, 16 bytes: the operator's end, reason 4 (which counts as completed).
check_ended() { # clients...
    for c in "$@"; do
        [ "$(grep -caE " id 32774 class 0 size 16 from 0 to 1 data 01[0-9a-f]{14}04000000[0-9a-f]{8}( sent -?[0-9.]+)?$" "$WORK/$c/out")" -eq 1 ] ||
            fail "client $c did not get END_LEVEL once with reason 4"
    done
}
# Every player's actor reached every client (actor class 32769, a game-made GUID), and the
# match is still playing three seconds of the server's play on; then the operator ends it. An actor destroyed since
# (its player left during the handshake) is no longer one of them.
actors_of() {
    awk '$3 == "id" && $5 == "class" && $6 == 32769 && $9 == "from" && $10 >= 10000000 && $10 < 20000000 {
            if ($2 == "create" && ($4 == 152 || $4 == 153)) live[$10] = 1
            else if ($4 == 2) delete live[$10]
        }
        END { n = 0; for (g in live) n++; print n }' "$WORK/$1/out"
}
check_actors_and_end() { # number-of-matches-ended-before clients...
    local before="$1"
    shift
    local c end
    for c in "$@"; do
        end=$((SECONDS + 30))
        while [ "$(actors_of "$c")" -lt "$#" ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
        [ "$(actors_of "$c")" -eq "$#" ] || fail "client $c did not get $# players' actors"
    done
    wait_server_seconds 3 "$WORK/$1/out" || fail "client $1 did not see the server play three seconds more"
    [ "$(plain < "$OUT" | grep -caF "Match ending.")" -eq "$before" ] || fail "a match ended by itself with actors in it"
    type_lines "Dedicated.EndMatch"
}

# --- Match 1: TestLevel1, two clients, a chat line.
start_client a --chat "hello there" --hold 2
start_client b
wait_joined a b
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." || fail "the first map did not load"
wait_for 60 "$WORK/a/out" "chat sent" || fail "client a could not say its line"
NAME_A="$(grep -a " lobby name " "$WORK/a/out" | head -1 | cut -d' ' -f4-)"
# The server takes the line some frames after the client said it: asked until it has it, at most 30 s.
end=$((SECONDS + 30))
while :; do
    AT=$(size)
    answered 60 "Multiplayer.GetSpamMessageByIndex 0" || break
    since "$AT" | grep -qxF "$NAME_A: hello there" || [ "$SECONDS" -ge "$end" ] && break
    sleep 0.2
done
AT=$(size)
answered 60 "Multiplayer.GetSpamMessageByIndex 0" "Multiplayer.GetSpamMessageByIndex" "Talmor.MP.Team1.GetTeamSize 0" \
    "DVS.AllowFromConsole 1" "Render.Skybox.RenderObjects" "DVS.AllowFromConsole 0" || fail "the console did not answer"
since "$AT" | grep -qxF "Render.Skybox.RenderObjects: true" || fail "the skybox's console variable did not answer true"
since "$AT" | grep -qxF "$NAME_A: hello there" || fail "the chat line is not the newest spam message"
since "$AT" | grep -qxF "Returns the spam message based on the index passed into the spam message list" ||
    fail "the spam command without an index gave no help"
since "$AT" | grep -qx "[0-9]" || fail "the team size did not answer during the match"
# The results pages' match items answer the operator: the time left of the 600 s limit, the
# return-to-lobby countdown before the end; the in-game group's items are not registered here.
AT=$(size)
answered 60 "Frontend.MP.GameTimeRemaining 0" "Frontend.MP.PopulateMatchEndTimer 0" \
    "Frontend.LoadingScreen.OnInit" "HUD.Scope.OnInit" || fail "the console did not answer the match items"
since "$AT" | grep -qxE "(10:00|0[0-9]:[0-5][0-9])" || fail "the time remaining was not a time within the 10 minutes"
since "$AT" | grep -qxF "15" || fail "the end timer did not say 15 before the end"
for name in Frontend.LoadingScreen.OnInit HUD.Scope.OnInit; do
    since "$AT" | grep -qF "Invalid command or variable '$name'." || fail "$name is registered on the server"
done
AT=$(size)
answered 60 "Frontend.MP.GameTimeRemaining 1" || fail "the console did not answer the time with a value of 1"
since "$AT" | grep -qxE "[0-9]{2}:[0-9]{2}" && fail "the time remaining answered a value of 1"
check_actors_and_end 0 a b
# At "TimeScale 1" the game's end fades to black over 3 s before the level finishes and the
# lobby's game ends: no sooner than 3 s after the server made END_LEVEL (less 150 ms for the
# gap between the server's clock and this machine's as the clients measure it; without the
# fade it comes within a frame).
appeared_at 30 "$LOG" "LOBBYSYSTEM: EndGame Called" 1 > "$WORK/finished_at" &
FINISH_POLL=$!
wait_for 30 "$OUT" "Match ending." || fail "the first match did not end"
# Right after the end the countdown to the lobby runs: not yet over, a number of seconds from 15 down.
AT=$(size)
answered 60 "Frontend.MP.EndMatchCountdownZero" "Frontend.MP.PopulateMatchEndTimer 0" ||
    fail "the console did not answer the end countdown"
since "$AT" | grep -qxF "0" || fail "the end countdown was over right after the end"
since "$AT" | grep -qxE "([1-9]|1[0-5])" || fail "the end timer was not a number of seconds from 15 down"
# The line was said more than five seconds ago and the match has ticked since: asked until it
# has gone, at most 60 s (a bound on a hang).
end=$((SECONDS + 60))
while :; do
    AT=$(size)
    answered 60 "Multiplayer.GetSpamMessageByIndex 0" || break
    ! since "$AT" | grep -qF "hello there" || [ "$SECONDS" -ge "$end" ] && break
    sleep 0.5
done
since "$AT" | grep -qF "hello there" && fail "the chat line was still there a minute later"
AT=$(size)
answered 60 "Dedicated.EndMatch" || fail "the console did not answer the later end"
since "$AT" | grep -qxF "Match already ending." || fail "a later Dedicated.EndMatch did not say the match is ending"
wait "$FINISH_POLL" || fail "the first level did not finish"
FINISHED_AT="$(cat "$WORK/finished_at")"
for c in a b; do
    END_MADE="$(server_made_at "$WORK/$c/out" " id 32774 ")"
    [ -n "$END_MADE" ] && [ -n "$FINISHED_AT" ] && [ $((FINISHED_AT - END_MADE)) -ge 2850 ] ||
        fail "the level finished $((${FINISHED_AT:-0} - ${END_MADE:-0})) ms after the server made client $c's END_LEVEL, not after the 3 s fade"
done
wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not return to its lobby"
# No sooner than 10 s after the end: seen here no earlier than it came, measured from when the
# server made END_LEVEL.
LOBBY_AT="$(date +%s%3N)"
[ $((LOBBY_AT - END_MADE)) -ge 10000 ] || fail "the lobby came back $((LOBBY_AT - END_MADE)) ms after the end"
echo "the level finished $((FINISHED_AT - END_MADE)) ms and the lobby came back $((LOBBY_AT - END_MADE)) ms after the server made END_LEVEL"
wait_for 30 "$OUT" "Next map will be Test Level Two (COOP)" || fail "the rotation did not move to the second map"
AT=$(size)
answered 60 "Dedicated.MatchInfo" "Talmor.MP.Team1.GetTeamSize 0" || fail "the console did not answer in the lobby"
since "$AT" | grep -qF "Current Map: Test Level Two (COOP)" || fail "the match information does not name the second map"
since "$AT" | grep -qF "Invalid command or variable 'Talmor.MP.Team1.GetTeamSize'." ||
    fail "the team command outlived the match"
check_started a b
check_ended a b
# START_MATCH only once both were ready and a second had run. Both times are this machine's clock
# as the client read it: it says it is ready before its message leaves and reads START_MATCH
# after it came, so a loaded machine only lengthens the gap.
LAST_READY=$(($(time_of a "player connected sent") > $(time_of b "player connected sent") ?
    $(time_of a "player connected sent") : $(time_of b "player connected sent")))
for c in a b; do
    [ $(($(time_of "$c" " id 32862 ") - LAST_READY)) -ge 900 ] ||
        fail "client $c got START_MATCH less than a second after both were ready"
done
if [ "$TERMINAL" -eq 1 ]; then
    TITLES="$(plain < "$OUT" | grep -aoE "\(In-game\) |\(Ending-game\) |\(Pre-game\) " | uniq | tr -d '\n')"
    [[ "$TITLES" == *"(Pre-game) (In-game) (Ending-game) (Pre-game) "* ]] ||
        fail "the titles ran $TITLES"
fi
end_clients

# --- Match 2: TestLevel2; one client leaves the lobby during the handshake: the server
# drops it from the game with reason 1, and the other still starts.
start_client c
start_client d --leave-lobby
wait_joined c d
type_lines "Dedicated.StartMatch"
wait_for 30 "$WORK/d/out" "lobby left" || fail "client d did not leave the lobby"
wait_for 30 "$WORK/d/out" "game disconnected reason 1" ||
    fail "the server did not drop the client that left the lobby with reason 1"
wait_for 30 "$WORK/c/out" " id 32862 " || fail "client c did not get START_MATCH"
check_actors_and_end 1 c
wait_for 30 "$OUT" "Match ending." 2 || fail "the second match did not end"
wait_for 60 "$OUT" "Entering Dedicated Lobby" 3 || fail "the server did not return to its lobby again"
wait_for 30 "$OUT" "Next map will be Quarry (COOP)" || fail "the rotation did not move to the default level"
[ "$(grep -caF " id 32862 " "$WORK/c/out")" -eq 1 ] || fail "client c did not get START_MATCH once"
grep -qaF " id 32862 " "$WORK/d/out" && fail "the client that left the lobby got START_MATCH"
check_ended c
end_clients

# --- Match 3: the default level; client e also sends what only the server's level and its
# own actor may: the server drops it with a few lines, the match still starts and nothing
# reaches the other player.
start_client e --forge
start_client f
wait_joined e f
type_lines "Dedicated.StartMatch"
wait_for 30 "$WORK/e/out" " id 32862 " || fail "client e did not get START_MATCH"
check_actors_and_end 2 e f
wait_for 30 "$OUT" "Match ending." 3 || fail "the third match did not end"
wait_for 60 "$OUT" "Entering Dedicated Lobby" 4 || fail "the server did not return to its lobby a third time"
wait_for 30 "$OUT" "Next map will be Test Level One (COOP)" || fail "the rotation did not come round to the first map"
check_started e f
check_ended e f
wait_for 30 "$WORK/e/out" "forged" || fail "client e did not send its forged messages"
for c in e f; do
    [ "$(grep -caF " id 32774 " "$WORK/$c/out")" -eq 1 ] || fail "client $c got a client's END_LEVEL"
    grep -qaF " id 32781 " "$WORK/$c/out" && fail "client $c got a client's FORCE_STATE"
done
grep -qaF "Server: dropped TALMOR_MSGID_END_LEVEL from machine" "$LOG" || fail "the forged END_LEVEL was not reported"
[ "$(grep -caF "Server: dropped TALMOR_MSGID_FORCE_STATE from machine" "$LOG")" -le 12 ] ||
    fail "200 forged FORCE_STATEs wrote more than a few lines"
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""

[ "$rc" -eq 0 ] || fail "the run ended with $rc"
plain < "$OUT" | grep -qxaF "Bye!" || fail "the server did not say goodbye"
[ "$(plain < "$OUT" | grep -cxaF "Match ending.")" -eq 3 ] || fail "\"Match ending.\" was not printed once a match"
for line in "Kelto_AsyncLoader: [item 0] Loading file 'envs\\TestGrounds\\TestLevel1.pc'..." \
    "Kelto_AsyncLoader: [item 0] Loading file 'envs\\Quarry\\Quarry.pc'..." \
    "Network initialised. External network = 1, Internet = 0, Server = 1." \
    "LOBBYSYSTEM: Changed state to 'Playing Game'" "Network shut down."; do
    grep -qaF -- "$line" "$LOG" || fail "the log has no \"$line\""
done
[ "$(tr -d '\r' < "$LOG" | grep -caE "^Saved level start block\. Used [0-9]+ bytes of 1572864 \([0-9]+% full\)\.$")" -eq 3 ] ||
    fail "not every level start saved its block"
# The game's message boxes are asked every frame; none opens on a server without a local player
# (it has no message-box page), and none closes against its own wish to open.
for text in "Failed to create player with GUID" "Could not find any players to add to the initialisation list!" \
    "ShouldOpen returning true while OnUpdate returns CLOSE" "Failed to open page: 0x9b39ac64."; do
    # A report or a note: "no players to initialise" is a note now, and still no healthy match's.
    grep -qaF "$text" "$WORK/logfiles/Assert!.txt" "$LOG" 2> /dev/null && fail "the server reported \"$text\""
done

# The generated data ships the five fall types, so the first client actor finds them all.
grep -qaF "Number of fall type in blueprints different from number defined in code enum" "$WORK/logfiles/Assert!.txt" 2> /dev/null &&
    fail "the fall types the generated data ships were not found"
grep -qaF "= UNDEFINED as fall type" "$WORK/logfiles/Assert!.txt" 2> /dev/null && fail "a shipped fall type was refused"

[ "$FAILURES" -eq 0 ] && echo "server match flow test passed"
exit "$FAILURES"
