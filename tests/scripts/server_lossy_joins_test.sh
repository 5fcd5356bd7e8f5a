#!/bin/bash
# Joins over a lossy network on the real server binary. In each run a server of its own hosts
# TestLevel1 for two test clients: b reaches the game port through the lossy relay
# (tests/scripts/lib/lossy_relay.py, seeded, dropping and reordering a share of the datagrams
# each way), a connects directly; then "Dedicated.StartMatch". 20 runs drop 10 % (and reorder
# 5 %), 10 runs drop 20 % (and reorder 10 %), each with a fixed seed, among them seeds whose
# lost datagrams once left the match unstarted for both players. In every run either both
# players get the match start within 15 s of the start, or the join that cannot finish ends:
# the console says that the player was lost because its join did not finish, within its bound
# (30 s after its GUID), and the other player's match starts at once. One more run, without
# loss, has b hold back its connected claim for a minute: its join is ended so, and b is told
# why (KELTO_NDR_TIMEOUT, 11).
# Runs go side by side (WORKERS, 3 by default), each with its own ports, log folder and data
# folder.
# Usage: server_lossy_joins_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LOSSY_JOINS_TEST_INNER:-}" ]; then
    SERVER_LOSSY_JOINS_TEST_INNER=1 exec timeout 900 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
RELAY="$SOURCE/tests/scripts/lib/lossy_relay.py"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lossy joins test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lossy_joins_test.XXXXXX)"
WORKER_PIDS=()
cleanup() {
    for pid in "${WORKER_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    [ -n "${SERVER_LOSSY_JOINS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# "TestLevel1" reports its old and incomplete parts on purpose.
EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
# The player whose join did not finish leaves the lobby with it: its machine's lobby ends so.
EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with KELTO_NDR_TIMEOUT")

install_server "$SERVER" "$DATA" "$WORK"

# Seconds within which a match is to start, and within which a join that cannot finish is to
# end (its bound of 30 s counts from its GUID, which comes a few seconds after the start).
START_SECONDS=15
END_SECONDS=45
# The runs: name, loss, reorder, seed.
SEEDS_10="${SEEDS_10:-1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20}"
SEEDS_20="${SEEDS_20:-1 2 3 4 5 6 7 8 9 10}"
RUNS=()
for seed in $SEEDS_10; do RUNS+=("loss10_seed$seed 0.10 0.05 $seed"); done
for seed in $SEEDS_20; do RUNS+=("loss20_seed$seed 0.20 0.10 $seed"); done
# b holds its claim back longer than the bound.
RUNS+=("unfinished_join 0 0 0 --hold 60")
# Each run's two test clients are test clients to the report check (their folders are made in the runs).
for r in "${RUNS[@]}"; do REPORT_CHECK_CLIENT_DIRS+=("$WORK/${r%% *}/a" "$WORK/${r%% *}/b"); done
WORKERS="${WORKERS:-3}"

# The seconds since <t0> at which <file> first held <pattern>, or "-" (SECONDS-based).
seen_at() { # file pattern t0
    grep -qaF -- "$2" "$1" 2> /dev/null && echo $((SECONDS - $3)) || echo "-"
}
# The whole seconds, rounded up, from <t0ms> (this machine's clock in milliseconds) to when the
# server made a client's match start, by its stamp (--sent-times): however late the client or
# this script read it. What the script saw (<seen>) when the client has no stamped update.
started_after() { # file t0ms seen
    local made
    made="$(server_made_at "$1" " id 32862 ")"
    [ -n "$made" ] && echo $(((made - $2 + 999) / 1000)) || echo "$3"
}

# One run; writes one line to <run>/result: "started A B", "ended LINE A" or "stalled A B LINE",
# the seconds after the start at which the server made a's and b's match start and the console
# line came.
one_run() { # name loss reorder seed [options of b]
    local name="$1" loss="$2" reorder="$3" seed="$4" run="$WORK/$1"
    shift 4
    local fd pids=() relay_port t0 t0ms ta="-" tb="-" tl="-" lost="its join did not finish"
    mkdir -p "$run/a" "$run/b" "$run/logs" "$run/data"
    hold_game_port
    mkfifo "$run/in"
    XDG_DATA_HOME="$run/data" ./bin/talmor_server "-port=$GAME_PORT" "-logdir=$run/logs" < "$run/in" > "$run/out" 2> "$run/err" &
    pids+=($!)
    exec {fd}> "$run/in"
    printf '%s\n' "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host" >&"$fd"
    if wait_for 60 "$run/out" "Hosting on UDP"; then
        read_hosted_ports "$run/out"
        python3 "$RELAY" "$GAME_PORT" --loss "$loss" --reorder "$reorder" --seed "$seed" --log "$run/relay.log" > "$run/relay.out" 2>&1 &
        pids+=($!)
        wait_for 10 "$run/relay.out" "relay port"
        relay_port="$(awk '/relay port/ { print $3; exit }' "$run/relay.out")"
        (cd "$run/b" && exec "$CLIENT" "$LOBBY_PORT" "$relay_port" 120 --slot 0 --sent-times "$@" > out 2> err) &
        pids+=($!)
        (cd "$run/a" && exec "$CLIENT" "$LOBBY_PORT" "$GAME_PORT" 120 --slot 1 --sent-times > out 2> err) &
        pids+=($!)
        if wait_all 40 " lobby name " "$run/a/out" "$run/b/out"; then
            t0ms="$(date +%s%3N)"
            printf '%s\n' "Dedicated.StartMatch" >&"$fd"
            t0=$SECONDS
            while [ $((SECONDS - t0)) -lt "$END_SECONDS" ]; do
                [ "$ta" = "-" ] && ta="$(seen_at "$run/a/out" " id 32862 " "$t0")"
                [ "$tb" = "-" ] && tb="$(seen_at "$run/b/out" " id 32862 " "$t0")"
                [ "$tl" = "-" ] && tl="$(plain < "$run/out" | grep -qaF "$lost" && echo $((SECONDS - t0)) || echo -)"
                [ "$ta" != "-" ] && { [ "$tb" != "-" ] || [ "$tl" != "-" ]; } && break
                sleep 0.2
            done
            # b hears why once its removal has reached it.
            [ "$tl" = "-" ] || wait_for 10 "$run/b/out" "game connection ended"
            # The starts as the server made them; the wait above only finds that they came.
            [ "$ta" = "-" ] || ta="$(started_after "$run/a/out" "$t0ms" "$ta")"
            [ "$tb" = "-" ] || tb="$(started_after "$run/b/out" "$t0ms" "$tb")"
            if [ "$ta" != "-" ] && [ "$tb" != "-" ]; then
                echo "started $ta $tb" > "$run/result"
            elif [ "$ta" != "-" ] && [ "$tl" != "-" ]; then
                echo "ended $tl $ta" > "$run/result"
            else
                echo "stalled $ta $tb $tl" > "$run/result"
            fi
        else
            echo "nojoin" > "$run/result"
        fi
    else
        echo "nohost" > "$run/result"
    fi
    printf 'Quit\n' >&"$fd" 2> /dev/null
    exec {fd}>&-
    for pid in "${pids[@]:1}"; do kill "$pid" 2> /dev/null; done
    # The server quits on its own; one that does not is ended.
    local end=$((SECONDS + 20))
    while kill -0 "${pids[0]}" 2> /dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
    kill "${pids[0]}" 2> /dev/null
    wait 2> /dev/null
}

for w in $(seq 0 $((WORKERS - 1))); do
    (
        for i in "${!RUNS[@]}"; do
            [ $((i % WORKERS)) -eq "$w" ] || continue
            # shellcheck disable=SC2086
            one_run ${RUNS[$i]}
        done
    ) &
    WORKER_PIDS+=($!)
done
wait "${WORKER_PIDS[@]}"
WORKER_PIDS=()

started=0
ended=0
for r in "${RUNS[@]}"; do
    name="${r%% *}"
    read -r outcome x y z < "$WORK/$name/result" 2> /dev/null || outcome="none"
    if [ "$name" = unfinished_join ]; then
        [ "$outcome" = ended ] || fail "$name: a join held back past its bound was not ended ($outcome $x $y $z)"
        grep -qaF "game connection ended reason 11" "$WORK/$name/b/out" ||
            fail "$name: b was not told that its join timed out: $(grep -a "game connection ended" "$WORK/$name/b/out")"
        guid_b="$(awk '$2 == "guid" { print $3; exit }' "$WORK/$name/b/out")"
        [ "$(plain < "$WORK/$name/out" | grep -caF "Player $guid_b lost (")" -eq 1 ] ||
            fail "$name: the console did not say once that b ($guid_b) was lost: $(plain < "$WORK/$name/out" | grep -aF " lost (")"
    fi
    case "$outcome" in
    started)
        started=$((started + 1))
        worst=$((x > y ? x : y))
        [ "$worst" -le "$START_SECONDS" ] ||
            fail "$name: the match started $worst s after Dedicated.StartMatch, not within $START_SECONDS s"
        ;;
    ended)
        ended=$((ended + 1))
        echo "$name: b's join did not finish; the console said so after $x s, a started after $y s"
        [ "$y" -le $((x + START_SECONDS)) ] ||
            fail "$name: a's match started $((y - x)) s after b's join was ended, not at once"
        ;;
    stalled)
        fail "$name: no match start for both and no console line within $END_SECONDS s (a: $x, b: $y)"
        ;;
    *)
        fail "$name: the run did not get to the match start ($outcome)"
        ;;
    esac
    if [ -n "${SERVER_LOSSY_JOINS_TEST_VERBOSE:-}" ] || [ "$outcome" != started ]; then
        echo "--- $name: $(cat "$WORK/$name/result" 2> /dev/null); relay dropped $(grep -c dropped "$WORK/$name/relay.log" 2> /dev/null) of $(wc -l < "$WORK/$name/relay.log" 2> /dev/null)"
    fi
done
echo "$started runs started, $ended ended a join that could not finish, of ${#RUNS[@]}"

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES failure(s)"; exit 1; }
echo "server lossy joins test passed"
