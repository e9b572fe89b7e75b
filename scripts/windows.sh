#!/bin/sh
# Builds the plug-ins for 64-bit Windows with Debian's MinGW-w64 cross
# compiler and runs the Windows checks: each DLL's import and export tables,
# and under Wine each class's scenarios on its DLL. The build leaves the
# DLLs under Pd's extended names (NAME.windows-amd64-32.dll) with the help
# patches in build-win/quirnel/, where the Linux build's library folder
# build/quirnel/ picks them up.
# Installs what it needs with apt-get (sudo when not root); safe to run again.
set -eu
cd "$(dirname "$0")/.."
QUIRNEL_EXTRA_PACKAGES="g++-mingw-w64-x86-64-posix wine64 ${QUIRNEL_EXTRA_PACKAGES:-}" ./scripts/deps.sh
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win -j"$(nproc)"

status=0
ctest --test-dir build-win -j"$(nproc)" --output-on-failure --timeout 300 || status=$?
# Wine's server lingers a few seconds after the last program: wait for it,
# so that nothing of the run outlives this script.
server=/usr/lib/wine/wineserver
[ -x "$server" ] && WINEPREFIX="$PWD/build-win/tests/platform/windows/wine" "$server" -w || true
echo "Windows plug-ins in build-win/quirnel: $(cd build-win/quirnel && echo *.dll)"
exit $status
