#!/bin/bash
# Honest players over slow, lossy links on the real server binary. Each run hosts a level (co-op) in a
# server of its own, and its clients reach the game port through the test's delaying relay
# (tests/scripts/lib/lossy_relay.py: a fixed delay each way, 5 % of the datagrams lost, seeded); the
# lobby's TCP goes direct.
# - hits150, hits300 (150 and 300 ms each way), on Quarry: a --head client and a --zone-wound client, both
#   through the relay, shoot the soldiers (who walk to other cover once hit). The server refuses none
#   of their hit claims: a head claim whose zone the server's copy of the soldier shows where the
#   shooter's machine drew it is taken as a head shot, any other as a plain hit of the rifle. Both clients
#   name their gun as the game's shot does (the muzzle marker, the rifle's token), and each makes its
#   zone claims: the --head client head kills, the --zone-wound client head hits.
# - sprint150, sprint300, on TestLevel1 (no soldiers to down the runner while its route is down): a
#   --sprint 9,30 client (a full sprint, to and fro over 30 m) through the relay, beside a client that
#   stands at its start, direct. Five seconds of the server's play into the sprint the
#   route goes down for 15 s (every datagram either way lost) and comes back; the server goes on for
#   8 s more. The server refuses none of the sprinter's reports while its actor is on its feet (a
#   downed body's moves before its client knew are refused as a downed body's, another rule).
# Runs go two at a time (WORKERS), each with its own ports, log folder and data folder.
# Usage: server_lagged_links_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_LAGGED_LINKS_TEST_INNER:-}" ]; then
    SERVER_LAGGED_LINKS_TEST_INNER=1 exec timeout 900 bash "$0" "$@"
fi

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
RELAY="$SOURCE/tests/scripts/lib/lossy_relay.py"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
command -v python3 > /dev/null || { echo "server lagged links test skipped: no python3"; exit 0; }

WORK="$(mktemp -d /tmp/server_lagged_links_test.XXXXXX)"
WORKER_PIDS=()
cleanup() {
    for pid in "${WORKER_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
    [ -n "${SERVER_LAGGED_LINKS_TEST_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
# Quarry's soldiers shoot at the players, whose clients hold no hit reactions; a downed player's
# moves before it knew it was down are refused as a downed body's. "TestLevel1" reports its old and
# incomplete parts on purpose.
EXPECTED_REPORTS+=("PlayFlinch: Could not get the hit reaction blueprint" "has no current weapon"
    "(lying down)" "${TESTLEVEL1_REPORTS[@]}")
EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
REPORT_CHECK_TEST_DEFAULT=on

install_server "$SERVER" "$DATA" "$WORK"

CLIENT_SECONDS=180
# The runs: name, delay each way (ms), seed.
RUNS=("hits150 150 1" "hits300 300 2" "sprint150 150 3" "sprint300 300 4")
# LAGGED_LINKS_RUNS names the runs to make (all by default).
if [ -n "${LAGGED_LINKS_RUNS:-}" ]; then
    chosen=()
    for r in "${RUNS[@]}"; do [[ " $LAGGED_LINKS_RUNS " == *" ${r%% *} "* ]] && chosen+=("$r"); done
    RUNS=("${chosen[@]}")
fi
for r in "${RUNS[@]}"; do REPORT_CHECK_CLIENT_DIRS+=("$WORK/${r%% *}/a" "$WORK/${r%% *}/b"); done
WORKERS="${WORKERS:-2}"
START_MATCH=" id 32862 class 0 size 12 from "
END_LEVEL=" id 32774 class 0 size 16 from "

# One run; writes its findings to <run>/result, one line each: "ok TEXT" or "fail TEXT".
one_run() { # name delay seed
    local name="$1" delay="$2" seed="$3" run="$WORK/$1" fd pids=() relay_port actor refused shots plain heads wounds
    local kind="${name%%[0-9]*}" level=Quarry
    mkdir -p "$run/a" "$run/b" "$run/logs" "$run/data"
    : > "$run/result"
    note() { echo "$1 ${*:2}" | tr -d '\n' >> "$run/result"; echo >> "$run/result"; }
    [ "$kind" = sprint ] && level=TestLevel1
    hold_game_port
    mkfifo "$run/in"
    XDG_DATA_HOME="$run/data" ./bin/talmor_server "-port=$GAME_PORT" "-logdir=$run/logs" < "$run/in" > "$run/out" 2> "$run/err" &
    pids+=($!)
    exec {fd}> "$run/in"
    printf '%s\n' "Dedicated.MaxPlayers 2" "MapRotation.AddMap $level COOP" "Dedicated.Host" >&"$fd"
    if ! wait_for 60 "$run/out" "Hosting on UDP"; then
        note fail "$name: the server did not host"
    else
        read_hosted_ports "$run/out"
        local outage=()
        [ "$kind" = sprint ] && outage=(--outage "$run/outage:15")
        python3 "$RELAY" "$GAME_PORT" --loss 0.05 --seed "$seed" --delay-ms "$delay" "${outage[@]}" > "$run/relay.out" 2>&1 &
        pids+=($!)
        wait_for 10 "$run/relay.out" "relay port"
        relay_port="$(awk '/relay port/ { print $3; exit }' "$run/relay.out")"
        if [ "$kind" = hits ]; then
            (cd "$run/a" && exec "$CLIENT" "$LOBBY_PORT" "$relay_port" "$CLIENT_SECONDS" --slot 0 --sent-times --hits --head > out 2> err) &
            pids+=($!)
            (cd "$run/b" && exec "$CLIENT" "$LOBBY_PORT" "$relay_port" "$CLIENT_SECONDS" --slot 1 --sent-times --hits --zone-wound > out 2> err) &
            pids+=($!)
        else
            (cd "$run/a" && exec "$CLIENT" "$LOBBY_PORT" "$relay_port" "$CLIENT_SECONDS" --slot 1 --sent-times --sprint 9,30 > out 2> err) &
            pids+=($!)
            (cd "$run/b" && exec "$CLIENT" "$LOBBY_PORT" "$GAME_PORT" "$CLIENT_SECONDS" --slot 0 --sent-times > out 2> err) &
            pids+=($!)
        fi
        if ! wait_all 60 " lobby name " "$run/a/out" "$run/b/out"; then
            note fail "$name: the clients did not both join the lobby"
        else
            printf '%s\n' "Dedicated.StartMatch" >&"$fd"
            wait_all 90 "$START_MATCH" "$run/a/out" "$run/b/out" || note fail "$name: START_MATCH did not reach both clients"
            if [ "$kind" = hits ]; then
                # The fight runs to its end (every soldier dead, or the players down). A soldier
                # alone against players who heal about as fast as its rifle hurts them can hold the
                # match on (it did while the --head client left wounded soldiers be): the operator
                # then ends it.
                if ! wait_all 120 "$END_LEVEL" "$run/a/out" "$run/b/out"; then
                    printf '%s\n' "Dedicated.EndMatch" >&"$fd"
                    wait_all 30 "$END_LEVEL" "$run/a/out" "$run/b/out" || note fail "$name: the match did not end"
                fi
            else
                if wait_for 60 "$run/a/out" "sprint started"; then
                    wait_server_seconds 5 "$run/b/out"
                    : > "$run/outage"
                    wait_for 10 "$run/relay.out" "route down" || note fail "$name: the relay's route did not go down"
                    wait_for 40 "$run/relay.out" "route up" || note fail "$name: the relay's route did not come back"
                    wait_server_seconds 8 "$run/b/out"
                    grep -q "game connection ended" "$run/a/out" && note fail "$name: the sprinter's game connection ended"
                    # The sprint went on through the outage (100 reports are 10 s of it).
                    grep -q "sprint report 100" "$run/a/out" || note fail "$name: the sprinter did not run 10 s"
                else
                    note fail "$name: the sprinter did not start its run"
                fi
            fi
        fi
        printf '%s\n' "Quit" >&"$fd"
        exec {fd}>&-
        wait "${pids[0]}"
        if [ "$kind" = hits ]; then
            # Every hit claim taken: none refused (a note of the debug output), whatever the link held back.
            refused="$(grep -a "Victim damage request" "$run/logs/debugger_output.txt" 2> /dev/null | grep -a "refused" |
                head -3 | tr '\n' ' ')"
            [ -z "$refused" ] || note fail "$name: the server refused honest hit claims: $refused"
            shots="$(cat "$run/a/out" "$run/b/out" | grep -ac "fight shot victim")"
            [ "$shots" -gt 0 ] || note fail "$name: no shot was claimed"
            # The zone claims were made: the --head client's head kills and the --zone-wound client's head hits.
            heads="$(grep -ac "fight shot victim .* head kill$" "$run/a/out")"
            wounds="$(grep -ac "fight shot victim .* head$" "$run/b/out")"
            [ "$heads" -gt 0 ] || note fail "$name: the --head client claimed no head kill"
            [ "$wounds" -gt 0 ] || note fail "$name: the --zone-wound client claimed no head hit"
            plain="$(grep -ac "taken as a plain hit" "$run/logs/debugger_output.txt" 2> /dev/null)"
            [ -z "$refused" ] && note ok "$name: $shots shots claimed ($heads head kills, $wounds head hits), none" \
                "refused; zone claims taken as plain hits: ${plain:-0} (reports limited)"
        else
            actor="$(actor_of "$name/a")"
            # A body farther than the actor carries it since its last report (a note of the debug output).
            refused="$(grep -a "Player commands move actor $actor .*since its last report; dropped" "$run/logs/debugger_output.txt" \
                2> /dev/null | grep -av "(lying down)" | head -3 | tr '\n' ' ')"
            # The route back after the outage is taken as the way the body went, not as a jump through the level.
            refused+="$(grep -a "Player commands move actor $actor .*through the level's geometry" "$run/logs/debugger_output.txt" 2> /dev/null | head -3 | tr '\n' ' ')"
            [ -n "$actor" ] || note fail "$name: the sprinter was not told of its own actor"
            [ -z "$refused" ] || note fail "$name: the server refused the sprinter's honest reports: $refused"
            [ -z "$refused" ] &&
                note ok "$name: the sprinter sent $(($(grep -ac "sprint report" "$run/a/out") * 50)) reports or more, none refused on its feet"
        fi
    fi
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    wait 2> /dev/null
}

active=()
for r in "${RUNS[@]}"; do
    read -r -a args <<< "$r"
    one_run "${args[@]}" &
    WORKER_PIDS+=($!)
    active+=($!)
    if [ "${#active[@]}" -ge "$WORKERS" ]; then
        wait "${active[0]}"
        active=("${active[@]:1}")
    fi
done
wait

for r in "${RUNS[@]}"; do
    name="${r%% *}"
    while read -r verdict text; do
        if [ "$verdict" = fail ]; then fail "$text"; else echo "server lagged links test: $text"; fi
    done < "$WORK/$name/result"
done

[ "$FAILURES" -eq 0 ] && echo "server lagged links test passed"
exit "$FAILURES"
