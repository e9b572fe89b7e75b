#!/bin/sh
# Makes the README's picture of a drawn score, doc/score.png: the four-bar
# phrase of tests/score/cases/phrase.case played into [quirnel_score] in the
# real Pd GUI (scripts/render.sh), cut to the score's first two systems.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tests/score/case_patch.sh tests/score/cases/phrase.case "$tmp/phrase.pd"
QUIRNEL_RENDER_SIZE=900x600 ./scripts/render.sh "$tmp/phrase.pd" "$tmp/window.png" 4
mkdir -p doc
convert "$tmp/window.png" -crop 760x250+20+72 +repage doc/score.png
echo "score picture: doc/score.png"
