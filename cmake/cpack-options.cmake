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
# from its environment. When the builder has not set it, it is the time of
# the last commit, so that two builds of one commit agree whenever and
# wherever they run; out of a tree without git, the packages carry the time
# of the build.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(_git git)
  if(_git)
    execute_process(COMMAND ${_git} -C ${CPACK_NUMTAIL_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _status)
    if(_status EQUAL 0 AND _epoch MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${_epoch})
    endif()
  endif()
endif()

# The packages as cpack writes them depend on who made them: the zip holds
# the builder's UID and GID in every entry, and the modes of the
# directories in the .deb and of its ar members follow the umask. They are
# set right before and after the packing (cmake/normalize-package.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_NUMTAIL_SOURCE_DIR}/cmake/normalize-package.cmake)
if(CPACK_NUMTAIL_PYTHON)
  set(CPACK_POST_BUILD_SCRIPTS ${CPACK_NUMTAIL_SOURCE_DIR}/cmake/normalize-package.cmake)
endif()
