#!/bin/sh
# Builds the plug-ins and plays the demo patches in the real host, headless
# (scripts/quirnel demo): each prints what its object makes of a short
# performance.
exec "$(dirname "$0")/quirnel" demo "$@"
