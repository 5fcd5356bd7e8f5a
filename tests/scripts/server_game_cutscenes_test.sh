#!/bin/bash
# The game's cutscenes on the real server binary: the generated "TestLevel68" holds a cutscene
# of version 21 (without the game's own word) and one of version 22 (with it), each with a
# stop-replacing event, and a stop-replacing event stored with version 1 between the second's
# events. Loading the level reads both cutscenes in step, without a report, and refuses only
# the newer event, once.
# Its third cutscene (3 s, started by an action client a names) carries an entity attachment on
# the level's active dynamic light (GUID 12450), attached at the start, with a detach event at
# 1 s and an attach event at 2 s: the server's copy of the attachment puts the light out, asks
# its server entity to activate it again and puts it out at the end, and both clients are told
# each change: the light went out about 1 s after the start, was created anew about 2 s after
# it and went out again about 3 s after it.
# Usage: server_game_cutscenes_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GAME_CUTSCENES_TEST_INNER:-}" ]; then
    SERVER_GAME_CUTSCENES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server game cutscenes test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_game_cutscenes_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_GAME_CUTSCENES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's stop-replacing event of a version no reader knows, on purpose; the test clients hold none
# of the level's cutscenes: the controller's start message makes their engine build a controller of
# no known class.
EXPECTED_REPORTS=(
    "Unknown chunk version (1) in Talmor_Cutscene_Event_StopReplacing"
)
EXPECTED_CLIENT_REPORTS=(
    "Kelto_Entity::Kelto_Entity - classification not set"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
REFUSED="Unknown chunk version (1) in Talmor_Cutscene_Event_StopReplacing"
count() { grep -caF "$1" "$ASSERTS" 2> /dev/null; }
LIGHT=12450
CONTROLLER=12451
ACTION=51a7b1c0
NO_ACTION=51a7b1cf
started() { echo "received id 162 class 3 size 16 from $CONTROLLER to 2 "; }
went_out() { echo "entity id 2 class 71 size 0 from $LIGHT to 2 "; }

start_server_on_pipe
host_level 2 TestLevel68

CLIENT_SECONDS=60
# Actions named in the first moments of the match may come before the server plays it, so
# actions no trigger answers go first.
start_client a --sent-times --received 162 --watch "$LIGHT" \
    --action "$NO_ACTION" --action "$NO_ACTION" --action "$NO_ACTION" --action "$ACTION"
start_client b --sent-times --received 162 --watch "$LIGHT"
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
# The load's own reports, taken in the order the server wrote its debug output: those after
# line <from> and before the next "Loading finished.", not those the first frames of play make
# before the test reads them. A loaded machine may also see the transport report a lost send.
# With "list", the reports' lines instead of their count.
loader_reports() { # from [list]
    plain < "$LOG" | awk -v from="$1" -v list="${2:-}" '
        NR <= from { next }
        /^Loading finished\./ { exit }
        /^Assertion failed/ { n++; on = 1 }
        on && list != "" && $0 != "" { print }
        on && /kelto_tcpsocket\.cpp\([0-9]+\)$/ { n-- }
        on && /\([0-9]+\)$/ { on = 0 }
        END { if (list == "") print n + 0 }'
}
MARK="$(plain < "$LOG" | wc -l)"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
wait_for 10 "$ASSERTS" "$REFUSED" || fail "the stop-replacing event of version 1 was not refused"
LOADED="$(loader_reports "$MARK")"
for c in a b; do
    wait_for 60 "$WORK/$c/out" "$(started)" || fail "client $c did not get the cutscene's start"
done
for c in a b; do
    wait_for 30 "$WORK/$c/out" "$(went_out)" 2 || fail "client $c was not told twice that the light went out"
done
# A second more of the server's play, so that anything more of the light would show.
for c in a b; do
    wait_server_seconds 1 "$WORK/$c/out" || fail "client $c did not see the server play a second more"
done
# Each client: after the start, out at about 1 s, created at about 2 s, out at about 3 s, and
# nothing more of the light. Timed by the server's stamps (--sent-times), not by when a busy
# machine let the client read them.
for c in a b; do
    got="$(awk -v light="$LIGHT" -v controller="$CONTROLLER" '
        { t = $(NF - 1) == "sent" ? $NF * 1000 : $1 }
        $0 ~ ("received id 162 class 3 size 16 from " controller " ") && !start { start = t; next }
        !start { next }
        $0 ~ ("entity id 2 class 71 size 0 from " light " ") { printf "out %d ", int((t - start + 500) / 1000) }
        $3 == "id" && $4 == "153" && $6 == "71" && $10 == light { printf "created %d ", int((t - start + 500) / 1000) }
    ' "$WORK/$c/out")"
    [ "$got" = "out 1 created 2 out 3 " ] ||
        fail "client $c saw the light after the cutscene's start as '$got', not 'out 1 created 2 out 3 '"
done
end_clients

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"

got="$(count "$REFUSED")"
[ "${got:-0}" -eq 1 ] || fail "'$REFUSED' was reported ${got:-0} times, not once"
# Each report names its source file: the refusal is the load's only cutscene report, and no
# cutscene chunk was left with words unread or read past its end.
for site in "talmor_cutscene_event_stopreplacing.cpp @ " "kelto_chunk_cutscene.cpp @ " \
    "kelto_chunk_cutsceneevent.cpp @ " "Unexpected end position for chunk CUTS" \
    "Unexpected end position for chunk CTEV" "Unknown event type"; do
    want=0
    [ "$site" = "talmor_cutscene_event_stopreplacing.cpp @ " ] && want=1
    got="$(count "$site")"
    [ "${got:-0}" -eq "$want" ] || fail "'$site' is in the reports ${got:-0} times, not $want: $(tail -c 2000 "$ASSERTS")"
done
[ "$LOADED" -eq 1 ] || fail "loading TestLevel68 made $LOADED reports, not one: $(loader_reports "$MARK" list)"

[ "$FAILURES" -eq 0 ] && echo "server game cutscenes test passed"
exit "$FAILURES"
