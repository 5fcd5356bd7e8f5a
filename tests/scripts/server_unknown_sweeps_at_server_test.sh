#!/bin/bash
# Sweeps of unknown transport IDs and of engine messages, and a flood of unknown datagrams, at the
# server: see tests/scripts/lib/unknown_sweeps.sh.
# Usage: server_unknown_sweeps_at_server_test.sh <path of talmor_server> <path of talmor_test_client>
if [ -z "${SERVER_UNKNOWN_SWEEPS_TEST_INNER:-}" ]; then
    SERVER_UNKNOWN_SWEEPS_TEST_INNER=1 exec timeout 900 bash "$0" "$@"
fi
SIDE=server
. "$(dirname "${BASH_SOURCE[0]}")/lib/unknown_sweeps.sh"
