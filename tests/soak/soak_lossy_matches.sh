#!/bin/bash
# Soak of hosted matches over a lossy network (not run by CI). One server hosts the fight level
# (Quarry, co-op, time limit TL seconds) for MATCHES matches in a row; in each, two test clients
# reach the game port through lossy relays of their own (tests/scripts/lib/lossy_relay.py,
# LOSS dropped and a fifth of that reordered each way, the seed changing per match and client)
# and fight Quarry's squad (--fight) until the match ends at its time limit, by the co-op
# rules (the players down) or by the level's own end (its soldiers dead). Per match it
# prints one row: whether both players got the start and the end, the seconds from
# "Dedicated.StartMatch" to the start and to the end, the server's RSS at the end (MB), its CPU
# over the match (per cent of one core), the reports the server wrote during the match
# ("Assertion failed" lines of its debugger output) and the datagrams the relays dropped.
# Usage: soak_lossy_matches.sh <talmor_server> <talmor_test_client>
#   MATCHES (10), TL (120), LOSS (0.05) and KEEP (keep the work folder) from the environment.
set -u

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
[ -d "$DATA/envs" ] || DATA="$(dirname "$SERVER")"
RELAY="$SOURCE/tests/scripts/lib/lossy_relay.py"
PEER="$SOURCE/tests/scripts/lib/lobby_peer.py"
MATCHES="${MATCHES:-10}"
TL="${TL:-120}"
LOSS="${LOSS:-0.05}"
REORDER="$(python3 -c "print($LOSS / 5)")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/soak_lossy_matches.XXXXXX)"
SERVER_PID=""
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    wait 2> /dev/null
    [ -n "${KEEP:-}" ] && echo "work folder $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT
. "$SOURCE/tests/scripts/lib/server_answers.sh"

install_server "$SERVER" "$DATA" "$WORK"
OUT="$WORK/out"
start_server_on_pipe
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap Quarry COOP TL=$TL" "Dedicated.Host"
wait_for 60 "$OUT" "Hosting on UDP" || { echo "the server did not host"; exit 1; }
read_hosted_ports "$OUT"
TICKS="$(getconf CLK_TCK)"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$SERVER_PID/stat"; }
rss_mb() { awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$SERVER_PID/status"; }
reports() { tr -d '\000' < "$WORK/logfiles/debugger_output.txt" 2> /dev/null | grep -ac "Assertion failed"; }

printf '%-5s %-7s %-7s %-6s %-6s %-7s %-7s %-8s %s\n' match started ended start_s end_s rss_mb cpu_pct reports dropped
for m in $(seq 1 "$MATCHES"); do
    RUN="$WORK/match$m"
    mkdir -p "$RUN/a" "$RUN/b"
    PIDS=()
    for c in a b; do
        python3 "$RELAY" "$GAME_PORT" --loss "$LOSS" --reorder "$REORDER" --seed "$m$c" --log "$RUN/$c.relay.log" \
            > "$RUN/$c.relay" 2>&1 &
        PIDS+=($!)
    done
    wait_all 10 "relay port" "$RUN/a.relay" "$RUN/b.relay"
    slot=0
    for c in a b; do
        port="$(awk '/relay port/ { print $3; exit }' "$RUN/$c.relay")"
        (cd "$RUN/$c" && exec "$CLIENT" "$LOBBY_PORT" "$port" $((TL + 120)) --slot "$slot" --fight --loadout 0x51A76750,0x51A76751,0,0,0,0,0,0 > out 2> err) &
        PIDS+=($!)
        slot=1
    done
    wait_all 60 " lobby name " "$RUN/a/out" "$RUN/b/out" || echo "match $m: the clients did not join the lobby"
    endings_before="$(plain < "$OUT" | grep -caF "Match ending.")"
    lobbies_before="$(plain < "$OUT" | grep -caF "Entering Dedicated Lobby")"
    ticks0="$(cpu_ticks)"
    reports0="$(reports)"
    t0=$SECONDS
    type_lines "Dedicated.StartMatch"
    start_s="-"
    if wait_all 60 " id 32862 " "$RUN/a/out" "$RUN/b/out"; then start_s=$((SECONDS - t0)); fi
    end_s="-"
    # A level that ends itself (its objective done) says so to the clients only, not on the console.
    until_end=$((SECONDS + TL + 90))
    while [ "$SECONDS" -lt "$until_end" ]; do
        if [ "$(plain < "$OUT" | grep -caF "Match ending.")" -gt "$endings_before" ] ||
           { grep -qa " id 32774 " "$RUN/a/out" && grep -qa " id 32774 " "$RUN/b/out"; }; then
            end_s=$((SECONDS - t0))
            break
        fi
        sleep 0.5
    done
    ticks1="$(cpu_ticks)"
    elapsed=$((SECONDS - t0))
    cpu=$(((ticks1 - ticks0) * 100 / TICKS / (elapsed > 0 ? elapsed : 1)))
    rss="$(rss_mb)"
    new_reports=$(($(reports) - reports0))
    both_started=no
    grep -qa " id 32862 " "$RUN/a/out" && grep -qa " id 32862 " "$RUN/b/out" && both_started=yes
    both_ended=no
    wait_all 15 " id 32774 " "$RUN/a/out" "$RUN/b/out" && both_ended=yes
    dropped="$(cat "$RUN"/*.relay.log | grep -c dropped)"
    printf '%-5s %-7s %-7s %-6s %-6s %-7s %-7s %-8s %s\n' "$m" "$both_started" "$both_ended" "$start_s" "$end_s" "$rss" "$cpu" \
        "$new_reports" "$dropped"
    for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    wait "${PIDS[@]}" 2> /dev/null
    wait_for 60 "$OUT" "Entering Dedicated Lobby" $((lobbies_before + 1)) || echo "match $m: the lobby did not come back"
done
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
echo "server quit with $?; Memleaks.txt: $([ -f "$WORK/logfiles/Memleaks.txt" ] && echo present || echo none)"
SERVER_PID=""
