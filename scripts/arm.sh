#!/bin/sh
# Builds the plug-ins for ARM Linux, 64-bit (aarch64) and 32-bit with
# hardware floats (armhf), with Debian's GNU cross compilers, and runs the
# ARM checks: each plug-in's links and code, and under qemu's user-mode
# emulator every class's scenarios played on its ARM plug-in, with the
# traces of amd64, twice: by the recording host built for the same machine,
# and by Debian's own Pd for that machine (scripts/arm-pd.sh fetches it).
# The plug-ins land in build-arm64/ and build-armhf/ as NAME.pd_linux;
# scripts/platforms.sh gathers them under Pd's names.
# Installs what it needs with apt-get (sudo when not root); safe to run again.
#   arm.sh [--build-only]
set -eu
cd "$(dirname "$0")/.."
QUIRNEL_EXTRA_PACKAGES="g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static ${QUIRNEL_EXTRA_PACKAGES:-}" ./scripts/deps.sh
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8

# The real-host cases are those of the amd64 tests, whose "pd" becomes
# Debian's ARM Pd under qemu (tests/platform/arm/qemu-pd/pd).
[ "${1:-}" = --build-only ] || ./scripts/build.sh

status=0
for arch in arm64:aarch64-linux-gnu:aarch64 armhf:arm-linux-gnueabihf:arm; do
  name=${arch%%:*}
  triple=$(echo $arch | cut -d: -f2)
  dir=build-$name
  cmake -S . -B $dir -DCMAKE_TOOLCHAIN_FILE=cmake/$triple.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build $dir -j"$jobs"
  [ "${1:-}" = --build-only ] && continue
  echo "==== ARM checks: $triple (qemu)"
  ctest --test-dir $dir -j"$jobs" --output-on-failure --timeout 300 || status=1

  echo "==== every scenario on Debian's Pd for $name (qemu)"
  pd=$(./scripts/arm-pd.sh $name | tail -n 1)
  for cls in $(sed -n 's/^set(QUIRNEL_CLASSES \(.*\))$/\1/p' CMakeLists.txt); do
    [ -x build/tests/unit/${cls}_test ] || continue
    if PATH="$PWD/tests/platform/arm/qemu-pd:$PATH" QUIRNEL_ARM_PD=$pd QUIRNEL_ARM_PLUGINS=$PWD/$dir \
       QUIRNEL_ARM_QEMU=qemu-$(echo $arch | cut -d: -f3)-static QUIRNEL_ARM_SYSROOT=/usr/$triple \
       QUIRNEL_ARM_LIBDIR=$triple timeout 600 build/tests/unit/${cls}_test --gtest_filter='*_real.*' \
       --gtest_brief=1 >$dir/$cls-real-pd.log 2>&1; then
      echo "$cls on Pd for $name: $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' $dir/$cls-real-pd.log), all passed"
    else
      cat $dir/$cls-real-pd.log
      echo "$cls on Pd for $name: FAILED"
      status=1
    fi
  done
done
exit $status
