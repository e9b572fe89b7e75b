# 32-bit ARM Linux with hardware floats, ARMv7 and later (Raspberry Pi 2
# and later with a 32-bit system, Bela, Organelle). Debian's compiler and
# runtime target ARMv7: the ARMv6 of the first Raspberry Pi and the Pi
# Zero is not served.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(QUIRNEL_CROSS arm-linux-gnueabihf)
set(QUIRNEL_QEMU_ARCH arm)
set(QUIRNEL_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-arm.cmake)
