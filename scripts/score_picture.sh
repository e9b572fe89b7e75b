#!/bin/sh
# Makes the README's picture of a drawn score, doc/score.png: the live demo
# (demo/quirnel_live.pd, a tune played with a human touch into
# [quirnel_transcribe]) in the real Pd GUI (scripts/render.sh), taken once
# the tune is over and cut to the score's systems.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
QUIRNEL_RENDER_SIZE=1100x900 ./scripts/render.sh demo/quirnel_live.pd "$tmp/window.png" 24
mkdir -p doc
convert "$tmp/window.png" -crop 770x320+26+276 +repage doc/score.png
echo "score picture: doc/score.png"
