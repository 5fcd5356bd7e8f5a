#!/bin/bash
# The test client as an operator's hand check: given a server's address it joins a server bound
# with -ip to that address (not only 127.0.0.1), plays its match, and once that server is killed or
# stopped it ends with a line saying so and a non-zero status, never "done" with 0, also when the
# server stops answering while the client waits in the lobby, or after a match for the next; a
# lobby that only stays idle for longer than that wait's limit does not end it. A bad value of any
# of its options is refused with the reason, the usage line and status 2; --help prints the usage
# on standard output with 0.
# The server bound to a LAN address runs in a network namespace this test makes, whose only
# interface is its own loopback carrying that address: nothing is sent to this machine's real
# interfaces or to any other machine. Where no namespace can be made, that row is skipped and
# says so; the other rows still decide the result.
# Usage: server_hand_check_client_test.sh <path of talmor_server> <path of talmor_test_client>
set -u

if [ -z "${SERVER_HAND_CHECK_CLIENT_TEST_INNER:-}" ]; then
    SERVER_HAND_CHECK_CLIENT_TEST_INNER=1 exec timeout 480 bash "$0" "$@"
fi

SELF="$(realpath "$0")"
SERVER="$(realpath "${1:?usage: $0 <talmor_server> <talmor_test_client>}")"
CLIENT="$(realpath "${2:?usage: $0 <talmor_server> <talmor_test_client>}")"
DATA="$(dirname "$(dirname "$SERVER")")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
LAN_ADDRESS=10.254.0.1
# What the match and the killed server make the server and the clients report, inside the
# namespace and out (each side runs the report check on what it sees).
expect_reports() {
    EXPECTED_REPORTS+=("${TESTLEVEL1_REPORTS[@]}")
    EXPECTED_CLIENT_REPORTS+=("${TESTLEVEL1_CLIENT_REPORTS[@]}")
    # The namespace has no route for the lobby's LAN broadcasts: only its own addresses.
    EXPECTED_CLIENT_REPORTS+=("failed to send broadcast message" "wsa =  10065")
    # The killed server's lobby ends each client's lobby with the loss.
    EXPECTED_CLIENT_REPORTS+=("Kelto_Lobby_System terminated with")
}

# The namespace's part: a server bound to LAN_ADDRESS and the test client given that address.
if [ "${3:-}" = --in-namespace ]; then
    WORK="$4"
    SERVER_PID=""
    CLIENT_PIDS=()
    trap 'for pid in "${CLIENT_PIDS[@]}" $SERVER_PID; do kill -9 "$pid" 2> /dev/null; done' EXIT
    # The test's own check of the reports runs once, outside.
    REPORT_CHECK_TEST_DEFAULT=report
    . "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
    expect_reports
    REPORT_CHECK_CLIENT_DIRS+=("$WORK"/{KILL,STOP,ENDED}/{a,b} "$WORK/LOBBY/a")
    cd "$WORK" || exit 1
    ip link set lo up || { fail "the namespace's loopback did not come up"; exit 1; }
    # A dummy interface where the kernel has them, else the namespace's own loopback carries it.
    if ip link add hc0 type dummy 2> /dev/null; then
        ip link set hc0 up && ip addr add "$LAN_ADDRESS/24" dev hc0
    else
        ip addr add "$LAN_ADDRESS/32" dev lo
    fi || { fail "the namespace's interface did not take $LAN_ADDRESS"; exit 1; }
    # The namespace's ports are its own: no other test's server can hold this one.
    GAME_PORT=28100
    # A match of two clients given --address on a server bound to LAN_ADDRESS; once it plays, the
    # server gets SIGNAL (KILL: gone; STOP: no longer answering) and each client is to say its
    # server is lost and end non-zero. With "ENDED" the clients stay for the next match
    # (--next-match), the operator ends this one, and the signal comes once both are back in the
    # lobby waiting for the next map.
    lose_server() { # signal [ENDED]
        local row="${2:-$1}" run="$WORK/${2:-$1}" c i rc end options=()
        [ -n "${2:-}" ] && options=(--next-match)
        mkdir -p "$run"
        OUT="$run/out"
        mkfifo "$run/in"
        ./bin/talmor_server "-ip=$LAN_ADDRESS" "-port=$GAME_PORT" < "$run/in" > "$OUT" 2> "$run/err" &
        SERVER_PID=$!
        exec 7> "$run/in"
        type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host"
        wait_for 60 "$OUT" "Hosting on UDP $GAME_PORT, lobby TCP " || { fail "$row: the server bound to $LAN_ADDRESS did not host"; return; }
        read_hosted_ports "$OUT"
        # A co-op match starts with two players.
        CLIENT_PIDS=()
        for c in a b; do
            mkdir -p "$run/$c"
            (cd "$run/$c" && exec "$CLIENT" "$LOBBY_PORT" "$GAME_PORT" 200 --address "$LAN_ADDRESS" "${options[@]}" > out 2> err) &
            CLIENT_PIDS+=($!)
        done
        for c in a b; do
            wait_for 60 "$run/$c/out" "lobby state Pre Game" ||
                { fail "$row: client $c given --address $LAN_ADDRESS did not reach the lobby: $(tail -3 "$run/$c/err")"; return; }
        done
        wait_for 30 "$OUT" '" joined the lobby (slot ' 2 || fail "$row: the server did not say both clients joined"
        type_lines "Dedicated.StartMatch"
        for c in a b; do
            wait_for 120 "$run/$c/out" " id 32862 " || { fail "$row: client $c did not get the match start over $LAN_ADDRESS"; return; }
        done
        if [ -n "${2:-}" ]; then
            type_lines "Dedicated.EndMatch"
            for c in a b; do
                wait_for 90 "$run/$c/out" "back to the lobby for the next match" ||
                    { fail "$row: client $c did not go back to the lobby after the match ended"; return; }
            done
        fi
        kill "-$1" "$SERVER_PID"
        # A stopped server's clients hear nothing for longer than its own 20 s time-out first.
        end=$((SECONDS + 90))
        for i in 0 1; do
            c="$([ "$i" -eq 0 ] && echo a || echo b)"
            while kill -0 "${CLIENT_PIDS[$i]}" 2> /dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
            if kill -0 "${CLIENT_PIDS[$i]}" 2> /dev/null; then
                fail "$row: client $c still ran 90 s after its server got SIG$1: $(tail -2 "$run/$c/out")"
                continue
            fi
            wait "${CLIENT_PIDS[$i]}"
            rc=$?
            [ "$rc" -ne 0 ] || fail "$row: client $c ended with 0 after its server got SIG$1"
            grep -qaF "server lost" "$run/$c/out" || fail "$row: client $c did not say its server was lost: $(tail -2 "$run/$c/out")"
            grep -qaE "^[0-9]+ done$" "$run/$c/out" && fail "$row: client $c said \"done\" after its server got SIG$1"
        done
        CLIENT_PIDS=()
        kill -9 "$SERVER_PID" 2> /dev/null
        wait "$SERVER_PID" 2> /dev/null
        SERVER_PID=""
        exec 7>&-
    }
    # How long the client lets its lobby connection be silent before its server counts as lost.
    LOBBY_SILENCE_LIMIT=30
    # A client alone in the lobby of a server bound to LAN_ADDRESS, no match started: first an
    # idle lobby (its host's keep-alives only) for longer than the client's silence limit, which
    # must not end it; then the server gets SIGSTOP, its TCP connection staying up, and the client
    # is to say its server is lost within the limit and a margin, and end non-zero.
    stop_server_in_lobby() {
        local run="$WORK/LOBBY" rc waited
        mkdir -p "$run/a"
        OUT="$run/out"
        mkfifo "$run/in"
        ./bin/talmor_server "-ip=$LAN_ADDRESS" "-port=$GAME_PORT" < "$run/in" > "$OUT" 2> "$run/err" &
        SERVER_PID=$!
        exec 7> "$run/in"
        type_lines "Dedicated.MaxPlayers 2" "MapRotation.AddMap TestLevel1 COOP" "Dedicated.Host"
        wait_for 60 "$OUT" "Hosting on UDP $GAME_PORT, lobby TCP " || { fail "lobby: the server did not host"; return; }
        read_hosted_ports "$OUT"
        (cd "$run/a" && exec "$CLIENT" "$LOBBY_PORT" "$GAME_PORT" 300 --address "$LAN_ADDRESS" > out 2> err) &
        CLIENT_PIDS=($!)
        wait_for 60 "$run/a/out" "lobby state Pre Game" ||
            { fail "lobby: the client did not reach the lobby: $(tail -3 "$run/a/err")"; return; }
        # The honest road: nothing but keep-alives for longer than the limit. A client that takes
        # that for a lost server says so within this wait, and the wait ends at once.
        if wait_for $((LOBBY_SILENCE_LIMIT + 10)) "$run/a/out" "server lost"; then
            fail "lobby: an idle lobby of a running server ended the client: $(tail -1 "$run/a/out")"
            return
        fi
        WAIT_TIMED_OUT=""
        kill -0 "${CLIENT_PIDS[0]}" 2> /dev/null ||
            { fail "lobby: the client ended in an idle lobby: $(tail -2 "$run/a/out")"; return; }
        kill -STOP "$SERVER_PID"
        waited=$SECONDS
        wait_for $((LOBBY_SILENCE_LIMIT + 15)) "$run/a/out" "server lost" ||
            fail "lobby: the client did not say its server was lost within $((LOBBY_SILENCE_LIMIT + 15)) s of its SIGSTOP: $(tail -2 "$run/a/out")"
        while kill -0 "${CLIENT_PIDS[0]}" 2> /dev/null && [ $((SECONDS - waited)) -lt $((LOBBY_SILENCE_LIMIT + 30)) ]; do
            sleep 0.2
        done
        if kill -0 "${CLIENT_PIDS[0]}" 2> /dev/null; then
            fail "lobby: the client still ran $((SECONDS - waited)) s after its server got SIGSTOP in the lobby: $(tail -2 "$run/a/out")"
        else
            wait "${CLIENT_PIDS[0]}"
            rc=$?
            [ "$rc" -ne 0 ] || fail "lobby: the client ended with 0 after its server got SIGSTOP in the lobby"
            grep -qaE "^[0-9]+ done$" "$run/a/out" && fail "lobby: the client said \"done\" after its server got SIGSTOP"
        fi
        CLIENT_PIDS=()
        kill -9 "$SERVER_PID" 2> /dev/null
        wait "$SERVER_PID" 2> /dev/null
        SERVER_PID=""
        exec 7>&-
    }
    lose_server KILL
    lose_server STOP
    lose_server STOP ENDED
    stop_server_in_lobby
    exit "$FAILURES"
fi

WORK="$(mktemp -d /tmp/server_hand_check_client_test.XXXXXX)"
trap '[ -n "${SERVER_HAND_CHECK_CLIENT_TEST_KEEP:-}" ] || rm -rf "$WORK"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_answers.sh"
expect_reports
install_server "$SERVER" "$DATA" "$WORK"

# Bad values, one option at a time. The ports are this machine's loopback, which a client that
# took the value would try to join.
while read -r option value; do
    "$CLIENT" 1 1 1 "$option" "$value" > "$WORK/bad.out" 2> "$WORK/bad.err"
    rc=$?
    [ "$rc" -eq 2 ] || fail "$option $value ended with $rc, not 2: $(tail -1 "$WORK/bad.out")"
    grep -qF "bad value \"$value\" for $option" "$WORK/bad.err" ||
        fail "$option $value was not refused with its reason: $(head -1 "$WORK/bad.err")"
    grep -qF "usage: " "$WORK/bad.err" || fail "$option $value did not show the usage line"
done << 'CASES'
--grenade x
--grenade 0
--grenade 2,soon
--loadout zz
--loadout 0x51A76750,,0
--action nothex
--gated-action 51a7-01
--action-on-change 12:zz
--watch -4
--flank 1
--revive 3,north
--sprint x
--sprint 9,-30
--burst 5:0:raw:8c:00
--address 10.254.0
--address 0.0.0.0
--hold soon
--slot 256
CASES

"$CLIENT" --help > "$WORK/help.out" 2> "$WORK/help.err"
rc=$?
[ "$rc" -eq 0 ] || fail "--help ended with $rc, not 0"
grep -qF "usage: " "$WORK/help.out" || fail "--help did not print the usage line on standard output"
[ -s "$WORK/help.err" ] && fail "--help wrote to standard error: $(head -1 "$WORK/help.err")"

if ! command -v unshare > /dev/null || ! command -v ip > /dev/null ||
    ! unshare --net --map-root-user true 2> "$WORK/unshare.err"; then
    echo "skipped: the join of a server bound to $LAN_ADDRESS and its kill (no network namespace could be made:" \
        "$(head -1 "$WORK/unshare.err" 2> /dev/null || echo "no unshare or ip"))"
else
    REPORT_CHECK_CLIENT_DIRS+=("$WORK"/{KILL,STOP,ENDED}/{a,b} "$WORK/LOBBY/a")
    unshare --net --map-root-user bash "$SELF" "$SERVER" "$CLIENT" --in-namespace "$WORK"
    inner=$?
    [ "$inner" -eq 0 ] || { FAILURES=$((FAILURES + inner)); echo "FAIL: the namespace's rows above failed ($inner)"; }
fi

[ "$FAILURES" -eq 0 ] && echo "server hand check client test passed"
exit "$FAILURES"
