#!/bin/sh
# Opens, in the real host with HOME set to HOMEDIR, a patch that creates
# every class of the installed library folder LIBDIR and every abstraction
# named in ABSDIR, finding them through [declare -path quirnel] alone.
# Fails on "couldn't create" or any error line, and unless each class was
# loaded from LIBDIR.
#   open_library.sh HOMEDIR LIBDIR ABSDIR
set -eu
home=$1 lib=$2 absdir=$3
patch=$(mktemp -d)/uses-quirnel.pd
classes=$(cd "$lib" && ls *.l_amd64 | sed 's/\.l_amd64$//')
abstractions=$( [ -d "$absdir" ] && cd "$absdir" && ls *.pd 2>/dev/null | sed 's/\.pd$//' || true)
root=$(cd "$(dirname "$0")/../.." && pwd)
PYTHONPATH=$root/tools python3 - "$patch" $classes $abstractions <<'PY'
import sys, pdpatch
top = pdpatch.Canvas()
top.declares.append("declare -path quirnel")
for name in ["declare -path quirnel"] + sys.argv[2:]:
    top.obj(name)
top.layout().save(sys.argv[1])
PY
out=$(HOME=$home timeout -k 5 60 pd -nogui -batch -noprefs -verbose -stderr -open "$patch" \
      -send "pd quit" 2>&1 </dev/null) || { echo "$out"; echo "pd failed on $patch"; exit 1; }
out=$(echo "$out" | sed 's|//*|/|g')
echo "$out" | grep -v "and failed"
fail=0
if echo "$out" | grep -E -i "error|couldn't create|bad arguments|no method" >/dev/null; then
  echo "error lines while creating the library's objects"; fail=1
fi
for cls in $classes; do
  echo "$out" | grep -F "$lib/$cls." | grep -q "and succeeded" \
    || { echo "$cls was not loaded from $lib"; fail=1; }
done
for name in $abstractions; do
  echo "$out" | grep -F "$lib/$name.pd" | grep -q "and succeeded" \
    || { echo "abstraction $name was not loaded from $lib"; fail=1; }
done
[ $fail = 0 ] && echo "created from $lib:" $classes $abstractions
rm -rf "$(dirname "$patch")"
exit $fail
