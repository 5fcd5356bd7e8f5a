#!/usr/bin/env bash
# Installs what is missing, builds the server and starts it with its default config.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
exec "$root/build/release/talmor_server" "$@"
