#!/bin/bash
# Game clients that join the game the moment the lobby says it has started, with one attempt
# each and no retry (the test client's --at-once), and confirm their loadouts the moment they
# have their GUIDs, before the server has loaded its level, are accepted: over ten seeded runs,
# each with a server of its own and "Dedicated.StartMatch" typed after a delay the seed draws,
# both clients get their GUIDs, the match start and both players' actors, and the server never
# runs out of connection objects.
# Usage: server_game_join_at_once_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_GAME_JOIN_AT_ONCE_TEST_INNER:-}" ]; then
    SERVER_GAME_JOIN_AT_ONCE_TEST_INNER=1 exec timeout 400 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/server_game_join_at_once_test.XXXXXX)"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${SERVER_GAME_JOIN_AT_ONCE_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")

install_server "$SERVER" "$DATA" "$WORK"

# The players' actors (class 32769, a game-made GUID) a client was given and still has.
player_actors() { # client output
    awk '$3 == "id" && $5 == "class" && $6 == 32769 && $9 == "from" && $10 >= 10000000 && $10 < 20000000 {
            if ($2 == "create" && ($4 == 152 || $4 == 153)) live[$10] = 1
            else if ($4 == 2) delete live[$10]
        }
        END { n = 0; for (g in live) n++; print n }' "$1"
}

for SEED in ${SEEDS:-1 2 3 4 5 6 7 8 9 10}; do
    RUN="$WORK/run$SEED"
    mkdir -p "$RUN/a" "$RUN/b"
    rm -rf "$WORK"/logfiles*
    RANDOM=$SEED
    DELAY_MS=$((RANDOM % 400))
    start_server_on_pipe "$RUN" "$RUN/out"
    PIDS=("$SERVER_PID")
    printf '%s\n' "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host" >&7
    if ! wait_all 30 "Hosting on UDP" "$RUN/out"; then
        fail "seed $SEED: the server did not host"
        exec 7>&-
        kill "$SERVER_PID" 2> /dev/null
        wait
        continue
    fi
    read_hosted_ports "$RUN/out"
    for c in a b; do
        # The clients' lifetime and the waits below only bound a hang: a loaded machine can take
        # most of a minute to start two clients or to load the level.
        (cd "$RUN/$c" && exec "$CLIENT" "$LOBBY_PORT" "$GAME_PORT" 150 --at-once > out 2> err) &
        PIDS+=($!)
    done
    wait_all 60 " lobby name " "$RUN/a/out" "$RUN/b/out" || fail "seed $SEED: the clients did not join the lobby"
    sleep "$(printf '%d.%03d' $((DELAY_MS / 1000)) $((DELAY_MS % 1000)))"
    printf '%s\n' "Dedicated.StartMatch" >&7
    wait_all 120 " id 32862 " "$RUN/a/out" "$RUN/b/out" ||
        fail "seed $SEED (start after $DELAY_MS ms): a client did not get the match start"
    for c in a b; do
        # It confirmed before anything of the level reached it.
        [ "$(grep -aE " (loadout sent|create id )" "$RUN/$c/out" | head -1 | awk '{ print $2 }')" = loadout ] ||
            fail "seed $SEED: client $c did not confirm its loadout before its create messages"
        end=$((SECONDS + 10))
        while [ "$(player_actors "$RUN/$c/out")" -lt 2 ] && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
        [ "$(player_actors "$RUN/$c/out")" -eq 2 ] ||
            fail "seed $SEED: client $c was given $(player_actors "$RUN/$c/out") players' actors, not two"
    done
    for c in a b; do
        grep -qa "game connection failed" "$RUN/$c/out" &&
            fail "seed $SEED: client $c was refused: $(grep -a "game connection failed" "$RUN/$c/out")"
        [ "$(grep -ac " game network started" "$RUN/$c/out")" -eq 1 ] ||
            fail "seed $SEED: client $c did not join with one attempt"
        grep -qa " guid 100[12]" "$RUN/$c/out" || fail "seed $SEED: client $c got no GUID"
    done
    grep -qaF "Cannot create any more connections" logfiles/debugger_output.txt &&
        fail "seed $SEED: the server ran out of connection objects"
    printf 'Quit\n' >&7
    exec 7>&-
    for pid in "${PIDS[@]:1}"; do kill "$pid" 2> /dev/null; done
    wait
    PIDS=()
done

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s); work folder $WORK"; exit 1; }
echo "server game join at once test passed"
