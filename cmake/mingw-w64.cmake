# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers:
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The plug-ins come out as NAME.dll; the tests of the Windows build run
# their programs under Wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUIRNEL_MINGW x86_64-w64-mingw32)
# Either thread model works: the plug-ins start no threads, and the C++
# runtime is linked statically.
find_program(CMAKE_CXX_COMPILER NAMES ${QUIRNEL_MINGW}-g++-posix ${QUIRNEL_MINGW}-g++-win32
             ${QUIRNEL_MINGW}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QUIRNEL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUIRNEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
