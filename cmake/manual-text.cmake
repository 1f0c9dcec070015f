# cmake -DGROFF=groff -DPRECONV=preconv -DIN=page.1 -DOUT=page.txt
#   -P manual-text.cmake
# The manual page IN as plain text, for readers without man (the zip): laid
# out by groff as man lays it out on a terminal 80 columns wide, so no line
# is longer than 78 characters, its tables by tbl, one page without page
# breaks, no word hyphenated, left-aligned (Notepad's reader, without the
# bold that tells an example from the words around it, would see a
# justified line's added blanks as part of it), and neither bold nor
# underline (no backspace overstrikes, no escape sequences), in UTF-8 with
# LF line ends, which normalize-package.cmake turns into CR LF behind a
# byte order mark.
if(NOT GROFF OR NOT PRECONV)
  message(FATAL_ERROR "no groff: the zip's manual is made from the manual pages by groff; "
    "install it (apt-get install groff-base)")
endif()
# The man macros leave adjustment as they find it: a line .na read before
# the page keeps every line of it ragged on the right.
set(left_aligned ${OUT}.na)
file(WRITE ${left_aligned} ".na\n")
execute_process(COMMAND ${PRECONV} -e UTF-8 ${IN}
  COMMAND ${GROFF} -t -man -Tutf8 -rLL=78n -rcR=1 -rHY=0 -P-cbou -ww ${left_aligned} -
  OUTPUT_FILE ${OUT} ERROR_VARIABLE warnings RESULTS_VARIABLE statuses)
file(REMOVE ${left_aligned})
if(NOT statuses STREQUAL "0;0" OR warnings)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "preconv ${IN} | groff: ${statuses}\n${warnings}")
endif()
