#!/bin/sh
# Builds the plug-ins and plays the demo patches in the real host, headless:
# each prints what its object makes of a short performance.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null
for cls in metrafit quirnel_barclock quirnel_counter; do
  # (named NAME-demo.pd: a patch named like the class would stand in for it)
  [ -f "demo/$cls-demo.pd" ] || continue
  echo "==== $cls"
  timeout -k 5 60 pd -nogui -batch -noprefs -stderr -path build -open "demo/$cls-demo.pd" 2>&1 </dev/null
done
# The live demo: a tune played and written down as it sounds. It never quits
# Pd by itself; it says when it is done, and a small patch beside it quits.
echo "==== quirnel_live"
timeout -k 5 120 pd -nogui -batch -noprefs -stderr -path build \
  -open tests/transcribe/quit_when_done.pd -open demo/quirnel_live.pd 2>&1 </dev/null
