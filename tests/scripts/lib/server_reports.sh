# The check every script test gets: once the test's servers have quit, the reports they wrote
# (each log directory's "Assert!.txt"), the sanitizer errors and send failures on their
# standard error, and any "Memleaks.txt" fail the test with the report's first lines, unless
# the report is on the README's lists of expected reports ("Reports at a healthy start", "Reports
# at the start of a match") or on the test's own list of the reports it provokes on purpose:
#
#     EXPECTED_REPORTS+=("Unknown chunk type 'ABCD'")   # the damaged level's unknown chunk
#
# (a fixed text that the report's message contains). The test clients load no level, so what a
# level's entities send them can make their own engine report data they do not hold; such a
# report, allowed only in the test clients' folders (those start_client made), is listed as
#
#     EXPECTED_CLIENT_REPORTS+=("No line specified")   # the level's lines, which clients lack
#
# The check runs from the shell's exit: this
# file keeps the EXIT trap the test set before sourcing it and runs it after the check, and a
# trap set later is taken over by report_check_trap. The folders searched are WORK, WORK_ROOT
# and any added to REPORT_CHECK_DIRS.
#
# REPORT_CHECK=on fails the test; REPORT_CHECK=report only lists what it finds (on standard
# output, and appended to REPORT_CHECK_LOG when that is set). Without REPORT_CHECK a test's own
# default holds where it sets one before its servers quit, else the default below:
#
#     REPORT_CHECK_TEST_DEFAULT=on
REPORT_CHECK_DEFAULT=on
REPORT_CHECK_README="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/README.md"
[ -n "${EXPECTED_REPORTS+x}" ] || EXPECTED_REPORTS=()
[ -n "${EXPECTED_CLIENT_REPORTS+x}" ] || EXPECTED_CLIENT_REPORTS=()

# Script tests run side by side, and this machine can number its processes from a small space
# (kernel.pid_max 32768, used up in minutes by the tests' polling greps and sleeps), so the
# number of a client or server this test started and that has since ended can already belong to
# another test's server: a "kill" of it would end that test's match. A test's kill therefore
# signals only processes this shell started (this shell is among their ancestors); another
# number is left alone, as a process already gone is.
kill() {
    local options=() own=() pid
    while [ $# -gt 0 ] && [ "${1:0:1}" = - ]; do
        [ "$1" = -- ] && { shift; break; }
        options+=("$1")
        shift
    done
    for pid; do
        if [[ "$pid" =~ ^[0-9]+$ ]]; then
            started_by_this_shell "$pid" && own+=("$pid")
        else
            own+=("$pid") # a job ("%1") is this shell's own
        fi
    done
    [ ${#own[@]} -gt 0 ] || return 1
    builtin kill "${options[@]}" "${own[@]}"
}
started_by_this_shell() { # pid
    local pid="$1" stat fields
    while [ "$pid" -gt 1 ]; do
        read -r stat 2> /dev/null < "/proc/$pid/stat" || return 1
        # The fields after the command's name (which may hold spaces) in parentheses: state, parent.
        read -r -a fields <<< "${stat##*) }"
        pid="${fields[1]:-0}"
        [ "$pid" = "$$" ] && return 0
    done
    return 1
}
[ -n "${REPORT_CHECK_CLIENT_DIRS+x}" ] || REPORT_CHECK_CLIENT_DIRS=()
[ -n "${REPORT_CHECK_DIRS+x}" ] || REPORT_CHECK_DIRS=()
REPORT_CHECK_PREVIOUS=""

# What "TestLevel1" (and "TestLevel45", which holds its level logic) reports on purpose, each read
# by the test named; a test that hosts it adds these to its own lists.
TESTLEVEL1_REPORTS=(
    "This level contains old trigger entities."                # an old trigger part (level_logic)
    "This old anchor point data is not supported."             # an anchor point of an old version (level_logic)
    "Failed to get static message node for message type 32775 , which has some message data associated with it."
                                                               # a message of a type no class reads (physical_objects)
    "already got a default German Infantry squad and another loaded"  # a second default squad (squads)
    "Game Play Volume with Guid 7310 has NO VOLUME!"           # a markup volume without volumes (world_entities)
    "BP Parameter AI.BurstFire.MaxDistance appears to be zero. Please fix"  # the AI actors' tunables (actor_brains)
    "Time Delay between shots for snipers should not be below 2 seconds"  # (actor_brains)
    "Vesk_Project_Brain::AddToSquad(): squad 4242 not found"   # an actor of a squad the level lacks (actor_brains)
    # The spawners' drones are plain physical objects (class 2), whose updates no replication
    # record describes, so they go out whole (spawners).
    "entity class KeltoEntityClass_PhysicalObject is not using Kelto_NetMsg_System for its updates"
    # The truck's skin carries no seat markers, so no seat records its passenger and each
    # passenger's twin finds no marker to link to (trucks).
    "Failed to link to our parent entity. Guid 7501, ParentGuid: 7500"
    "Failed to link to our parent entity. Guid 7502, ParentGuid: 7500"
)
# The level's countdown variable changes while the match runs; its client half is level data,
# which the test clients do not load.
TESTLEVEL1_CLIENT_REPORTS=("From: 3012 ID:KELTO_MSG_CHANGE_CONSOLEVAR")

# What "TestLevel7" reports on purpose as it loads: a tree's block of a newer version, an import
# of a version the importer does not read, and the russian's tree that no brain builds.
TESTLEVEL7_REPORTS=(
    "Talmor_BehaviourParams_BTA_SetFidgetOverride::ReadFromChunkStream - unhandled chunk version (2)"
    "Unknown chunk version (2), max version recognised is 1"
    "Vesk_BehaviourTree_System::ImportFromChunkStream - unhandled chunk version (1)"
    "Vesk_Brain::CreateBehaviour - unable to find size of behaviour 4001"
)

# What "TestLevel2", the damaged-chunk level, reports on purpose as it loads (a test that hosts
# it adds these to its own list): each of its damaged chunks, one report each
# (server_level_entities_test.sh reads them, the chunk-level unit test counts them), and, once a
# player's actor is made, the actors' collision proxies and context-move parameters it leaves out
# (server_actor_body_test.sh, server_move_tests_test.sh).
TESTLEVEL2_REPORTS=(
    # Chunks of a version or kind no reader takes.
    "ERROR: Unknown chunk type 'ABCD'."
    "Anim table not supported"
    "loading uncompressed anim - no longer supported."
    "Attempting to load Module Reverb chunk, the module reverb system has been removed."
    "Chunk version is too new. You need a new executable."
    "Kelto_AI_Navigation_System::ReadFromChunkStream - bad chunk version (0)"
    "Kelto_FSFX_Component_BrightnessAndContrast version not supported. Skipping"
    "Kelto_FSFX_Component_Gamma version not supported. Skipping"
    "Kelto_ServerEntity_Node::InitialiseFromChunkStream - unhandled chunk version (4)"
    "Kelto_ServerNode_Coverpoint::ReadFromChunkStream - unhandled chunk version (13)"
    "Kelto_ServerNode_GS2Node::ReadFromChunkStream - unhandled chunk version (6)"
    "Kelto_ServerNode_LiftNode::ReadFromChunkStream - unhandled chunk version (1)"
    "Talmor_ServerNode_GS2Node::ReadFromChunkStream - unhandled chunk version (1000001)"
    "Vesk_Chunk_BehaviourTrees::Process - unhandled chunk version (1)"
    "Process - unhandled chunk version (1)"
    "Material response chunk is too new (version 30, should be 29.) You need a new build."
    "Mixing current-gen and next-gen GI solution chunks. Recalc and resave."
    "Naughty naughty, you've been playing with trails before they were officially released"
    "Old anim state data chunk detected, no longer supported."
    "Sound event chunk  version 7 is too old (oldest supported is 8)"
    "Streaming sounds chunk version (3) is too new. Must be <= 2. You may need new code."
    "This chunk version (17) is no longer supported outside tools"
    "Unexpected chunk version found."
    "Unknown chunk version (12), max version recognised is 11"
    "Unknown chunk version 1 for Kelto_Container"
    "Unknown chunk version 14 for sound mixers"
    "Unknown chunk version 20 for Kelto_Chunk_RagdollDescription"
    "Unknown chunk version 5 for dialogue line"
    "Unsupported version 16. Must be greater than or equal to 17."
    "GUIMenu Animator Sequence version unknown (6 > 5)"
    # Chunks whose counts run past their bodies, or whose records are of no known kind.
    "Dynamic music: 1000 tracks do not fit the 4 bytes left"
    "Font chunk: 1000 pages do not fit the 0 bytes left"
    "FSFX template 'Broken': component payload of 4096 bytes does not fit the 0 bytes left"
    "Material chunk: 3 materials of 40 bytes do not fit the 80 bytes left of the chunk"
    "Phonon chunk: 1000 phonons do not fit the 128 bytes left"
    "Size missmatch in Kelto_FSFX_Component_Noise::Deserialize."
    "Talmor_FSFX_Component_DisplacementMap version not supported. Skipping."
    "Failed to create class with hash-ID of C1A550FF - has it been registered?"
    "GUI Menu ROOT: the block is cut short"
    "Invalid effect enum"
    "Unknown event type 99"
    "Kelto_GUIMenu_Audio::ReadFromChunkStream - Too many sound types in GUIMenu audio file."
    "Skin Giant has 129 bones."
    # Data loaded twice, or beyond what the systems hold.
    "Background sounds already loaded"
    "Kelto_Chunk_Navigation::Process - already loaded navigation data"
    "Mixer channels already loaded?"
    "Samples already loaded?"
    "Unable to add new weapon data for hash ID 0x5a5d0001"
    "Server entity with uGuid 2001 already exists"
    "Too many fonts loaded. May need to increase KELTO_MAX_FONTS."
    "ERROR - Could not process new font"
    "Nested load of envs\TestGrounds\TestLevel2_PairA.pc refused: that file is already being loaded"
    "Nested load of envs\TestGrounds\TestLevel2_Self.pc refused: that file is already being loaded"
    # A cutscene of more actors than it holds, a waypoint blocker of a stale graph, a weather
    # cylinder texture the level does not carry.
    "ConversionList"
    "CurrentActor"
    "NextActorIndex<CurrentCutscene->NumberOfActors"
    "Waypoint index out of range - this is probably because the entity file is out of sync with the nav file"
    'Could not find weather cylinder texture: weather\rain_cylinder.tga'
    # No actor collision proxies and no context-move parameters.
    "Unable to get collision proxy BP with hash ID 0x33e5e679"
    "Kelto_Blueprint_System::GetNumBlueprintsInType - bad type hash ID"
    "Talmor_Actor_MoveTestsHandler: Unable to get ContextMoves_Param blueprint, default hardcoded values will be used!"
)

# The README's expected reports as shell patterns ("%d" and the other conversions match anything).
report_check_readme_patterns() {
    awk '/^### Reports at / { on = 1; next } /^##/ { on = 0 } on && /^- "/' "$REPORT_CHECK_README" 2> /dev/null |
        sed -E 's/^- "//; s/"(:.*)?$//' |
        sed -E 's/[][*?\\]/\\&/g; s/%[-0-9.]*[a-zA-Z]/*/g'
}

# Every report message of one "Assert!.txt", one a line: the text between the "Assertion
# failed" line and the source file, joined; then a tab and the source file and line, so that a
# report on a machine whose logs are gone still says where it was made.
report_check_messages() { # Assert!.txt
    awk '{ sub(/^[ \t]+/, ""); sub(/[ \t\r]+$/, "") }
         /^Assertion failed/ { on = 1; where = 0; text = ""; next }
         on && /^Source file:/ { where = 1; next }
         where && $0 != "" { sub(/^(\.\.\/)+/, ""); print text "\t" $0; on = 0; where = 0; next }
         on && !where && $0 != "" { text = text (text == "" ? "" : " ") $0 }
         END { if (where) print text "\t" }' "$1" |
        sed -E 's/ \([0-9]+ more not shown\)\t/\t/'

}

# Read once per check: every message of every log is held against them.
REPORT_CHECK_PATTERNS=()
REPORT_CHECK_PATTERNS_READ=""
report_check_expected() { # message [file]
    local pattern entry dir
    if [ -z "$REPORT_CHECK_PATTERNS_READ" ]; then
        mapfile -t REPORT_CHECK_PATTERNS <<< "$(report_check_readme_patterns)"
        REPORT_CHECK_PATTERNS_READ=1
    fi
    for pattern in "${REPORT_CHECK_PATTERNS[@]}"; do
        # shellcheck disable=SC2053
        [[ "$1" == $pattern ]] && return 0
    done
    for entry in "${EXPECTED_REPORTS[@]}"; do
        [[ "$1" == *"$entry"* ]] && return 0
    done
    for dir in "${REPORT_CHECK_CLIENT_DIRS[@]}"; do
        [[ "${2:-}" == "$dir"/* ]] || continue
        for entry in "${EXPECTED_CLIENT_REPORTS[@]}"; do
            [[ "$1" == *"$entry"* ]] && return 0
        done
    done
    return 1
}

# Prints one finding a line; true when there is none.
report_check_findings() {
    local dir file message found=0
    local -A seen=()
    for dir in "${WORK:-}" "${WORK_ROOT:-}" "${REPORT_CHECK_DIRS[@]}"; do
        [ -n "$dir" ] && [ -d "$dir" ] || continue
        [ -z "${seen[$dir]:-}" ] || continue
        seen[$dir]=1
        while IFS= read -r -d '' file; do
            while IFS=$'\t' read -r message where; do
                [ -n "$message" ] || continue
                report_check_expected "$message" "$file" && continue
                echo "unexpected report in ${file#"$dir"/}: $(echo "$message" | cut -c1-300)${where:+ (at $where)}"
                found=1
            done <<< "$(report_check_messages "$file" | sort -u)"
        done < <(find "$dir" -name 'Assert!.txt' -type f -print0 2> /dev/null)
        while IFS= read -r -d '' file; do
            echo "leak report ${file#"$dir"/}: $(grep -av '^\s*$' "$file" | head -n 4 | cut -c1-200 | tr '\n' '|')"
            found=1
        done < <(find "$dir" -name 'Memleaks.txt' -type f -print0 2> /dev/null)
        while IFS= read -r -d '' file; do
            while IFS= read -r message; do
                report_check_expected "$message" && continue
                echo "standard error ${file#"$dir"/}: $(echo "$message" | cut -c1-300)"
                found=1
            done < <(grep -aE 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|Failed to send data|not from the server' "$file" | sort -u | head -n 5)
        done < <(find "$dir" \( -name 'err' -o -name 'err_*' -o -name '*.err' \) -type f -print0 2> /dev/null)
    done
    return "$found"
}

# Ends the servers (and clients) this shell still runs, as an operator's quit does, and waits
# for them to write their last reports.
report_check_stop_children() {
    local pids pid end
    pids="$(jobs -p)"
    [ -n "$pids" ] || return 0
    for pid in $pids; do kill -TERM "$pid" 2> /dev/null; done
    end=$((SECONDS + 30))
    for pid in $pids; do
        while kill -0 "$pid" 2> /dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
    done
}

# For a failed test, what its servers left that says how they ended, read before the test's own
# clean-up removes their folders: the end of each standard error (a sanitizer's report, a crash
# line) and every quit a signal asked, with the signal and its sender ("Quit asked by signal ...
# from process N", from each server's dedicated_console.txt). The quits the check's own stop
# asked come from this test's shell.
report_check_show_ends() { # status
    local dir file shown=0
    local -A seen=()
    [ "$1" -ne 141 ] || echo "(the test ended on SIGPIPE: it wrote to a server's console that no longer read it)"
    for dir in "${WORK:-}" "${WORK_ROOT:-}" "${REPORT_CHECK_DIRS[@]}"; do
        [ -n "$dir" ] && [ -d "$dir" ] || continue
        [ -z "${seen[$dir]:-}" ] || continue
        seen[$dir]=1
        while IFS= read -r -d '' file; do
            grep -aF "Quit asked by signal" "$file" 2> /dev/null | tr -d '\r' | sed "s|^|${file#"$dir"/}: |" | cut -c1-240
        done < <(find "$dir" -name 'dedicated_console.txt' -type f -print0 2> /dev/null)
        while IFS= read -r -d '' file; do
            [ -s "$file" ] && [ "$shown" -lt 6 ] || continue
            shown=$((shown + 1))
            echo "--- the last lines of ${file#"$dir"/} (standard error):"
            grep -av '^\s*$' "$file" | tail -n 20 | cut -c1-240
            echo "---"
        done < <(find "$dir" \( -name 'err' -o -name 'err_*' -o -name '*.err' \) -type f -print0 2> /dev/null)
    done
    echo "(this test's shell was process $$)"
}

report_check_on_exit() {
    local rc=$? findings
    trap - EXIT
    report_check_stop_children
    [ "$rc" -eq 0 ] || report_check_show_ends "$rc"
    if ! findings="$(report_check_findings)"; then
        if [ "${REPORT_CHECK:-${REPORT_CHECK_TEST_DEFAULT:-$REPORT_CHECK_DEFAULT}}" != on ]; then
            [ -z "${REPORT_CHECK_LOG:-}" ] || printf '%s: %s\n' "$(basename "$0")" "$findings" >> "$REPORT_CHECK_LOG"
            printf 'report check: %s\n' "$findings"
        else
            printf 'FAIL: the server wrote what nobody expects:\n%s\n' "$findings"
            [ "$rc" -ne 0 ] || rc=1
        fi
    fi
    [ -z "$REPORT_CHECK_PREVIOUS" ] || eval "$REPORT_CHECK_PREVIOUS"
    exit "$rc"
}

# Takes over the EXIT trap set so far: its command runs after the check. A test that sets its
# trap after sourcing this file calls it once more.
report_check_trap() {
    local current
    current="$(trap -p EXIT)"
    if [ -n "$current" ]; then
        eval "set -- $current"
        [ "$3" = report_check_on_exit ] || REPORT_CHECK_PREVIOUS="$3"
    fi
    trap report_check_on_exit EXIT
}
report_check_trap
