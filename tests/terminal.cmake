# The program at a terminal: the suites run it on a pseudo-terminal and read
# the screen. Included by tests/CMakeLists.txt.
#
# The locales the terminals use are built into the build tree with
# localedef, as the system may have none but C.
find_program(NUMTAIL_LOCALEDEF localedef)
set(NUMTAIL_TERMINAL_LOCPATH ${CMAKE_CURRENT_BINARY_DIR}/terminal-locale)
set(NUMTAIL_TERMINAL_LOCALES ru_RU:UTF-8 ru_RU:KOI8-R en_US:UTF-8)
set(NUMTAIL_LOCALE_FILES)
foreach(locale ${NUMTAIL_TERMINAL_LOCALES})
  string(REPLACE ":" ";" parts ${locale})
  list(GET parts 0 source)
  list(GET parts 1 charmap)
  set(dir ${NUMTAIL_TERMINAL_LOCPATH}/${source}.${charmap})
  # localedef warns, and may end with status 1, over details of the
  # definitions that do not stop the locale from being written.
  add_custom_command(OUTPUT ${dir}/LC_CTYPE
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NUMTAIL_TERMINAL_LOCPATH}
    COMMAND sh -c "'${NUMTAIL_LOCALEDEF}' -i ${source} -f ${charmap} '${dir}' >/dev/null 2>&1; test -e '${dir}/LC_CTYPE'"
    COMMENT "Building the locale ${source}.${charmap}"
    VERBATIM)
  list(APPEND NUMTAIL_LOCALE_FILES ${dir}/LC_CTYPE)
endforeach()
add_custom_target(numtail_terminal_locales DEPENDS ${NUMTAIL_LOCALE_FILES})

add_library(numtail_terminal STATIC terminal.cpp)
target_include_directories(numtail_terminal PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(numtail_terminal PUBLIC util GTest::gtest)
target_compile_definitions(numtail_terminal PRIVATE
  NUMTAIL_TERMINAL_DEFAULT_LOCPATH="${NUMTAIL_TERMINAL_LOCPATH}")
add_dependencies(numtail_terminal numtail_terminal_locales)

add_executable(numtail_terminal_tests terminal_test.cpp)
target_link_libraries(numtail_terminal_tests PRIVATE numtail_terminal numtail_harness
  GTest::gtest_main)
gtest_discover_tests(numtail_terminal_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail>" TIMEOUT 120
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

# The Windows build at a Wine console, with the Wine fixture and environment
# of windows.cmake, when that has tests.
if(NUMTAIL_WINDOWS_EXE AND NUMTAIL_WINE_ENV)
  add_executable(numtail_wine_console_tests wine_console_test.cpp)
  target_link_libraries(numtail_wine_console_tests PRIVATE numtail_terminal numtail_harness
    GTest::gtest_main)
  set(NUMTAIL_CONSOLE_LAUNCHER ${CMAKE_CURRENT_BINARY_DIR}/windows_console_launcher.exe)
  if(NUMTAIL_MINGW_CXX)
    numtail_add_windows_program(numtail_wine_console_tests windows_console_launcher.cpp
      ${NUMTAIL_CONSOLE_LAUNCHER})
  endif()
  gtest_add_tests(TARGET numtail_wine_console_tests SOURCES wine_console_test.cpp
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
endif()
