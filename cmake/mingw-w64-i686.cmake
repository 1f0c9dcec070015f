# Cross-compiles numtail.exe for 32-bit Windows with Debian's MinGW-w64
# (package g++-mingw-w64-i686-posix):
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#   cmake --build build-win32
#
# or `cmake --preset windows-i686 && cmake --build --preset windows-i686`.
# The program is linked statically, so it runs on a bare Windows without the
# MinGW runtime DLLs; it needs only the system's kernel32 and user32.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(NUMTAIL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${NUMTAIL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NUMTAIL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NUMTAIL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NUMTAIL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
