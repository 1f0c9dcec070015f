#!/usr/bin/env bash
# The Windows build: numtail.exe cross-compiled with MinGW-w64 (build-win),
# then the end-to-end suite, the Windows-only cases and the differential test
# against the native build, all run under Wine from a native test build of
# their own (build-wintest).
source "$(dirname "$0")/../lib.sh"
need_tool x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
find_wine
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

cmake -S . -B build-wintest -DCMAKE_BUILD_TYPE=Release -DNUMTAIL_BUILD_TESTS=ON -DNUMTAIL_BUILD_BENCH=OFF \
  -DNUMTAIL_WINDOWS_EXE="$exe"
cmake --build build-wintest -j "$JOBS" --target numtail numtail_e2e_tests \
  numtail_windows_tests numtail_differential_tests numtail_sharing_tests \
  numtail_wine_console_tests
ctest --test-dir build-wintest -R '^wine\.' --output-on-failure -j "$JOBS"
