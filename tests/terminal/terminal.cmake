# The program at a terminal: the suites run it on a pseudo-terminal and read
# the screen. Included by tests/CMakeLists.txt; the Windows build at a Wine
# console is in windows/windows.cmake.
#
# The locales the terminals use are built into the build tree with
# localedef, as the system may have none but C.
find_program(NUMTAIL_LOCALEDEF localedef)
# The definitions localedef builds from: without them (the package locales)
# every terminal locale would fail to build, which the configure says now.
foreach(locale_source ru_RU en_US)
  if(NOT EXISTS /usr/share/i18n/locales/${locale_source})
    message(WARNING "no /usr/share/i18n/locales/${locale_source}: localedef cannot build the "
      "terminal tests' locales, and the build of the tests will stop there; "
      "install the package locales (apt-get install locales)")
    break()
  endif()
endforeach()
set(NUMTAIL_TERMINAL_LOCPATH ${CMAKE_CURRENT_BINARY_DIR}/terminal-locale)
set(NUMTAIL_TERMINAL_LOCALES ru_RU:UTF-8 ru_RU:KOI8-R en_US:UTF-8)
set(NUMTAIL_LOCALE_FILES)
foreach(locale ${NUMTAIL_TERMINAL_LOCALES})
  string(REPLACE ":" ";" parts ${locale})
  list(GET parts 0 source)
  list(GET parts 1 charmap)
  set(dir ${NUMTAIL_TERMINAL_LOCPATH}/${source}.${charmap})
  # localedef warns, and may end with status 1, over details of the
  # definitions that do not stop the locale from being written: its words
  # are kept in a log and shown only when no locale came of them (no
  # definitions to build from, as without the package locales).
  set(log ${dir}.log)
  add_custom_command(OUTPUT ${dir}/LC_CTYPE
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NUMTAIL_TERMINAL_LOCPATH}
    COMMAND sh -c "'${NUMTAIL_LOCALEDEF}' -i ${source} -f ${charmap} '${dir}' >'${log}' 2>&1; test -e '${dir}/LC_CTYPE' || { cat '${log}'; echo 'localedef could not build the locale ${source}.${charmap} for the terminal tests; its definitions come with the package locales (apt-get install locales)'; exit 1; }"
    COMMENT "Building the locale ${source}.${charmap}"
    VERBATIM)
  list(APPEND NUMTAIL_LOCALE_FILES ${dir}/LC_CTYPE)
endforeach()
add_custom_target(numtail_terminal_locales DEPENDS ${NUMTAIL_LOCALE_FILES})

add_library(numtail_terminal STATIC ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp)
target_include_directories(numtail_terminal PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(numtail_terminal PUBLIC util GTest::gtest)
target_compile_definitions(numtail_terminal PRIVATE
  NUMTAIL_TERMINAL_DEFAULT_LOCPATH="${NUMTAIL_TERMINAL_LOCPATH}")
add_dependencies(numtail_terminal numtail_terminal_locales)

add_executable(numtail_terminal_tests ${CMAKE_CURRENT_LIST_DIR}/terminal_test.cpp)
target_link_libraries(numtail_terminal_tests PRIVATE numtail_terminal numtail_harness
  GTest::gtest_main)
gtest_discover_tests(numtail_terminal_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail>" TIMEOUT 120
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
