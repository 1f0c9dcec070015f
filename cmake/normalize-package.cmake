# Run by cpack (cmake/cpack-options.cmake sets it up), for the Debian
# package and the zip:
# - before it packs (CPACK_PRE_BUILD_SCRIPTS): every directory of what it
#   has installed is made 0755, since the directories it creates itself take
#   the builder's umask, and their modes go into the package; the program
#   of the Debian package loses its .comment section (the compilers'
#   version strings), as dh_strip removes it; in the zip, each README.md
#   becomes README.txt (UTF-8 with a byte order mark, CR LF), which Notepad
#   opens with a double click and reads right, and LICENSE.txt gets CR LF;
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
    string(ASCII 239 187 191 bom)
    file(GLOB_RECURSE documents "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.md"
      "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/LICENSE.txt")
    foreach(document ${documents})
      file(READ "${document}" text)
      string(REPLACE "\r\n" "\n" text "${text}")
      string(REPLACE "\n" "\r\n" text "${text}")
      if(document MATCHES "\\.md$")
        string(REGEX REPLACE "\\.md$" ".txt" target "${document}")
        file(WRITE "${target}" "${bom}${text}")
        file(REMOVE "${document}")
      else()
        file(WRITE "${document}" "${text}")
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
