#!/bin/sh
# A plug-in needs nothing but the C runtime and the calls that the host
# provides, and shows the host nothing but its setup entry.
#   check_plugin.sh PLUGIN ENTRY [HOSTCALLS.def]
# HOSTCALLS.def: the host calls the plug-ins may make (windows/pd.def, the
# default, or the build's Pd64 list, where class_new64 stands for
# class_new: a plug-in for Pd64 must not ask for the 32-bit class_new, nor
# one for Pd the other way round).
set -eu
plugin=$1
entry=$2
def=${3:-$(dirname "$0")/../../windows/pd.def}
fail=0

needed=$(readelf -d "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in $needed; do
  case $lib in
    libc.so.*) ;;
    *) echo "$plugin needs $lib"; fail=1 ;;
  esac
done

exported=$(nm -D --defined-only "$plugin" | awk '{print $3}')
if [ "$exported" != "$entry" ]; then
  echo "$plugin exports: $exported (expected only $entry)"; fail=1
fi

# Undefined symbols: versioned ones come from the C runtime, the rest must
# be host calls.
host=$(awk 'f && NF { print $1 } /^EXPORTS/ { f = 1 }' "$def")
for sym in $(nm -D --undefined-only "$plugin" | awk '$1 != "w" {print $2}'); do
  case $sym in
    *@GLIBC_*) continue ;;
  esac
  found=0
  for h in $host; do [ "$sym" = "$h" ] && found=1; done
  if [ $found = 0 ]; then echo "$plugin takes $sym from outside the host and the C runtime"; fail=1; fi
done
# the class is made by the call of its own float size
class_new=$(echo "$host" | grep '^class_new')
nm -D --undefined-only "$plugin" | awk '{print $2}' | grep -qx "$class_new" \
  || { echo "$plugin does not call $class_new"; fail=1; }
[ $fail = 0 ] && echo "$plugin: needs ${needed:-nothing}, exports $exported"
exit $fail
