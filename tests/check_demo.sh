#!/bin/sh
# Plays a demo patch in the real host, headless, beside the runner patch
# that quits Pd when a demo sends a bang to quirnel-demo-done: the demo must
# load its object, print its account of the performance, say that it is
# done and show no error.
set -eu
dir=$1
patch=$2
runner=$(cd "$(dirname "$0")/../scripts" && pwd)/run-demo.pd
out=$(timeout -k 5 60 pd -nogui -batch -noprefs -stderr -path "$dir" -open "$runner" -open "$patch" \
      2>&1 </dev/null) \
  || { echo "$out"; echo "pd failed on $patch, or it never sent quirnel-demo-done"; exit 1; }
echo "$out"
if echo "$out" | grep -E -i "error|couldn't create|failed|bad arguments|no method" >/dev/null; then
  echo "error lines while playing $patch"
  exit 1
fi
[ "$(echo "$out" | wc -l)" -ge 5 ] || { echo "$patch printed almost nothing"; exit 1; }
