#!/bin/sh
# Plays a demo patch in the real host, headless: it must load its object,
# print its account of the performance, quit by itself and show no error.
set -eu
dir=$1
patch=$2
out=$(timeout -k 5 60 pd -nogui -batch -noprefs -stderr -path "$dir" -open "$patch" 2>&1 </dev/null) \
  || { echo "$out"; echo "pd failed or did not quit on $patch"; exit 1; }
echo "$out"
if echo "$out" | grep -E -i "error|couldn't create|failed|bad arguments|no method" >/dev/null; then
  echo "error lines while playing $patch"
  exit 1
fi
[ "$(echo "$out" | wc -l)" -ge 5 ] || { echo "$patch printed almost nothing"; exit 1; }
