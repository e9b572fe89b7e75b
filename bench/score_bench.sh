#!/bin/sh
# Times the drawing of [quirnel_score] for a performance of 1000 score
# objects (bench/score_bench.pd), in pd -batch and with the Pd GUI open
# under Xvfb, and prints the average time per score object.
#   score_bench.sh BUILD      (scripts/quirnel bench score builds first)
set -eu
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
per() { sed -n 's/.*score bench: \([0-9]*\) score objects drawn in \([0-9.e+]*\) ms/\1 \2/p' | head -n 1 |
        awk -v how="$1" '{ printf "%s: %d score objects in %.1f ms, %.3f ms per object\n", how, $1, $2, $2 / $1 }'; }
# the bench stops its clock after 1000 objects; Pd itself is stopped from here
timeout -k 2 6 pd -nogui -batch -noprefs -stderr -path "$build" -open bench/score_bench.pd 2>&1 </dev/null | per "pd -batch" || true
QUIRNEL_BUILD=$build QUIRNEL_RENDER_SIZE=1280x720 ./tools/render.sh bench/score_bench.pd /tmp/score_bench.$$.png 8 -- -stderr 2>&1 | per "Pd GUI (Xvfb)"
rm -f /tmp/score_bench.$$.png
