#!/usr/bin/env bash
# A machine with only a C++ compiler and CMake, as far as the build can tell:
# GoogleTest and Google Benchmark are hidden from find_package. The configure
# says once that the tests are left out, the build makes numtail and no test,
# and `cmake --install` puts the program, the manual pages (English and
# Russian), the READMEs and the copyright file in place. Asked for the tests
# by name, the configure fails.
source "$(dirname "$0")/../lib.sh"
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -rf build-bare
cmake -S . -B build-bare "${hidden[@]}" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
grep 'Tests left out' "$work/configure.log"
if [ "$(grep -c 'Tests left out' "$work/configure.log")" -ne 1 ]; then
  echo "the configure should say once that the tests are left out"
  exit 1
fi
cmake --build build-bare -j "$JOBS" >/dev/null
test -x build-bare/numtail
if [ -e build-bare/tests ] || [ -e build-bare/bench/numtail_micro ]; then
  echo "a test or the micro-benchmark was built without GoogleTest or Google Benchmark"
  exit 1
fi

prefix="$PWD/build-bare/prefix"
cmake --install build-bare --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f | sort)
want="./bin/numtail
./share/doc/numtail/README.md
./share/doc/numtail/README.ru.md
./share/doc/numtail/copyright
./share/man/man1/numtail.1
./share/man/ru/man1/numtail.1"
if [ "$got" != "$want" ]; then
  echo "cmake --install put in place:"
  echo "$got"
  echo "instead of:"
  echo "$want"
  exit 1
fi
printf 'none.txt\n' | (cd "$prefix" && ./bin/numtail >/dev/null)
echo "installed: $(echo $want)"

if cmake -S . -B "$work/on" "${hidden[@]}" -DNUMTAIL_BUILD_TESTS=ON >"$work/on.log" 2>&1; then
  echo "NUMTAIL_BUILD_TESTS=ON without GoogleTest configured without an error"
  exit 1
fi
# The failure is the one asked for, so its "CMake Error" is not shown: a
# passing step that prints one reads as a broken build.
if ! grep -q 'GTest' "$work/on.log"; then
  echo "NUMTAIL_BUILD_TESTS=ON without GoogleTest failed for another reason:"
  cat "$work/on.log"
  exit 1
fi
echo "NUMTAIL_BUILD_TESTS=ON without GoogleTest: the configure stops, as it should, at find_package(GTest REQUIRED)"
