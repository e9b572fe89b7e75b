# Builds the library folder OUT from scratch (see library-folder.cmake).
# Run by the build: cmake -DSRC= -DBIN= -DOUT= -DCLASSES= -DSUFFIX=
#   -DEXTENDED= -DPLATFORM_DIRS= (lists with "|" between items) -P assemble-folder.cmake
string(REPLACE "|" ";" CLASSES "${CLASSES}")
string(REPLACE "|" ";" EXTENDED "${EXTENDED}")
string(REPLACE "|" ";" PLATFORM_DIRS "${PLATFORM_DIRS}")
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

foreach(cls IN LISTS CLASSES)
  foreach(ext IN LISTS EXTENDED)
    configure_file("${BIN}/${cls}${SUFFIX}" "${OUT}/${cls}${ext}" COPYONLY)
  endforeach()
endforeach()

# Plug-ins that other builds left in their own library folders.
set(plugin_name "\\.(so|dll|dylib|d_[a-z0-9]+|l_[a-z0-9]+|m_[a-z0-9]+|pd_[a-z0-9]+)$")
foreach(pattern IN LISTS PLATFORM_DIRS)
  file(GLOB dirs LIST_DIRECTORIES true "${pattern}")
  foreach(dir IN LISTS dirs)
    get_filename_component(dir "${dir}" REALPATH)
    get_filename_component(out "${OUT}" REALPATH)
    if(NOT IS_DIRECTORY "${dir}" OR dir STREQUAL out)
      continue()
    endif()
    file(GLOB plugins "${dir}/*")
    foreach(plugin IN LISTS plugins)
      get_filename_component(name "${plugin}" NAME)
      if(name MATCHES "${plugin_name}" AND NOT EXISTS "${OUT}/${name}")
        file(COPY "${plugin}" DESTINATION "${OUT}")
      endif()
    endforeach()
  endforeach()
endforeach()

# Patches: help beside the plug-ins, where Pd finds it; abstractions and
# demos in the same folder, so that one [declare -path quirnel] finds all.
file(GLOB patches "${SRC}/help/*.pd" "${SRC}/abstractions/*.pd" "${SRC}/demo/*.pd")
file(COPY ${patches} "${BIN}/quirnel-meta.pd" "${SRC}/README.md" "${SRC}/LICENSE"
     DESTINATION "${OUT}")
