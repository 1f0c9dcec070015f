# Read by cpack for each generator it runs. The Debian package takes the
# program and the Debian forms of the manual page and the changelog; every
# other package takes what `cmake --install` installs.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 _build_dir)
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 _project)
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${_build_dir};${_project};program;/"
    "${_build_dir};${_project};debian;/")
endif()
