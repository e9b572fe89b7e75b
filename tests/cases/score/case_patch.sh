#!/bin/sh
# Writes a patch that plays a score case into [quirnel_score] shortly after
# it opens, for looking at the drawing in the Pd GUI (tools/render.sh).
#   case_patch.sh CASE.case OUT.pd
set -eu
case=$1 out=$2
args=$(sed -n 's/^args //p' "$case" | head -n 1)
msgs=$(awk '/^(expect|stream|console):/ {exit} /^> pitch / {sub(/^> pitch /, ""); printf " \\; score-pitch %s", $0; next}
            /^> / {sub(/^> /, ""); gsub(/,/, " \\,"); printf " \\; score-in %s", $0}' "$case")
cat >"$out" <<PD
#N canvas 0 0 1060 560 12;
#X obj 20 40 quirnel_score $args;
#X obj 20 8 r score-in;
#X obj 640 8 r score-pitch;
#X obj 800 40 loadbang;
#X obj 800 70 del 200;
#X msg 800 100$msgs, f 30;
#X connect 1 0 0 0;
#X connect 2 0 0 1;
#X connect 3 0 4 0;
#X connect 4 0 5 0;
PD
