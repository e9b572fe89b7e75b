#!/bin/sh
# Fetches Debian's own Pd for an ARM machine (arm64 or armhf), with the few
# libraries it loads, and unpacks it into build/tools/pd-ARCH/root/, without
# installing anything into the system: a private package list of that
# architecture, read with apt-get from the system's Debian sources. The
# cross compiler's C library serves it under qemu. Safe to run again: the
# download happens once. Prints the unpacked folder as its last line.
#   fetch.sh arm64|armhf
set -eu
cd "$(dirname "$0")/../.."
arch=$1
dir=$PWD/build/tools/pd-$arch
root=$dir/root
if [ -x "$root/usr/lib/puredata/bin/pd" ]; then
  echo "$root"
  exit 0
fi
packages="puredata-core libasound2 libjack-jackd2-0 libportaudio2 libdb5.3"
rm -rf "$dir"
mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/debs"
touch "$dir/status"
set -- -o APT::Architecture="$arch" -o APT::Architectures::="$arch" \
  -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" \
  -o Dir::State::Status="$dir/status" -o Debug::NoLocking=1
# apt's download user cannot write into a folder of root's.
[ "$(id -u)" = 0 ] && set -- "$@" -o APT::Sandbox::User=root
echo "fetching Debian's Pd for $arch: $packages" >&2
apt-get "$@" update -qq >&2
(cd "$dir/debs" && apt-get "$@" download $packages >&2)
for deb in "$dir"/debs/*.deb; do
  dpkg-deb -x "$deb" "$root"
done
rm -rf "$dir/lists" "$dir/cache"
echo "$root"
