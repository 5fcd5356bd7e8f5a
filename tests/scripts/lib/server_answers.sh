# Shared by the script tests that pipe lines into the server: failure counting, the
# lines the server printed in answer to one typed line, and a working folder holding a
# copy of the server and the level data it serves.
FAILURES=0
. "$(dirname "${BASH_SOURCE[0]}")/server_reports.sh"

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
    # What the test waited for when the last wait ran out, and what the file held then: the
    # sentence above says only what did not happen.
    if [ -n "$WAIT_TIMED_OUT" ]; then
        echo "  $WAIT_TIMED_OUT; its last lines:"
        shown_lines < "$WAIT_TIMED_OUT_FILE" 2> /dev/null | tail -n 8 | sed 's/^/  | /'
        WAIT_TIMED_OUT=""
    fi
    # At the first failure the server's last log lines, so that a failure on a CI machine,
    # where the working folder is gone, can still be understood.
    if [ "$FAILURES" -eq 1 ] && [ -f "${WORK:-}/logfiles/debugger_output.txt" ]; then
        echo "--- the last lines of the server's debugger_output.txt:"
        plain < "$WORK/logfiles/debugger_output.txt" | grep -av '^$' | tail -n 40 | cut -c1-240
        echo "---"
        # What the server said to the console, and what each test client last saw.
        if [ -f "${OUT:-}" ]; then
            echo "--- the last lines of the server's console output:"
            shown_lines < "$OUT" | tail -n 15
            echo "---"
        fi
        local client
        for client in "$WORK"/*/out; do
            [ -f "$client" ] && [ "$client" != "${OUT:-}" ] || continue
            echo "--- the last lines of $(basename "$(dirname "$client")")'s output:"
            grep -av '^$' "$client" | tail -n 6 | cut -c1-240
            echo "---"
        done
    fi
}
# The lines that answer one typed line, up to the next prompt.
answer() { # file typed-line
    awk -v typed="> $2" '$0 == typed { on = 1; next } /^> / { on = 0 } on' "$1"
}
expect_answer() { # file typed-line expected-answer-lines...
    local file="$1" line="$2"
    shift 2
    local expected
    expected="$(printf '%s\n' "$@")"
    [ "$(answer "$file" "$line")" = "$expected" ] ||
        fail "'$line' answered '$(answer "$file" "$line")', not '$expected'"
}

# Puts the server into <work>/bin and the level, font and text data of the build folder <data> beside
# it, the layout the server expects; then works in <work>. A test build writes every level, the
# test levels too, into a folder of its own beside its server (testdata): that data is taken then. The server is a hard link where
# it can be: tests run side by side, and a copy each of the sanitizer build's server would
# fill a small /tmp. The per-user data folder (the hosted server's ban list) is <work>/appdata:
# in the user's own folder it would be one file for every test, of every checkout, running
# beside this one, and a ban one of them wrote would refuse another's players.
install_server() { # server data work
    mkdir -p "$3/bin"
    export XDG_DATA_HOME="$3/appdata"
    ln "$1" "$3/bin/talmor_server" 2> /dev/null || cp "$1" "$3/bin/talmor_server"
    local data="$2"
    [ -f "$(dirname "$1")/testdata/DLCData/levels.mdat" ] && data="$(dirname "$1")/testdata"
    # A folder the data lacks is left out; one that is there and does not copy (a full disk) stops
    # the test here, where the reason shows, not later as a level the server does not know.
    local folder
    for folder in DLCData envs fonts Text; do
        [ -e "$data/$folder" ] || continue
        cp -r "$data/$folder" "$3/" || { fail "the data folder $data/$folder was not copied into $3"; exit 1; }
    done
    cd "$3" || exit 1
}

# Text as the terminal shows it: bells and carriage returns end lines, colour codes go.
plain() { tr '\a\r' '\n\n' | sed 's/\x1b\[[0-9;]*[A-Za-z]//g'; }
# A file's lines as a reader of a failure wants them: the window titles the console sets go too,
# empty lines go, and a long record line is cut.
shown_lines() { sed 's/\x1b\][^\a]*\a//g' | plain | grep -av '^$' | cut -c1-200; }
# The last wait that ran out (what, where, for how long), for fail to name; a wait that finds its
# text clears it.
WAIT_TIMED_OUT=""
WAIT_TIMED_OUT_FILE=""
# Until the file holds the pattern (a fixed string) count times, at most the seconds given.
wait_for() { # seconds file pattern [count]
    wait_for_grep F "$@"
}
# The same for an extended regular expression.
wait_for_match() { # seconds file regex [count]
    wait_for_grep E "$@"
}
# One process per wait, reading only what the file gained since its last look (wait_text.py); the
# pipe below, which re-reads the whole file each time, only where there is no python3.
# Absolute: the tests change into their working folders.
WAIT_TEXT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wait_text.py"
# The interpreter itself, found once and put first in PATH: where python3 is a version manager's
# shim, each start through it costs a shell and a manager run, more than the whole wait. (A
# function would not do: a test that starts python3 in the background and kills it by its
# number would kill only the function's subshell.)
KELTO_PYTHON3="$(command -v python3 > /dev/null && python3 -I -S -c 'import sys; print(sys.executable)' 2> /dev/null)"
if [ -x "$KELTO_PYTHON3" ]; then
    [ "$(command -v python3)" = "$KELTO_PYTHON3" ] || PATH="$(dirname "$KELTO_PYTHON3"):$PATH"
else
    WAIT_TEXT=""
fi
wait_for_grep() { # F|E seconds file pattern [count]
    WAIT_TIMED_OUT=""
    if [ -n "$WAIT_TEXT" ]; then
        "$KELTO_PYTHON3" -I -S "$WAIT_TEXT" "$1" "$2" "$3" "$4" "${5:-1}" && return 0
    else
        local end=$((SECONDS + $2))
        while [ "$SECONDS" -lt "$end" ]; do
            [ "$(plain 2> /dev/null < "$3" | grep -ca"$1" -- "$4")" -ge "${5:-1}" ] && return 0
            sleep 0.2
        done
    fi
    local kind="text" times=""
    [ "$1" = E ] && kind="pattern"
    [ "${5:-1}" -gt 1 ] && times=" $5 times (found $(plain 2> /dev/null < "$3" | grep -ca"$1" -- "$4"))"
    WAIT_TIMED_OUT="waited $2 s for the $kind \"$4\"$times in $3"
    WAIT_TIMED_OUT_FILE="$3"
    return 1
}

# The TCP port of the lobby hosted on this machine, from a LAN search (0 when none answers)
# sent to <udp port>, by default the game port the server was given (GAME_PORT), else the LAN
# port.
find_lobby_port() { # lobby_peer.py [udp port]
    local reply
    reply="$(python3 "$1" enumerate "${2:-${GAME_PORT:-3658}}")"
    if [ -n "$reply" ]; then echo $((16#${reply:174:2}${reply:172:2})); else echo 0; fi
}

# Script tests run side by side, here and in other checkouts on this machine, so each server
# gets a UDP game port of its own ("-port", tried alone) instead of the LAN ports (3658,
# 27015 and up), which only the tests of LAN discovery and of the port fallback take, one at
# a time. The ports come from a range below the kernel's ephemeral ports, so that no UDP
# socket the kernel numbers (the test clients', the searchers') lands on one. A port is
# claimed with a lock on its own file in /tmp/talmor_udp_ports, shared by every checkout and
# user, which this shell and every process it starts hold until the last of them ends; it is
# taken only while no socket on this machine has it bound.
GAME_PORT_FIRST=28100
GAME_PORT_COUNT=4600
GAME_PORT_LOCK_FD=""
GAME_PORT_LOCKS=/tmp/talmor_udp_ports
mkdir -p -m 1777 "$GAME_PORT_LOCKS" 2> /dev/null
[ -w "$GAME_PORT_LOCKS" ] || GAME_PORT_LOCKS=/tmp
# Whether a UDP socket (IPv4 or IPv6) on this machine is bound to <port>.
udp_port_bound() { # port
    cat /proc/net/udp /proc/net/udp6 2> /dev/null |
        awk -v port="$(printf '%04X' "$1")" '{ split($2, local, ":") } local[2] == port { found = 1 } END { exit !found }'
}
# Sets GAME_PORT to a port claimed for this test. A port the test holds already is kept
# while nothing has it bound (the server before has ended); otherwise another is claimed.
hold_game_port() {
    if [ -n "$GAME_PORT_LOCK_FD" ]; then
        udp_port_bound "$GAME_PORT" || return 0
        exec {GAME_PORT_LOCK_FD}>&-
        GAME_PORT_LOCK_FD=""
    fi
    local try port fd random
    for try in $(seq 200); do
        random="${SRANDOM:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
        port=$((GAME_PORT_FIRST + random % GAME_PORT_COUNT))
        exec {fd}>> "$GAME_PORT_LOCKS/$port.lock" || continue
        if { ! command -v flock > /dev/null || flock -n "$fd"; } && ! udp_port_bound "$port"; then
            GAME_PORT="$port"
            GAME_PORT_LOCK_FD="$fd"
            return 0
        fi
        exec {fd}>&-
    done
    fail "no free UDP game port in $GAME_PORT_FIRST..$((GAME_PORT_FIRST + GAME_PORT_COUNT - 1))"
    exit 1
}

# A hosted match on the real server, for tests that name their working folder WORK (the
# server's own, see install_server), its output OUT, the lobby searcher PEER
# (lobby_peer.py) and the test client CLIENT; the server's pid goes into SERVER_PID, the
# clients' into CLIENT_PIDS.
# How long each test client plays, and the options every client of the test gets first. Tests end
# their clients when they are done; on a loaded machine a match can take more than a minute to
# reach what a test waits for, and a client that left before ends a co-op match for everyone.
CLIENT_SECONDS=120
CLIENT_OPTIONS=()

# Starts the server on a game port of the test's own (GAME_PORT), reading typed lines from
# the pipe <folder>/in, open on fd 7 so that the server does not read an end of input between
# two typed lines; its errors go to <folder>/err.
start_server_on_pipe() { # [folder [output]], by default WORK and OUT
    local folder="${1:-$WORK}"
    hold_game_port
    mkfifo "$folder/in"
    ./bin/talmor_server "-port=$GAME_PORT" < "$folder/in" > "${2:-$OUT}" 2> "$folder/err" &
    SERVER_PID=$!
    exec 7> "$folder/in"
}
type_lines() { printf '%s\n' "$@" >&7; }

# Hosts a co-op rotation of the levels for <players>, then finds the lobby (LOBBY_PORT).
host_level() { # players level...
    local lines=("Dedicated.MaxPlayers $1") level
    shift
    for level; do lines+=("MapRotation.AddMap $level COOP"); done
    type_lines "${lines[@]}" "Dedicated.Host"
    wait_for 30 "$OUT" "Server listening on" || fail "hosting did not start the game server"
    find_hosted_lobby
}
# Without a lobby to join nothing else can be shown: the test ends.
find_hosted_lobby() {
    LOBBY_PORT="$(find_lobby_port "$PEER")"
    [ "$LOBBY_PORT" -ne 0 ] || { fail "no searcher found the hosted lobby"; exit 1; }
}

# A test client in its own folder "$WORK/<name>" (its out and err there) joins the lobby.
start_client() { # name [options]
    local name="$1"
    shift
    mkdir -p "$WORK/$name"
    REPORT_CHECK_CLIENT_DIRS+=("$WORK/$name")
    (cd "$WORK/$name" && exec "$CLIENT" "$LOBBY_PORT" "${GAME_PORT:-3658}" "$CLIENT_SECONDS" "${CLIENT_OPTIONS[@]}" "$@" > out 2> err) &
    CLIENT_PIDS+=($!)
}
# Ends the test clients started so far, once what they showed has been checked: their
# sessions would otherwise run on to CLIENT_SECONDS. The server sees them leave as when a
# player quits.
end_clients() {
    local pid
    for pid in "${CLIENT_PIDS[@]}"; do kill "$pid" 2> /dev/null; done
    wait "${CLIENT_PIDS[@]}" 2> /dev/null
    CLIENT_PIDS=()
}
# Waits for each named client to be in the lobby.
# A hosted level the server refuses after Dedicated.StartMatch: the console names it with LINE, the
# server goes back to its lobby and on to NEXT_MAP, nothing says it finished loading, and neither
# client a nor b gets START_MATCH. WHAT names the level in the failures.
expect_level_refused() { # line next-map what
    local line="$1" next="$2" what="$3" c
    wait_for 60 "$OUT" "$line" || fail "the console did not name $what: $(plain < "$OUT" | tail -5)"
    wait_for 60 "$OUT" "Entering Dedicated Lobby" 2 || fail "the server did not go back to its lobby"
    # The lobby's post-game step waits up to 15 s for the players to leave the game.
    wait_for 45 "$OUT" "Next map will be $next" || fail "the rotation did not move on to the next map"
    grep -qaF "Loading finished." "$LOG" && fail "$what was said to have finished loading"
    for c in a b; do
        grep -qaF " id 32862 " "$WORK/$c/out" && fail "client $c got START_MATCH from $what"
    done
}
# A client's start and join have taken more than 20 s on a loaded machine.
wait_joined() { # clients...
    local c
    for c in "$@"; do
        wait_for 60 "$WORK/$c/out" " lobby name " || fail "client $c did not join the lobby"
    done
}

# Waits up to <seconds> for every given file to hold <pattern> (fixed text).
wait_all() { # seconds pattern files...
    local end=$((SECONDS + $1)) pattern="$2" missing file
    shift 2
    while [ "$SECONDS" -lt "$end" ]; do
        missing=0
        for file in "$@"; do grep -qaF -- "$pattern" "$file" 2> /dev/null || missing=1; done
        [ "$missing" -eq 0 ] && return 0
        sleep 0.1
    done
    return 1
}
# The lobby's TCP port (LOBBY_PORT) and the game's UDP port (GAME_PORT) as the hosting
# server printed them.
read_hosted_ports() { # server output
    LOBBY_PORT="$(grep -ao "lobby TCP [0-9]*" "$1" | head -1 | awk '{ print $3 }')"
    GAME_PORT="$(grep -ao "Hosting on UDP [0-9]*" "$1" | head -1 | awk '{ print $4 }')"
}

# Types the lines, then waits until the server has answered every one of them (at most the
# seconds given, a bound on a hang): the console answers in order, so once it echoes a
# read-only variable typed after them, their answers are all in the output before it.
type_lines_and_wait() { # seconds lines...
    local bound="$1" marks
    shift
    marks="$(plain 2> /dev/null < "$OUT" | grep -caxF -- "> DVS.CollapseEnabled")"
    type_lines "$@" "DVS.CollapseEnabled"
    wait_for "$bound" "$OUT" "> DVS.CollapseEnabled" $((marks + 1))
}

# Waits until <file> holds a message stamped <seconds> after the last one it held when called:
# a stretch of the server's own play, however slowly a loaded machine runs it (the test client
# shows each message's stamp with --sent-times). At most 60 s of wall time, a bound on a hang.
wait_server_seconds() { # seconds file
    local until
    until="$(awk -v s="$1" '$(NF - 1) == "sent" { t = $NF } END { print t + s }' "$2" 2> /dev/null)"
    wait_server_stamp_reached "$until" 60 "$2"
}

# Waits until <file> holds a message stamped <seconds> or more after the server's stamp <from>
# (--sent-times): a stretch of the server's own play from a moment the test read earlier. At most
# 60 s of wall time more than the stretch, a bound on a hang.
wait_server_stamp() { # seconds from file
    wait_server_stamp_reached "$(awk -v s="$1" -v f="$2" 'BEGIN { print f + s }')" $((60 + ${1%.*})) "$3"
}

# Until <file> holds a message stamped <until> or later, at most <bound> seconds of wall time.
wait_server_stamp_reached() { # until bound file
    [ -n "$WAIT_TEXT" ] && { "$KELTO_PYTHON3" -I -S "$WAIT_TEXT" S "$2" "$3" "$1"; return; }
    local end=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$end" ]; do
        awk -v u="$1" '$(NF - 1) == "sent" && $NF + 0 >= u + 0 { found = 1; exit } END { exit !found }' "$3" 2> /dev/null &&
            return 0
        sleep 0.2
    done
    return 1
}

# The millisecond time, on this machine's clock, at which the server made the first message in
# <file> holding <text> (--sent-times): its stamp plus the least gap between a line's arrival and
# the stamp of the server's entity updates in <file>. No update arrives before it is made, so
# this is no earlier than when the server made the message, however late the client read it.
# Nothing when <file> has no such message or no stamped update.
server_made_at() { # file text
    awk -v t="$2" '$(NF - 1) != "sent" { next }
        / entity id 152 / { o = $1 - $NF * 1000; if (gap == "" || o < gap) gap = o }
        at == "" && index($0, t) { at = $NF }
        END { if (gap != "" && at != "") printf "%.0f\n", at * 1000 + gap }' "$1" 2> /dev/null
}

# The GUID of a client's own actor, as its create messages give it ("<work>/<client>/out"; nothing
# until the client has printed its player GUID).
actor_of() { # client
    grep -a " guid " "$WORK/$1/out" > /dev/null || return
    python3 - "$WORK/$1/out" << 'PYEOF'
import struct, sys
lines = [l.split() for l in open(sys.argv[1], errors="replace") if l[:1].isdigit()]
guid = next((int(l[2]) for l in lines if len(l) > 2 and l[1] == "guid"), None)
for l in lines:
    f = lambda k: l[l.index(k) + 1] if k in l else None
    if len(l) >= 14 and l[1] == "create" and f("class") == "32769" and f("id") == "153":
        data = bytes.fromhex(f("data"))
        if len(data) >= 171 and struct.unpack_from("<I", data, 167)[0] == guid:
            print(f("from"))
PYEOF
}
# The lowest health each actor's records in a client's output showed, one "GUID HEALTH" line each:
# the float at byte 32 of the 172-byte actor records, by the entity that sent them.
lowest_healths() { # output file
    python3 - "$1" << 'PYEOF'
import struct, sys
lowest = {}
for l in open(sys.argv[1], errors="replace"):
    l = l.split()
    if len(l) < 14 or not l[0][:1].isdigit() or l[1] != "entity":
        continue
    f = lambda k: l[l.index(k) + 1] if k in l else None
    if f("id") == "152" and f("class") == "32769" and f("size") == "172":
        h = struct.unpack_from("<f", bytes.fromhex(f("data")), 32)[0]
        lowest[f("from")] = min(h, lowest.get(f("from"), h))
for g in sorted(lowest):
    print(g, "%g" % lowest[g])
PYEOF
}
lowest_of() { lowest_healths "$WORK/$1/out" | awk -v g="$2" '$1 == g { print $2 }'; } # client guid
# Keeps a level file's first 8 bytes (its magic and version) and zeroes the rest: a file that
# opens as a level and holds nothing.
zero_level_file() { # path
    [ -s "$1" ] || { fail "no level file $1 in the server's data"; return 1; }
    python3 - "$1" << 'PYEOF'
import sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[1], "wb").write(data[:8] + bytes(len(data) - 8))
PYEOF
}

# Each of the clients a and b got the server's entity records from..to (ms, by the clients' own
# stamps) at their rate: at least 20 a second on the whole (the server sends about 30), and never
# a silence of 2.5 s; otherwise fails, naming the client and what (the third argument) it was.
check_records() { # from to what
    local c CHECK
    for c in a b; do
        CHECK="$(awk -v from="$1" -v to="$2" '
            $1 ~ /^[0-9]+$/ && $1 >= from && $1 < to && / id 152 / {
                n++
                if ($1 - last > gap) gap = $1 - last
                last = $1
            }
            BEGIN { last = from; gap = 0 }
            END {
                if (to - last > gap) gap = to - last
                if (n < 20 * (to - from) / 1000) printf "only %d records in %.1f s", n, (to - from) / 1000
                if (gap >= 2500) printf "%sno record for %.1f s", (n < 20 * (to - from) / 1000 ? "; " : ""), gap / 1000
            }' "$WORK/$c/out")"
        [ -z "$CHECK" ] || fail "client $c $3: $CHECK"
    done
}

# A client's game port: the one of its UDP sockets that the server accepted a connection from.
game_port_of() { # client pid
    local port
    for port in $(ss -Huanp | awk -v pid="pid=$1," 'index($0, pid) { n = split($4, a, ":"); print a[n] }'); do
        grep -qaF "connection from 127.0.0.1:$port accepted" "$WORK/logfiles/debugger_output.txt" && echo "$port"
    done
}
# A_PORT and B_PORT: the game ports of clients a and b (the first two started); fails when either
# is not found.
read_client_game_ports() {
    A_PORT="$(game_port_of "${CLIENT_PIDS[0]}")"
    B_PORT="$(game_port_of "${CLIENT_PIDS[1]}")"
    [ -n "$A_PORT" ] || { fail "client a's game port was not found"; return 1; }
    [ -n "$B_PORT" ] || { fail "client b's game port was not found"; return 1; }
}

# The game's clock, read through a file of the operator's ("<work>/timescale.cfg"): 0 while play
# is held; "no answer" when the server gives none.
time_scale() {
    local marks
    echo "TimeScale" > "$WORK/timescale.cfg"
    marks="$(grep -caE "^TimeScale" "$OUT")"
    type_lines "Exec timescale.cfg"
    wait_for_match 30 "$OUT" "^TimeScale" $((marks + 1)) || { echo "no answer"; return; }
    grep -aE "^TimeScale" "$OUT" | tail -n 1 | awk '{ print $2 + 0 }'
}
