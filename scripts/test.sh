#!/bin/sh
# Builds everything and runs every test: the recording-host unit tests
# (under AddressSanitizer and UndefinedBehaviorSanitizer), the scenarios on
# the real Pd host, the plug-in link checks and the help patches; then the
# Windows build and its checks.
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

# The library folder again, now with the Windows plug-ins beside the Linux
# ones: the deken package must carry both platforms.
echo "==== Library folder and deken package for Linux and Windows"
cmake --build build --target quirnel_folder >/dev/null
QUIRNEL_PLATFORMS="Linux-amd64-32 Windows-amd64-32" \
  ctest --test-dir build -L package --output-on-failure --timeout 300
