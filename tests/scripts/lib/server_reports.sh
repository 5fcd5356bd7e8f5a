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
# output, and appended to REPORT_CHECK_LOG when that is set). Without REPORT_CHECK the default
# below holds: "report" until every script test passes with the check on, then "on". A test
# whose servers write nothing unexpected is guarded meanwhile by its own default, set before
# its servers quit:
#
#     REPORT_CHECK_TEST_DEFAULT=on
REPORT_CHECK_DEFAULT=report
REPORT_CHECK_README="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/README.md"
[ -n "${EXPECTED_REPORTS+x}" ] || EXPECTED_REPORTS=()
[ -n "${EXPECTED_CLIENT_REPORTS+x}" ] || EXPECTED_CLIENT_REPORTS=()
[ -n "${REPORT_CHECK_CLIENT_DIRS+x}" ] || REPORT_CHECK_CLIENT_DIRS=()
[ -n "${REPORT_CHECK_DIRS+x}" ] || REPORT_CHECK_DIRS=()
REPORT_CHECK_PREVIOUS=""

# The README's expected reports as shell patterns ("%d" and the other conversions match anything).
report_check_readme_patterns() {
    awk '/^### Reports at / { on = 1; next } /^##/ { on = 0 } on && /^- "/' "$REPORT_CHECK_README" 2> /dev/null |
        sed -E 's/^- "//; s/"(:.*)?$//' |
        sed -E 's/[][*?\\]/\\&/g; s/%[-0-9.]*[a-zA-Z]/*/g'
}

# Every report message of one "Assert!.txt", one a line: the text between the "Assertion
# failed" line and the source file, joined.
report_check_messages() { # Assert!.txt
    awk '{ sub(/^[ \t]+/, ""); sub(/[ \t\r]+$/, "") }
         /^Assertion failed/ { on = 1; text = ""; next }
         on && /^Source file:/ { print text; on = 0; next }
         on && $0 != "" { text = text (text == "" ? "" : " ") $0 }' "$1" |
        sed -E 's/ \([0-9]+ more not shown\)$//'

}

report_check_expected() { # message [file]
    local pattern entry dir
    while IFS= read -r pattern; do
        # shellcheck disable=SC2053
        [[ "$1" == $pattern ]] && return 0
    done <<< "$(report_check_readme_patterns)"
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
            while IFS= read -r message; do
                [ -n "$message" ] || continue
                report_check_expected "$message" "$file" && continue
                echo "unexpected report in ${file#"$dir"/}: $(echo "$message" | cut -c1-300)"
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

report_check_on_exit() {
    local rc=$? findings
    trap - EXIT
    report_check_stop_children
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
