#!/bin/bash
# What an empty match costs: the real server hosts a match with two test clients on
# 127.0.0.1. The server's CPU time (user + system, from /proc/<pid>/stat) is read
# over <seconds> three times: in the lobby with both clients in it; in the match while both
# clients have joined the game but hold back their "connected" (the game network runs at
# its full rate, no body in the world, the match waits for them); and once they have said
# it and the match plays with their two actors. The target for both match figures is at
# most 1.5 % of one core, for the lobby 0.3 % (exit status 1 when any misses). Also prints
# the voluntary context switches per second of all the server's threads, and each thread's
# share. The
# physics update's own cost with no body is bench_kelto_physics_emptystep_bench.
# Timing-sensitive, so it is not one of the suite's tests: run it on a release build.
# The level is the default level "Quarry" unless a fourth argument names another: it holds
# start points, places, a lift and a squad of eight armed soldiers who patrol and fire at the
# players once they see them; "TestLevel84" is the same with a squad of 32, and TestLevel1, with
# its crates, vehicles, turrets, AI actors and squads, shows what other bodies add.
# The server drops a player whose join is not finished 30 s after its GUID, so the waiting
# match is measured for at most 20 s (the seconds asked for, if fewer).
# EMPTY_MATCH_CLIENT_OPTIONS adds options to both test clients: "--fight" makes them fight the
# level's soldiers, so that a match with soldiers is measured while they fire and move, not
# only while they patrol. The players kill them as they go: on TestLevel84 most of the 32 are
# dead before the playing figure's 20 s are over. "--wound" fights as "--fight"
# does but leaves each soldier once it is hurt, so every soldier fights the whole 20 s: the
# figure for "32 fighting soldiers" is that one. With either, the players are made immune
# once the soldiers have opened fire (a player was hit, a few seconds into play), and the
# playing figure is taken from 2 s after that, while both sides fire.
# Usage: bench/empty_match_cpu.sh <talmor_server> <talmor_test_client> [seconds, default 20] [level]
set -u

# The server binds fixed ports: wait for any test run that holds them.
if [ -z "${EMPTY_MATCH_CPU_LOCKED:-}" ] && command -v flock > /dev/null; then
    EMPTY_MATCH_CPU_LOCKED=1 exec flock /tmp/talmor_server_ports.lock bash "$0" "$@"
fi

SERVER="$(realpath "${1:?usage: $0 <talmor_server> <talmor_test_client> [seconds] [level]}")"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client> [seconds] [level]}")"
SECONDS_MEASURED="${3:-20}"
WAITING_SECONDS=$((SECONDS_MEASURED < 20 ? SECONDS_MEASURED : 20))
LEVEL="${4:-Quarry}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DATA="$(dirname "$(dirname "$SERVER")")"
TARGET_PERCENT=1.5
LOBBY_TARGET_PERCENT=0.3
command -v python3 > /dev/null || { echo "needs python3 to find the hosted lobby"; exit 2; }

WORK="$(mktemp -d /tmp/empty_match_cpu.XXXXXX)"
SERVER_PID=""
CLIENT_PIDS=()
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2> /dev/null
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${EMPTY_MATCH_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT
. "$SOURCE/tests/scripts/lib/server_answers.sh"
install_server "$SERVER" "$DATA" "$WORK"
OUT="$WORK/out"
LOG="$WORK/logfiles/debugger_output.txt"

wait_for() { # seconds file pattern
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        grep -qaF -- "$3" "$2" 2> /dev/null && return 0
        sleep 0.2
    done
    echo "gave up waiting for \"$3\" in $2" >&2
    exit 2
}
# Clock ticks of user and system time of the whole process (fields 14 and 15; the
# command name in field 2 may hold spaces, so count from its closing parenthesis).
cpu_ticks() { sed 's/.*) //' "/proc/$SERVER_PID/stat" | awk '{ print $12 + $13 }'; }
switches() { cat /proc/"$SERVER_PID"/task/*/status 2> /dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
# "<thread id> <name> <clock ticks>" for each of the server's threads.
thread_ticks() {
    local task
    for task in /proc/"$SERVER_PID"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(tr ' ' '_' < "$task/comm")" \
            "$(sed 's/.*) //' "$task/stat" | awk '{ print $12 + $13 }')"
    done 2> /dev/null
}
# The threads' shares of the last measurement, threads of one name together, busiest first.
print_threads() { # [seconds measured]
    awk -v hz="$(getconf CLK_TCK)" -v s="${1:-$SECONDS_MEASURED}" '
        NR == FNR { before[$1] = $3; next }
        { d[$2] += $3 - before[$1]; n[$2]++ }
        END { for (t in d) printf "    %-16s x%-3d %6.2f %%\n", t, n[t], 100 * d[t] / hz / s }' \
        "$WORK/threads0" "$WORK/threads1" | sort -k3 -nr
}
# Prints "<percent of one core> <voluntary switches per second>" over the measured time.
measure() { # [seconds, by default the seconds asked for]
    local t0 s0 n0 t1 s1 n1 measured="${1:-$SECONDS_MEASURED}"
    thread_ticks > "$WORK/threads0"
    t0=$(cpu_ticks); n0=$(switches); s0=$(date +%s%N)
    sleep "$measured"
    t1=$(cpu_ticks); n1=$(switches); s1=$(date +%s%N)
    thread_ticks > "$WORK/threads1"
    awk -v dt=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" -v ns=$((s1 - s0)) -v dn=$((n1 - n0)) \
        'BEGIN { printf "%.2f %.0f\n", 100 * dt / hz / (ns / 1e9), dn / (ns / 1e9) }'
}

mkfifo "$WORK/in"
./bin/talmor_server < "$WORK/in" > "$OUT" 2>&1 &
SERVER_PID=$!
exec 7> "$WORK/in"
printf '%s\n' "Dedicated.MaxPlayers 2" "MapRotation.AddMap $LEVEL COOP" "Dedicated.Host" >&7
wait_for 30 "$OUT" "Server listening on"
REPLY_HEX="$(python3 "$SOURCE/tests/scripts/lib/lobby_peer.py" enumerate 3658)"
LOBBY_PORT=0
[ -n "$REPLY_HEX" ] && LOBBY_PORT=$((16#${REPLY_HEX:174:2}${REPLY_HEX:172:2}))
[ "$LOBBY_PORT" -ne 0 ] || { echo "no searcher found the hosted lobby" >&2; exit 2; }

# The clients outlive every measurement and hold back their "connected" until the waiting
# match has been measured (3 s after their create messages, then the measurement), and
# no longer than the server's 30 s bound on a join.
HOLD=$((WAITING_SECONDS + 6))
for name in a b; do
    mkdir -p "$WORK/$name"
    (cd "$WORK/$name" && exec "$CLIENT" "$LOBBY_PORT" 3658 $((3 * SECONDS_MEASURED + 150)) --hold "$HOLD" ${EMPTY_MATCH_CLIENT_OPTIONS:-} > out 2> err) &
    CLIENT_PIDS+=($!)
done
for name in a b; do wait_for 20 "$WORK/$name/out" " lobby name "; done
sleep 2
read -r LOBBY_CPU LOBBY_SWITCHES < <(measure)
echo "level:                        $LEVEL"
echo "lobby, two players:           $LOBBY_CPU % of one core, $LOBBY_SWITCHES voluntary context switches/s"
print_threads

printf '%s\n' "Dedicated.StartMatch" >&7
wait_for 60 "$LOG" "Loading finished."
# Both clients have joined the game and had their create messages.
for name in a b; do wait_for 30 "$WORK/$name/out" " guid "; done
sleep 3
read -r MATCH_CPU MATCH_SWITCHES < <(measure "$WAITING_SECONDS")
grep -qaF "Match ending." "$OUT" && { echo "the match ended while it was measured" >&2; exit 2; }
for name in a b; do
    grep -qaF " id 32862 " "$WORK/$name/out" && { echo "client $name's match started while it held" >&2; exit 2; }
done
echo "match waiting, no actor:      $MATCH_CPU % of one core, $MATCH_SWITCHES voluntary context switches/s"
print_threads "$WAITING_SECONDS"

# START_MATCH reaches both clients once they have said they are connected.
for name in a b; do wait_for 60 "$WORK/$name/out" " id 32862 "; done
PLAY_STARTED="$(date +%s)"
sleep 3
# A fight is measured while it is fought: the players are made immune (the soldiers down two test
# clients' players well within the measured seconds, which ends the match) once the soldiers have
# opened fire, and the measurement starts 2 s later. Immune before that, no player would be hit,
# and the client would say the fire opened only at its 30 s bound, when the fight is mostly over.
# The cheat is the game's: the console has it once the level's game has started.
case " ${EMPTY_MATCH_CLIENT_OPTIONS:-} " in
    *" --wound "* | *" --fight "*)
        wait_for 60 "$WORK/a/out" "fight fire opened"
        echo "fight fire opened:            $(( $(date +%s) - PLAY_STARTED )) s into play"
        for i in $(seq 30); do
            printf '%s\n' "Cheat.Player.ImmunityToDamage 1" "Cheat.Player.ImmunityToDamage" >&7
            sleep 1
            plain < "$OUT" | grep -qaF "Cheat.Player.ImmunityToDamage: true" && break
        done
        plain < "$OUT" | grep -qaF "Cheat.Player.ImmunityToDamage: true" ||
            { echo "the players could not be made immune" >&2; exit 2; }
        sleep 2
        ;;
esac
read -r PLAY_CPU PLAY_SWITCHES < <(measure)
grep -qaF "Match ending." "$OUT" && { echo "the match ended while it was measured" >&2; exit 2; }
echo "match playing, two actors:    $PLAY_CPU % of one core, $PLAY_SWITCHES voluntary context switches/s"
print_threads
# The server's resident size at most since it started (kB of VmHWM), the memory targets' measure,
# and its heap and stacks now (RssAnon): the resident size counts the executable's touched pages
# too, so what a soldier costs is the difference of two levels' heaps.
echo "resident at most:             $(awk '/^VmHWM/ { print $2 }' "/proc/$SERVER_PID/status") kB"
echo "heap and stacks while playing: $(awk '/^RssAnon/ { print $2 }' "/proc/$SERVER_PID/status") kB"

STATUS=0
for figure in "lobby $LOBBY_CPU $LOBBY_TARGET_PERCENT" "waiting $MATCH_CPU $TARGET_PERCENT" \
    "playing $PLAY_CPU $TARGET_PERCENT"; do
    set -- $figure
    if awk -v c="$2" -v t="$3" 'BEGIN { exit !(c <= t) }'; then
        echo "empty $1: at most $3 % of one core: met"
    else
        echo "empty $1: at most $3 % of one core: NOT MET"
        STATUS=1
    fi
done
exit $STATUS
