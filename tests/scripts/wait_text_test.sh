#!/bin/bash
# The script tests' waits on a log (wait_for, wait_for_match, wait_server_stamp_reached in
# tests/scripts/lib/server_answers.sh) read only what the log gained since their last look
# (tests/scripts/lib/wait_text.py), yet answer as the whole file read through plain() and
# grep -c would: bells and carriage returns end lines, colour codes go, a count is of lines;
# and a line, a colour code or a text that arrives in pieces over several looks is still
# read whole.
# Usage: wait_text_test.sh [anything: the arguments every script test is given]
set -u
command -v python3 > /dev/null || { echo "wait text test skipped: no python3"; exit 0; }
WORK="$(mktemp -d /tmp/wait_text_test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
LIB="$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)"

# The answer of the whole-file pipe the waits stand for: 0 when found.
whole_file() { # F|E file pattern count
    [ "$(plain 2> /dev/null < "$2" | grep -ca"$1" -- "$3")" -ge "$4" ]
}

# Each case: printf-format of the file, mode, pattern, count, whether it is found (1) or not (0).
CASES=(
    'Match ending.\n|F|Match ending.|1|1'
    'Match ending.\nMatch ending.\n|F|Match ending.|3|0'
    # A count is of lines, not of occurrences.
    'Match ending. Match ending.\n|F|Match ending.|2|0'
    # Bells and carriage returns end lines.
    'Match ending.\aMatch ending.\rMatch ending.|F|Match ending.|3|1'
    # Colour codes go, also inside the text waited for; a dot is only a dot.
    'Match \033[1;32mending\033[0m.\n|F|Match ending.|1|1'
    'Match endingX\n|F|Match ending.|1|0'
    # A line without its newline yet is a line.
    '> DVS.CollapseEnabled\n> DVS.CollapseEnabled|F|> DVS.CollapseEnabled|2|1'
    # Text on both sides of a carriage return is not one line.
    'Match end\ring.\n|F|Match ending.|1|0'
    # Other bytes, NULs among them, are read as they are.
    'a\000b Match ending.\n\377\n|F|Match ending.|1|1'
    'a\000b\n|F|ab|1|0'
    'create id 12 class 32778 size 80 from 7 \n|E|create id [0-9]+ class 32778 size [0-9]+ from 7 |1|1'
    '[Dd]ropped\nDropped x\ndropped y\n|E|[Dd]ropped [a-z]|2|1'
    '[Dd]ropped\nDropped x\ndropped y\n|F|[Dd]ropped|2|0'
    '|F|x|1|0'
)
for case in "${CASES[@]}"; do
    IFS='|' read -r content mode pattern count found <<< "$case"
    # shellcheck disable=SC2059
    printf "$content" > "$WORK/log"
    whole_file "$mode" "$WORK/log" "$pattern" "$count"
    old=$((! $?))
    wait_for_grep "$mode" 0 "$WORK/log" "$pattern" "$count"
    new=$((! $?))
    [ "$old" = "$found" ] || fail "the whole-file pipe answered $old, not $found, for '$case'"
    [ "$new" = "$found" ] || fail "the wait answered $new, not $found, for '$case'"
done
wait_for 0 "$WORK/no such file" "x" && fail "a wait found text in a file that is not there"

# The file grows between looks: each look ("sleep") appends the next piece, and the wait must
# answer after the look that completes what it waits for, not before and not never.
grows() { # mode pattern count|until expected-looks pieces...
    python3 - "$LIB" "$WORK/grown" "$@" << 'EOF'
import sys
sys.path.insert(0, sys.argv[1])
import wait_text
path, mode, pattern, count, expected = sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6])
pieces = [p.encode().decode("unicode_escape").encode("latin-1") for p in sys.argv[7:]]
open(path, "wb").close()
looks = 0
def look(_seconds):
    global looks
    looks += 1
    if looks > len(pieces):
        raise SystemExit("the wait went on after the last piece (%d looks)" % looks)
    with open(path, "ab") as f:
        f.write(pieces[looks - 1])
wait_text.time.sleep = look
arguments = ["wait_text.py", mode, "3600", path, pattern] + ([count] if mode != "S" else [])
if mode == "S":
    arguments[4] = count
rc = wait_text.main(arguments)
if rc != 0 or looks != expected:
    raise SystemExit("answered %d after %d looks, not 0 after %d" % (rc, looks, expected))
EOF
}
grows F "Match ending." 1 3 "Match " "end" "ing." ||
    fail "a text written in three pieces was not found once whole"
grows F "Match ending." 2 3 "Match ending.\nMatch" " ending" "." ||
    fail "the second line holding the text was not counted once whole"
grows F "Match ending." 1 3 "Match \033" "[1;3" "2mending." ||
    fail "a colour code written in pieces was not taken out"
grows F "Match ending." 2 3 "Match ending." "\r" "Match ending.\a" ||
    fail "a carriage return written after its line did not end it"
grows F "Match ending." 2 3 "Match ending." "Match ending.\n" "Match ending.\n" ||
    fail "one line written in two pieces counted twice, or not at all"
grows E "from [0-9]+ to 1 " 1 2 "x from 12" "3 to 1 \n" ||
    fail "a regular expression across two pieces was not matched"
# The server's stamp: a line whose last-but-one field is "sent", its last the number.
grows S "" 12.5 2 "a sent 12.4\nb sent 1" "2.5" "\n" ||
    fail "the stamp reached was not seen once written whole"
grows S "" 12.5 2 "a sent 13 x\nsent\n" "b sent 12.50\n" ||
    fail "a stamp not last on its line, or a line too short, was taken"

# A log longer than one read is read in pieces within one look: a line cut by a piece's end is
# whole before it is matched ("foo$" holds for the piece "xfoo" but not for the line "xfoobar").
printf 'xfoobar\nab\033[1mcd\nyy foo\n%.0s' 1 2 3 > "$WORK/long"
printf 'tail foo' >> "$WORK/long"
printf 'xfoobar\n' > "$WORK/cut"
for case in 'long|E|foo$|4|1' 'long|E|foo$|5|0' 'long|F|abcd|3|1' 'long|F|abcd|4|0' 'long|F|foo|7|1' 'long|F|foo|8|0' \
    'cut|E|foo$|1|0'; do
    IFS='|' read -r file mode pattern count found <<< "$case"
    whole_file "$mode" "$WORK/$file" "$pattern" "$count"
    [ $((! $?)) = "$found" ] || fail "the whole-file pipe answered otherwise than $found for '$case'"
    python3 - "$LIB" "$WORK/$file" "$mode" "$pattern" "$count" "$found" << 'EOF2' || fail "a wait reading in pieces answered otherwise than the whole file for '$case'"
import sys
sys.path.insert(0, sys.argv[1])
import wait_text
wait_text.READ_BYTES = 4
found = wait_text.main(["wait_text.py", sys.argv[3], "0", sys.argv[2], sys.argv[4], sys.argv[5]]) == 0
sys.exit(0 if found == (sys.argv[6] == "1") else 1)
EOF2
done

[ "$FAILURES" -eq 0 ] && echo "wait text test passed"
exit "$FAILURES"
