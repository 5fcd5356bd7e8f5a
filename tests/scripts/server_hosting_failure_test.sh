#!/bin/bash
# A start of hosting that fails ends the server with a failing status and names the port it
# could not bind; switches the server does not know are named on standard error and the start
# goes on, while the ones it knows are taken, with or without their switch character; an
# application ID that is no whole number is refused as a bad port is.
# Usage: server_hosting_failure_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_HOSTING_FAILURE_TEST_INNER:-}" ]; then
    SERVER_HOSTING_FAILURE_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_hosting_failure_test.XXXXXX)"
HOLDER_PID=""
cleanup() {
    [ -n "$HOLDER_PID" ] && kill "$HOLDER_PID" 2> /dev/null
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# The port this test takes before the server can is the operator's mistake: the console names
# it, and no assertion report is written (the report check finds one).

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"

# Another program holds the game port the server is given.
hold_game_port
python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("0.0.0.0", int(sys.argv[1])))
print("bound", flush=True)
time.sleep(200)' "$GAME_PORT" > "$WORK/holder.out" &
HOLDER_PID=$!
wait_for 20 "$WORK/holder.out" "bound" || { fail "the port holder did not bind UDP $GAME_PORT"; exit 1; }

OUT="$WORK/taken.out"
printf 'Exec host.cfg\n' | timeout 120 ./bin/talmor_server "-port=$GAME_PORT" -logdir=taken_logs -bogus=1 --verbose \
    -prot=27016 -steamappid=abc > "$OUT" 2> "$WORK/taken.err"
rc=$?
[ "$rc" -ne 0 ] && [ "$rc" -ne 124 ] || fail "a hosting failure on a taken port ended with status $rc"
grep -qF "Cannot host: the lobby could not bind UDP port $GAME_PORT (in use?)." "$OUT" ||
    fail "the hosting failure does not name UDP port $GAME_PORT: $(grep -a "Cannot host" "$OUT")"
grep -qF "Failed to create server, auto quit in 10 seconds." "$OUT" || fail "the hosting failure did not say it quits"
grep -qF "Hosting on UDP" "$OUT" && fail "a hosting that failed was announced"
grep -qaF "Process finishing with Error Value" "$WORK/taken.err" "$WORK/taken_logs/Assert!.txt" 2> /dev/null &&
    fail "the failure the console named was followed by an assertion"
for switch in -bogus=1 --verbose -prot=27016; do
    grep -qF "talmor_server: unknown switch \"$switch\" ignored" "$WORK/taken.err" ||
        fail "the unknown switch $switch is not named on standard error"
done
grep -qF "Loaded and parsed config 'host.cfg'" "$OUT" || fail "the start did not go on past the unknown switches"
grep -qF "Invalid application ID abc on the command line (a whole number); the default is used." "$OUT" ||
    fail "-steamappid=abc is not named"
grep -qF "App ID = 0" "$OUT" || fail "-steamappid=abc was taken: $(grep -a "App ID" "$OUT")"
kill "$HOLDER_PID" 2> /dev/null
wait "$HOLDER_PID" 2> /dev/null
HOLDER_PID=""

# A negative application ID is refused as well, and known switches are not named, with or
# without their switch character: ip= is taken, as the "IP" command then says.
OUT="$WORK/appid.out"
printf 'IP 10.0.0.5\nQuit\n' |
    timeout 60 ./bin/talmor_server -logdir=appid_logs -steamappid=-5 -LanOnly ip=127.0.0.1 > "$OUT" 2> "$WORK/appid.err"
rc=$?
[ "$rc" -eq 0 ] || fail "a start with -steamappid=-5 and Quit ended with $rc"
grep -qF "Invalid application ID -5 on the command line (a whole number); the default is used." "$OUT" ||
    fail "-steamappid=-5 is not named"
grep -qF "unknown switch" "$WORK/appid.err" && fail "a known switch was named unknown: $(grep -a "unknown switch" "$WORK/appid.err")"
grep -qxF "IP command ignored; already set to 127.0.0.1 on command line" "$OUT" ||
    fail "ip=127.0.0.1 was not taken: $(grep -a "IP" "$OUT")"

[ "$FAILURES" -eq 0 ] || exit 1
echo "server_hosting_failure_test: all checks passed"
