# Failure paths: fault injection at every test site, real faults, hostile
# inputs. Included by tests/CMakeLists.txt.

# The test-only program: the sources of numtail, with the POSIX layer's
# system calls taken from os_posix_calls_faulty.cpp, which can fail any one of
# them, in place of src/os_posix_calls.cpp, and an operator new that can fail
# (fault_hooks.cpp). The shipped numtail carries neither.
add_executable(numtail_faulty
  ${NUMTAIL_MAIN_SOURCE} ${NUMTAIL_CORE_SOURCES} ${NUMTAIL_OS_SOURCES}
  os_posix_calls_faulty.cpp fault_hooks.cpp)
target_include_directories(numtail_faulty PRIVATE ${PROJECT_SOURCE_DIR}/src)

# ctest passes its own environment on, so a step can skip cases that cannot
# work in its build (NUMTAIL_SKIP_RLIMIT_AS=1 under AddressSanitizer).
add_executable(numtail_fault_tests fault_injection_test.cpp)
target_link_libraries(numtail_fault_tests PRIVATE numtail_harness GTest::gtest_main)
target_include_directories(numtail_fault_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(numtail_fault_tests PRIVATE
  NUMTAIL_SHIPPED="$<TARGET_FILE:numtail>" NUMTAIL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(numtail_fault_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail_faulty>")

add_executable(numtail_realfault_tests realfault_test.cpp)
target_link_libraries(numtail_realfault_tests PRIVATE numtail_harness GTest::gtest_main)
gtest_discover_tests(numtail_realfault_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail>")

add_executable(numtail_hostile_tests hostile_test.cpp)
target_link_libraries(numtail_hostile_tests PRIVATE numtail_harness GTest::gtest_main)
gtest_discover_tests(numtail_hostile_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail>")
