#!/bin/sh
# Configures and builds the plug-ins (build/*.pd_linux), the tests and the benchmarks.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
