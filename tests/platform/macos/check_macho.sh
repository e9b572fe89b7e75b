#!/bin/sh
# A macOS plug-in is one fat Mach-O file with an Apple Silicon and an Intel
# slice, each a dynamic library for macOS MINOS and later that shows Pd
# nothing but its setup entry, takes from Pd only the calls of our list
# (windows/pd.def, or the Pd64 list), looked up by name when Pd loads it, and needs no
# library but the system's libSystem. The Apple Silicon slice carries an
# ad-hoc signature that matches its code (check_signature.sh), and neither
# slice has a fused multiply-add (../check_no_fma.sh).
#   check_macho.sh OBJDUMP LIPO PLUGIN.d_fat ENTRY MINOS pd.def
set -eu
objdump=$1
lipo=$2
fat=$3
entry=$4
minos=$5
def=$6
here=$(cd "$(dirname "$0")" && pwd)
name=$(basename "$fat")
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

archs=$("$objdump" --macho --universal-headers "$fat" | awk '$1 == "architecture" {print $2}' | sort | tr '\n' ' ')
if [ "$archs" != "arm64 x86_64 " ]; then
  echo "$name holds the architectures: ${archs:-none} (expected arm64 and x86_64)"
  exit 1
fi

listed=$(awk 'f && NF { print "_" $1 } /^EXPORTS/ { f = 1 }' "$def")
for arch in arm64 x86_64; do
  thin=$tmp/$arch
  "$lipo" "$fat" -thin $arch -output "$thin"
  headers=$("$objdump" --macho --private-headers "$thin")

  kind=$(printf '%s\n' "$headers" | awk 'f { print $1, $2, $5; exit } $1 == "magic" { f = 1 }')
  case $arch in
    arm64) want="MH_MAGIC_64 ARM64 DYLIB" ;;
    x86_64) want="MH_MAGIC_64 X86_64 DYLIB" ;;
  esac
  [ "$kind" = "$want" ] || { echo "$name ($arch) is $kind, expected $want"; fail=1; }

  built=$(printf '%s\n' "$headers" | awk '$1 == "cmd" { b = ($2 == "LC_BUILD_VERSION") } b && $1 == "minos" { print $2 }')
  [ "$built" = "$minos" ] || { echo "$name ($arch) is built for macOS ${built:-?}, expected $minos"; fail=1; }

  # Every library it loads, in any way.
  libs=$(printf '%s\n' "$headers" | awk '
    $1 == "cmd" { l = ($2 ~ /^LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD|LOAD_UPWARD)_DYLIB$/) }
    l && $1 == "name" { print $2 }')
  [ "$libs" = /usr/lib/libSystem.B.dylib ] || { echo "$name ($arch) loads: $(echo $libs) (expected only libSystem)"; fail=1; }

  exported=$("$objdump" --macho --exports-trie "$thin" | awk '/^0x/ {print $2}')
  [ "$exported" = "_$entry" ] || {
    echo "$name ($arch) exports $(echo "$exported" | wc -l) symbols: $(echo $exported | cut -c1-300) (expected only _$entry)"; fail=1; }

  # Where each undefined symbol is bound from: "flat-namespace" is the
  # dynamic lookup through everything loaded, that is Pd itself.
  binds=$("$objdump" --macho --bind --lazy-bind --weak-bind "$thin" | awk '
    /^Bind table:/ { t = "bind"; next } /^Lazy bind table:/ { t = "lazy"; next }
    /^Weak bind table:/ { t = "weak"; next } /^segment/ || NF < 4 { next }
    t == "bind" { print $(NF-1), $NF } t == "lazy" { print $(NF-1), $NF } t == "weak" { print "weak", $NF }')
  undefined=$("$objdump" --macho --syms "$thin" | awk '$2 == "*UND*" && NF == 3 { print $3 }' | sort -u)
  [ -n "$undefined" ] || { echo "$name ($arch) takes nothing from Pd"; fail=1; }
  for sym in $undefined; do
    from=$(printf '%s\n' "$binds" | awk -v s="$sym" '$2 == s { print $1 }' | sort -u | tr '\n' ' ')
    if printf '%s\n' "$listed" | grep -qx -- "$sym"; then
      [ "$from" = "flat-namespace " ] || { echo "$name ($arch) binds the host call $sym from: ${from:-nowhere} (expected a dynamic lookup)"; fail=1; }
    elif [ "$from" != "libSystem " ]; then
      echo "$name ($arch) takes $sym, neither a call of windows/pd.def nor libSystem's (bound from: ${from:-nowhere})"; fail=1
    fi
  done
  host=$(printf '%s\n' "$undefined" | grep -x -F "$listed" | tr '\n' ' ')

  if [ $arch = arm64 ]; then
    "$here/check_signature.sh" "$objdump" "$thin" >"$tmp/out" || fail=1
    sed "s|^$arch|$name ($arch)|" "$tmp/out"
  fi
  "$here/../../checks/check_no_fma.sh" "$objdump" "$thin" --macho >"$tmp/out" || fail=1
  sed "s|^$tmp/$arch|$name ($arch)|" "$tmp/out"
  [ $fail = 0 ] && echo "$name ($arch): macOS $built dynamic library, loads libSystem, exports _$entry, from Pd: $host"
done
exit $fail
