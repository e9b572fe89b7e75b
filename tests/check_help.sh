#!/bin/sh
# Opens a help patch in the real host, headless, and fails on any error
# line: an object that could not be created, a bad message, a bad connection.
set -eu
dir=$1
patch=$2
out=$(timeout -k 5 60 pd -nogui -batch -noprefs -stderr -path "$dir" -open "$patch" \
      -send "pd quit" 2>&1 </dev/null) || { echo "$out"; echo "pd failed on $patch"; exit 1; }
echo "$out"
if echo "$out" | grep -E -i "error|couldn't create|failed|bad arguments|no method" >/dev/null; then
  echo "error lines while opening $patch"
  exit 1
fi
cls=$(basename "$patch" -help.pd)
# the class itself must have been created (its banner shows it was loaded)
if ! echo "$out" | grep -F -q -i "$(echo "$cls" | sed 's/quirnel_//')"; then
  echo "$cls was not loaded by its help patch"
  exit 1
fi
