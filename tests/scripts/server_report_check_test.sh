#!/bin/bash
# The script tests' report check itself (tests/scripts/lib/server_reports.sh), switched on: a
# probe test that starts a server and ends passes when the server wrote only the README's
# expected reports, and fails, naming the report, when the real server was made to write one
# nobody expects (a damaged level list); it passes again when the probe names that report as one
# it provokes. A probe whose own default is on is failed by that report without REPORT_CHECK
# set. A report allowed in the test clients' logs passes in a client's folder and fails the
# probe in any other. A stand-in server that leaves a "Memleaks.txt", or a sanitizer error on
# its standard error, fails the probe too. The probe leaves its server running: the check ends
# it and waits for its last reports.
# Usage: server_report_check_test.sh <path of talmor_server>
set -u

if [ -z "${SERVER_REPORT_CHECK_TEST_INNER:-}" ]; then
    SERVER_REPORT_CHECK_TEST_INNER=1 exec timeout 300 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

# Not WORK or WORK_ROOT: these folders hold the probes' findings on purpose, and this test's own
# check does not look at them.
PROBES="$(mktemp -d /tmp/server_report_check_test.XXXXXX)"
trap 'rm -rf "$PROBES"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# A probe test: sources the check, starts <server> in <work> (which the check reads) with
# standard input open and returns at once, as a test whose server is still running does.
PROBE="$PROBES/probe.sh"
cat > "$PROBE" << EOF
set -u
WORK="\$1"
shift
EXPECTED_REPORTS=("\$@")
. "$SOURCE/tests/scripts/lib/server_reports.sh"
[ -z "\${PROBE_TEST_DEFAULT:-}" ] || REPORT_CHECK_TEST_DEFAULT="\$PROBE_TEST_DEFAULT"
# A client's report, allowed in the test client folder "a" alone.
[ -z "\${PROBE_CLIENT_REPORT:-}" ] || { EXPECTED_CLIENT_REPORTS=("\$PROBE_CLIENT_REPORT"); REPORT_CHECK_CLIENT_DIRS=("\$WORK/a"); }
cd "\$WORK" || exit 1
rm -f in out err
mkfifo in
./bin/talmor_server < in > out 2> err &
exec 7> in
wait_started=\$((SECONDS + 60))
until grep -qaF "Network ID" out 2> /dev/null || [ "\$SECONDS" -ge "\$wait_started" ]; do sleep 0.1; done
exit 0
EOF
# Runs the probe on <work> with the check on; its output goes to <work>/probe_out.
probe() { # work [expected reports...]
    local work="$1"
    shift
    REPORT_CHECK=on bash "$PROBE" "$work" "$@" > "$work/probe_out" 2>&1
}

real_server() { # work
    install_server "$SERVER" "$DATA" "$1" > /dev/null
    cd "$PROBES" || exit 1
}

# A healthy start writes no report.
real_server "$PROBES/healthy"
probe "$PROBES/healthy" ||
    fail "a healthy start failed the check: $(cat "$PROBES/healthy/probe_out")"
grep -aA2 "Assertion failed" "$PROBES/healthy/logfiles/Assert!.txt" 2> /dev/null &&
    fail "a healthy start wrote a report"

# A report in a test client's log passes as that client's expected report, and fails anywhere else.
for folder in a b; do
    rm -rf "$PROBES/healthy/logfiles" "$PROBES/healthy/a" "$PROBES/healthy/b"
    mkdir -p "$PROBES/healthy/$folder/logfiles"
    printf 'Assertion failed: \nNo line specified\nSource file: kelto_dialogue_system.cpp\n' \
        > "$PROBES/healthy/$folder/logfiles/Assert!.txt"
    if PROBE_CLIENT_REPORT="No line specified" probe "$PROBES/healthy"; then
        [ "$folder" = a ] || fail "a client's expected report passed outside the client's folder"
    else
        [ "$folder" = b ] || fail "a client's expected report failed the check: $(cat "$PROBES/healthy/probe_out")"
    fi
done
rm -rf "$PROBES/healthy/a" "$PROBES/healthy/b"

# A level list with a chunk no reader knows: the real server reports it at start.
real_server "$PROBES/damaged"
python3 - "$PROBES/damaged/DLCData/levels.mdat" << 'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
open(path, "wb").write(data[:-4] + b"ABCD" + (8).to_bytes(4, "little") + data[-4:])
PY
probe "$PROBES/damaged" && fail "an unexpected report passed the check"
grep -qaF "unexpected report in logfiles/Assert!.txt: ERROR: Unknown chunk type 'ABCD'." \
    "$PROBES/damaged/probe_out" ||
    fail "the check did not name the unexpected report: $(head -c 600 "$PROBES/damaged/probe_out")"
# A test whose own default is on is failed by it when REPORT_CHECK is not set.
rm -rf "$PROBES/damaged/logfiles"
env -u REPORT_CHECK PROBE_TEST_DEFAULT=on bash "$PROBE" "$PROBES/damaged" > "$PROBES/damaged/probe_out" 2>&1 &&
    fail "an unexpected report passed a test whose own default is on"
grep -qaF "unexpected report in logfiles/Assert!.txt: ERROR: Unknown chunk type 'ABCD'." \
    "$PROBES/damaged/probe_out" ||
    fail "the test's own default did not name the report: $(head -c 600 "$PROBES/damaged/probe_out")"
rm -rf "$PROBES/damaged/logfiles"
probe "$PROBES/damaged" "Unknown chunk type 'ABCD'" "when loading DLC Assets" \
    "Platform_ReadData() failed on file DLCData/levels.mdat" ||
    fail "reports the probe provokes on purpose failed the check: $(cat "$PROBES/damaged/probe_out")"

# Stand-in servers: one that writes a leak report as it quits (as the server writes its own at
# exit, so the check has to end it and wait), one whose standard error has a sanitizer error.
stand_in() { # work lines-of-the-stand-in
    mkdir -p "$1/bin"
    printf '#!/bin/bash\n%s\necho " Network ID   - 54"\nwhile :; do sleep 0.1; done\n' "$2" > "$1/bin/talmor_server"
    chmod +x "$1/bin/talmor_server"
}
stand_in "$PROBES/leaking" \
    'trap '"'"'mkdir -p logfiles; printf "Memory leaks:\n  48 bytes at kelto_collisionfx_system.cpp @ 180\n" > logfiles/Memleaks.txt; exit 0'"'"' TERM'
probe "$PROBES/leaking" && fail "a leak passed the check"
grep -qaF "leak report logfiles/Memleaks.txt: Memory leaks:|  48 bytes at kelto_collisionfx_system.cpp @ 180|" \
    "$PROBES/leaking/probe_out" ||
    fail "the check did not show the leak report: $(head -c 600 "$PROBES/leaking/probe_out")"
stand_in "$PROBES/sanitized" 'echo "==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x1" >&2'
probe "$PROBES/sanitized" && fail "a sanitizer error passed the check"
grep -qaF "standard error err: ==1==ERROR: AddressSanitizer: heap-use-after-free" \
    "$PROBES/sanitized/probe_out" || fail "the check did not show the sanitizer error"

[ "$FAILURES" -eq 0 ] || exit 1
echo "server report check test passed"
