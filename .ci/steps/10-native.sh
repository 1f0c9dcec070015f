#!/usr/bin/env bash
# The native build: unit tests and the process-level suite.
source "$(dirname "$0")/../lib.sh"
need_gtest
# The tests are asked for by name: should GoogleTest still not be found, the
# configure fails instead of leaving every suite out.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNUMTAIL_BUILD_TESTS=ON
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"
# A test that cannot run here (the terminal suites, where no pseudo-terminal
# can be made) skips and says why in its output, which ctest shows only for
# a failure: the reasons are shown here, with how many tests each kept out.
reasons=$(grep -h -A1 ': Skipped$' build/Testing/Temporary/LastTest.log |
  grep -v -e ': Skipped$' -e '^--$' | sort | uniq -c | sed 's/^ *\([0-9]*\) /SKIPPED (\1 tests): /' || true)
if [ -n "$reasons" ]; then echo "$reasons"; fi
