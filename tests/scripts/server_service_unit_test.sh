#!/bin/bash
# The service unit (docs/talmor-server.service) run as systemd runs it: its ExecStart, as an
# unprivileged user without a home folder, in a checkout that user cannot write, with the folders
# the unit names (RuntimeDirectory, StateDirectory, LogsDirectory) made for that user, its
# Environment, standard input /dev/null and its output into a pipe (the journal). Here "/" of
# those folders is a folder of the test's own, and the checkout a copy holding the test's server.
# The server hosts, answers a line written to the FIFO, keeps its ban list and logs where the
# unit's header says, writes nothing into the checkout, and SIGTERM ends it with 0; the next start
# keeps the first run's logs beside the new ones.
# Usage: server_service_unit_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_SERVICE_UNIT_TEST_INNER:-}" ]; then
    SERVER_SERVICE_UNIT_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
UNIT="$SOURCE/docs/talmor-server.service"
# The unit's user: any unprivileged one without a home folder stands for it.
UNIT_UID=65534
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv > /dev/null; then
    echo "server service unit test skipped: becoming another user needs root and setpriv"
    exit 0
fi

WORK="$(mktemp -d /tmp/server_service_unit_test.XXXXXX)"
SERVER_PID=""
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

# The checkout: run-fifo.sh and the server where it looks for it, with the data beside it; all of
# it the builder's (root's), readable by everyone.
CHECKOUT="$WORK/checkout"
mkdir -p "$CHECKOUT/scripts"
cp "$SOURCE/scripts/run-fifo.sh" "$CHECKOUT/scripts/"
install_server "$SERVER" "$DATA" "$CHECKOUT/build"
unset XDG_DATA_HOME
mkdir -p "$CHECKOUT/build/release"
ln "$CHECKOUT/build/bin/talmor_server" "$CHECKOUT/build/release/talmor_server" 2> /dev/null ||
    cp "$CHECKOUT/build/bin/talmor_server" "$CHECKOUT/build/release/talmor_server"
cp "$SOURCE/host.cfg" "$CHECKOUT/build/host.cfg"
chmod 755 "$WORK"
chmod -R a+rX "$CHECKOUT"
cd "$WORK" || exit 1

# What systemd makes from the unit: its folders, owned by the unit's user, and the unit's paths
# with "/" put at ROOT and /opt/talmor at the checkout.
ROOT="$WORK/root"
field() { sed -n "s/^$1=//p" "$UNIT" | head -n 1; }
for row in "RuntimeDirectory /run" "StateDirectory /var/lib" "LogsDirectory /var/log"; do
    read -r key base <<< "$row"
    name="$(field "$key")"
    [ -n "$name" ] || { fail "the unit names no $key"; exit 1; }
    mkdir -p "$ROOT$base/$name"
    chown "$UNIT_UID:$UNIT_UID" "$ROOT$base/$name"
done
map() { sed -e "s#/opt/talmor#$CHECKOUT#g" -e "s#\(^\|[ =]\)\(/run/\|/var/lib/\|/var/log/\)#\1$ROOT\2#g" <<< "$1"; }
read -r -a ENVIRONMENT <<< "$(map "$(field Environment)")"
read -r -a EXEC_START <<< "$(map "$(field ExecStart)")"
FIFO="$(map /run/talmor/console)"
LOGS="$(map /var/log/talmor/logs)"
BANS_FOLDER="$(map "/var/lib/talmor/TLMR dedicated server")"

touch "$WORK/before"
OUT="$WORK/journal"
: > "$OUT"
start_unit() {
    # A port of the test's own, so that test servers running beside this one find only theirs.
    hold_game_port
    setpriv --reuid="$UNIT_UID" --regid="$UNIT_UID" --clear-groups \
        env -i PATH="$PATH" HOME=/nonexistent LANG=C ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "${ENVIRONMENT[@]}" "${EXEC_START[@]}" "-port=$GAME_PORT" \
        < /dev/null > >(cat >> "$OUT") 2>&1 &
    SERVER_PID=$!
}
stop_unit() { # run
    kill -TERM "$SERVER_PID"
    wait "$SERVER_PID"
    local rc=$?
    SERVER_PID=""
    [ "$rc" -eq 0 ] || fail "$1: SIGTERM ended the unit's server with $rc"
}

start_unit
wait_for 60 "$OUT" "Hosting on UDP $GAME_PORT" || { fail "the unit's server did not host: $(tail -n 3 "$OUT")"; exit 1; }
[ -p "$FIFO" ] || fail "no console FIFO at $FIFO"
echo "Dedicated.MatchInfo" > "$FIFO"
wait_for 30 "$OUT" "Current Map:" || fail "a line written to the FIFO was not answered"
grep -qaF "No ban list file at $BANS_FOLDER/bans_$GAME_PORT.dat" "$OUT" ||
    fail "the ban list is not in the unit's state folder: $(grep -a "ban list" "$OUT")"
grep -qaF "Hosting on UDP" "$LOGS/dedicated_console.txt" || fail "the unit's log folder has no console log"
grep -qa $'\x1b' "$OUT" && fail "the journal got terminal sequences"
stop_unit "the first run"
written="$(find "$CHECKOUT" -newer "$WORK/before" | head -n 3)"
[ -z "$written" ] || fail "the unit's server wrote into the checkout: $written"

# A second start (a restart) keeps the first run's logs.
start_unit
wait_for 60 "$OUT" "Hosting on UDP $GAME_PORT" 2 || fail "the unit's server did not host again"
backups=("$(dirname "$LOGS")"/logfile_backups/logs_*)
[ -d "${backups[0]}" ] && grep -qaF "Dedicated.MatchInfo" "${backups[0]}/dedicated_console.txt" ||
    fail "the restart did not keep the first run's logs: ${backups[*]}"
stop_unit "the second run"

[ "$FAILURES" -eq 0 ] || exit 1
echo "server_service_unit_test: all checks passed"
