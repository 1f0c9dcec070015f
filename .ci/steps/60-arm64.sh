#!/usr/bin/env bash
# The arm64 build: numtail cross-compiled with g++-aarch64-linux-gnu
# (build-arm64), the process-level suites run against it under qemu-user,
# and numtail_1.2.0_arm64.deb made from it: its contents, its Depends (the
# amd64 package's, set on purpose, with no newer symbol version needed by
# the program), the hardening of the program in it, lintian, its checksum:
# check_deb (.ci/check-deb.sh) checks it as it checks every package of
# numtail, and this step that its Depends is the amd64 package's.
#
# The suites run from the native test build (build), with the program
# started as `qemu-aarch64 -L /usr/aarch64-linux-gnu build-arm64/numtail`:
# the end-to-end, hostile-input, sharing and FIFO suites. Left out:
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
source .ci/check-deb.sh
qemu=/usr/bin/qemu-aarch64
sysroot=/usr/aarch64-linux-gnu
need_tool aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
need_tool "$qemu" qemu-user
need_deb_tools

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ ! -e build/tests/CTestTestfile.cmake ]; then
  skip "the suites for the arm64 build need GoogleTest; install it with: apt-get install libgtest-dev"
fi
suites=(e2e hostile sharing fifo)
cmake --build build -j "$JOBS" --target numtail $(printf 'numtail_%s_tests ' "${suites[@]}") >/dev/null

cmake --preset arm64 >/dev/null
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
check_deb "$deb" arm64

# Depends: the native package's, found there by dpkg-shlibdeps, word for
# word.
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
