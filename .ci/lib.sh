# Sourced first by every step of .ci/steps, so that each step also runs
# alone from a fresh clone (bash .ci/steps/NN-name.sh): it works from the
# top of the repository, and JOBS, which .ci/test sets, has its default.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# skip REASON: the step cannot run on this machine; it says so in one line
# and passes. Under CI (CI=true, as .ci/run sets it) it fails instead:
# .ci/run has installed everything the steps need, so a missing tool there
# is a broken install, which must not give a green run without the suite.
skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAILED under CI, where the step may not be skipped: $*"
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 0
}

# need_tool TOOL PACKAGE...: skips the step when TOOL is not on the PATH.
need_tool() {
  local tool="$1"
  shift
  command -v "$tool" >/dev/null || skip "no $tool; install it with: apt-get install $*"
}

# show_skipped_tests BUILD: the reasons given by the tests that skipped in
# the last ctest run of BUILD, each with how many tests it kept out. A test
# that cannot run here skips and says why in its output, which ctest shows
# only for a failure; the reasons would go unseen otherwise. The lines start
# "SKIPPED (", not "SKIPPED: ", so the step is not counted as skipped.
show_skipped_tests() {
  local reasons
  reasons=$(grep -h -A1 ': Skipped$' "$1/Testing/Temporary/LastTest.log" |
    grep -v -e ': Skipped$' -e '^--$' | sort | uniq -c | sed 's/^ *\([0-9]*\) /SKIPPED (\1 tests): /' || true)
  if [ -n "$reasons" ]; then echo "$reasons"; fi
}

# need_gtest: skips the step when CMake cannot find GoogleTest, which every
# build of the tests needs (asked for by name, -DNUMTAIL_BUILD_TESTS=ON, its
# absence would stop the configure).
need_gtest() {
  need_tool cmake cmake
  local probe
  probe=$(mktemp -d)
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(probe LANGUAGES CXX)\nfind_package(GTest REQUIRED)\n' \
    >"$probe/CMakeLists.txt"
  if ! cmake -S "$probe" -B "$probe/build" >"$probe/log" 2>&1; then
    rm -rf "$probe"
    skip "the tests need GoogleTest; install it with: apt-get install libgtest-dev"
  fi
  rm -rf "$probe"
}

# find_wine: sets wine and wineserver to Wine's 64-bit loader and server as
# the tests find them (cmake/wine.cmake), and how run_wine starts Wine, or
# skips the step.
find_wine() {
  local found setarch
  found=$(cmake -P cmake/wine.cmake)
  read -r wine wineserver setarch <<<"$found"
  [ -x "$wine" ] && [ -x "$wineserver" ] || skip "no wine64 and wineserver64; install them with: apt-get install wine64"
  wine_start=("$wine")
  if [ -n "$setarch" ]; then wine_start=("$setarch" -R "$wine"); fi
}

# run_wine ARG...: Wine's loader on ARG..., started as cmake/wine.cmake
# says (unrandomised where the sandbox allows it).
run_wine() {
  "${wine_start[@]}" "$@"
}

# The version CMakeLists.txt gives the project.
version=$(sed -n 's/^project(numtail VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# expect_same WHAT GOT WANT: fails the step, showing both, when GOT is not
# WANT.
expect_same() {
  if [ "$2" != "$3" ]; then
    echo "$1:"
    echo "$2"
    echo "instead of:"
    echo "$3"
    exit 1
  fi
}
