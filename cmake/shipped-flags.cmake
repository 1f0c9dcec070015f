# The flags of what ships: numtail_shipped_flags(TARGET...) gives the targets
# that end up in a package the hardening of a Debian build and the settings
# that make two builds of one commit give the same bytes. Included by the
# top-level CMakeLists.txt. MSVC gets none of these flags: its defaults
# already give the stack protector (/GS), ASLR and DEP.
#
# Hardening, in the Release configuration only (the test-only builds, with
# the sanitizers, valgrind or the fault hooks, keep their own flags):
# - ELF systems: the flags `dpkg-buildflags` gives with hardening=+all where
#   that tool is installed, else the same flags as Debian 12 gives them:
#   fortified libc calls, the strong stack protector, full RELRO with
#   BIND_NOW, and a position-independent executable. dpkg-buildflags is
#   asked to leave out -g and -O2 (the optimization level is the build
#   type's) and its own -ffile-prefix-map (set below for both directories).
#   Not CET (-fcf-protection): Debian 12's start files lack its property
#   note, so the linked program would not have it anyway.
# - Windows (MinGW-w64): the strong stack protector. The program is linked
#   statically, so the protector's runtime comes from libssp.a, which g++
#   links in when it is given the flag at the link too. ASLR, high-entropy
#   ASLR and DEP are binutils' defaults for PE since 2.36; 20-windows.sh
#   checks them.
option(NUMTAIL_HARDENING "Build the shipped program with the hardening flags of a Debian build (Release only)" ON)

set(NUMTAIL_HARDEN_COMPILE)
set(NUMTAIL_HARDEN_LINK)
if(NOT NUMTAIL_HARDENING OR MSVC)
  # nothing to add
elseif(WIN32)
  set(NUMTAIL_HARDEN_COMPILE -fstack-protector-strong)
  set(NUMTAIL_HARDEN_LINK -fstack-protector-strong)
  set(_source "MinGW-w64")
else()
  find_program(NUMTAIL_DPKG_BUILDFLAGS dpkg-buildflags)
  mark_as_advanced(NUMTAIL_DPKG_BUILDFLAGS)
  if(NUMTAIL_DPKG_BUILDFLAGS)
    # A cross build asks for the flags of the architecture it builds for.
    set(host)
    if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
      set(host DEB_HOST_ARCH=arm64)
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env ${host}
          "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
          "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
          ${NUMTAIL_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${status}")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      if(kind STREQUAL "LDFLAGS")
        list(APPEND NUMTAIL_HARDEN_LINK ${flags})
      else()
        list(APPEND NUMTAIL_HARDEN_COMPILE ${flags})
      endif()
    endforeach()
    set(_source "dpkg-buildflags")
  else()
    set(NUMTAIL_HARDEN_COMPILE -Wdate-time -D_FORTIFY_SOURCE=2
      -fstack-protector-strong -Wformat -Werror=format-security)
    set(NUMTAIL_HARDEN_LINK -Wl,-z,relro -Wl,-z,now)
    set(_source "written out, as Debian 12's dpkg-buildflags gives them")
  endif()
  # The compilers of Debian make PIE by default; this asks every compiler.
  include(CheckPIESupported)
  check_pie_supported(OUTPUT_VARIABLE _pie_output LANGUAGES CXX)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "the linker cannot make a position-independent executable: ${_pie_output}")
  endif()
endif()
if(NUMTAIL_HARDENING AND NOT MSVC)
  list(JOIN NUMTAIL_HARDEN_COMPILE " " _compile)
  list(JOIN NUMTAIL_HARDEN_LINK " " _link)
  message(STATUS "Hardening of the Release build (${_source}): ${_compile}; at the link: ${_link}")
endif()

function(numtail_shipped_flags)
  if(MSVC)
    return()
  endif()
  foreach(target ${ARGN})
    # Release: the paths of the source and the build tree are kept out of
    # the objects (__FILE__, debug information), also where link-time
    # optimization compiles them again at the link. The other
    # configurations keep them, for the debugger.
    set(map -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
    set(release "$<$<CONFIG:Release>:${map};${NUMTAIL_HARDEN_COMPILE}>")
    target_compile_options(${target} PRIVATE "${release}")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE "$<$<CONFIG:Release>:${map};${NUMTAIL_HARDEN_LINK}>")
      if(WIN32)
        # The PE header's time stamp is left 0 instead of the time of the
        # link.
        target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
      endif()
    endif()
    if(NUMTAIL_HARDENING AND NOT WIN32)
      set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
    endif()
  endforeach()
endfunction()
