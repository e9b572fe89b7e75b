# Cross build for ARM Linux (Raspberry Pi, Bela, Organelle-class boards)
# with Debian's GNU cross compilers, by way of one of the two files that
# name the machine:
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
# The plug-ins come out as NAME.pd_linux; the tests of the ARM build run
# their programs under qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_CXX_COMPILER NAMES ${QUIRNEL_CROSS}-g++ REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${QUIRNEL_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# 32-bit ARM divides integers in libgcc's helpers: they go into the
# plug-in, so that it needs nothing from the board but what Pd gives it.
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static-libgcc)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static-libgcc)

# Test programs run under qemu, with the cross compiler's own libraries.
find_program(QUIRNEL_QEMU NAMES qemu-${QUIRNEL_QEMU_ARCH}-static qemu-${QUIRNEL_QEMU_ARCH})
if(QUIRNEL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUIRNEL_QEMU} -L /usr/${QUIRNEL_CROSS})
endif()
