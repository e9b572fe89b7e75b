#!/bin/sh
# Builds the plug-ins for Linux and for Windows, assembles the library folder
# build/quirnel/ with both, and makes its deken package in build/deken/:
# NAME[vVERSION](PLATFORMS).dek with its objects list (.dek.txt) and
# checksum (.dek.sha256), ready to upload. Uploads nothing.
# Installs what it needs with apt-get (sudo when not root); safe to run again.
set -eu
cd "$(dirname "$0")/.."
QUIRNEL_EXTRA_PACKAGES="g++-mingw-w64-x86-64-posix ${QUIRNEL_EXTRA_PACKAGES:-}" ./scripts/build.sh >/dev/null
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win -j"$(nproc)" >/dev/null
cmake --build build --target quirnel_folder >/dev/null
rm -rf build/deken
./scripts/deken-package.py build/quirnel build/deken
