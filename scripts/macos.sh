#!/bin/sh
# Builds the plug-ins for macOS, Apple Silicon and Intel, with Zig's C++
# compiler (scripts/zig.sh installs it, pinned), which needs no Apple SDK:
# one slice per architecture, joined by llvm-lipo into one fat file per
# class, NAME.d_fat, the name under which every Pd for macOS looks for a
# plug-in built for both kinds of Mac. Then checks each file with
# llvm-objdump (tests/platform/macos/check_macho.sh). The files land in
# build-mac/quirnel/, whence the library folder takes them. Loading them
# in a real Pd needs a Mac, which this build has not: that is not checked
# here.
# Installs what it needs with apt-get (sudo when not root); safe to run again.
#   macos.sh [--build-only]
set -eu
cd "$(dirname "$0")/.."
QUIRNEL_EXTRA_PACKAGES="llvm-14 ${QUIRNEL_EXTRA_PACKAGES:-}" ./scripts/deps.sh
zig=$(./scripts/zig.sh | tail -n 1)
lipo=llvm-lipo-14
objdump=llvm-objdump-14

# The oldest macOS that Zig 0.11 builds for: its C library headers begin
# with macOS 11 (Big Sur), the first macOS for Apple Silicon.
minos=11.0
out=build-mac
# every class of the library, as CMakeLists.txt lists them
classes=$(sed -n 's/^set(QUIRNEL_CLASSES \(.*\))$/\1/p' CMakeLists.txt)

# m_pd.h alone: the build machine's own system headers must stay unseen.
mkdir -p $out/pd-include $out/arm64 $out/x86_64
cp "$(for d in /usr/include/pd /usr/include; do [ -f $d/m_pd.h ] && echo $d/m_pd.h && break; done)" $out/pd-include/

# As the Linux build: no fused multiply-add (scores are compared exactly in
# 32-bit floats), only the setup entry visible, no exceptions into Pd.
# -s leaves out the debug map, which would carry this machine's paths.
flags="-std=c++17 -O2 -ffp-contract=off -fvisibility=hidden -fvisibility-inlines-hidden
  -fno-exceptions -fno-rtti -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion
  -Wfloat-conversion -Wno-cast-function-type -Wno-cast-function-type-strict -I$out/pd-include"
for cls in $classes; do
  [ -f src/$cls.cpp ] || continue
  for arch in arm64 x86_64; do
    case $arch in arm64) target=aarch64 ;; *) target=x86_64 ;; esac
    # The host's calls stay unresolved and are looked up in Pd at load
    # time. Zig's linker signs the Apple Silicon slice ad hoc by itself.
    "$zig" c++ -target $target-macos.$minos $flags -shared -undefined dynamic_lookup -s \
      -Wl,-install_name,$cls.d_fat -o $out/$arch/$cls.d_fat src/$cls.cpp
  done
  $lipo -create -output $out/$cls.d_fat $out/arm64/$cls.d_fat $out/x86_64/$cls.d_fat
done

rm -rf $out/quirnel
mkdir -p $out/quirnel
for cls in $classes; do
  [ -f $out/$cls.d_fat ] || continue
  cp $out/$cls.d_fat $out/quirnel/
done
echo "macOS plug-ins in $out/quirnel: $(cd $out/quirnel && echo *.d_fat)"
[ "${1:-}" = --build-only ] && exit 0

passed=0
failed=0
for cls in $classes; do
  [ -f $out/$cls.d_fat ] || continue
  if tests/platform/macos/check_macho.sh $objdump $lipo $out/$cls.d_fat ${cls}_setup $minos windows/pd.def; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "macOS Mach-O checks: $passed passed, $failed failed"
[ $failed = 0 ] && [ $passed -gt 0 ]
