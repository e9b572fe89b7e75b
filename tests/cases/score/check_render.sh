#!/bin/sh
# Renders a score case in the real Pd GUI under Xvfb (tools/render.sh) and
# checks that the picture shows the drawn music: the page area of the window
# must hold a fair share more dark pixels (heads, stems, beams) than the
# same view given nothing, which shows only its staff, clef and time
# signature; a blank page, or a bare staff, fails.
#   check_render.sh SOURCE_DIR BUILD_DIR CASE.case
set -eu
src=$1 build=$2 case=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
play() { python3 "$(dirname "$0")/run_case.py" - "$1" --patch "$2"; }
play "$case" "$tmp/case.pd"
{ grep '^args ' "$case"; echo "expect drawn"; } >"$tmp/bare.case"
play "$tmp/bare.case" "$tmp/bare.pd"
dark() {
  QUIRNEL_BUILD="$build" QUIRNEL_RENDER_SIZE=900x700 "$src/tools/render.sh" "$1" "$tmp/score.png" 4 >"$tmp/log" 2>&1 || {
    cat "$tmp/log"; echo "render failed"; exit 1; }
  if grep -i "couldn't create" "$tmp/log" >&2; then exit 1; fi
  # the page of the view: 760 x 600 at the top left of the window's canvas
  convert "$tmp/score.png" -crop 760x600+20+72 +repage -colorspace Gray -threshold 50% \
    -negate -format '%[fx:mean*w*h]' info:
}
music=$(dark "$tmp/case.pd")
bare=$(dark "$tmp/bare.pd")
echo "dark pixels on the page: $music, on the bare view: $bare"
awk -v m="$music" -v b="$bare" 'BEGIN { exit !(b > 2000) }' || { echo "the bare view shows no staff"; exit 1; }
awk -v m="$music" -v b="$bare" 'BEGIN { exit !(m > b + 3000) }' || { echo "the rendered score is blank"; exit 1; }
