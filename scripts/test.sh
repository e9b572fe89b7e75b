#!/bin/sh
# Builds everything and runs every test: the recording-host unit tests
# (under AddressSanitizer and UndefinedBehaviorSanitizer), the scenarios on
# the real Pd host, the plug-in link checks and the help patches.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh
cd build
ctest -j"$(nproc)" --output-on-failure --timeout 300
