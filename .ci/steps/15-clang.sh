#!/usr/bin/env bash
# The native build with Clang (build-clang): everything compiles with its
# warnings as errors, and the unit tests and the end-to-end suite pass, so
# the code stays portable between the two compilers.
source "$(dirname "$0")/../lib.sh"
need_tool clang++-14 clang-14
need_gtest
cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Release \
  -DNUMTAIL_BUILD_TESTS=ON >/dev/null
cmake --build build-clang -j "$JOBS"
build-clang/tests/numtail_unit_tests --gtest_brief=1
NUMTAIL_CMD="$PWD/build-clang/numtail" NUMTAIL_PLATFORM=posix \
  build-clang/tests/numtail_e2e_tests --gtest_brief=1
