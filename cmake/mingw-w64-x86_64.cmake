# Cross-compiles numtail.exe for 64-bit Windows with Debian's MinGW-w64
# (package g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-win
#
# or `cmake --preset windows && cmake --build --preset windows`.
# The program is linked statically, so it runs on a bare Windows without the
# MinGW runtime DLLs; it needs only the system's kernel32 and user32.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NUMTAIL_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
