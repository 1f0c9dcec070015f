#!/usr/bin/env bash
# The native build: unit tests and the process-level suite.
source "$(dirname "$0")/../lib.sh"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"
