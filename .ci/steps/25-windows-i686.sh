#!/usr/bin/env bash
# The 32-bit Windows build: numtail.exe cross-compiled for i686 with
# MinGW-w64 (build-win32). Built only, to keep the code free of anything
# that needs a 64-bit size_t; the suites run on the 64-bit build.
source "$(dirname "$0")/../lib.sh"
need_tool i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix
cmake --preset windows-i686
cmake --build build-win32 -j "$JOBS" --target numtail
exe="$PWD/build-win32/numtail.exe"
format=$(i686-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
echo "numtail.exe: $format"
[ "$format" = pei-i386 ]
