#!/bin/bash
# Drives the real server binary with piped lines: the dedicated banner, the refusals of
# the "Dedicated." commands and of the lobby page's limits typed, the removed "ListVars",
# and hosting from the shipped configuration file up to the game server's start lines;
# then, on a terminal, a lobby hosted for one player that a searcher on 127.0.0.1 finds
# with its published attributes and rules and that a player joins.
# Usage: server_dedicated_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_DEDICATED_TEST_INNER:-}" ]; then
    SERVER_DEDICATED_TEST_INNER=1 exec timeout 120 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_dedicated_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
# A file run with "Exec" still sets what a typed line may not.
printf '%s\n' 'Frontend.Lobby.ScoreLimit 4' > "$WORK/limits.cfg"
# A typo of a configuration file is its one line, with no report beside it.
printf '%s\n' '// a typo' 'MapRotation.AddMapp "Quarry" COOP' > "$WORK/typo.cfg"

{
    printf '%s\n' "Dedicated.StartMatch" "Dedicated.EndMatch" "Dedicated.MaxPlayers" "Dedicated.MaxPlayers 3" \
        "Frontend.Lobby.TimeLimitSeconds 20" "Frontend.Lobby.TimeLimitSeconds" "Frontend.Lobby.ScoreLimit 3" \
        "Exec limits.cfg" "Frontend.Lobby.ScoreLimit" "Dedicated.Host" "ListVars" "Exec host.cfg"
    # The lines after these are typed once the hosting they test has started: all of them at
    # once would reach a server that is still starting on a loaded machine together, and it
    # would quit before it had entered the hosting state.
    wait_for 60 "$WORK/out" "SteamGameServer_Init() called."
    printf '%s\n' "Dedicated.Host" "Dedicated.MaxPlayers 1" "IP 127.0.0.1" "Exec host.cfg" "MapRotation.ListMapRotation" \
        "ListCmds operator" "ListCmds Dedicated." "ListCmds MapRotation." "Exec typo.cfg" "Quit"
} | ./bin/talmor_server > "$WORK/out" 2> "$WORK/err"
rc=$?
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
OUT="$WORK/out"
# A healthy start, hosting, refusals and a configuration file's typo write no report.
grep -a "Assertion failed" "$WORK/err" && fail "standard error holds an assertion report"
grep -qa "Assertion failed" "$WORK/logfiles/Assert!.txt" 2> /dev/null && fail "Assert!.txt holds a report"
# "Exec host.cfg" again keeps the rotation it built.
[ "$(answer "$OUT" "MapRotation.ListMapRotation" | head -1)" = "1 maps in rotation:" ] ||
    fail "Exec host.cfg twice did not keep one rotation: $(answer "$OUT" "MapRotation.ListMapRotation")"
grep -qxF "Map Quarry is in the rotation from this file already (slot 0): kept, with this line's limits" "$OUT" ||
    fail "the second Exec host.cfg did not say it kept the map"
# The operator's short list: the server's own commands, none of a game client's menus.
OPERATOR="$(answer "$OUT" "ListCmds operator")"
head -1 <<< "$OPERATOR" | grep -qF "Operator commands (ListCmds lists every command" || fail "no operator list: $OPERATOR"
for name in Exec Dedicated.Host Dedicated.StartMatch MapRotation.AddMap ListPlayers RemovePlayer Quit; do
    grep -qE "^    $name +[^ ]" <<< "$OPERATOR" || fail "the operator list has no $name: $OPERATOR"
done
grep -qF "Frontend." <<< "$OPERATOR" && fail "the operator list holds a menu item: $OPERATOR"
# Every server command and every operator item the README names is on the list, and the README's
# operator table is the list.
LISTED="$(awk 'NR > 1 { print $1 }' <<< "$OPERATOR" | sort)"
for name in $(answer "$OUT" "ListCmds Dedicated." | tail -n +2) $(answer "$OUT" "ListCmds MapRotation." | tail -n +2) \
    $(grep -oE '\bDedicated\.[A-Za-z]+' "$SOURCE/README.md" | sort -u); do
    grep -qxF "$name" <<< "$LISTED" || fail "$name is not on 'ListCmds operator'"
done
TABLE="$(awk '/^### Operator commands/ { on = 1; next } /^##/ { on = 0 } on && /^\| `/' "$SOURCE/README.md" |
    cut -d'|' -f2 | grep -oE '`[A-Za-z.]+' | tr -d '`' | sort)"
[ "$TABLE" = "$LISTED" ] || fail "the README's operator table is not 'ListCmds operator': $(diff <(echo "$TABLE") <(echo "$LISTED") | grep '^[<>]' | tr '\n' ' ')"
[ "$(wc -l <<< "$OPERATOR")" -le 30 ] || fail "the operator list is not short: $(wc -l <<< "$OPERATOR") lines"
answer "$OUT" "Exec typo.cfg" | grep -qxF "typo.cfg:2: Invalid command or variable 'MapRotation.AddMapp'." ||
    fail "the typo's line was not said: $(answer "$OUT" "Exec typo.cfg")"

grep -qx "      Talmor Dedicated Server" "$OUT" || fail "no banner title line"
grep -qx " Network ID   - 54" "$OUT" || fail "no network ID line"
# The build time is the executable's (its link's), which every rebuild changes: not the compile time
# of an object a rebuild takes from the compiler cache.
LINKED="$(LC_ALL=C date -d "@$(stat -c %Y "$WORK/bin/talmor_server")" '+%H:%M:%S, %b %e %Y')"
grep -qxF " Build        - $LINKED" "$OUT" ||
    fail "the banner's build time is not the server's link time ($LINKED): $(grep -a "^ Build" "$OUT")"
expect_answer "$OUT" "Dedicated.StartMatch" "You must host before starting the match."
expect_answer "$OUT" "Dedicated.EndMatch" "The match is not in progress"
expect_answer "$OUT" "Dedicated.MaxPlayers" "Max players is currently 2"
expect_answer "$OUT" "Dedicated.MaxPlayers 3" "Max players must be in the range 1 - 2"
# The lobby page's limits are not a match's here: typed, they are refused with where a limit is set.
expect_answer "$OUT" "Frontend.Lobby.TimeLimitSeconds 20" \
    'Frontend.Lobby.TimeLimitSeconds was not changed: a match takes its time limit from "MapRotation.AddMap ... TL=".'
expect_answer "$OUT" "Frontend.Lobby.TimeLimitSeconds" "Frontend.Lobby.TimeLimitSeconds: 0"
expect_answer "$OUT" "Frontend.Lobby.ScoreLimit 3" \
    'Frontend.Lobby.ScoreLimit was not changed: a match takes its score limit from "MapRotation.AddMap ... SL=".'
expect_answer "$OUT" "Frontend.Lobby.ScoreLimit" "Frontend.Lobby.ScoreLimit: 4"
[ "$(answer "$OUT" "Dedicated.Host" | head -1)" = "Cannot host, no maps in map rotation" ] ||
    fail "hosting without a map was not refused"
expect_answer "$OUT" "ListVars" "Invalid command or variable 'ListVars'."
grep -qx "Starting server..." "$OUT" || fail "the configuration file did not start hosting"
grep -qx "Entering Dedicated Lobby" "$OUT" || fail "the hosting state was not entered"
grep -qx "SteamGameServer_Init() called." "$OUT" || fail "the game server was not started"
grep -qx "A game is already being hosted." "$OUT" || fail "a second host was not refused"
grep -qx "Max players must be set before hosting" "$OUT" || fail "max players changed while hosting"
expect_answer "$OUT" "IP 127.0.0.1" "IP command ignored; already hosting"
grep -q "Failed to create server" "$OUT" && fail "hosting failed"

# "-exec=host.cfg" (scripts/run-server.sh) hosts as the operator's first line.
{
    wait_for 60 "$WORK/out_exec" "SteamGameServer_Init() called."
    printf '%s\n' "MapRotation.ListMapRotation" "Quit"
} | ./bin/talmor_server -exec=host.cfg -logdir=exec_logs > "$WORK/out_exec" 2> "$WORK/err_exec"
rc=$?
[ "$rc" -eq 0 ] || fail "the -exec=host.cfg run ended with $rc"
[ "$(grep -a "^> " "$WORK/out_exec" | head -1)" = "> Exec host.cfg" ] || fail "-exec=host.cfg did not run first"
grep -qx "Starting server..." "$WORK/out_exec" || fail "-exec=host.cfg did not host"
[ "$(answer "$WORK/out_exec" "MapRotation.ListMapRotation" | head -1)" = "1 maps in rotation:" ] ||
    fail "-exec=host.cfg: not one map in the rotation"
grep -a "Assertion failed" "$WORK/err_exec" && fail "the -exec=host.cfg run's standard error holds an assertion report"

# On a terminal the title line is set every frame.
if command -v script > /dev/null; then
    rm -rf "$WORK"/logfiles*
    TITLE="]0;Talmor Dedicated Server - host - (Not-hosting) 0/0 players - 20fps - in/out 0/0 bps"
    # Quit once the title is there (or after 30 s): a loaded machine may take seconds to start.
    # The terminal is held open until the server has said goodbye.
    { for _ in $(seq 150); do
        tr '\a' '\n' < "$WORK/tty" 2> /dev/null | grep -qaF "$TITLE" && break
        sleep 0.2
    done; printf 'Quit\r'; wait_for 30 "$WORK/tty" "Bye!"; } |
        script -qfec "./bin/talmor_server" /dev/null > "$WORK/tty" 2>&1
    tr '\a' '\n' < "$WORK/tty" | grep -qaF "$TITLE" || fail "no title line before hosting"
fi

# Hosting for one player with the rotation's limits, seen from the title, the match
# information, a searcher and a joining player.
if command -v script > /dev/null && command -v python3 > /dev/null; then
    rm -rf "$WORK"/logfiles*
    PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
    mkfifo "$WORK/in"
    script -qfec "./bin/talmor_server" /dev/null < "$WORK/in" > "$WORK/hosted" 2>&1 &
    exec 7> "$WORK/in"
    printf '%s\r' "Dedicated.MaxPlayers 1" "MapRotation.AddMap TestLevel1 COOP TL=600 SL=50" "Dedicated.Host" >&7
    wait_for 60 "$WORK/hosted" "Server listening on " || fail "the server did not host"
    printf '%s\r' "Dedicated.MatchInfo" >&7
    # The searcher asks for 5 s; on a loaded machine the server may take longer to answer.
    REPLY_HEX=""
    for _ in 1 2 3 4 5 6; do
        REPLY_HEX="$(python3 "$PEER" enumerate 3658)"
        [ -n "$REPLY_HEX" ] && break
    done
    PORT=0
    [ -n "$REPLY_HEX" ] && PORT=$((16#${REPLY_HEX:174:2}${REPLY_HEX:172:2}))
    # The joined player stays 3 s after its answers; the title shows it in the frame after the join.
    python3 "$PEER" join "$PORT" > "$WORK/joined" 2> /dev/null &
    JOINER=$!
    wait_for 60 "$WORK/hosted" "(Pre-game) 1/1 players - " || fail "the joined player was not shown"
    wait "$JOINER"
    JOINED="$(head -1 "$WORK/joined")"
    printf 'Quit\r' >&7
    exec 7>&-
    wait
    HOSTED="$(tr '\a\r' '\n\n' < "$WORK/hosted")"
    grep -qaF "(Pre-game) 0/1 players - " <<< "$HOSTED" || fail "no title of a hosted lobby for one player"
    grep -qaF "(Pre-game) 1/1 players - " <<< "$HOSTED" || fail "no title with the joined player"
    grep -qaF "Next map will be Test Level One (COOP)" <<< "$HOSTED" ||
        fail "the added map was not announced by its display name"
    grep -qaF "Current Map: Test Level One (COOP)  (1  players max)" <<< "$HOSTED" ||
        fail "the match information does not name the map and one player"
    grep -qaF " Map time limit: 600 seconds" <<< "$HOSTED" || fail "the match information does not give TL=600 in seconds"
    grep -qaF "Map score limit: 50" <<< "$HOSTED" || fail "the match information has no score limit of 50"
    # The reply: the maximum at 83; at 92 attributes 0 to 3 (game ID, public; game type;
    # skill; maximum), the map, then the rules (dedicated, bullet drop; 600 s; 50; 5 s
    # respawn; no countdown; no wind; the default difficulty).
    [ "${REPLY_HEX:166:2}" = "01" ] || fail "the host reply's maximum is not 1: ${REPLY_HEX:166:2}"
    [ "${REPLY_HEX:184:32}" = "36000200000000000000000001000000" ] ||
        fail "the host reply's attributes are ${REPLY_HEX:184:32}"
    [ "${REPLY_HEX:224:56}" = "010001005802000032000000050000000000000000000000758fbebf" ] ||
        fail "the host reply's rules are ${REPLY_HEX:224:56}"
    [ -n "$JOINED" ] || fail "the joining player got no answer"
fi

[ "$FAILURES" -eq 0 ] && echo "server dedicated test passed"
exit "$FAILURES"
