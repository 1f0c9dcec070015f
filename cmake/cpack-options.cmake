# Read by cpack for each generator it runs. The Debian package takes the
# program and the Debian forms of the manual pages and the changelog; every
# other package takes what `cmake --install` installs.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 _build_dir)
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 _project)
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${_build_dir};${_project};program;/"
    "${_build_dir};${_project};debian;/")
endif()

# Every time stamp in the packages is SOURCE_DATE_EPOCH, which cpack reads
# from its environment. When the builder has not set it, it is the date of
# the newest entry of packaging/changelog, its first trailer line, as
# Debian's tools take it (dpkg-parsechangelog -STimestamp): the sources
# alone fix it, so two builds of one tree agree whenever and wherever they
# run, out of a clone or out of a tarball without .git.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_changelog ${CPACK_NUMTAIL_SOURCE_DIR}/packaging/changelog)
  file(STRINGS ${_changelog} _trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" _date "${_trailer}")
  set(_epoch "")
  if(_date)
    execute_process(COMMAND date -u -d "${_date}" +%s
      OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT _epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no time stamp for the packages: set SOURCE_DATE_EPOCH, or "
      "give ${_changelog} a trailer line whose date `date -u -d` reads "
      "(found \"${_trailer}\")")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${_epoch})
endif()

# The packages as cpack writes them depend on who made them: the zip holds
# the builder's UID and GID in every entry, and the modes of the
# directories in the .deb and of its ar members follow the umask. They are
# set right before and after the packing (cmake/normalize-package.cmake).
# Without python3 no package is made at all: one that depends on who made it
# would carry a checksum that nobody else can rebuild. One installed after
# the configure (the build came first, the packaging tools later) is found
# here.
if(NOT CPACK_NUMTAIL_PYTHON)
  find_program(CPACK_NUMTAIL_PYTHON NAMES python3)
endif()
if(NOT CPACK_NUMTAIL_PYTHON)
  message(FATAL_ERROR "the packages are written again by python3 so that their bytes do not "
    "depend on the builder's user and umask (cmake/normalize-package.py), and there is no "
    "python3 on the PATH: install it (apt-get install python3)")
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_NUMTAIL_SOURCE_DIR}/cmake/normalize-package.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CPACK_NUMTAIL_SOURCE_DIR}/cmake/normalize-package.cmake)
