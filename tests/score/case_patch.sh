#!/bin/sh
# Writes a patch that plays a score case into [quirnel_score] shortly after
# it opens, for looking at the drawing in the Pd GUI (scripts/render.sh).
#   case_patch.sh CASE.case OUT.pd
set -eu
case=$1 out=$2
args=$(sed -n 's/^args //p' "$case" | head -n 1)
msgs=$(awk '/^(expect|stream|console):/ {exit} /^> pitch / {sub(/^> pitch /, ""); printf " \\; score-pitch %s", $0; next}
            /^> / {sub(/^> /, ""); gsub(/,/, " \\,"); printf " \\; score-in %s", $0}' "$case")
cat >"$out" <<PD
#N canvas 0 0 900 520 12;
#X obj 20 10 quirnel_score $args;
#X obj 790 20 r score-in;
#X obj 790 50 r score-pitch;
#X obj 400 500 loadbang;
#X obj 400 530 del 200;
#X msg 400 560$msgs;
#X connect 1 0 0 0;
#X connect 2 0 0 1;
#X connect 3 0 4 0;
#X connect 4 0 5 0;
PD
