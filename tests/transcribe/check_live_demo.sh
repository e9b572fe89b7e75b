#!/bin/sh
# Plays the live demo in the real host, headless, beside a patch that quits
# when the demo says it is done: it must finish, print its score objects and
# show no error.
set -eu
dir=$1
demo=$2
here=$(dirname "$0")
out=$(timeout -k 5 120 pd -nogui -batch -noprefs -stderr -path "$dir" \
      -open "$here/quit_when_done.pd" -open "$demo" 2>&1 </dev/null) \
  || { echo "$out" | tail -20; echo "pd failed or the demo never said it was done"; exit 1; }
echo "$out" | tail -5
if echo "$out" | grep -E -i "error|couldn't create|failed|bad arguments|no method|nomethod" >/dev/null; then
  echo "$out" | grep -E -i "error|couldn't create|failed|bad arguments|no method|nomethod"
  exit 1
fi
notes=$(echo "$out" | grep -c "^score: off ") || true
[ "$notes" -ge 30 ] || { echo "the demo wrote only $notes note pieces"; exit 1; }
echo "the demo wrote $notes note pieces"
