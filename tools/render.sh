#!/bin/sh
# Renders a patch in the real Pd GUI under a virtual X display and saves a
# screenshot of the patch's window as PNG (of the whole screen with
# QUIRNEL_RENDER_ROOT=1), so a patch can be looked at as a user sees it.
#   tools/render.sh PATCH.pd OUT.png [SECONDS] [-- extra pd flags]
# SECONDS (default 3) is how long Pd runs before the picture is taken, so a
# patch that draws as it plays can be caught part way. Pd finds the library
# in the build QUIRNEL_BUILD (build/linux at first). Needs Xvfb, the Pd GUI
# and ImageMagick (tools/deps.sh installs them).
set -eu
[ $# -ge 2 ] || { echo "usage: $0 PATCH.pd OUT.png [SECONDS] [-- pd flags]" >&2; exit 2; }
patch=$1 out=$2 wait=${3:-3}
shift 2; [ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
here=$(cd "$(dirname "$0")/.." && pwd)
size=${QUIRNEL_RENDER_SIZE:-1280x1024}
tmp=$(mktemp -d)
trap 'kill $pdpid $xpid 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$tmp"' EXIT INT TERM
# a display of our own, so renders running side by side do not meet
display=""
for n in $(seq 90 189); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  xpid=$!
  sleep 0.5
  if kill -0 $xpid 2>/dev/null; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "render: no free X display" >&2; exit 1; }
pdpid=""
DISPLAY=$display pd -noprefs -noaudio -nomidi -path "${QUIRNEL_BUILD:-$here/build/linux}" "$@" -open "$patch" \
  >"$tmp/pd.log" 2>&1 &
pdpid=$!
sleep "$wait"
# the patch's own window, found by its title (the file name)
win=root
if [ -z "${QUIRNEL_RENDER_ROOT:-}" ]; then
  name=$(basename "$patch")
  id=$(DISPLAY=$display xwininfo -root -tree | grep -F "\"$name" | head -n 1 | awk '{print $1}')
  [ -n "$id" ] && win=$id
fi
DISPLAY=$display import -window "$win" "$out"
kill $pdpid 2>/dev/null || true
cat "$tmp/pd.log" >&2
echo "render: $out" >&2
