#!/usr/bin/env bash
# Installs what is missing, builds the server alone (the test programs are
# built by scripts/run-tests.sh) with its progress shown, and starts it with
# the arguments given.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
echo "Building the server in build/release (the first build takes a few minutes)..."
KELTO_TARGET=talmor_server KELTO_PROGRESS=1 "$root/scripts/build.sh" release
exec "$root/build/release/talmor_server" "$@"
