# The program as a process, run by the harness as a user runs it: the pass
# end to end, hostile inputs, real faults, the sharing rule against other
# runs and the shell, FIFOs. Each suite runs the shipped numtail here; the
# Windows build runs the end-to-end and the sharing suite too
# (windows/windows.cmake). Included by tests/CMakeLists.txt.

add_executable(numtail_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/e2e_test.cpp)
target_link_libraries(numtail_e2e_tests PRIVATE numtail_harness GTest::gtest_main)
add_test(NAME e2e.native COMMAND numtail_e2e_tests)
set_tests_properties(e2e.native PROPERTIES
  ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail>;NUMTAIL_PLATFORM=posix")

foreach(suite hostile realfault sharing fifo)
  add_executable(numtail_${suite}_tests ${CMAKE_CURRENT_LIST_DIR}/${suite}_test.cpp)
  target_link_libraries(numtail_${suite}_tests PRIVATE numtail_harness GTest::gtest_main)
  gtest_discover_tests(numtail_${suite}_tests DISCOVERY_TIMEOUT 30
    PROPERTIES ENVIRONMENT "NUMTAIL_CMD=$<TARGET_FILE:numtail>;NUMTAIL_PLATFORM=posix")
endforeach()
