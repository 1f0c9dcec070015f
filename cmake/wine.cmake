# Wine's 64-bit loader and server, the one place that knows where they are
# and how Wine is started: Debian installs them under /usr/lib/wine, off the
# PATH. Included by tests/windows/windows.cmake; run as a script (cmake -P
# cmake/wine.cmake) it prints on one line the two paths and, where Wine is
# to be started through it, the path of setarch, for the CI steps and the
# benchmark.
find_program(NUMTAIL_WINE64 wine64 HINTS /usr/lib/wine)
find_program(NUMTAIL_WINESERVER wineserver64 wineserver HINTS /usr/lib/wine)

# Wine is started without address-space randomisation (setarch -R). Wine
# maps the shared user data at the fixed address 0x7ffe0000 as it starts,
# and ends with status 1, before the program runs, when something is there
# already. Without Wine's preloader (Debian's wine64 has none) nothing holds
# that place, and the heap of the loader, a program linked at 0x7d000000
# whose heap the kernel starts anywhere in the next gigabyte, lands on it
# now and then (once in 13,500 starts when measured): a run then fails at
# random, with nothing on standard output or error. Unrandomised, the heap
# starts right after the loader, 48 MB below. The setting is inherited by
# every process Wine starts in turn. A sandbox may forbid it (Docker's
# default seccomp profile does): NUMTAIL_WINE_SETARCH is empty then, and
# Wine runs randomised.
find_program(NUMTAIL_SETARCH setarch)
set(NUMTAIL_WINE_SETARCH "")
if(NUMTAIL_SETARCH)
  execute_process(COMMAND ${NUMTAIL_SETARCH} -R true RESULT_VARIABLE NUMTAIL_SETARCH_STATUS
    OUTPUT_QUIET ERROR_QUIET)
  if(NUMTAIL_SETARCH_STATUS EQUAL 0)
    set(NUMTAIL_WINE_SETARCH "${NUMTAIL_SETARCH}")
  endif()
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo
    "${NUMTAIL_WINE64} ${NUMTAIL_WINESERVER} ${NUMTAIL_WINE_SETARCH}")
endif()
