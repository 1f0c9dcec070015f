# Run by cpack after it has written the zip (CPACK_POST_BUILD_SCRIPTS):
# writes each of CPACK_PACKAGE_FILES again with cmake/normalize-zip.py.
foreach(zip ${CPACK_PACKAGE_FILES})
  execute_process(COMMAND ${CPACK_NUMTAIL_PYTHON} ${CPACK_NUMTAIL_NORMALIZE_ZIP} ${zip}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "normalize-zip.py ${zip}: ${status}")
  endif()
endforeach()
