# Installing numtail, and the packages CPack makes of it. Included by the
# top-level CMakeLists.txt.
#
#   cmake --install build --prefix P      P/bin/numtail, P/share/man/man1/numtail.1,
#                                         P/share/doc/numtail/{README.md,copyright}
#   cd build && cpack -G DEB              numtail_1.0.0_amd64.deb
#   cd build-win && cpack -G ZIP          numtail-1.0.0-win64.zip (the MinGW build)
#
# Components: "program" (the executable, the README, the license) and
# "manual" (numtail.1) are what `cmake --install` puts in place; "debian"
# holds what only the Debian package carries, in the form Debian wants it:
# the manual page and the changelog compressed with gzip -9n. The package
# takes "program" and "debian" (cmake/cpack-options.cmake).
include(GNUInstallDirs)

# The license, as the machine-readable copyright file of a Debian package:
# the notice of LICENSE under the short name that Debian gives the MIT
# license, its lines indented by one blank and its empty lines written ".".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE NUMTAIL_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${NUMTAIL_LICENSE}")
set(NUMTAIL_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*\nPermission" "Permission" NUMTAIL_LICENSE_TEXT "${NUMTAIL_LICENSE}")
string(STRIP "${NUMTAIL_LICENSE_TEXT}" NUMTAIL_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" NUMTAIL_LICENSE_TEXT "${NUMTAIL_LICENSE_TEXT}")
string(REPLACE "\n" "\n " NUMTAIL_LICENSE_TEXT "${NUMTAIL_LICENSE_TEXT}")
set(NUMTAIL_COPYRIGHT ${PROJECT_BINARY_DIR}/copyright)
file(CONFIGURE OUTPUT ${NUMTAIL_COPYRIGHT} @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: numtail

Files: *
Copyright: @NUMTAIL_COPYRIGHT_HOLDER@
License: Expat
 @NUMTAIL_LICENSE_TEXT@
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
  # The zip unpacks into one folder: the program beside its README and its
  # license, under names that Windows opens with a double click.
  install(TARGETS numtail RUNTIME DESTINATION . COMPONENT program)
  install(FILES README.md DESTINATION . COMPONENT program)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT program)
else()
  install(TARGETS numtail RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES README.md ${NUMTAIL_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
  install(FILES doc/numtail.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)

  # gzip -9n: the best compression and no name or time stamp in the header,
  # so that the same sources give the same package.
  find_program(NUMTAIL_GZIP gzip)
  if(NUMTAIL_GZIP)
    set(NUMTAIL_GZIPPED)
    foreach(pair "doc/numtail.1=numtail.1.gz" "packaging/changelog=changelog.gz")
      string(REPLACE "=" ";" pair "${pair}")
      list(GET pair 0 source)
      list(GET pair 1 target)
      add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${target}
        COMMAND ${CMAKE_COMMAND} -DGZIP=${NUMTAIL_GZIP} -DIN=${PROJECT_SOURCE_DIR}/${source}
          -DOUT=${PROJECT_BINARY_DIR}/${target} -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
        COMMENT "Compressing ${source}")
      list(APPEND NUMTAIL_GZIPPED ${PROJECT_BINARY_DIR}/${target})
    endforeach()
    add_custom_target(numtail_gzipped ALL DEPENDS ${NUMTAIL_GZIPPED})
    install(FILES ${PROJECT_BINARY_DIR}/numtail.1.gz
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
endif()

set(CPACK_PACKAGE_NAME numtail)
set(CPACK_PACKAGE_VENDOR "the numtail authors")
set(CPACK_PACKAGE_CONTACT "numtail authors <numtail@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "move the numbers of every line of a text file to its end")
set(CPACK_PACKAGE_DESCRIPTION
"numtail asks for the name of a text file and writes output.txt in the
current directory: a copy of the file in which, on every line, the words
made only of decimal digits move to the end of the line, behind the other
words, both kinds keeping their order. The dialogue is in Russian, in code
page 1251; a failed file operation ends the run with an exact report on
standard error.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()

# Debian: numtail_1.0.0_amd64.deb, its Depends found by dpkg-shlibdeps.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-options.cmake)
include(CPack)
