# Installing numtail, and the packages CPack makes of it. Included by the
# top-level CMakeLists.txt.
#
#   cmake --install build --prefix P      P/bin/numtail, P/share/man/man1/numtail.1,
#                                         P/share/man/ru/man1/numtail.1 (Russian),
#                                         P/share/doc/numtail/{README.md,README.ru.md,copyright}
#   cd build && cpack -G DEB              numtail_1.2.0_amd64.deb
#   cd build-arm64 && cpack -G DEB        numtail_1.2.0_arm64.deb (the cross build)
#   cd build-win && cpack -G ZIP          numtail-1.2.0-win64.zip (the MinGW build):
#                                         numtail.exe, README.txt, README.ru.txt,
#                                         MANUAL.txt, MANUAL.ru.txt, LICENSE.txt
#
# Each package gets its SHA-256 beside it (NAME.sha256, as sha256sum -c
# reads it). Two builds of one tree give the same bytes: cpack takes its
# time stamps from SOURCE_DATE_EPOCH, which cmake/cpack-options.cmake sets
# from the newest entry of packaging/changelog when the builder has not; the
# directories in a package are 0755 and the packages are written again
# without the builder's user and umask (cmake/normalize-package.*, which
# needs python3, and groff for the zip: without them cpack stops).
#
# Components: "program" (the executable, the READMEs, the license) and
# "manual" (the manual pages) are what `cmake --install` puts in place;
# "debian" holds what only the Debian package carries, in the form Debian
# wants it: the manual pages and the changelog compressed with gzip -9n. The
# package takes "program" and "debian" (cmake/cpack-options.cmake).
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
  # The zip unpacks into one folder: the program beside what its user reads,
  # each a plain text file that Notepad opens with a double click: a short
  # README for the Windows user in English and Russian (packaging/windows,
  # the version filled in here), the manual made from the manual pages and
  # the license. A stock Windows opens no .md and has no man, and Notepad
  # before Windows 10 shows an LF-only file as one line: when cpack packs
  # them, the manual pages become MANUAL.txt and MANUAL.ru.txt, and every
  # document gets CR LF and, but for the ASCII license, a byte order mark
  # (cmake/normalize-package.cmake, which needs groff). The developer
  # README.md stays out of the zip.
  set(NUMTAIL_WINDOWS_READMES)
  foreach(readme README.txt README.ru.txt)
    configure_file(packaging/windows/${readme}.in ${readme} @ONLY)
    list(APPEND NUMTAIL_WINDOWS_READMES ${PROJECT_BINARY_DIR}/${readme})
  endforeach()
  install(TARGETS numtail RUNTIME DESTINATION . COMPONENT program)
  install(FILES ${NUMTAIL_WINDOWS_READMES} DESTINATION . COMPONENT program)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT program)
  # groff, which renders the manual pages as text at packaging time; the
  # build machine's, as the packages are made there.
  find_program(NUMTAIL_GROFF groff)
  find_program(NUMTAIL_PRECONV preconv)
  if(NOT NUMTAIL_GROFF OR NOT NUMTAIL_PRECONV)
    message(STATUS "cpack will stop: groff, which makes the zip's manual from the manual pages, not found (apt-get install groff-base)")
  endif()
  set(CPACK_NUMTAIL_GROFF ${NUMTAIL_GROFF})
  set(CPACK_NUMTAIL_PRECONV ${NUMTAIL_PRECONV})
else()
  install(TARGETS numtail RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES README.md README.ru.md ${NUMTAIL_COPYRIGHT}
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
  install(FILES doc/numtail.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
  install(FILES doc/numtail.ru.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 RENAME numtail.1
    COMPONENT manual)

  # gzip -9n: the best compression and no name or time stamp in the header,
  # so that the same sources give the same package.
  find_program(NUMTAIL_GZIP gzip)
  if(NUMTAIL_GZIP)
    set(NUMTAIL_GZIPPED)
    foreach(pair "doc/numtail.1=numtail.1.gz" "doc/numtail.ru.1=numtail.ru.1.gz"
        "packaging/changelog=changelog.gz")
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
    install(FILES ${PROJECT_BINARY_DIR}/numtail.ru.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1
      RENAME numtail.1.gz COMPONENT debian EXCLUDE_FROM_ALL)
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
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
# python3 writes the packages again so that they do not depend on the
# builder's user and umask (cmake/normalize-package.py).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(CPACK_NUMTAIL_PYTHON ${Python3_EXECUTABLE})
else()
  message(STATUS "cpack will stop: python3, which writes the packages without the builder's user and umask, not found")
endif()
# For cmake/cpack-options.cmake: the last commit's time is taken from here;
# and the strip of the target, for cmake/normalize-package.cmake.
set(CPACK_NUMTAIL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_NUMTAIL_STRIP ${CMAKE_STRIP})

# Debian: numtail_1.2.0_amd64.deb, its Depends found by dpkg-shlibdeps. A
# cross build (arm64) cannot ask dpkg-shlibdeps: the shlibs of the cross
# libraries give "libc6:arm64 (>= 2.36)", an architecture qualifier no
# package may carry and the cross glibc's version rather than the oldest
# that runs the program. Its Depends is set here to what the native package
# gets; 60-arm64.sh checks that the two agree and that the program asks for
# no newer symbol version.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_CROSSCOMPILING)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  else()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 5)")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-options.cmake)
include(CPack)
