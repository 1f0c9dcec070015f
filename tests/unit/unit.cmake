# Unit tests of the queue, the byte searches, the rearrangement, the text
# files and the failure report, with an operator new that backs huge
# allocations lazily (lazy_allocation.cpp). They read and write their files
# with the harness's helpers. Included by tests/CMakeLists.txt.
add_executable(numtail_unit_tests
  ${CMAKE_CURRENT_LIST_DIR}/uqueue_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_scan_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rearrange_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textfile_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/failure_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lazy_allocation.cpp)
target_link_libraries(numtail_unit_tests PRIVATE numtail_lib numtail_harness GTest::gtest_main)
gtest_discover_tests(numtail_unit_tests DISCOVERY_TIMEOUT 30)
