#!/bin/bash
# A match on a generated level on the real server binary, with two game clients on
# 127.0.0.1 (the test client program): the level's entities are created from its "ENTI"
# chunks, found by "Entity.GetProperty" once loading has finished, and the load reports to
# Assert!.txt exactly the level's damaged chunks (a repeated entity, a chunk code no
# reader knows, a lift node, a node, a cover point and two game-scene nodes of versions no
# reader knows, an animation and a ragdoll description of newer versions, a skin of 129 bones;
# its skin, animation, sound, query-cache, compound-animation, ragdoll and IK chunks report
# nothing, a navigation chunk too old and a second navigation graph, and one damaged
# material-response, material and container chunk among valid ones of every version those
# readers load; its sound chunks of every version report
# nothing but the damaged ones: an unknown effect type, an event too old, a mixer too new and
# a phonon count beyond its chunk, and the mixer data after the first (the mixer keeps one); its dynamic music chunks of every version report nothing but
# a track count beyond its chunk; its dialogue and streamed-sound chunks of every version report
# nothing but a dialogue line of a newer version, a streamed-sound chunk too new and a background
# sound whose zone count runs beyond its body; its weather, corona, decal, texture, sky, fog, render-settings,
# global-illumination and font chunks of every version report nothing but a solution of the other
# generation, a volume texture chunk too new, a font page count beyond its body, a font beyond the six
# font slots (after the default font file's two and the debug font, which start-up loads without a report) and the
# replacing of the first solution by the next; the codes no other chunk carries report nothing but three obsolete ones
# and the GUI audio table that names eight sounds for its six types (once, and the chunk is read whole)
# and its animator sequences (two of a block version no reader knows, in the level and its nested file);
# its blackboard templates (a template list and the import form) load without a report, and
# only its behaviour-tree and blackboard chunks of version 1 are reported;
# and the two cycles of its nested files, a file naming itself
# and two naming each other), with the entities after them still made;
# its location nodes answer the operator's property lines.
# The default level, with its start points, teleport destination and lift, loads without a
# report its data could avoid, and each player's actor first appears at the start point
# meant for the player's slot; on a level without start points, at the entry of its slot
# in the level's start-position table. The default level is the first match of the run, and
# until 5 s after both players have their actors it writes only the reports the README lists
# as expected at the start of a match.
# Usage: server_level_entities_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LEVEL_ENTITIES_TEST_INNER:-}" ]; then
    SERVER_LEVEL_ENTITIES_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="${2:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server level entities test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_level_entities_test.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_LEVEL_ENTITIES_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel2" reports its damaged chunks on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL2_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"
ASSERTS="$WORK/logfiles/Assert!.txt"

since() { tail -c +$(($1 + 1)) "$OUT" | plain; }
size() { stat -c %s "$1" 2> /dev/null || echo 0; }
# The assertion reports written to Assert!.txt after byte <offset>, one message per line.
reports_since() { tail -c +$(($1 + 1)) "$ASSERTS" 2> /dev/null | tr -d '\r' | grep -aA2 "^Assertion failed" | grep -avE "^(Assertion failed.*|--|)$"; }
# The load's own reports, one message a line, in the order the server wrote its debug output:
# those after line <from> and before the next "Loading finished.", not those the first frames of
# play make before a loaded machine's test reads them. A loaded machine may also see the
# transport report a lost send, which is left out too.
load_reports_from() { # from
    plain < "$LOG" | awk -v from="$1" '
        NR <= from { next }
        /^Loading finished\./ { exit }
        /^Assertion failed/ { on = 1; text = ""; next }
        on && text == "" && $0 != "" { text = $0; next }
        on && /\([0-9]+\)$/ { if (text != "" && $0 !~ /kelto_tcpsocket\.cpp\([0-9]+\)$/) print text; on = 0 }'
}

start_server_on_pipe

host_level 2 Quarry TestLevel2

CLIENT_SECONDS=90
# Each message line ends with the server's stamp (--sent-times).
CLIENT_OPTIONS+=(--sent-times)
LEVEL_LINES=()
# Where each player's actor first appeared (its first 172-byte record), as every client saw
# it, against the place given for the player's slot. The second client joins the game later,
# so that its player-info create of the first player names that player's actor; the other
# actor is its own.
check_first_places() { # "x,y,z of slot 0" "x,y,z of slot 1" clients...
    local slot0="$1" slot1="$2"
    shift 2
    python3 - "$slot0" "$slot1" "${@/#/$WORK/}" << 'EOF' || fail "the players' actors did not first appear at their slots' places"
import struct, sys
places = [tuple(float(v) for v in sys.argv[1].split(",")), tuple(float(v) for v in sys.argv[2].split(","))]
players = {}  # player GUID -> [actor GUID, slot]
firsts = {}  # client -> {actor GUID: first position}
for name in sys.argv[3:]:
    first = firsts.setdefault(name, {})
    for line in open(name + "/out", errors="replace"):
        words = line.split()
        if len(words) < 14 or words[1] not in ("create", "entity") or words[12] != "data":
            continue
        kind, source, data = words[5], int(words[9]), bytes.fromhex(words[13])
        if kind == "32778" and words[1] == "create" and len(data) == 80:
            actor, slot = struct.unpack_from("<I", data, 0)[0], struct.unpack_from("<I", data, 76)[0]
            record = players.setdefault(source, [999, slot])
            if actor != 999:
                record[0] = actor
        # The players' actors have game-made GUIDs; a level's own actors do not.
        elif kind == "32769" and len(data) == 172 and source >= 10000000 and source not in first:
            first[source] = struct.unpack_from("<3f", data, 20)
named = {actor: slot for actor, slot in players.values() if actor != 999}
if len(players) != 2 or not named:
    sys.exit("no player info named its actor: %s" % players)
for name, first in firsts.items():
    if len(first) != 2:
        sys.exit("%s saw %d actors: %s" % (name, len(first), first))
    if len(named) == 1:
        (actor, slot), = named.items()
        other = [a for a in first if a != actor]
        named[other[0]] = [s for a, s in players.values() if a == 999][0]
    for actor, position in first.items():
        want = places[named[actor]]
        if max(abs(a - b) for a, b in zip(position, want)) > 0.01:
            sys.exit("%s: actor %d of slot %d first at %s, not %s" % (name, actor, named[actor], position, want))
EOF
}
# Waits until every named client has been sent the create messages of two players' actors.
wait_both_actors() { # seconds clients...
    local end=$((SECONDS + $1)) c n ready
    shift
    while [ "$SECONDS" -lt "$end" ]; do
        ready=1
        for c in "$@"; do
            n="$(grep -a " create id 153 class 32769 " "$WORK/$c/out" 2> /dev/null | awk '$10 >= 10000000 { print $10 }' |
                sort -u | wc -l)"
            [ "$n" -ge 2 ] || ready=0
        done
        [ "$ready" -eq 1 ] && return 0
        sleep 0.2
    done
    return 1
}
# The reports in the file that are not on the README's list of reports expected at the start of
# a match ("%d" there stands for a number), one per line.
unexpected_reports() { # reports-file
    python3 - "$SOURCE/README.md" "$1" << 'EOF'
import re, sys
readme = open(sys.argv[1], encoding="utf-8").read()
section = readme.split("### Reports at the start of a match", 1)[1].split("\n#", 1)[0]
expected = [re.escape(m).replace("%d", r"-?\d+") for m in re.findall(r'^- "([^"]+)"', section, re.M)]
if not expected:
    sys.exit("the README lists no expected reports")
for line in open(sys.argv[2], errors="replace"):
    line = line.rstrip("\n")
    # A rate-limited report may say how many were only counted since the one before.
    text = re.sub(r" \(\d+ more not shown\)$", "", line)
    if line and not any(re.fullmatch(e, text) for e in expected):
        print(line)
EOF
}
# Plays one match of the rotation with two clients; the first one holds the match start
# back so that the level stays up while the entities are looked for. Prints what the
# server wrote to Assert!.txt while the level loaded.
CLIENT_A_OPTIONS=()
CLIENT_B_OPTIONS=(--join-wait 3)
play_match() { # client-a client-b guids...
    local a="$1" b="$2"
    shift 2
    start_client "$a" --hold 4 "${CLIENT_A_OPTIONS[@]}"
    start_client "$b" "${CLIENT_B_OPTIONS[@]}"
    wait_joined "$a" "$b"
    local loads asserts_at mark
    loads="$(plain < "$LOG" | grep -caF "Loading finished.")"
    asserts_at="$(size "$ASSERTS")"
    mark="$(plain < "$LOG" | wc -l)"
    type_lines "Dedicated.StartMatch"
    wait_for 60 "$LOG" "Loading finished." $((loads + 1)) || fail "the level did not load"
    load_reports_from "$mark" > "$WORK/load_reports"
    if [ -n "${MATCH_REPORTS:-}" ]; then
        wait_both_actors 60 "$a" "$b" || fail "the players did not both get their actors"
        # The reports of the first moments of play, which also come after the actors: five
        # seconds of the server's play.
        wait_server_seconds 5 "$WORK/$a/out" || fail "client $a did not see the server play five seconds more"
        reports_since "$asserts_at" > "$MATCH_REPORTS"
    fi
    local at
    at="$(size "$OUT")"
    for guid in "$@"; do
        type_lines "Entity.GetProperty $guid guid"
    done
    type_lines_and_wait 30 "${LEVEL_LINES[@]}" || fail "the server did not answer the operator's lines"
    since "$at" > "$WORK/level_answers"
    for guid in "$@"; do
        since "$at" | grep -qxF "Guid: $guid" || fail "Entity.GetProperty did not find level entity $guid"
    done
    since "$at" | grep -qF "Could not find an entity" && fail "a level entity was missing: $(since "$at")"
    # What the places are checked on: both actors and both players' player infos, as each
    # client saw them.
    wait_both_actors 60 "$a" "$b" || fail "the players did not both get their actors"
    local c end=$((SECONDS + 60))
    for c in "$a" "$b"; do
        wait_for 30 "$WORK/$c/out" " create id 153 class 32778 size 80 " 2 ||
            fail "client $c did not get both players' player infos"
        while [ "$SECONDS" -lt "$end" ] && [ "$(grep -a " class 32769 size 172 " "$WORK/$c/out" |
            awk '{ print $10 }' | sort -u | wc -l)" -lt 2 ]; do
            sleep 0.2
        done
    done
    end_clients
}

# --- Quarry: nothing to report while it loads, and once its match has started only what the
# README expects; its start points, teleport destination, lift nodes and lift spline are there.
# The start point at -6 is meant for slot 1 and the one at +6 for slot 0; the first client asks
# for slot 1.
CLIENT_A_OPTIONS=(--slot 1)
MATCH_REPORTS="$WORK/match_reports"
play_match c d 2001 2002 4101 4102 4103 4104 4105 4106
MATCH_REPORTS=""
CLIENT_A_OPTIONS=()
check_first_places "6,0,4" "-6,0,4" c d
LOAD_REPORTS="$(cat "$WORK/load_reports")"
[ -z "$LOAD_REPORTS" ] || fail "loading the default level reported: $LOAD_REPORTS"
UNEXPECTED="$(unexpected_reports "$WORK/match_reports")"
[ -z "$UNEXPECTED" ] || fail "the start of the default level's match reported what the README does not expect: $UNEXPECTED"
wait_for 60 "$OUT" "Next map will be Test Level Two (COOP)" || fail "the rotation did not move to the second test level"

# The game's default font file loaded at start-up without a report.
grep -qaiF "font" "$ASSERTS" 2> /dev/null && fail "starting the server reported a font: $(grep -aiF "font" "$ASSERTS")"

# --- TestLevel2: its damaged chunks are reported, and only they; its location nodes answer.
LEVEL_LINES=("Entity.GetProperty 4001 Is Occupied" "Entity.GetProperty 4001 Position"
    "Entity.EnumerateProperties 4002")
play_match a b 2001 2002 2003 4107 4001 4002 11200 12100
LEVEL_LINES=()
check_first_places "-2,0,0" "2,0,0" a b
LOAD_REPORTS="$(cat "$WORK/load_reports")"
ANSWERS="$(cat "$WORK/level_answers")"
grep -qiE "Is Occupied: (false|0)" <<< "$ANSWERS" || fail "the node did not answer that it is free: $ANSWERS"
grep -qxF "Position: 4.00, 0.00, 6.00" <<< "$ANSWERS" || fail "the node did not answer its position: $ANSWERS"
# Each with its description.
for property in Orientation "Forward Vector" "Up Vector" "Right Vector"; do
    grep -qE "^$property: [A-Z].+" <<< "$ANSWERS" || fail "the oriented node did not list '$property': $ANSWERS"
done
grep -qxF "Kelto_ServerEntity_Node::InitialiseFromChunkStream - unhandled chunk version (4)" <<< "$LOAD_REPORTS" ||
    fail "the newer node was not reported: $LOAD_REPORTS"
grep -qxF "Kelto_ServerNode_Coverpoint::ReadFromChunkStream - unhandled chunk version (13) - may still be handled in tools" \
    <<< "$LOAD_REPORTS" || fail "the newer cover point was not reported: $LOAD_REPORTS"
grep -qxF "Server entity with uGuid 2001 already exists - ignoring subsequent occurences of this entity. Old classification: 86; New Classification: 86" \
    <<< "$LOAD_REPORTS" || fail "the repeated entity was not reported: $LOAD_REPORTS"
grep -qxF "ERROR: Unknown chunk type 'ABCD'." <<< "$LOAD_REPORTS" || fail "the unknown chunk was not reported: $LOAD_REPORTS"
grep -qxF "Kelto_ServerNode_LiftNode::ReadFromChunkStream - unhandled chunk version (1)" <<< "$LOAD_REPORTS" ||
    fail "the lift node of an unknown version was not reported: $LOAD_REPORTS"
grep -qxF "Kelto_ServerNode_GS2Node::ReadFromChunkStream - unhandled chunk version (6)" <<< "$LOAD_REPORTS" ||
    fail "the game-scene node of an unknown version was not reported: $LOAD_REPORTS"
grep -qxF "Talmor_ServerNode_GS2Node::ReadFromChunkStream - unhandled chunk version (1000001)" <<< "$LOAD_REPORTS" ||
    fail "the game's game-scene node of an unknown version was not reported: $LOAD_REPORTS"
grep -qxF "Unknown chunk version (12), max version recognised is 11" <<< "$LOAD_REPORTS" ||
    fail "the animation of a newer version was not reported: $LOAD_REPORTS"
grep -qxF "Unknown chunk version 20 for Kelto_Chunk_RagdollDescription" <<< "$LOAD_REPORTS" ||
    fail "the ragdoll description of a newer version was not reported: $LOAD_REPORTS"
grep -qxF "Skin Giant has 129 bones. Fix this model or increase KELTO_MAX_NO_OF_BONES_PER_MODEL for your project. The skin is not loaded." \
    <<< "$LOAD_REPORTS" || fail "the skin of 129 bones was not reported: $LOAD_REPORTS"
for report in "Unsupported version 16. Must be greater than or equal to 17." \
    "Material response chunk is too new (version 30, should be 29.) You need a new build." \
    "Material chunk: 3 materials of 40 bytes do not fit the 80 bytes left of the chunk" \
    "Unknown chunk version 1 for Kelto_Container" \
    "ConversionList"; do
    # The last: the level's materials name texture 0 while it holds no texture names to convert it by.
    grep -qxF "$report" <<< "$LOAD_REPORTS" || fail "a damaged navigation, material or container chunk was not reported ($report): $LOAD_REPORTS"
done
for report in "Invalid effect enum" "Sound event chunk  version 7 is too old (oldest supported is 8)" \
    "Unknown chunk version 14 for sound mixers" "Mixer channels already loaded?"; do
    grep -qxF "$report" <<< "$LOAD_REPORTS" || fail "a damaged sound chunk was not reported ($report): $LOAD_REPORTS"
done
grep -qxE "Phonon chunk: 1000 phonons do not fit the [0-9]+ bytes left" <<< "$LOAD_REPORTS" ||
    fail "the phonon count beyond its chunk was not reported: $LOAD_REPORTS"
grep -qxF "Dynamic music: 1000 tracks do not fit the 4 bytes left" <<< "$LOAD_REPORTS" ||
    fail "the music track count beyond its chunk was not reported: $LOAD_REPORTS"
# The level's second background-sound chunk, whose zone count runs past its end, is refused before its
# zones are read: the background sounds keep the first chunk's zones.
for report in "Unknown chunk version 5 for dialogue line" \
    "Streaming sounds chunk version (3) is too new. Must be <= 2. You may need new code." \
    "Background sounds already loaded"; do
    grep -qxF "$report" <<< "$LOAD_REPORTS" || fail "a damaged dialogue or streamed-sound chunk was not reported ($report): $LOAD_REPORTS"
done
grep -qF "TestLevel2_Self.pc refused: that file is already being loaded" <<< "$LOAD_REPORTS" ||
    fail "the nested file naming itself was not reported: $LOAD_REPORTS"
grep -qF "TestLevel2_PairA.pc refused: that file is already being loaded" <<< "$LOAD_REPORTS" ||
    fail "the nested files naming each other were not reported: $LOAD_REPORTS"
for report in "Mixing current-gen and next-gen GI solution chunks. Recalc and resave." \
    "Chunk version is too new. You need a new executable." "Font chunk: 1000 pages do not fit the 0 bytes left"; do
    grep -qxF "$report" <<< "$LOAD_REPORTS" || fail "a damaged render or font chunk was not reported ($report): $LOAD_REPORTS"
done
# Its corona chunks of every version are taken into the level's static coronas: no record is
# missing from the array or refused by it.
for report in "pxCorona" "Failed to allocate coronas" "Trying to access invalid corona" "iIndex>=0 && iIndex < m_iArraySize"; do
    grep -qF "$report" <<< "$LOAD_REPORTS" && fail "a static corona of the level was not had ($report): $LOAD_REPORTS"
done
# The later global-illumination solutions replace the first (said once).
grep -qxF "Samples already loaded?" <<< "$LOAD_REPORTS" ||
    fail "the later global-illumination solutions did not replace the first: $LOAD_REPORTS"
for report in "Anim table not supported" "loading uncompressed anim - no longer supported." \
    "Attempting to load Module Reverb chunk, the module reverb system has been removed."; do
    grep -qxF "$report" <<< "$LOAD_REPORTS" || fail "an obsolete chunk was not reported ($report): $LOAD_REPORTS"
done
plain < "$LOG" | grep -qxF "INFO: Loading chunk v0 (current version is v3.)" ||
    fail "the global-illumination solution of version 0 was not noted"
for report in "This chunk version (17) is no longer supported outside tools" \
    "Naughty naughty, you've been playing with trails before they were officially released" \
    "Unexpected chunk version found." \
    "FSFX template 'Broken': component payload of 4096 bytes does not fit the 0 bytes left"; do
    grep -qxF "$report" <<< "$LOAD_REPORTS" || fail "a damaged effect chunk was not reported ($report): $LOAD_REPORTS"
done
# The level loads the texture its particle templates name before them.
grep -qF "Required PFX texture" <<< "$LOAD_REPORTS" && fail "a particle template's texture was not loaded: $LOAD_REPORTS"
# The full-screen templates: "Haze" holds a Brightness And Contrast block of a version the reader
# refuses, then the game's displacement map and stencil blocks, which read without a report; the
# "NewMap" template's displacement map of version 2 is refused once, and the stencil blocks around
# it read in step.
grep -qxF "Kelto_FSFX_Component_BrightnessAndContrast version not supported. Skipping" <<< "$LOAD_REPORTS" ||
    fail "a full-screen template block was not reported: $LOAD_REPORTS"
count="$(grep -cxF "Talmor_FSFX_Component_DisplacementMap version not supported. Skipping." <<< "$LOAD_REPORTS")"
[ "$count" = 1 ] || fail "the refused displacement map was reported $count times: $LOAD_REPORTS"
grep -qE "Talmor_FSFX_Component|type 100[01]|template '(Haze|NewMap)'" <<< \
    "$(grep -vxF "Talmor_FSFX_Component_DisplacementMap version not supported. Skipping." <<< "$LOAD_REPORTS")" &&
    fail "the game's full-screen-effect blocks were reported: $LOAD_REPORTS"
# The off-step full-screen-effect template: its refused Gamma block and its Noise block that reads
# less than its size are reported once each, and its entity after it (12100) is made above.
for report in "Kelto_FSFX_Component_Gamma version not supported. Skipping" \
    "Size missmatch in Kelto_FSFX_Component_Noise::Deserialize. File = "; do
    count="$(grep -cF "$report" <<< "$LOAD_REPORTS")"
    [ "$count" = 1 ] || fail "the off-step template reported '$report' $count times: $LOAD_REPORTS"
done
# Its cutscene chunks of every kind report only a track before any actor, an actor beyond its
# cutscene's count and the damaged chunk's event of a type the server does not make (99); the game's
# own kind (1000) reads its chunk without a report.
for report in "CurrentActor" "NextActorIndex<CurrentCutscene->NumberOfActors" "Unknown event type 99"; do
    grep -qxF "$report" <<< "$LOAD_REPORTS" || fail "a damaged cutscene chunk was not reported ($report): $LOAD_REPORTS"
done
# The AI chunks of a version no reader knows; the valid blackboard templates say nothing.
for report in "Vesk_Chunk_BehaviourTrees::Process - unhandled chunk version (1)" \
    "Process - unhandled chunk version (1)"; do
    grep -qxF "$report" <<< "$LOAD_REPORTS" || fail "a damaged AI chunk was not reported ($report): $LOAD_REPORTS"
done
# Its second navigation graph is refused: a level holds one. (Its waypoint blocker out of step
# with the graph says so once the entities are initialised after the load.)
grep -qxF "Kelto_Chunk_Navigation::Process - already loaded navigation data" <<< "$LOAD_REPORTS" ||
    fail "the second navigation graph was not reported: $LOAD_REPORTS"
# Its anim state data: a second chunk for one weapon, a cell of an unregistered class, an old chunk.
for report in "Unable to add new weapon data for hash ID 0x5a5d0001" \
    "Failed to create class with hash-ID of C1A550FF - has it been registered?" \
    "Old anim state data chunk detected, no longer supported."; do
    grep -qxF "$report" <<< "$LOAD_REPORTS" || fail "a damaged anim state data chunk was not reported ($report): $LOAD_REPORTS"
done
# Its fonts beyond the six slots: the seventh is refused, once, and the entity after it is made.
for report in "Too many fonts loaded. May need to increase KELTO_MAX_FONTS." "ERROR - Could not process new font"; do
    [ "$(grep -cxF "$report" <<< "$LOAD_REPORTS")" -eq 1 ] ||
        fail "the font beyond the six slots was not reported exactly once ($report): $LOAD_REPORTS"
done
# Its weather names a cylinder texture the level does not carry.
grep -qxF 'Could not find weather cylinder texture: weather\rain_cylinder.tga' <<< "$LOAD_REPORTS" ||
    fail "the weather's missing cylinder texture was not reported: $LOAD_REPORTS"
# Its GUI audio table names eight sounds for the six types: said once, and the chunk is taken.
[ "$(grep -cxF "Kelto_GUIMenu_Audio::ReadFromChunkStream - Too many sound types in GUIMenu audio file." \
    <<< "$LOAD_REPORTS")" -eq 1 ] || fail "the GUI audio table of eight sounds was not reported exactly once: $LOAD_REPORTS"
grep -qE "^Unknown chunk version .* for Kelto_Chunk_GUIMenu$|^GUIMenu audio:|chunk UIAU" <<< "$LOAD_REPORTS" &&
    fail "the GUI audio chunk was refused or left unread: $LOAD_REPORTS"
# Its animator sequences: the sequence of an unknown block version is said once by the nested file's
# chunk, which reads it, and once by the level's, which skips it; the name both files carry before it
# is read once and skipped byte for byte by the level's chunk, or that chunk would report its next
# sequence and folders. No other GUI report.
NEWER_SEQUENCE="GUIMenu Animator Sequence version unknown (6 > 5)"
GUI_REPORTS="$(grep -aE "GUIMenu|UIAN|UIAU|[Ss]equence|[Aa]nimator" <<< "$LOAD_REPORTS")"
[ "$(grep -cxF "$NEWER_SEQUENCE" <<< "$GUI_REPORTS")" -eq 2 ] ||
    fail "the two sequences of an unknown version were not reported exactly once each: $GUI_REPORTS"
[ -z "$(grep -vxF -e "$NEWER_SEQUENCE" -e "Kelto_GUIMenu_Audio::ReadFromChunkStream - Too many sound types in GUIMenu audio file." \
    <<< "$GUI_REPORTS")" ] || fail "loading TestLevel2 made other GUI reports: $GUI_REPORTS"
# Its menu page chunk holds the page's header and no page: the page's first block is cut short.
[ "$(grep -cxF "GUI Menu ROOT: the block is cut short (4 bytes wanted, 0 left)" <<< "$LOAD_REPORTS")" -eq 1 ] ||
    fail "the menu page chunk without a page was not reported exactly once: $LOAD_REPORTS"
[ "$(grep -c . <<< "$LOAD_REPORTS")" -eq 58 ] || fail "loading TestLevel2 reported more than its damaged chunks: $LOAD_REPORTS"

type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the run ended with $rc"
grep -qaF "No environment! Can't spawn" "$ASSERTS" 2> /dev/null && fail "a player was not spawned for want of an environment"

[ "$FAILURES" -eq 0 ] && echo "server level entities test passed"
exit "$FAILURES"
