# The library folder a Pd user installs: build/quirnel/ with every plug-in
# under names that tell its platform, so that the binaries of several
# platforms sit side by side and each Pd picks its own; the help patches,
# the abstractions, the demos, the meta patch, README and LICENSE.
# Each plug-in goes in under the names of cmake/plugin-names.cmake: a
# 32-bit one under Pd's newer extended name (NAME.linux-amd64-32.so,
# NAME.windows-amd64-32.dll: OS, processor and float size) and the older
# one that Pd 0.53 and earlier look for (NAME.l_amd64, NAME.m_amd64): the
# loader of Debian's Pd 0.53 tries .l_amd64, .l_ia64, .pd_linux and .so on
# Linux, .m_amd64 and .dll on Windows, and none of the extended names. A
# Pd64 one goes in under its extended name alone (NAME.linux-amd64-64.so),
# the only name Pd64 looks for. A macOS build's one fat file keeps its one
# name, NAME.d_fat, which every Pd for macOS looks for (Pd64's:
# NAME.darwin-fat-64.so).
# The 32-bit native build gathers the plug-ins of the other builds from
# the quirnel/ folders of their build folders (build/*/quirnel/:
# build/linux64, build/windows, build/arm64, ...), or from the folders
# given in QUIRNEL_PLATFORM_DIRS.

configure_file(${CMAKE_SOURCE_DIR}/cmake/quirnel-meta.pd.in
               ${CMAKE_BINARY_DIR}/quirnel-meta.pd @ONLY)

# The native build made by the entry script (scripts/quirnel, or the
# preset "linux") puts the folder at build/quirnel/, beside the platforms'
# build folders; any other build keeps it inside itself.
set(QUIRNEL_FOLDER ${CMAKE_BINARY_DIR}/quirnel CACHE PATH "the library folder this build assembles")
if(CMAKE_CROSSCOMPILING OR QUIRNEL_FLOATSIZE EQUAL 64)
  # a cross or Pd64 build's folder holds its own plug-ins; the native
  # 32-bit one gathers
  set(quirnel_default_dirs "")
else()
  set(quirnel_default_dirs "${CMAKE_SOURCE_DIR}/build/*/quirnel")
endif()
set(QUIRNEL_PLATFORM_DIRS "${quirnel_default_dirs}" CACHE STRING
    "folders (glob patterns) whose plug-ins join the library folder")

# Assembled afresh on every build, so that nothing stale is left in it.
# (Lists travel to the script with "|" between their items.)
string(REPLACE ";" "|" quirnel_classes "${QUIRNEL_BUILT_CLASSES}")
string(REPLACE ";" "|" quirnel_dirs "${QUIRNEL_PLATFORM_DIRS}")
string(REPLACE ";" "|" quirnel_names "${QUIRNEL_FOLDER_SUFFIXES}")
add_custom_target(quirnel_folder ALL
    COMMAND ${CMAKE_COMMAND}
        -DSRC=${CMAKE_SOURCE_DIR} -DBIN=${CMAKE_BINARY_DIR} -DOUT=${QUIRNEL_FOLDER}
        "-DCLASSES=${quirnel_classes}" -DSUFFIX=${QUIRNEL_PLUGIN_SUFFIX}
        "-DEXTENDED=${quirnel_names}" "-DPLATFORM_DIRS=${quirnel_dirs}"
        -P ${CMAKE_SOURCE_DIR}/cmake/assemble-folder.cmake
    COMMENT "Library folder ${QUIRNEL_FOLDER}" VERBATIM)
if(QUIRNEL_BUILT_CLASSES)
  add_dependencies(quirnel_folder ${QUIRNEL_BUILT_CLASSES})
endif()

# cmake --install build/linux: the folder goes where Debian's Pd looks without
# being told, ~/.local/lib/pd/extra/quirnel; with --prefix P (or
# CMAKE_INSTALL_PREFIX) to P/lib/pd/extra/quirnel. The old folder is
# replaced whole, so that no file of an older version stays behind.
# CMake's own default prefix (/usr/local, whose lib/pd/extra Debian's Pd
# does not search) stands for the user's folder.
# A build folder configured before this rule knew nothing of it: its
# /usr/local is CMake's default all the same.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT
   OR (NOT DEFINED QUIRNEL_DEFAULT_PREFIX AND CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"))
  set(QUIRNEL_DEFAULT_PREFIX "${CMAKE_INSTALL_PREFIX}" CACHE INTERNAL "")
endif()
set(quirnel_default_prefix "${QUIRNEL_DEFAULT_PREFIX}")
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  if(prefix STREQUAL \"${quirnel_default_prefix}\")
    set(prefix \"\$ENV{HOME}/.local\")
  endif()
  if(NOT EXISTS \"${QUIRNEL_FOLDER}/quirnel-meta.pd\")
    message(FATAL_ERROR \"no library folder: build first (cmake --build ${CMAKE_BINARY_DIR})\")
  endif()
  file(REMOVE_RECURSE \"\$ENV{DESTDIR}\${prefix}/lib/pd/extra/quirnel\")
  file(INSTALL \"${QUIRNEL_FOLDER}\" DESTINATION \"\${prefix}/lib/pd/extra\")
")
