#!/bin/sh
# Builds the plug-ins for every platform that Pd users play on and gathers
# them, under Pd's names, in the library folder build/quirnel/:
#   NAME.linux-amd64-32.so    64-bit Linux on a PC
#   NAME.linux-arm64-32.so    64-bit ARM Linux (Raspberry Pi 3 and later)
#   NAME.linux-arm-32.so      32-bit ARM Linux, ARMv7 (Raspberry Pi 2 and later, Bela, Organelle)
#   NAME.windows-amd64-32.dll 64-bit Windows
#   NAME.d_fat                macOS 11 and later, Apple Silicon and Intel in one file
# All for Pd with 32-bit floats, beside the help patches (and each Linux
# and Windows one also under the older name that Pd 0.53 looks for). Builds only: the
# checks of each platform are in scripts/test.sh.
# Installs what it needs with apt-get (sudo when not root); safe to run again.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8

echo "==== Linux amd64"
./scripts/build.sh
echo "==== Windows amd64"
QUIRNEL_EXTRA_PACKAGES="g++-mingw-w64-x86-64-posix" ./scripts/deps.sh
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win -j"$jobs"
echo "==== Linux ARM"
./scripts/arm.sh --build-only
echo "==== macOS"
./scripts/macos.sh --build-only

# The library folder gathers every build's plug-ins (build-*/quirnel/),
# each also under the name that Pd 0.53 looks for.
cmake --build build --target quirnel_folder >/dev/null
lib=build/quirnel
echo "==== every platform's plug-ins in $lib:"
(cd $lib && ls -1 *.so *.dll *.d_fat *.l_* *.m_*)
