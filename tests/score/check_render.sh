#!/bin/sh
# Renders a score case in the real Pd GUI under Xvfb (scripts/render.sh) and
# checks that the picture shows a drawn score: the page area of the window
# must hold a fair share of dark pixels (staff lines, heads, stems), not a
# blank page.
#   check_render.sh SOURCE_DIR CASE.case
set -eu
src=$1 case=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$src/tests/score/case_patch.sh" "$case" "$tmp/case.pd"
QUIRNEL_RENDER_SIZE=900x600 "$src/scripts/render.sh" "$tmp/case.pd" "$tmp/score.png" 4 >"$tmp/log" 2>&1 || {
  cat "$tmp/log"; echo "render failed"; exit 1; }
# the page of the view: 760 x 480 at the top left of the window's canvas
dark=$(convert "$tmp/score.png" -crop 760x480+20+72 +repage -colorspace Gray -threshold 50% \
       -negate -format '%[fx:mean*w*h]' info:)
echo "dark pixels on the page: $dark"
awk -v d="$dark" 'BEGIN { exit !(d > 3000) }' || { echo "the rendered score is blank"; exit 1; }
