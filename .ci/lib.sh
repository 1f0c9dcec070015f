# Sourced first by every step of .ci/steps, so that each step also runs
# alone from a fresh clone (bash .ci/steps/NN-name.sh): it works from the
# top of the repository, and JOBS, which .ci/test sets, has its default.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# skip REASON: the step cannot run on this machine; it says so in one line
# and passes.
skip() {
  echo "SKIPPED: $*"
  exit 0
}

# need_tool TOOL PACKAGE...: skips the step when TOOL is not on the PATH.
need_tool() {
  local tool="$1"
  shift
  command -v "$tool" >/dev/null || skip "no $tool; install it with: apt-get install $*"
}

# find_wine: sets wine and wineserver to Wine's 64-bit loader and server as
# the tests find them (cmake/wine.cmake), or skips the step.
find_wine() {
  local found
  found=$(cmake -P cmake/wine.cmake)
  read -r wine wineserver <<<"$found"
  [ -x "$wine" ] && [ -x "$wineserver" ] || skip "no wine64 and wineserver64; install them with: apt-get install wine64"
}
