#!/bin/sh
# Fetches Debian's own Pd of one Debian release for one machine and
# unpacks it into build/tools/, installing nothing into the system: a
# private package list, read with apt-get, signed by the system's Debian
# archive keyring. Safe to run again: the download happens once. Prints the
# unpacked folder (the root of the packages' tree) as its last line.
#   fetch.sh arm64|armhf   Debian 12's Pd for an ARM machine, with the few
#                          libraries it loads (the cross compiler's C library
#                          serves it under qemu): build/tools/pd-ARCH/root
#   fetch.sh 0.55          Debian 13's Pd 0.55.2 for amd64 (puredata-core,
#                          puredata64-core, puredata-gui, puredata-dev and
#                          puredata-common, whose pd-watchdog Pd 0.55 asks
#                          for as soon as its scheduler runs):
#                          build/tools/pd-0.55, holding usr/bin/puredata,
#                          usr/bin/puredata64, usr/lib/puredata/tcl and
#                          usr/include/pd
#   fetch.sh ROOT SUITE ARCH PACKAGE[=VERSION]...
#                          any: SUITE "system" reads the system's own sources
set -eu
cd "$(dirname "$0")/../.."
tools=$PWD/build/tools

# The Pd that the tests call Pd 0.55 stays 0.55.2 until someone changes it
# here: a trixie point release with a newer Pd then fails the download,
# rather than silently changing the host under test.
pd055=0.55.2+ds-2

# runs: the Pd programs to check once unpacked, NAME=VERSION each
runs=
case ${1:-} in
  arm64|armhf)
    set -- "$tools/pd-$1/root" system "$1" \
      puredata-core libasound2 libjack-jackd2-0 libportaudio2 libdb5.3 ;;
  0.55)
    set -- "$tools/pd-0.55" trixie amd64 puredata-core=$pd055 \
      puredata64-core=$pd055 puredata-gui=$pd055 puredata-dev=$pd055 puredata-common=$pd055
    runs="puredata=${pd055%%+*} puredata64=${pd055%%+*}" ;;
esac
if [ $# -lt 4 ]; then
  sed -n '2,/^set -eu/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
root=$1 suite=$2 arch=$3
case $root in /*) ;; *) root=$PWD/$root ;; esac
shift 3
# apt's working folder, beside the unpacked tree
work=$root.apt

# check: each Pd of $runs starts here, with this system's libraries, and is
# the version pinned
check() {
  for run in $runs; do
    program=$root/usr/bin/${run%%=*}
    missing=$(ldd "$program" 2>&1 | sed -n 's/^[[:space:]]*\([^ ]*\) => not found.*/\1/p' | tr '\n' ' ')
    if [ -n "$missing" ]; then
      echo "debian-pd: $program needs libraries this system lacks: $missing" >&2
      exit 1
    fi
    said=$("$program" -version 2>&1 | head -n 1) || true
    case $said in
      "Pd-${run#*=} "*) ;;
      *) echo "debian-pd: $program says \"$said\", not Pd-${run#*=}" >&2; exit 1 ;;
    esac
  done
}

if [ -f "$root/.fetched" ] && [ "$(cat "$root/.fetched")" = "$suite $arch $*" ]; then
  check
  echo "$root"
  exit 0
fi
rm -rf "$root" "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
touch "$work/status"
opts="-o APT::Architecture=$arch -o APT::Architectures::=$arch
  -o Dir::State::Lists=$work/lists -o Dir::Cache=$work/cache
  -o Dir::State::Status=$work/status -o Debug::NoLocking=1"
# apt's download user cannot write into a folder of root's.
[ "$(id -u)" = 0 ] && opts="$opts -o APT::Sandbox::User=root"
if [ "$suite" != system ]; then
  # the Debian mirror the system already uses, with another release
  uri=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
        grep -v security | head -n 1)
  [ -n "$uri" ] || uri=$(sed -n 's/^deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]*\)\{0,1\}\([^[:space:]]*\).*/\2/p' \
                         /etc/apt/sources.list 2>/dev/null | grep -v security | head -n 1)
  [ -n "$uri" ] || uri=http://deb.debian.org/debian
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main" >"$work/sources.list"
  opts="$opts -o Dir::Etc::SourceList=$work/sources.list -o Dir::Etc::SourceParts=/dev/null"
fi
echo "fetching Debian's Pd ($suite, $arch): $*" >&2
# shellcheck disable=SC2086 # the options are words on purpose
apt-get $opts update -qq >&2
# shellcheck disable=SC2086
if ! (cd "$work/debs" && apt-get $opts download "$@" >&2); then
  echo "debian-pd: cannot download $* from $suite for $arch (a pinned version no longer there?)" >&2
  exit 1
fi
for deb in "$work"/debs/*.deb; do
  dpkg-deb -x "$deb" "$root"
done
rm -rf "$work/lists" "$work/cache"
check
echo "$suite $arch $*" >"$root/.fetched"
echo "$root"
