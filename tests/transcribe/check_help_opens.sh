#!/bin/sh
# Opens an abstraction's help patch in the real host, headless: every object
# must be created and no error line may show.
set -eu
out=$(timeout -k 5 60 pd -nogui -batch -noprefs -stderr -path "$1" -open "$2" \
      -send "pd quit" 2>&1 </dev/null) || { echo "$out"; echo "pd failed on $2"; exit 1; }
echo "$out" | tail -3
if echo "$out" | grep -E -i "error|couldn't create|failed|bad arguments|no method" >/dev/null; then
  echo "error lines while opening $2"
  exit 1
fi
