#!/bin/bash
# The commands of README.md as an operator runs them. Every line of the README's command blocks
# is one this test runs or one whose check it names; a command added to the README that no check
# runs fails here. Run here, as the README has them: the unattended start through
# scripts/run-fifo.sh (with a log directory, a game port and a FIFO of the test's own), the line
# written to its FIFO, the test client's line on the ports the server printed, and the
# "kill -TERM" that ends the server with status 0. "git pull" is the update whose kept host.cfg
# server_host_cfg_build_test.sh shows. Checked here: the host.cfg block is the host.cfg the build installs, the switches
# of the run-server.sh line are the README's switches, and .ci/run runs scripts/run-tests.sh. The
# two scripts themselves build and run everything (server_hosting_ports_test.sh runs "Exec
# host.cfg" at a prompt on the default ports).
# Usage: server_readme_commands_test.sh <talmor_server> <talmor_test_client>
set -u

if [ -z "${SERVER_README_COMMANDS_TEST_INNER:-}" ]; then
    SERVER_README_COMMANDS_TEST_INNER=1 exec timeout 240 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
README="$SOURCE/README.md"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_readme_commands_test.XXXXXX)"
SERVER_PID=""
CLIENT_PID=""
cleanup() {
    [ -z "$CLIENT_PID" ] || kill "$CLIENT_PID" 2> /dev/null
    [ -z "$SERVER_PID" ] || kill -9 "$SERVER_PID" 2> /dev/null
    [ -n "${SERVER_README_COMMANDS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
cp "$SOURCE/host.cfg" "$WORK/host.cfg"
# The ban list the hosted game server reads lives in the application-data folder.
export XDG_DATA_HOME="$WORK/appdata"

# The README's command blocks: lines indented by four spaces (list items continue by two).
COMMANDS="$WORK/commands"
awk '/^    [^ ]/ { sub(/^    /, ""); print }' "$README" > "$COMMANDS"
[ -s "$COMMANDS" ] || { fail "README.md shows no commands"; exit 1; }
# One line of each kind, to run below.
UNATTENDED="" FIFO_LINE="" KILL="" TEST_CLIENT=""
HOST_BLOCK=()
while IFS= read -r line; do
    case "$line" in
    "scripts/run-server.sh" | "scripts/run-server.sh "*)
        [ -x "$SOURCE/scripts/run-server.sh" ] || fail "scripts/run-server.sh is not there to run"
        for word in ${line#scripts/run-server.sh}; do
            switch="${word%%=*}"
            grep -qF -- "- \`$switch" "$README" || fail "the README runs the server with $switch, which its switches do not list"
        done ;;
    "scripts/run-tests.sh")
        grep -q 'scripts/run-tests.sh' "$SOURCE/.ci/run" || fail ".ci/run does not run scripts/run-tests.sh as the README says" ;;
    "Exec host.cfg") ;;
    "Password "* | "MapRotation.AddMap "* | "Dedicated.MaxPlayers "* | "Dedicated.Host")
        HOST_BLOCK+=("$line") ;;
    "scripts/run-fifo.sh "* | "nohup scripts/run-fifo.sh "*) UNATTENDED="$line" ;;
    "echo "*" > build/console") FIFO_LINE="$line" ;;
    "git pull") ;;
    "scripts/ban.sh -port=3658 add "* | "scripts/ban.sh -port=3658 remove "*)
        # server_ban_script_test.sh bans and unbans a joiner's ID with these lines.
        [ -x "$SOURCE/scripts/ban.sh" ] || fail "scripts/ban.sh is not there to run" ;;
    "kill -TERM <pid>"*) KILL="$line" ;;
    "build/release/tests/talmor_test_client "*) TEST_CLIENT="$line" ;;
    "KELTO_TARGET=talmor_test_client scripts/build.sh release")
        # The client alone, into the release folder the client's line names.
        grep -q 'KELTO_TARGET' "$SOURCE/scripts/build.sh" || fail "scripts/build.sh does not take KELTO_TARGET as the README says"
        grep -q 'add_executable(talmor_test_client' "$SOURCE/tests/CMakeLists.txt" ||
            fail "there is no talmor_test_client target for the README's build line"
        [ "$(basename "$(dirname "$CLIENT")")" = tests ] || fail "the test client is not built into the tests folder the README names" ;;
    *) fail "the README shows a command no check runs: $line" ;;
    esac
done < "$COMMANDS"

# The host.cfg block is the file, its optional password line aside.
SHOWN="$(for line in "${HOST_BLOCK[@]}"; do
    case "$line" in "Password "*"// optional"*) ;; *) printf '%s\n' "${line%%//*}" ;; esac
done | sed 's/[[:space:]]*$//')"
[ "$SHOWN" = "$(sed 's/[[:space:]]*$//' "$SOURCE/host.cfg")" ] ||
    fail "the README's host.cfg is not the file: $(printf '%s|' "$SHOWN") against $(tr '\n' '|' < "$SOURCE/host.cfg")"

# The unattended start, with this test's log directory and game port, from the server's folder.
[ -n "$UNATTENDED" ] && [ -n "$FIFO_LINE" ] && [ -n "$KILL" ] && [ -n "$TEST_CLIENT" ] ||
    { fail "the README lost its unattended start, its FIFO line, its kill or its test client line"; exit 1; }
hold_game_port
OUT="$WORK/server.out"
export TALMOR_SERVER="$WORK/bin/talmor_server" TALMOR_CONSOLE_FIFO="$WORK/console"
RUN="${UNATTENDED/scripts\/run-fifo.sh/$SOURCE/scripts/run-fifo.sh -port=$GAME_PORT}"
RUN="${RUN/-logdir=\/var\/log\/talmor/-logdir=$WORK/logs}"
RUN="${RUN/server.out/$OUT}"
[ "$RUN" != "$UNATTENDED" ] || fail "the unattended start names no server and log directory this test knows"
eval "$RUN"
SERVER_PID=$!
wait_for 90 "$OUT" "Hosting on UDP $GAME_PORT, lobby TCP " ||
    { fail "the unattended start did not host on UDP $GAME_PORT: $(plain < "$OUT" | tail -3)"; exit 1; }
kill -0 "$SERVER_PID" 2> /dev/null || fail "the server did not keep running after its first lines"
# A line written to the FIFO later reaches the console ("Dedicated.StartMatch" answers that no
# match can start without its players).
eval "${FIFO_LINE/build\/console/$WORK/console}"
TYPED="${FIFO_LINE#echo }"
wait_for 20 "$OUT" "> ${TYPED% > build/console}" || fail "the line written to the FIFO did not reach the console"
TCP="$(plain < "$OUT" | grep -aoE "^Hosting on UDP $GAME_PORT, lobby TCP [0-9]+" | awk '{ print $7 }')"
[ -f "$WORK/logs/dedicated_console.txt" ] || fail "the unattended start did not log into its -logdir"

# The test client's line, on the ports the server printed.
read -r -a WORDS <<< "$TEST_CLIENT"
[ "${#WORDS[@]}" -eq 4 ] || fail "the test client's line is not <lobby TCP port> <game UDP port> <seconds>: $TEST_CLIENT"
"$CLIENT" 2> "$WORK/usage" > /dev/null
grep -qF " <lobby TCP port> <game UDP port> <seconds>" "$WORK/usage" ||
    fail "the test client's usage line is not the README's order: $(head -1 "$WORK/usage")"
mkdir -p "$WORK/client"
(cd "$WORK/client" && exec "$CLIENT" "$TCP" "$GAME_PORT" "${WORDS[3]}" > out 2> err) &
CLIENT_PID=$!
wait_for 30 "$WORK/client/out" "lobby state Pre Game" || fail "the README's test client did not reach the lobby"
wait_for 10 "$WORK/client/out" " lobby name " || fail "the README's test client did not print the lobby's name"
kill "$CLIENT_PID" 2> /dev/null
wait "$CLIENT_PID" 2> /dev/null
CLIENT_PID=""

# The README's kill ends the server as "Quit" does, with status 0.
eval "${KILL/<pid>/$SERVER_PID}"
wait_for_exit_status() {
    local end=$((SECONDS + 60))
    while kill -0 "$SERVER_PID" 2> /dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
    wait "$SERVER_PID"
}
wait_for_exit_status
rc=$?
SERVER_PID=""
[ "$rc" -eq 0 ] || fail "the README's kill -TERM ended the server with status $rc"
grep -qaF "Bye!" "$OUT" || fail "the README's kill -TERM did not run Quit"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s); work folder $WORK"; exit 1; }
echo "server README commands test passed"
