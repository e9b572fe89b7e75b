#!/bin/sh
# The library folder carries one version everywhere (the build's, from
# project(VERSION)): in the meta patch, the README and every help patch's
# "updated for" line; holds every plug-in under each of its names (NAMES:
# the endings, with "," between, ".linux-amd64-32.so,.l_amd64" for Pd,
# ".linux-amd64-64.so" for Pd64), a help patch for every class and
# abstraction, the licence; and no patch in it quits Pd.
#   check_folder.sh LIBDIR SOURCEDIR VERSION NAMES CLASS...
set -eu
lib=$1 src=$2 version=$3 names=$(echo "$4" | tr , ' ')
shift 4
fail=0
meta=$lib/quirnel-meta.pd
for line in "NAME quirnel" "VERSION $version" "LICENSE BSD-3-Clause" "AUTHOR " "DESCRIPTION "; do
  grep -q "^#X text [0-9-]* [0-9-]* $line" "$meta" || { echo "meta patch lacks '$line'"; fail=1; }
done
grep -q "BSD 3-Clause" "$lib/LICENSE" || { echo "no BSD-3-Clause LICENSE in the folder"; fail=1; }
grep -q "quirnel $version" "$lib/README.md" || { echo "README does not name quirnel $version"; fail=1; }
stale=$(grep -o "quirnel\[v[^]]*\]" "$lib/README.md" | grep -v -x -F "quirnel[v$version]" || true)
[ -z "$stale" ] || { echo "README names another package version: $stale"; fail=1; }
for h in "$lib"/*-help.pd; do
  n=$(grep -c "updated for quirnel $version" "$h" || true)
  [ "$n" = 1 ] || { echo "$(basename "$h"): no line 'updated for quirnel $version'"; fail=1; }
  others=$(grep -o "updated for quirnel [0-9][0-9.]*" "$h" | grep -v -x "updated for quirnel $version" || true)
  [ -z "$others" ] || { echo "$(basename "$h"): $others"; fail=1; }
done
for cls in "$@"; do
  for f in $names -help.pd; do
    [ -f "$lib/$cls$f" ] || { echo "folder lacks $cls$f"; fail=1; }
  done
done
for a in "$src"/abstractions/*.pd; do
  [ -f "$a" ] || continue
  n=$(basename "$a" .pd)
  [ -f "$lib/$n.pd" ] && [ -f "$lib/$n-help.pd" ] || { echo "folder lacks $n.pd or its help"; fail=1; }
done
# a patch a user opens from the folder must never end their Pd session
if grep -l -E "(^|[;,] *)pd quit" "$lib"/*.pd; then
  echo "these shipped patches quit Pd"; fail=1
fi
[ $fail = 0 ] && echo "folder $lib: quirnel $version, $(ls "$lib" | wc -l) files"
exit $fail
