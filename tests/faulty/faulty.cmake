# The test-only program and the suites that need it. Included by
# tests/CMakeLists.txt.

# numtail_faulty: the sources of numtail, with the POSIX layer's system calls
# taken from os_posix_calls_faulty.cpp, which can fail any of them, cut a
# write short or stop before one, in place of src/os_posix_calls.cpp, and an
# operator new that can fail (fault_hooks.cpp). The shipped numtail carries
# neither.
add_executable(numtail_faulty
  ${NUMTAIL_MAIN_SOURCE} ${NUMTAIL_CORE_SOURCES} ${NUMTAIL_OS_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/os_posix_calls_faulty.cpp ${CMAKE_CURRENT_LIST_DIR}/fault_hooks.cpp)
target_include_directories(numtail_faulty PRIVATE ${PROJECT_SOURCE_DIR}/src)

# Fault injection at every test site. ctest passes its own environment on,
# so a step can skip cases that cannot work in its build
# (NUMTAIL_SKIP_RLIMIT_AS=1 under AddressSanitizer).
add_executable(numtail_fault_tests ${CMAKE_CURRENT_LIST_DIR}/fault_injection_test.cpp)
target_link_libraries(numtail_fault_tests PRIVATE numtail_harness GTest::gtest_main)
target_include_directories(numtail_fault_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(numtail_fault_tests PRIVATE
  NUMTAIL_SHIPPED="$<TARGET_FILE:numtail>" NUMTAIL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(numtail_fault_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail_faulty>")

# Runs on one FIFO, one of them stopped at each of its system calls through
# a pause of numtail_faulty while the other runs. fifo_race_soak.sh, beside
# it, is a soak of the same by hand.
add_executable(numtail_fifo_race_tests ${CMAKE_CURRENT_LIST_DIR}/fifo_race_test.cpp)
target_link_libraries(numtail_fifo_race_tests PRIVATE numtail_harness GTest::gtest_main)
gtest_discover_tests(numtail_fifo_race_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail_faulty>;NUMTAIL_PLATFORM=posix")
