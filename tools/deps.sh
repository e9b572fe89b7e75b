#!/bin/sh
# Installs what building and testing need, from Debian's packages, once:
# the Pd host and its development header, the compiler, CMake, GoogleTest
# and Google Benchmark; what the deken package needs; clang for the fuzz
# targets; Xvfb and the Pd GUI for the rendering test; and the packages
# named in QUIRNEL_EXTRA_PACKAGES (each platform's, from scripts/quirnel,
# the one place that calls this). Runs again harmlessly.
set -eu
packages="puredata-core puredata-dev cmake g++ make libgtest-dev libbenchmark-dev binutils coreutils"
# the deken package: its maker reads binaries as deken does; its check uses
# pd-deken's own parser of package names
packages="$packages python3 python3-pyelftools python3-pefile python3-macholib tcl pd-deken"
# the transcription tests and benchmark: their harness and abcmidi's tunes
packages="$packages abcmidi"
# the engraved score's MusicXML: checked against the schema and read by MuseScore 3
packages="$packages libxml2-utils musescore3"
# clang with libFuzzer builds the fuzz targets
packages="$packages clang libclang-rt-14-dev"
# the score view's picture test renders in the real Pd GUI under Xvfb
# (installed here, before the tests run side by side)
packages="$packages xvfb xauth x11-utils puredata-gui imagemagick fonts-dejavu-core"
packages="$packages ${QUIRNEL_EXTRA_PACKAGES:-}"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi
echo "installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
