#!/usr/bin/env bash
# Waits for the unit-test program that the test command builds beside the script tests
# (scripts/run-tests.sh): it passes once that build has succeeded, and fails when the build
# failed or its builder is gone without a word. Run by hand, with no such build, it passes.
status_file="${KELTO_TEST_PROGRAM_BUILD:-}"
builder="${KELTO_TEST_PROGRAM_BUILDER:-}"
[ -n "$status_file" ] || exit 0
while [ ! -s "$status_file" ]; do
  if [ -n "$builder" ] && ! kill -0 "$builder" 2> /dev/null && [ ! -s "$status_file" ]; then
    echo "The unit-test program's build ended without a status."
    exit 1
  fi
  sleep 2
done
status="$(cat "$status_file")"
[ "$status" = 0 ] && exit 0
echo "The unit-test program did not build (status $status); its build log:"
cat "$(dirname "$status_file")/test-program-build.log"
exit 1
