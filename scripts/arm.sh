#!/bin/sh
# Builds the plug-ins for ARM Linux, 64-bit (aarch64) and 32-bit with
# hardware floats (armhf), with Debian's GNU cross compilers, and runs the
# ARM checks: each plug-in's links and code, and under qemu's user-mode
# emulator every class's scenarios played on its ARM plug-in by the
# recording host built for the same machine, with the traces of amd64.
# The plug-ins land in build-arm64/ and build-armhf/ as NAME.pd_linux;
# scripts/platforms.sh gathers them under Pd's names.
# Installs what it needs with apt-get (sudo when not root); safe to run again.
#   arm.sh [--build-only]
set -eu
cd "$(dirname "$0")/.."
QUIRNEL_EXTRA_PACKAGES="g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static ${QUIRNEL_EXTRA_PACKAGES:-}" ./scripts/deps.sh
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8

status=0
for arch in arm64:aarch64-linux-gnu armhf:arm-linux-gnueabihf; do
  dir=build-${arch%%:*}
  cmake -S . -B $dir -DCMAKE_TOOLCHAIN_FILE=cmake/${arch##*:}.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build $dir -j"$jobs"
  [ "${1:-}" = --build-only ] && continue
  echo "==== ARM checks: ${arch##*:} (qemu)"
  ctest --test-dir $dir -j"$jobs" --output-on-failure --timeout 300 || status=1
done
exit $status
