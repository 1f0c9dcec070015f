#!/usr/bin/env bash
# AddressSanitizer and UndefinedBehaviorSanitizer: the program, the test-only
# numtail_faulty and the tests are built with both, and every native suite
# runs there. The first report of either stops the process that made it.
#
# NUMTAIL_SKIP_RLIMIT_AS=1: the sanitizers reserve terabytes of address space
# for their shadow memory, so no RLIMIT_AS can make a line run out of memory
# while the program itself still starts; that case runs in 10-native only.
source "$(dirname "$0")/../lib.sh"
need_gtest
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# With the sanitizers g++ 12 sees uninitialized members inside <regex> and
# <functional> that are not there; that one warning is not an error here.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUMTAIL_BUILD_TESTS=ON \
  -DCMAKE_CXX_FLAGS="$flags -Wno-maybe-uninitialized" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DNUMTAIL_BUILD_BENCH=OFF
cmake --build build-asan -j "$JOBS"
# The program ends with _exit, which runs no leak check: abandoned memory at
# a failure is by design, and valgrind (35-valgrind.sh) accounts for it.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export NUMTAIL_SKIP_RLIMIT_AS=1
ctest --test-dir build-asan --output-on-failure -j "$JOBS"
