#!/bin/sh
# A Windows plug-in shows the host nothing but its setup entry, takes from
# the host's DLL (pd.dll, Pd64's pd64.dll: the LIBRARY line of the list)
# only calls of our import list (windows/pd.def, or the build's Pd64 list),
# and needs no DLL beyond that one, the C runtime and the system's
# kernel32: a user installs nothing but the plug-in.
#   check_dll.sh OBJDUMP PLUGIN.dll ENTRY pd.def
set -eu
objdump=$1
dll=$2
entry=$3
def=$4
fail=0
name=$(basename "$dll")
pd=$(awk '$1 == "LIBRARY" { print tolower($2) }' "$def")

table=$("$objdump" -p "$dll")

case $("$objdump" -f "$dll") in
  *"file format pei-x86-64"*) ;;
  *) echo "$name is not a 64-bit Windows library"; fail=1 ;;
esac

# "DLL Name: X" opens the list of what is imported from X, one call a line.
imports=$(printf '%s\n' "$table" | awk '
  /^\tDLL Name: / { dll = $3; print dll " -"; next }
  dll != "" && /^\t[0-9a-f]+\t/ { print dll, $NF; next }
  /^The / && !/Import Tables/ { dll = "" }')
dlls=$(printf '%s\n' "$imports" | awk '{print $1}' | sort -u)
for lib in $dlls; do
  case $(printf '%s' "$lib" | tr 'A-Z' 'a-z') in
    "$pd" | kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
    *) echo "$name needs $lib"; fail=1 ;;
  esac
done

listed=$(awk 'f && NF { print $1 } /^EXPORTS/ { f = 1 }' "$def")
host=$(printf '%s\n' "$imports" | awk -v pd="$pd" 'tolower($1) == pd && $2 != "-" {print $2}' | sort -u)
if [ -z "$host" ]; then
  echo "$name imports nothing from $pd"; fail=1
fi
for sym in $host; do
  if ! printf '%s\n' "$listed" | grep -qx "$sym"; then
    echo "$name takes $sym from $pd, which $(basename "$def") does not list"; fail=1
  fi
done

exported=$(printf '%s\n' "$table" | awk '
  /^\[Ordinal\/Name Pointer\] Table/ { f = 1; next }
  f && NF == 0 { f = 0 }
  f { print $NF }' | sort -u)
if [ "$exported" != "$entry" ]; then
  echo "$name exports: $(echo $exported) (expected only $entry)"; fail=1
fi

[ $fail = 0 ] && echo "$name: needs $(echo $dlls), from $pd: $(echo $host); exports $exported"
exit $fail
