#!/bin/sh
# Opens a help patch in the real host, headless, and fails on any error
# line: an object that could not be created, a bad message, a bad connection.
#   check_help.sh BUILDDIR HELP-PATCH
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
# a class must have been created by its help patch: its banner shows it was
# loaded (an abstraction prints no banner; its objects were checked above)
[ -f "$dir/$cls.pd" ] && exit 0
if ! echo "$out" | grep -F -q -i "$(echo "$cls" | sed 's/quirnel_//')"; then
  echo "$cls was not loaded by its help patch"
  exit 1
fi
