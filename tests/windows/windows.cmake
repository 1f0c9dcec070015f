# The Windows build under Wine: the end-to-end suite, the Windows-only cases,
# the sharing suite and the differential test against the native build.
# Included by tests/CMakeLists.txt; it adds tests only when told where
# numtail.exe is:
#
#   cmake -S . -B build-wintest -DNUMTAIL_WINDOWS_EXE=$PWD/build-win/numtail.exe
#
# All the tests of one ctest run share one Wine prefix in this build tree and
# one persistent wineserver, started by the fixture test wine.start and
# stopped by wine.stop, so each run of the program costs a fraction of a
# second instead of a prefix start of its own. The paths must hold no blanks,
# since the harness splits NUMTAIL_CMD at them.
set(NUMTAIL_WINDOWS_EXE "" CACHE FILEPATH "numtail.exe to test under Wine (empty: no Windows tests)")
if(NOT NUMTAIL_WINDOWS_EXE)
  return()
endif()

include(${PROJECT_SOURCE_DIR}/cmake/wine.cmake)
if(NOT NUMTAIL_WINE64 OR NOT NUMTAIL_WINESERVER)
  message(FATAL_ERROR "NUMTAIL_WINDOWS_EXE is set, but wine64 and wineserver64 are not found")
endif()
find_program(NUMTAIL_LOCALEDEF localedef)
find_program(NUMTAIL_MINGW_CXX x86_64-w64-mingw32-g++-posix)

# Every Wine process of the tests starts as cmake/wine.cmake says: without
# address-space randomisation, where the sandbox allows it.
set(NUMTAIL_WINE "${NUMTAIL_WINE64}")
if(NUMTAIL_WINE_SETARCH)
  set(NUMTAIL_WINE "${NUMTAIL_WINE_SETARCH} -R ${NUMTAIL_WINE64}")
endif()
if(NUMTAIL_WINE STREQUAL NUMTAIL_WINE64)
  message(WARNING "setarch -R cannot run here: Wine runs with address-space randomisation, "
    "and a Windows test may fail at random with status 1 and no output")
endif()

set(NUMTAIL_WINEPREFIX ${CMAKE_CURRENT_BINARY_DIR}/wineprefix)
# What wineserver and Wine's background processes write, from the start of
# the fixture on; a failing test shows the part written while it ran.
set(NUMTAIL_WINESERVER_LOG ${CMAKE_CURRENT_BINARY_DIR}/wineserver.log)
# The Cyrillic name needs a Russian locale, so that Wine's ANSI code page is
# 1251. It is built into the build tree, as the system may have none.
set(NUMTAIL_LOCPATH ${CMAKE_CURRENT_BINARY_DIR}/locale)

# Mono and Gecko are not wanted: without them no first start asks to
# install anything. Wine's errors and fixme notes stay on: the harness takes
# them out of the program's standard error and shows them when a test fails.
set(NUMTAIL_WINE_ENV
  "WINEPREFIX=${NUMTAIL_WINEPREFIX}"
  "WINEDEBUG=err+all,fixme+all"
  "NUMTAIL_WINESERVER_LOG=${NUMTAIL_WINESERVER_LOG}"
  "WINEDLLOVERRIDES=mscoree,mshtml="
  "NUMTAIL_PLATFORM=windows"
  "NUMTAIL_CMD=${NUMTAIL_WINE} ${NUMTAIL_WINDOWS_EXE}"
  "NUMTAIL_NATIVE_CMD=$<TARGET_FILE:numtail>"
  "NUMTAIL_RU_LOCPATH=${NUMTAIL_LOCPATH}"
  "NUMTAIL_WINDOWS_LAUNCHER=${CMAKE_CURRENT_BINARY_DIR}/windows_launcher.exe")

set(NUMTAIL_LOCALE_STEP "true")
if(NUMTAIL_LOCALEDEF)
  set(NUMTAIL_LOCALE_STEP
    "test -e '${NUMTAIL_LOCPATH}/ru_RU.UTF-8/LC_CTYPE' || { mkdir -p '${NUMTAIL_LOCPATH}' && '${NUMTAIL_LOCALEDEF}' -i ru_RU -f UTF-8 '${NUMTAIL_LOCPATH}/ru_RU.UTF-8' || echo 'no ru_RU locale: the Cyrillic case will skip'; }")
endif()

# A server left over from an interrupted run goes first. A new prefix is made
# and brought up to date once, by wineboot, and the server it leaves is
# waited for. Then the persistent server starts, and
# wineboot once more starts Wine's own background processes under it. Both
# write to the log, not to a stream of ctest's or of a test's: a process that
# kept one open would make its reader wait for it to end.
add_test(NAME wine.start COMMAND sh -c
  "{ '${NUMTAIL_WINESERVER}' -k 2>/dev/null || true; } && : >'${NUMTAIL_WINESERVER_LOG}' && { ${NUMTAIL_WINE} wineboot -u && '${NUMTAIL_WINESERVER}' -w && '${NUMTAIL_WINESERVER}' -p && ${NUMTAIL_WINE} wineboot; } </dev/null >>'${NUMTAIL_WINESERVER_LOG}' 2>&1; status=$?; cat '${NUMTAIL_WINESERVER_LOG}'; [ $status = 0 ] && ${NUMTAIL_LOCALE_STEP}")
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${NUMTAIL_WINE_ENV}")
# -k fails when the server has already gone; that is no test failure.
add_test(NAME wine.stop COMMAND sh -c "'${NUMTAIL_WINESERVER}' -k || true")
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${NUMTAIL_WINE_ENV}")

# Cross-compiles Source, a Windows program of the tests' own (its full
# path), to Exe, which is made before the tests of Target.
function(numtail_add_windows_program Target Source Exe)
  get_filename_component(Name ${Source} NAME_WE)
  add_custom_command(OUTPUT ${Exe}
    COMMAND ${NUMTAIL_MINGW_CXX} -std=c++20 -O2 -Wall -Wextra -Werror -static
      -o ${Exe} ${Source}
    DEPENDS ${Source}
    COMMENT "Cross-compiling ${Source}")
  add_custom_target(numtail_${Name} DEPENDS ${Exe})
  add_dependencies(${Target} numtail_${Name})
endfunction()

add_executable(numtail_windows_tests ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp)
target_link_libraries(numtail_windows_tests PRIVATE numtail_harness GTest::gtest_main)

# A Windows program of the tests' own, which starts numtail.exe with standard
# input on a Windows pipe, and may hold a file open meanwhile; cross-compiled
# here, as this build is native.
if(NUMTAIL_MINGW_CXX)
  set(NUMTAIL_LAUNCHER ${CMAKE_CURRENT_BINARY_DIR}/windows_launcher.exe)
  numtail_add_windows_program(numtail_windows_tests ${CMAKE_CURRENT_LIST_DIR}/windows_launcher.cpp
    ${NUMTAIL_LAUNCHER})
endif()
add_executable(numtail_differential_tests ${CMAKE_CURRENT_LIST_DIR}/differential_test.cpp)
target_link_libraries(numtail_differential_tests PRIVATE numtail_harness GTest::gtest_main)

# The cases are listed from the sources when configuring, so that each can
# run on its own (in parallel under ctest -j) with the environment above.
foreach(suite process/e2e windows/windows windows/differential process/sharing)
  get_filename_component(name ${suite} NAME)
  gtest_add_tests(TARGET numtail_${name}_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/../${suite}_test.cpp
    TEST_PREFIX "wine." TEST_LIST NUMTAIL_WINE_TESTS)
  set_tests_properties(${NUMTAIL_WINE_TESTS} PROPERTIES
    FIXTURES_REQUIRED wine
    ENVIRONMENT "${NUMTAIL_WINE_ENV}"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endforeach()

# The Windows build at a Wine console, on the pseudo-terminal of
# terminal/terminal.cmake.
add_executable(numtail_wine_console_tests ${CMAKE_CURRENT_LIST_DIR}/wine_console_test.cpp)
target_link_libraries(numtail_wine_console_tests PRIVATE numtail_terminal numtail_harness
  GTest::gtest_main)
set(NUMTAIL_CONSOLE_LAUNCHER ${CMAKE_CURRENT_BINARY_DIR}/windows_console_launcher.exe)
if(NUMTAIL_MINGW_CXX)
  numtail_add_windows_program(numtail_wine_console_tests
    ${CMAKE_CURRENT_LIST_DIR}/windows_console_launcher.cpp
    ${NUMTAIL_CONSOLE_LAUNCHER})
endif()
gtest_add_tests(TARGET numtail_wine_console_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine_console_test.cpp
  TEST_PREFIX "wine." TEST_LIST NUMTAIL_WINE_CONSOLE_TESTS)
# At a console Wine's own messages land on the screen the tests read,
# wrapped among the program's lines, where no filter can take them out
# again (a process that wants a window and finds no driver says so there
# now and then): these tests run with Wine's messages off.
set(NUMTAIL_WINE_CONSOLE_ENV ${NUMTAIL_WINE_ENV})
list(TRANSFORM NUMTAIL_WINE_CONSOLE_ENV REPLACE "^WINEDEBUG=.*" "WINEDEBUG=-all")
set_tests_properties(${NUMTAIL_WINE_CONSOLE_TESTS} PROPERTIES
  FIXTURES_REQUIRED wine
  ENVIRONMENT "${NUMTAIL_WINE_CONSOLE_ENV};NUMTAIL_CONSOLE_LAUNCHER=${NUMTAIL_CONSOLE_LAUNCHER}"
  SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
  TIMEOUT 300)
