#!/usr/bin/env bash
# The Windows build: numtail.exe cross-compiled with MinGW-w64 (build-win),
# then the end-to-end suite, the Windows-only cases and the differential test
# against the native build, all run under Wine from a native test build of
# their own (build-wintest).
set -euo pipefail
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

cxx=x86_64-w64-mingw32-g++-posix
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if ! command -v "$cxx" >/dev/null || [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
  echo "SKIPPED: the Windows suite needs the MinGW-w64 cross compiler and Wine;"
  echo "install them with: apt-get install g++-mingw-w64-x86-64-posix wine64"
  exit 0
fi

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release
cmake --build build-win -j "$JOBS"
exe="$PWD/build-win/numtail.exe"

# Linked statically: the program may import nothing but Windows' own DLLs.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "numtail.exe imports: $(echo $imports)"
for dll in $imports; do
  case "${dll,,}" in
    kernel32.dll | user32.dll | msvcrt.dll) ;;
    *)
      echo "numtail.exe needs $dll, which a bare Windows does not have" >&2
      exit 1
      ;;
  esac
done

cmake -S . -B build-wintest -DCMAKE_BUILD_TYPE=Release -DNUMTAIL_BUILD_BENCH=OFF \
  -DNUMTAIL_WINDOWS_EXE="$exe"
cmake --build build-wintest -j "$JOBS" --target numtail numtail_e2e_tests \
  numtail_windows_tests numtail_differential_tests numtail_sharing_tests \
  numtail_wine_console_tests
ctest --test-dir build-wintest -R '^wine\.' --output-on-failure -j "$JOBS"
