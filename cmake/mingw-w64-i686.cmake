# Cross-compiles numtail.exe for 32-bit Windows with Debian's MinGW-w64
# (package g++-mingw-w64-i686-posix):
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#   cmake --build build-win32
#
# or `cmake --preset windows-i686 && cmake --build --preset windows-i686`.
# The program is linked statically, so it runs on a bare Windows without the
# MinGW runtime DLLs; it needs only the system's kernel32 and user32.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NUMTAIL_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
