# The sharing rule against other runs, the shell's redirections and standard
# input, and the limits a run inherits, for the native build (the Windows
# build runs the same suite from tests/windows.cmake). Included by
# tests/CMakeLists.txt.
add_executable(numtail_sharing_tests sharing_test.cpp)
target_link_libraries(numtail_sharing_tests PRIVATE numtail_harness GTest::gtest_main)
gtest_discover_tests(numtail_sharing_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail>;NUMTAIL_PLATFORM=posix")

# FIFOs as the input and as "output.txt", with other runs and other programs
# on them.
add_executable(numtail_fifo_tests fifo_test.cpp)
target_link_libraries(numtail_fifo_tests PRIVATE numtail_harness GTest::gtest_main)
gtest_discover_tests(numtail_fifo_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail>;NUMTAIL_PLATFORM=posix")

# Two runs on one FIFO, one reading it and one writing it, met in each order
# through a pause of the test-only program numtail_faulty (tests/faults.cmake)
# at a named system call.
add_executable(numtail_fifo_race_tests fifo_race_test.cpp)
target_link_libraries(numtail_fifo_race_tests PRIVATE numtail_harness GTest::gtest_main)
gtest_discover_tests(numtail_fifo_race_tests DISCOVERY_TIMEOUT 30
  PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail_faulty>;NUMTAIL_PLATFORM=posix")
