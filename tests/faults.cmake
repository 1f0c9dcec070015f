# Failure paths: fault injection at every test site, real faults, hostile
# inputs. Included by tests/CMakeLists.txt.

# The test-only program: the same sources as numtail, with the fault seam of
# the POSIX layer compiled in and the hooks behind it (fault_hooks.cpp, which
# also replaces operator new). The shipped numtail carries neither.
add_library(numtail_core_faulty STATIC
  ${PROJECT_SOURCE_DIR}/src/UQueue.cpp
  ${PROJECT_SOURCE_DIR}/src/node_store.cpp
  ${PROJECT_SOURCE_DIR}/src/rearrange.cpp
  ${PROJECT_SOURCE_DIR}/src/textfile.cpp
  ${PROJECT_SOURCE_DIR}/src/os_posix.cpp)
target_include_directories(numtail_core_faulty PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(numtail_core_faulty PRIVATE NUMTAIL_FAULT_INJECTION)
add_executable(numtail_faulty ${PROJECT_SOURCE_DIR}/src/main.cpp fault_hooks.cpp)
target_link_libraries(numtail_faulty PRIVATE numtail_core_faulty)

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
