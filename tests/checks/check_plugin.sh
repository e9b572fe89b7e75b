#!/bin/sh
# A plug-in needs nothing but the C runtime and the calls that the host
# provides, and shows the host nothing but its setup entry.
set -eu
plugin=$1
entry=$2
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
host="class_new class_addbang class_doaddfloat class_addlist class_addmethod gensym pd_new
outlet_new outlet_float outlet_bang outlet_list outlet_anything atom_getfloat atom_getfloatarg
post pd_error clock_new clock_free clock_delay clock_unset clock_getlogicaltime
clock_gettimesince inlet_new canvas_getcurrent canvas_makefilename sys_fopen sys_fclose"
for sym in $(nm -D --undefined-only "$plugin" | awk '$1 != "w" {print $2}'); do
  case $sym in
    *@GLIBC_*) continue ;;
  esac
  found=0
  for h in $host; do [ "$sym" = "$h" ] && found=1; done
  if [ $found = 0 ]; then echo "$plugin takes $sym from outside the host and the C runtime"; fail=1; fi
done
[ $fail = 0 ] && echo "$plugin: needs ${needed:-nothing}, exports $exported"
exit $fail
