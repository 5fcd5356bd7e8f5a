# Shared by the script tests that pipe lines into the server: failure counting, the
# lines the server printed in answer to one typed line, and a working folder holding a
# copy of the server and the level data it serves.
FAILURES=0

fail() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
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

# Puts the server into <work>/bin and the level data of the build folder <data> beside
# it, the layout the server expects; then works in <work>.
install_server() { # server data work
    mkdir -p "$3/bin"
    cp "$1" "$3/bin/talmor_server"
    cp -r "$2/DLCData" "$3/" 2> /dev/null
    cp -r "$2/envs" "$3/" 2> /dev/null
    cd "$3" || exit 1
}

# Text as the terminal shows it: bells and carriage returns end lines, colour codes go.
plain() { tr '\a\r' '\n\n' | sed 's/\x1b\[[0-9;]*[A-Za-z]//g'; }
wait_for() { # seconds file pattern [count]
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        [ "$(plain 2> /dev/null < "$2" | grep -caF -- "$3")" -ge "${4:-1}" ] && return 0
        sleep 0.2
    done
    return 1
}

# The TCP port of the lobby hosted on this machine, from a LAN search (0 when none answers).
find_lobby_port() { # lobby_peer.py
    local reply
    reply="$(python3 "$1" enumerate 3658)"
    if [ -n "$reply" ]; then echo $((16#${reply:174:2}${reply:172:2})); else echo 0; fi
}
