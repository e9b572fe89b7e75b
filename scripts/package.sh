#!/bin/sh
# Builds the plug-ins for every platform (scripts/platforms.sh), assembles
# the library folder build/quirnel/ with them all, and makes its deken
# package in build/deken/: NAME[vVERSION](PLATFORMS).dek with its objects
# list (.dek.txt) and checksum (.dek.sha256), ready to upload. Uploads
# nothing. Installs what it needs with apt-get (sudo when not root); safe to
# run again.
set -eu
cd "$(dirname "$0")/.."
./scripts/platforms.sh >/dev/null
rm -rf build/deken
./scripts/deken-package.py build/quirnel build/deken
