#!/usr/bin/env bash
# The native build: unit tests and the process-level suite.
source "$(dirname "$0")/../lib.sh"
need_gtest
# The tests are asked for by name: should GoogleTest still not be found, the
# configure fails instead of leaving every suite out.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNUMTAIL_BUILD_TESTS=ON
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"
# The terminal suites skip where no pseudo-terminal can be made.
show_skipped_tests build
