#!/bin/sh
# The deken package of the library folder: its name read the way Pd's own
# deken plug-in reads it (Debian's pd-deken), with the version of the meta
# patch and one platform per kind of plug-in in the folder; its checksum and
# objects list; and, unpacked into a fresh HOME, a folder that Pd loads with
# [declare -path quirnel], and that Pd64 (PD64) loads too when the folder
# holds Pd64's plug-ins.
#   check_deken.sh LIBDIR SOURCEDIR VERSION [PD64]
# QUIRNEL_PLATFORMS, when set, lists platforms the package must carry.
set -eu
lib=$1 src=$2 version=$3 pd64=${4:-puredata64}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dek=$("$src/scripts/deken-package.py" "$lib" "$tmp/out")
name=$(basename "$dek")
echo "package: $name"
fail=0

# pd-deken's own parser of package names, run as the plug-in runs it
plugin=/usr/lib/pd/extra/deken-plugin/deken-plugin.tcl
{
  echo 'namespace eval ::deken::utilities {}'
  sed -n '/^proc ::deken::utilities::parse_filename /,/^}/p' "$plugin"
  echo 'lassign [::deken::utilities::parse_filename [lindex $argv 0]] n v a'
  echo 'puts "$n|$v|[join $a " "]"'
} >"$tmp/parse.tcl"
parsed=$(tclsh "$tmp/parse.tcl" "$name")
pkg=${parsed%%|*} rest=${parsed#*|}
got_version=${rest%%|*} platforms=${rest#*|}
[ "$pkg" = quirnel ] || { echo "package name '$pkg', not quirnel"; fail=1; }
[ "$got_version" = "$version" ] || { echo "package version '$got_version', not $version"; fail=1; }

# every plug-in in the folder stands for its platform and float size in
# the name (a prefix of it)
for f in "$lib"/*; do
  case $(basename "$f") in
    *.linux-*-*.so) p=$(basename "$f" | sed 's/.*\.linux-\(.*\)-\([0-9]*\)\.so$/Linux-\1-\2/') ;;
    *.windows-*-*.dll) p=$(basename "$f" | sed 's/.*\.windows-\(.*\)-\([0-9]*\)\.dll$/Windows-\1-\2/') ;;
    *.darwin-fat-64.so) p="Darwin-amd64-64 Darwin-arm64-64" ;;
    *.d_fat|*.d_*|*.darwin-*) p=Darwin- ;;
    *) continue ;;
  esac
  # deken names 32-bit ARM by its version (armv6, armv7): a prefix here
  case $p in Linux-arm-*) p=Linux-arm ;; esac
  for p in $p; do
    case " $platforms" in
      *" $p"*) ;;
      *) echo "$(basename "$f") has no platform $p in the package name"; fail=1 ;;
    esac
  done
done
for p in ${QUIRNEL_PLATFORMS:-}; do
  case " $platforms " in
    *" $p "*) ;;
    *) echo "platform $p missing from the package name"; fail=1 ;;
  esac
done
# Pd's Linux names hold Pd's plug-ins, not Pd64's (which Pd would refuse)
for f in "$lib"/*.l_* "$lib"/*.linux-*-32.so; do
  [ -f "$f" ] || continue
  ! nm -D --undefined-only "$f" | grep -q " class_new64$" \
    || { echo "$(basename "$f"), a name of Pd's, holds a plug-in for Pd64"; fail=1; }
done
[ "$(cat "$dek.sha256")" = "$(sha256sum "$dek" | cut -d' ' -f1)" ] \
  || { echo "checksum file does not match"; fail=1; }
# objects list: one line per help patch, name TAB description
for h in "$lib"/*-help.pd; do
  obj=$(basename "$h" -help.pd)
  grep -q "^$obj	..*" "$dek.txt" || { echo "objects list lacks $obj"; fail=1; }
done
[ "$(wc -l <"$dek.txt")" = "$(ls "$lib"/*-help.pd | wc -l)" ] \
  || { echo "objects list has lines for no help patch"; fail=1; }
cat "$dek.txt"

# the archive holds the folder, file for file, and Pd loads it
mkdir -p "$tmp/home/.local/lib/pd/extra"
(cd "$tmp/home/.local/lib/pd/extra" && /usr/bin/python3 -m zipfile -e "$dek" .)
diff -r "$lib" "$tmp/home/.local/lib/pd/extra/quirnel" \
  || { echo "the archive's folder differs from $lib"; fail=1; }
"$src/tests/checks/open_library.sh" "$tmp/home" "$tmp/home/.local/lib/pd/extra/quirnel" \
  "$src/abstractions" || fail=1
if ls "$lib"/*.linux-amd64-64.so >/dev/null 2>&1; then
  "$src/tests/checks/open_library.sh" "$tmp/home" "$tmp/home/.local/lib/pd/extra/quirnel" \
    "$src/abstractions" "$pd64" .linux-amd64-64.so || fail=1
fi
exit $fail
