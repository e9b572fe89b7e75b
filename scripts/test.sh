#!/bin/sh
# Builds everything and runs every test: the recording-host unit tests
# (under AddressSanitizer and UndefinedBehaviorSanitizer), the scenarios on
# the real Pd host, the plug-in link checks and the help patches; then the
# Windows build and its checks, the ARM Linux builds and their checks under
# qemu, and the macOS build and its Mach-O checks.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh
cd build
ctest -j"$(nproc)" --output-on-failure --timeout 300

# Windows: the same plug-ins cross-built with MinGW-w64, their DLL tables
# checked and every class's scenarios played on its DLL under Wine.
cd ..
echo "==== Windows build and checks (scripts/windows.sh)"
if ./scripts/windows.sh; then
  echo "Windows checks: all passed"
else
  echo "Windows checks: FAILED (see above)"
  exit 1
fi

# ARM Linux: the same plug-ins cross-built for aarch64 and armhf, their
# links checked and every class's scenarios played on them under qemu, by
# the recording host and by Debian's Pd for each machine.
echo "==== ARM Linux builds and checks (scripts/arm.sh)"
if ./scripts/arm.sh; then
  echo "ARM Linux checks: all passed"
else
  echo "ARM Linux checks: FAILED (see above)"
  exit 1
fi

# macOS: one fat file per class for Apple Silicon and Intel, its Mach-O
# tables and signature checked (a real macOS Pd cannot be run here).
echo "==== macOS build and checks (scripts/macos.sh)"
if ./scripts/macos.sh; then
  echo "macOS checks: all passed"
else
  echo "macOS checks: FAILED (see above)"
  exit 1
fi

# The library folder again, now with the plug-ins of every platform beside
# the Linux ones: the deken package must carry them all.
echo "==== Library folder and deken package for every platform"
cmake --build build --target quirnel_folder >/dev/null
QUIRNEL_PLATFORMS="Linux-amd64-32 Linux-arm64-32 Linux-armv7-32 Windows-amd64-32 Darwin-amd64-32 Darwin-arm64-32" \
  ctest --test-dir build -L package --output-on-failure --timeout 300
