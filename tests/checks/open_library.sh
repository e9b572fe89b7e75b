#!/bin/sh
# Opens, in the real host with HOME set to HOMEDIR, a patch that creates
# every class of the installed library folder LIBDIR and every abstraction
# named in ABSDIR, finding them through [declare -path quirnel] alone.
# Fails on "couldn't create" or any error line, and unless each class was
# loaded from LIBDIR.
# PD is the Pd that opens it (pd, the one on the PATH, at first) and
# ENDINGS the name endings of the plug-ins it may load (a 32-bit Pd's by
# default: .l_amd64, which Debian's Pd 0.53 takes, or .linux-amd64-32.so,
# which Pd 0.54 and later take first; .linux-amd64-64.so for Pd64). Every
# help patch of the folder that is not an abstraction's is a class's: each
# class must be loaded under one of those names, so that a plug-in missing
# from the folder fails the check.
#   open_library.sh HOMEDIR LIBDIR ABSDIR [PD "ENDING..."]
set -eu
home=$1 lib=$2 absdir=$3 pd=${4:-pd} endings=${5:-.l_amd64 .linux-amd64-32.so}
command -v "$pd" >/dev/null || { echo "no Pd to open the folder in: $pd"; exit 1; }
patch=$(mktemp -d)/uses-quirnel.pd
abstractions=$( [ -d "$absdir" ] && cd "$absdir" && ls *.pd 2>/dev/null | sed 's/\.pd$//' || true)
classes=$(cd "$lib" && ls *-help.pd | sed 's/-help\.pd$//' | grep -v -x -F "${abstractions:-/}")
[ -n "$classes" ] || { echo "no class's help patch in $lib"; exit 1; }
root=$(cd "$(dirname "$0")/../.." && pwd)
PYTHONPATH=$root/tools python3 - "$patch" $classes $abstractions <<'PY'
import sys, pdpatch
top = pdpatch.Canvas()
top.declares.append("declare -path quirnel")
for name in ["declare -path quirnel"] + sys.argv[2:]:
    top.obj(name)
top.layout().save(sys.argv[1])
PY
out=$(HOME=$home timeout -k 5 60 "$pd" -nogui -batch -noprefs -verbose -stderr -open "$patch" \
      -send "pd quit" 2>&1 </dev/null) || { echo "$out"; echo "pd failed on $patch"; exit 1; }
out=$(echo "$out" | sed 's|//*|/|g')
echo "$out" | grep -v "and failed"
fail=0
if echo "$out" | grep -E -i "error|couldn't create|bad arguments|no method" >/dev/null; then
  echo "error lines while creating the library's objects"; fail=1
fi
for cls in $classes; do
  loaded=""
  for ending in $endings; do
    echo "$out" | grep -F "$lib/$cls$ending" | grep -q "and succeeded" && loaded=yes
  done
  [ -n "$loaded" ] || { echo "$cls was not loaded from $lib as $cls with one of: $endings"; fail=1; }
done
for name in $abstractions; do
  echo "$out" | grep -F "$lib/$name.pd" | grep -q "and succeeded" \
    || { echo "abstraction $name was not loaded from $lib"; fail=1; }
done
[ $fail = 0 ] && echo "created in $pd from $lib:" $classes $abstractions
rm -rf "$(dirname "$patch")"
exit $fail
