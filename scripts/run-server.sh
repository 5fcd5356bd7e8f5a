#!/usr/bin/env bash
# Installs what is missing, builds the server alone (the test programs are
# built by scripts/run-tests.sh) with its progress shown, and starts it with
# the arguments given, hosting as scripts/run-fifo.sh does: its first line is
# "Exec host.cfg" (the server's -exec=host.cfg), so that it serves the rotation
# of build/host.cfg at once.
#   TALMOR_UNHOSTED=1  starts it unhosted, at its prompt (type "Exec host.cfg" to host)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
echo "Building the server in build/release (the first build takes a few minutes)..."
KELTO_TARGET=talmor_server KELTO_PROGRESS=1 "$root/scripts/build.sh" release
if [ "${TALMOR_UNHOSTED:-0}" = 1 ]; then
    exec "$root/build/release/talmor_server" "$@"
fi
# After the operator's arguments: a switch given first wins, so "-exec=<file>" there takes its place.
exec "$root/build/release/talmor_server" "$@" -exec=host.cfg
