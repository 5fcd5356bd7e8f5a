#!/usr/bin/env bash
# Starts the built server with its console read from a FIFO, so that lines can be given to it at
# any time, as a service manager or a script that starts it unattended needs:
#     echo 'Dedicated.StartMatch' > build/console
# The FIFO is made when it is missing and held open here, so that the server never reads an end
# of input between two writers; the lines of TALMOR_START_LINES are its first input, and without
# them the server is given -exec=host.cfg (it hosts; a host.cfg it cannot read ends the start with
# 255 and the reason). Arguments go to the server; the server's exit status is this
# script's. One server reads one FIFO: while another holds it, this script refuses to start with
# status 255 (a second server from the same checkout needs a FIFO of its own, TALMOR_CONSOLE_FIFO).
#   TALMOR_SERVER        the server (default: build/release/talmor_server)
#   TALMOR_CONSOLE_FIFO  the FIFO (default: build/console)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
server="${TALMOR_SERVER:-$root/build/release/talmor_server}"
fifo="${TALMOR_CONSOLE_FIFO:-$root/build/console}"
[ -x "$server" ] || { echo "no server at $server: build it first (scripts/run-server.sh)" >&2; exit 2; }
if [ ! -p "$fifo" ]; then
    rm -f "$fifo"
    # Whoever can write to it can run console lines: the owner only.
    mkfifo -m 600 "$fifo"
fi
# Opened for reading and writing, the FIFO neither blocks this open nor ever reads as ended.
exec 3<> "$fifo"
# The lock lives as long as the server holds the FIFO as its input; it is taken before the start
# lines are written, which would otherwise reach the server already reading.
if ! flock -n 3; then
    echo "run-fifo.sh: another server already reads its console from $fifo; not started. Start a second" \
        "server with a FIFO of its own: TALMOR_CONSOLE_FIFO=<path> $0" >&2
    exit 255
fi
if [ -n "${TALMOR_START_LINES:-}" ]; then
    printf '%s\n' "$TALMOR_START_LINES" >&3
    exec "$server" "$@" <&3 3<&-
fi
# After the operator's arguments: a switch given first wins, so "-exec=<file>" there takes its place.
exec "$server" "$@" -exec=host.cfg <&3 3<&-
