# 64-bit ARM Linux (Raspberry Pi 3 and later with a 64-bit system).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUIRNEL_CROSS aarch64-linux-gnu)
set(QUIRNEL_QEMU_ARCH aarch64)
set(QUIRNEL_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-arm.cmake)
