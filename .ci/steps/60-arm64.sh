#!/usr/bin/env bash
# The arm64 build: numtail cross-compiled with g++-aarch64-linux-gnu
# (build-arm64), the process-level suites run against it under qemu-user,
# and numtail_1.2.0_arm64.deb made from it: its contents, its Depends (the
# amd64 package's, set on purpose, with no newer symbol version needed by
# the program), the hardening of the program in it, lintian, its checksum.
#
# The suites run from the native test build (build), with the program
# started as `qemu-aarch64 -L /usr/aarch64-linux-gnu build-arm64/numtail`:
# the end-to-end, hostile-input and sharing suites. Left out:
# - the real-fault suite: its memory limits (RLIMIT_AS) bound qemu, which
#   reserves the guest's address space and its code buffer far beyond
#   them, not the program; and the failure report names the module from
#   /proc/self/exe, which under qemu is qemu-aarch64;
# - the terminal suite: the cross glibc (libc6-arm64-cross) has no gconv
#   modules, so iconv cannot convert the messages to the terminal's
#   charset there, as the target's own glibc does;
# - the fault-injection suite: numtail_faulty is built for the build host
#   only; the unit tests: they are host programs.
source "$(dirname "$0")/../lib.sh"
qemu=/usr/bin/qemu-aarch64
sysroot=/usr/aarch64-linux-gnu
for tool in aarch64-linux-gnu-g++ "$qemu" dpkg-deb lintian hardening-check sha256sum; do
  if ! command -v "$tool" >/dev/null; then
    skip "the arm64 build needs $tool; install it with: apt-get install g++-aarch64-linux-gnu qemu-user dpkg-dev lintian devscripts"
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ ! -e build/tests/CTestTestfile.cmake ]; then
  skip "the suites for the arm64 build need GoogleTest; install it with: apt-get install libgtest-dev"
fi
suites=(e2e hostile sharing)
cmake --build build -j "$JOBS" --target numtail $(printf 'numtail_%s_tests ' "${suites[@]}") >/dev/null

cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-arm64 -j "$JOBS" >/dev/null
bin="$PWD/build-arm64/numtail"
echo "build-arm64/numtail: $(aarch64-linux-gnu-readelf -h "$bin" | sed -n "s/^ *Machine: *//p")"

export NUMTAIL_CMD="$qemu -L $sysroot $bin" NUMTAIL_PLATFORM=posix
echo "NUMTAIL_CMD=$NUMTAIL_CMD"
for s in "${suites[@]}"; do
  echo "--- $s suite under qemu"
  build/tests/numtail_${s}_tests --gtest_brief=1
done

rm -f build-arm64/numtail_*.deb build-arm64/numtail_*.deb.sha256
(cd build-arm64 && cpack -G DEB >/dev/null)
deb="build-arm64/numtail_${version}_arm64.deb"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
(cd build-arm64 && sha256sum -c "$(basename "$deb").sha256")
dpkg-deb --info "$deb" | sed -n '/^ [A-Z][A-Za-z-]*:/p'
arch=$(dpkg-deb --field "$deb" Architecture)
[ "$arch" = arm64 ] || { echo "Architecture: $arch"; exit 1; }
expect_same "the package holds" "$(files_in_deb "$deb")" "$deb_files"

# Depends: the native package's, found there by dpkg-shlibdeps, word for
# word; no architecture qualifier.
depends=$(dpkg-deb --field "$deb" Depends)
native="build/numtail_${version}_amd64.deb"
if [ ! -e "$native" ] && command -v dpkg-shlibdeps >/dev/null && command -v file >/dev/null; then
  (cd build && cpack -G DEB >/dev/null)
fi
if [ -e "$native" ]; then
  if [ "$depends" != "$(dpkg-deb --field "$native" Depends)" ]; then
    echo "Depends of the arm64 package: $depends"
    echo "Depends of the amd64 package: $(dpkg-deb --field "$native" Depends)"
    exit 1
  fi
fi
case "$depends" in
  *:*)
    echo "Depends carries an architecture qualifier: $depends"
    exit 1
    ;;
esac
# The program may ask for no symbol version newer than those minimums give:
# glibc's from the Depends line, and at most GLIBCXX_3.4.21 and CXXABI_1.3.9
# (libstdc++6 5).
dpkg-deb -x "$deb" "$work/root"
prog="$work/root/usr/bin/numtail"
libc_min=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"$depends")
versions=$(aarch64-linux-gnu-objdump -T "$prog" | grep -o '\(GLIBC\|GLIBCXX\|CXXABI\)_[0-9.]*' | sort -u)
newest() { grep "^$1_" <<<"$versions" | sed "s/^$1_//" | sort -V | tail -1; }
check_at_most() {
  local got
  got=$(newest "$1")
  if [ -n "$got" ] && [ "$(printf '%s\n%s\n' "$got" "$2" | sort -V | tail -1)" != "$2" ]; then
    echo "the arm64 program needs $1_$got, newer than $1_$2"
    exit 1
  fi
  echo "  $1: needs ${got:-none}, at most $2"
}
echo "symbol versions against Depends ($depends):"
check_at_most GLIBC "$libc_min"
check_at_most GLIBCXX 3.4.21
check_at_most CXXABI 1.3.9

hardening-check --nocfprotection "$prog" 2> >(grep -v "can't disassemble" >&2)

echo "lintian --pedantic --display-info $(basename "$deb"):"
lintian --fail-on error,warning --pedantic --display-info "$deb" \
  2> >(grep -v 'running with root privileges' >&2) | tee "$work/lintian"
if grep -q 'hardening' "$work/lintian"; then
  echo "lintian finds the program not hardened"
  exit 1
fi
echo "lintian: no errors or warnings, no hardening tag"
