#!/bin/bash
# Game-scene animation templates on the real server binary. The generated "TestLevel21" holds
# "VKAT" chunks of versions 0 to 3 with plain and fidget templates, two of one ID, templates with
# and without tags, an entry block of version 9, a template block of version 7, and a chunk of
# version 4 (tools/leveldata/talmor_leveldata_animtemplates.h). Loading it reports each unknown
# version once and nothing else about the templates; the duplicate ID is refused silently.
# A game-scene node playing a template to the clients: server_anim_template_playback_test.sh.
# Usage: server_anim_templates_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_ANIM_TEMPLATES_TEST_INNER:-}" ]; then
    SERVER_ANIM_TEMPLATES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server anim templates test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_anim_templates_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_ANIM_TEMPLATES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
# The level's records of versions no reader knows, on purpose.
EXPECTED_REPORTS=(
    "Vesk_Gamescene_AnimTemplate_Entry::ReadFromChunkStream - unhandled chunk version (9)"
    "Vesk_Gamescene_AnimTemplate::ReadFromChunkStream - unhandled chunk version (7)"
    "Vesk_Chunk_AnimTemplates::Process - unhandled chunk version (4)"
)
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
# The assertion reports written after a byte offset of Assert!.txt, one message per line.
reports_since() { tail -c +$(($1 + 1)) "$ASSERTS" 2> /dev/null | tr -d '\r' | grep -aA2 "^Assertion failed" |
    grep -avE "^(Assertion failed.*|--|)$"; }

start_server_on_pipe
type_lines "DVS.AllowFromConsole 1"
host_level 2 TestLevel21
start_client a --hold 2
start_client b
wait_joined a b
LOADS="$(plain < "$LOG" | grep -caF "Loading finished.")"
asserts_at="$(size "$ASSERTS")"
type_lines "Dedicated.StartMatch"
wait_for 60 "$LOG" "Loading finished." $((LOADS + 1)) || fail "the level did not load"
REPORTS="$(reports_since "$asserts_at")"
expect_count() { # count report
    local count
    count="$(grep -cxF "$2" <<< "$REPORTS")"
    [ "$count" -eq "$1" ] || fail "loading reported '$2' $count times, not $1: $REPORTS"
}
expect_count 1 "Vesk_Gamescene_AnimTemplate_Entry::ReadFromChunkStream - unhandled chunk version (9)"
expect_count 1 "Vesk_Gamescene_AnimTemplate::ReadFromChunkStream - unhandled chunk version (7)"
expect_count 1 "Vesk_Chunk_AnimTemplates::Process - unhandled chunk version (4)"
# Nothing else about the templates: no count, version, conversion or match report.
others="$(grep -aiE "AnimTemplate|template|Very old chunk|conversion|cannot fit|matches for this query" <<< "$REPORTS" |
    grep -vxF -e "Vesk_Gamescene_AnimTemplate_Entry::ReadFromChunkStream - unhandled chunk version (9)" \
        -e "Vesk_Gamescene_AnimTemplate::ReadFromChunkStream - unhandled chunk version (7)" \
        -e "Vesk_Chunk_AnimTemplates::Process - unhandled chunk version (4)")"
[ -z "$others" ] || fail "loading the templates reported more: $others"
grep -qaF "chunk VKAT" <<< "$REPORTS" && fail "the loader found template data left unread: $REPORTS"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
[ "$FAILURES" -eq 0 ] || exit 1
echo "server anim templates test passed"
