#!/usr/bin/env bash
# The native build: unit tests and the process-level suite.
source "$(dirname "$0")/../lib.sh"
# The tests are asked for by name: without GoogleTest the configure fails
# instead of leaving every suite out.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DNUMTAIL_BUILD_TESTS=ON
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"
