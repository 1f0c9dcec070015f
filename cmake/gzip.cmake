# cmake -DGZIP=gzip -DIN=file -DOUT=file.gz -P gzip.cmake: compresses IN as
# Debian wants it (gzip -9n: no name and no time stamp in the header).
execute_process(COMMAND ${GZIP} -9nc INPUT_FILE ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip ${IN}: ${status}")
endif()
