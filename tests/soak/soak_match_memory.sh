#!/bin/bash
# Memory between matches (not run by CI: some 25 s a match). One server hosts LEVEL (Quarry,
# co-op) for MATCHES short matches in a row: in each, two test clients join, the match starts,
# the operator ends it (Dedicated.EndMatch) HOLD seconds into play, and the clients leave with
# the lobby back. Then, with nobody in the lobby, it prints one row: the server's resident
# memory (VmRSS, KB) and the engine memory manager's own count of live blocks and bytes (the
# totals of Memory.DumpMallocSummary, run through Exec). At the end: the figures of the last
# match and the growth per match after the first ten (least squares over match 11 to the
# last), and, with KEEP set, the summaries of match 10 and of the last one side by side
# (summary_10.txt, summary_last.txt in the work folder) to find what grew.
# Usage: soak_match_memory.sh <talmor_server> <talmor_test_client>
#   MATCHES (100), LEVEL (Quarry), HOLD (1) and KEEP (keep the work folder) from the environment.
set -u

SERVER="${1:?usage: $0 <talmor_server> <talmor_test_client>}"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
[ -d "$DATA/envs" ] || DATA="$(dirname "$SERVER")"
MATCHES="${MATCHES:-100}"
LEVEL="${LEVEL:-Quarry}"
HOLD="${HOLD:-1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

WORK="$(mktemp -d /tmp/soak_match_memory.XXXXXX)"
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
printf '%s\n' "Memory.DumpMallocSummary" > "$WORK/summary.cfg"
SUMMARY="$WORK/logfiles/MallocSummary.txt"
start_server_on_pipe
type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap $LEVEL COOP" "Dedicated.Host"
wait_for 60 "$OUT" "Hosting on UDP" || { echo "the server did not host"; exit 1; }
read_hosted_ports "$OUT"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$SERVER_PID/status"; }
# The live bytes and blocks of both passes of the summary (tracked by a checkpoint or not).
summary_totals() {
    tr -d '\000\r' < "$SUMMARY" | awk '/bytes outstanding in/ {
        for (i = 1; i <= NF; ++i) { if ($i == "bytes") b += $(i - 1); if ($i == "allocations.") n += $(i - 1) }
    } END { printf "%d %d", b, n }' | tr -d ','
}
summarise() { # the summary's file, written anew
    rm -f "$SUMMARY"
    type_lines "Exec summary.cfg"
    local end=$((SECONDS + 30))
    until [ -s "$SUMMARY" ] && grep -qa "NOT tracked by checkpoint" "$SUMMARY" || [ "$SECONDS" -ge "$end" ]; do sleep 0.2; done
    sleep 0.5
}

printf '%-5s %-8s %-9s %-12s %s\n' match rss_kb blocks bytes note
ROWS="$WORK/rows"
: > "$ROWS"
for m in $(seq 1 "$MATCHES"); do
    RUN="$WORK/match$m"
    mkdir -p "$RUN/a" "$RUN/b"
    PIDS=()
    slot=0
    for c in a b; do
        (cd "$RUN/$c" && exec "$CLIENT" "$LOBBY_PORT" "$GAME_PORT" 120 --slot "$slot" > out 2> err) &
        PIDS+=($!)
        slot=1
    done
    note=""
    wait_all 60 " lobby name " "$RUN/a/out" "$RUN/b/out" || note="clients-not-in-lobby"
    lobbies_before="$(plain < "$OUT" | grep -caF "Entering Dedicated Lobby")"
    type_lines "Dedicated.StartMatch"
    wait_all 90 " id 32862 " "$RUN/a/out" "$RUN/b/out" || note="${note:+$note,}no-start"
    sleep "$HOLD"
    type_lines "Dedicated.EndMatch"
    wait_all 30 " id 32774 " "$RUN/a/out" "$RUN/b/out" || note="${note:+$note,}no-end"
    wait_for 90 "$OUT" "Entering Dedicated Lobby" $((lobbies_before + 1)) || note="${note:+$note,}no-lobby"
    for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    wait "${PIDS[@]}" 2> /dev/null
    PIDS=()
    # The clients' leaves reach the lobby.
    sleep 2
    summarise
    read -r bytes blocks <<< "$(summary_totals)"
    rss="$(rss_kb)"
    printf '%-5s %-8s %-9s %-12s %s\n' "$m" "$rss" "$blocks" "$bytes" "$note"
    echo "$m $rss $blocks $bytes" >> "$ROWS"
    [ "$m" -eq 10 ] && cp "$SUMMARY" "$WORK/summary_10.txt"
    [ -n "${KEEP:-}" ] || rm -rf "$RUN"
done
cp "$SUMMARY" "$WORK/summary_last.txt"
type_lines "Quit"
exec 7>&-
wait "$SERVER_PID"
SERVER_PID=""
python3 - "$ROWS" << 'PYEOF'
import sys
rows = [list(map(int, l.split())) for l in open(sys.argv[1]) if l.strip()]
last = rows[-1]
print("after match %d: VmRSS %d KB, %d live blocks, %d live bytes" % (last[0], last[1], last[2], last[3]))
late = [r for r in rows if r[0] > 10]
if len(late) >= 2:
    for name, col in (("VmRSS (KB)", 1), ("live blocks", 2), ("live bytes", 3)):
        xs = [r[0] for r in late]
        ys = [r[col] for r in late]
        mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
        slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
        print("growth per match over matches %d-%d, %s: %+.1f (first %d, last %d)" %
              (xs[0], xs[-1], name, slope, ys[0], ys[-1]))
PYEOF
