# The names under which Pd looks for a plug-in, for this build's platform
# and float size (QUIRNEL_FLOATSIZE):
#   QUIRNEL_PLUGIN_SUFFIX    the plug-in's name in the build folder, where
#                            the tests load it with "pd -path BUILD"
#   QUIRNEL_FOLDER_SUFFIXES  its names in the library folder
#   QUIRNEL_PD_DEF           the host calls the plug-ins may make, which
#                            the link checks of every platform read
#   QUIRNEL_PD_DLL (_NAME)   Windows: the host's DLL (without .dll), which
#                            the import library made from that list names
# Pd's newer extended name is NAME.OS-CPU-FLOATSIZE.EXT. Pd 0.53 and
# earlier look only for the older names (.l_amd64, .m_amd64, .pd_linux,
# .dll, .d_fat). Pd64 looks only for the extended name of its own float
# size (tried: Debian's Pd64 0.55 looks for NAME.linux-amd64-64.so and
# NAME.linux-amd64-0.so, never for .l_amd64 or .pd_linux), so that the
# plug-ins of both float sizes sit side by side and each Pd picks its own.

# Pd's name for the processor.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" quirnel_cpu)
if(quirnel_cpu MATCHES "^(x86_64|amd64)$")
  set(quirnel_cpu amd64)
elseif(quirnel_cpu MATCHES "^(aarch64|arm64)$")
  set(quirnel_cpu arm64)
elseif(quirnel_cpu MATCHES "^arm")
  set(quirnel_cpu arm)
elseif(quirnel_cpu MATCHES "^i.86$")
  set(quirnel_cpu i386)
endif()

if(WIN32)
  set(quirnel_extended ".windows-${quirnel_cpu}-${QUIRNEL_FLOATSIZE}.dll")
  set(quirnel_legacy ".m_${quirnel_cpu}")
  set(quirnel_build_name ".dll")
elseif(APPLE)
  # One fat file for both kinds of Mac (see cmake/zig-macos.cmake): in the
  # extended scheme "fat" stands in the place of the processor (no Pd for
  # macOS can run here to confirm it: see the README's Platforms).
  set(quirnel_extended ".darwin-fat-${QUIRNEL_FLOATSIZE}.so")
  set(quirnel_legacy ".d_fat")
  set(quirnel_build_name ".d_fat")
else()
  set(quirnel_extended ".linux-${quirnel_cpu}-${QUIRNEL_FLOATSIZE}.so")
  set(quirnel_legacy ".l_${quirnel_cpu}")
  set(quirnel_build_name ".pd_linux")
endif()

if(QUIRNEL_FLOATSIZE EQUAL 64)
  # Pd64 knows no older name: the extended one everywhere.
  set(QUIRNEL_PLUGIN_SUFFIX ${quirnel_extended})
  set(QUIRNEL_FOLDER_SUFFIXES ${quirnel_extended})
elseif(APPLE)
  # NAME.d_fat, which every Pd for macOS looks for, is name enough.
  set(QUIRNEL_PLUGIN_SUFFIX ${quirnel_build_name})
  set(QUIRNEL_FOLDER_SUFFIXES ${quirnel_legacy})
else()
  set(QUIRNEL_PLUGIN_SUFFIX ${quirnel_build_name})
  set(QUIRNEL_FOLDER_SUFFIXES ${quirnel_extended} ${quirnel_legacy})
endif()

# The host calls the plug-ins make (windows/pd.def), as the Pd of this
# float size provides them: Pd64 names class_new class_new64, and on
# Windows its calls come from pd64.dll, the library of pd64.exe, as Pd's
# from pd.dll (not run here: see the README's Platforms). The Linux and
# macOS checks read the same list.
if(QUIRNEL_FLOATSIZE EQUAL 64)
  set(QUIRNEL_PD_DLL pd64.dll)
  set(QUIRNEL_PD_DEF ${CMAKE_BINARY_DIR}/pd64.def)
  file(READ ${CMAKE_SOURCE_DIR}/windows/pd.def quirnel_def)
  string(REGEX REPLACE "\nLIBRARY pd\\.dll\n" "\nLIBRARY pd64.dll\n" quirnel_def "${quirnel_def}")
  string(REGEX REPLACE "\n    class_new\n" "\n    class_new64\n" quirnel_def "${quirnel_def}")
  if(NOT quirnel_def MATCHES "\nLIBRARY pd64\.dll\n.*\n    class_new64\n")
    message(FATAL_ERROR "windows/pd.def: no line \"LIBRARY pd.dll\" or \"    class_new\" to make Pd64's list from")
  endif()
  # written only when it changes, so that nothing is rebuilt for nothing
  file(WRITE ${CMAKE_BINARY_DIR}/CMakeFiles/pd64.def "${quirnel_def}")
  configure_file(${CMAKE_BINARY_DIR}/CMakeFiles/pd64.def ${QUIRNEL_PD_DEF} COPYONLY)
else()
  set(QUIRNEL_PD_DLL pd.dll)
  set(QUIRNEL_PD_DEF ${CMAKE_SOURCE_DIR}/windows/pd.def)
endif()
get_filename_component(QUIRNEL_PD_DLL_NAME ${QUIRNEL_PD_DLL} NAME_WE)
