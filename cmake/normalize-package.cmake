# Run by cpack (cmake/cpack-options.cmake sets it up), for the Debian
# package and the zip:
# - before it packs (CPACK_PRE_BUILD_SCRIPTS): every directory of what it
#   has installed is made 0755, since the directories it creates itself take
#   the builder's umask, and their modes go into the package; the program
#   of the Debian package loses its .comment section (the compilers'
#   version strings), as dh_strip removes it; in the zip, the manual pages
#   become MANUAL.txt and MANUAL.ru.txt (cmake/manual-text.cmake), and every
#   document gets CR LF, the READMEs and the manuals behind a byte order
#   mark (UTF-8), so that Notepad opens each with a double click and reads
#   it right on any Windows;
# - after it has packed (CPACK_POST_BUILD_SCRIPTS, where CPACK_PACKAGE_FILES
#   is set): each package is written again by cmake/normalize-package.py,
#   before its checksum is taken.
if(DEFINED CPACK_PACKAGE_FILES)
  foreach(package ${CPACK_PACKAGE_FILES})
    execute_process(COMMAND ${CPACK_NUMTAIL_PYTHON}
        ${CPACK_NUMTAIL_SOURCE_DIR}/cmake/normalize-package.py ${package}
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "normalize-package.py ${package}: ${status}")
    endif()
  endforeach()
else()
  if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_NUMTAIL_STRIP)
    file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
    foreach(program ${programs})
      execute_process(COMMAND ${CPACK_NUMTAIL_STRIP} --remove-section=.comment ${program}
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "strip --remove-section=.comment ${program}: ${status}")
      endif()
    endforeach()
  endif()
  if(CPACK_GENERATOR STREQUAL "ZIP")
    # The manual pages as the manual of the zip, beside the license.
    file(GLOB_RECURSE license "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/LICENSE.txt")
    get_filename_component(folder "${license}" DIRECTORY)
    foreach(pair "numtail.1=MANUAL.txt" "numtail.ru.1=MANUAL.ru.txt")
      string(REPLACE "=" ";" pair "${pair}")
      list(GET pair 0 page)
      list(GET pair 1 manual)
      execute_process(COMMAND ${CMAKE_COMMAND} -DGROFF=${CPACK_NUMTAIL_GROFF}
          -DPRECONV=${CPACK_NUMTAIL_PRECONV} -DIN=${CPACK_NUMTAIL_SOURCE_DIR}/doc/${page}
          -DOUT=${folder}/${manual} -P ${CPACK_NUMTAIL_SOURCE_DIR}/cmake/manual-text.cmake
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "the zip's ${manual} from doc/${page}: ${status}")
      endif()
    endforeach()
    string(ASCII 239 187 191 bom)
    file(GLOB_RECURSE documents "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.txt")
    foreach(document ${documents})
      file(READ "${document}" text)
      string(REPLACE "\r\n" "\n" text "${text}")
      string(REPLACE "\n" "\r\n" text "${text}")
      if(document MATCHES "/LICENSE\\.txt$")
        file(WRITE "${document}" "${text}")
      else()
        file(WRITE "${document}" "${bom}${text}")
      endif()
    endforeach()
  endif()
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
  foreach(entry ${entries})
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
      file(CHMOD "${entry}" PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endif()
