# The sources of the program, named once for every build that compiles them:
# CMakeLists.txt, the fault-injection program of tests/faulty/faulty.cmake and the
# fuzz targets of fuzz/CMakeLists.txt. The lists hold absolute paths.
#
# The core: everything but the entry point and the operating-system layer.
set(NUMTAIL_CORE_SOURCES UQueue.cpp byte_scan.cpp padded_bytes.cpp rearrange.cpp textfile.cpp failure_report.cpp)
# The operating-system layer of each system, without its system calls.
set(NUMTAIL_OS_WIN32_SOURCES os_win32.cpp)
set(NUMTAIL_OS_POSIX_SOURCES os_posix.cpp)
# The plain system calls of the POSIX layer; the fault-injection program
# links a copy that can fail them in their place.
set(NUMTAIL_POSIX_CALLS_SOURCES os_posix_calls.cpp)
foreach(list CORE OS_WIN32 OS_POSIX POSIX_CALLS)
  list(TRANSFORM NUMTAIL_${list}_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()
set(NUMTAIL_MAIN_SOURCE ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
