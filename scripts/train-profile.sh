#!/usr/bin/env bash
# Usage: scripts/train-profile.sh <instrumented build folder>
# Runs the instrumented server (a build made with -DKELTO_PROFILE_GENERATE) through what a hosted
# server spends its frames on, so that its profile can optimise the release build: the default
# level "Quarry" and the 32-soldier "TestLevel84" are each hosted for two test clients that fight
# the soldiers ("--wound") for a while. The server writes its profile when it ends; the test
# clients, built from the same objects, write theirs elsewhere, so that the client's side of the
# code does not count. Exit status 0 when both matches played and the server ended.
set -u
build="$(realpath "${1:?usage: $0 <instrumented build folder>}")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PLAY_SECONDS="${KELTO_TRAIN_SECONDS:-40}"
. "$root/tests/scripts/lib/server_answers.sh"
PEER="$root/tests/scripts/lib/lobby_peer.py"
CLIENT="$build/tests/talmor_test_client"
[ -x "$build/talmor_server" ] && [ -x "$CLIENT" ] || { echo "no server or test client in $build" >&2; exit 2; }

TRAIN_WORK="$(mktemp -d /tmp/talmor_train.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    rm -rf "$TRAIN_WORK"
}
trap cleanup EXIT

play() { # level
    WORK="$TRAIN_WORK/$1"
    OUT="$WORK/out"
    mkdir -p "$WORK"
    install_server "$build/talmor_server" "$(dirname "$build")" "$WORK"
    start_server_on_pipe
    host_level 2 "$1"
    CLIENT_SECONDS=$((PLAY_SECONDS + 120))
    GCOV_PREFIX="$WORK/client_profile" start_client a --wound
    GCOV_PREFIX="$WORK/client_profile" start_client b --wound
    wait_joined a b
    type_lines "Dedicated.StartMatch"
    # START_MATCH reaches both clients once the level is loaded and they have joined it.
    wait_all 120 " id 32862 " "$WORK/a/out" "$WORK/b/out" || fail "the match on $1 did not start"
    sleep "$PLAY_SECONDS"
    end_clients
    # The server ends as on an operator's interrupt, and writes its profile on the way out.
    kill -TERM "$SERVER_PID"
    wait "$SERVER_PID" 2> /dev/null
    SERVER_PID=""
    exec 7>&-
}

for level in Quarry TestLevel84; do
    play "$level"
    [ "$FAILURES" -eq 0 ] || exit 1
done
echo "trained: Quarry and TestLevel84, $PLAY_SECONDS s of play each"
