#!/bin/sh
# Builds the plug-ins and plays the demo patches in the real host, headless:
# each prints what its object makes of a short performance. A demo does not
# quit Pd itself (a user opens it in a running Pd): when its performance is
# over it sends a bang to quirnel-demo-done, and scripts/run-demo.pd, opened
# beside it, quits Pd then.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null
for demo in demo/*.pd; do
  echo "==== $(basename "$demo" .pd)"
  timeout -k 5 60 pd -nogui -batch -noprefs -stderr -path build \
    -open scripts/run-demo.pd -open "$demo" 2>&1 </dev/null
done
