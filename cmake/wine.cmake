# Wine's 64-bit loader and server, the one place that knows where they are:
# Debian installs them under /usr/lib/wine, off the PATH. Included by
# tests/windows.cmake; run as a script (cmake -P cmake/wine.cmake) it prints
# the two paths on one line for the CI steps.
find_program(NUMTAIL_WINE64 wine64 HINTS /usr/lib/wine)
find_program(NUMTAIL_WINESERVER wineserver64 wineserver HINTS /usr/lib/wine)
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${NUMTAIL_WINE64} ${NUMTAIL_WINESERVER}")
endif()
