#!/bin/sh
# Plays a demo patch in the real host, headless, beside the runner patch
# that quits Pd when a demo sends a bang to quirnel-demo-done: the demo must
# load its object, print its account of the performance, say that it is
# done and show no error.
#   check_demo.sh BUILDDIR PATCH [PATTERN MINIMUM [ERRORS]]
# With PATTERN, at least MINIMUM printed lines must match it (the live demo:
# the note pieces it wrote); ERRORS adds words that count as error lines.
set -eu
dir=$1
patch=$2
pattern=${3:-} minimum=${4:-0} extra=${5:-}
errors="error|couldn't create|failed|bad arguments|no method"
[ -n "$extra" ] && errors="$errors|$extra"
runner=$(cd "$(dirname "$0")/../../scripts" && pwd)/run-demo.pd
out=$(timeout -k 5 120 pd -nogui -batch -noprefs -stderr -path "$dir" -open "$runner" -open "$patch" \
      2>&1 </dev/null) \
  || { echo "$out"; echo "pd failed on $patch, or it never sent quirnel-demo-done"; exit 1; }
echo "$out"
if echo "$out" | grep -E -i "$errors" >/dev/null; then
  echo "error lines while playing $patch"
  exit 1
fi
[ "$(echo "$out" | wc -l)" -ge 5 ] || { echo "$patch printed almost nothing"; exit 1; }
if [ -n "$pattern" ]; then
  n=$(echo "$out" | grep -c -- "$pattern") || true
  [ "$n" -ge "$minimum" ] || { echo "$patch printed only $n lines like '$pattern'"; exit 1; }
  echo "$patch printed $n lines like '$pattern'"
fi
