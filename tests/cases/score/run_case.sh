#!/bin/sh
# Plays one score case into [quirnel_score] in the real Pd host (pd -batch)
# and compares what was drawn, read back with the view's "dump", with the
# case's expected elements, line by line.
#   run_case.sh BUILD_DIR CASE.case
# A case file: "# ..." comments, "args A B ..." the creation arguments,
# "> MESSAGE" a message to the left inlet ("> pitch 60" to the right inlet),
# after "expect:" one drawn element a line, as the dump prints it, and
# optionally after "stream:" the values of the left outlet in send order,
# and after "console:" lines the Pd console must show.
# All messages of a case arrive in one logical time, and the dump a moment
# later (as a user sees the page once the moment has passed).
set -eu
build=$1 case=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
args=$(sed -n 's/^args //p' "$case" | head -n 1)
cat >"$tmp/case.pd" <<PD
#N canvas 0 0 900 600 12;
#X obj 20 60 quirnel_score $args;
#X obj 20 20 r score-in;
#X obj 240 20 r score-pitch;
#X obj 200 560 print dump;
#X obj 20 560 print out;
#X obj 400 20 r later;
#X obj 400 50 del 5;
#X msg 400 80 \; score-in dump \; pd quit;
#X connect 1 0 0 0;
#X connect 2 0 0 1;
#X connect 0 1 3 0;
#X connect 0 0 4 0;
#X connect 5 0 6 0;
#X connect 6 0 7 0;
PD
msgs=$(awk '/^(expect|stream|console):/ {exit} /^> pitch / {sub(/^> pitch /, ""); printf "score-pitch %s;", $0; next}
            /^> / {sub(/^> /, ""); printf "score-in %s;", $0}' "$case")
section() { awk -v s="$1:" '$0 == s {on = 1; next} /^(expect|stream|console):$/ {on = 0} on && !/^#/ && NF' "$case"; }
section expect >"$tmp/expected"
timeout -k 5 60 pd -nogui -batch -noprefs -stderr -path "$build" \
  -open "$tmp/case.pd" -send "$msgs later bang" >"$tmp/out" 2>&1 </dev/null || {
  cat "$tmp/out"; echo "pd failed on $case"; exit 1; }
section console >"$tmp/console"
# the lines the case expects (the flood guard's) are no fault
if grep -v -F -x -f "$tmp/console" "$tmp/out" | grep -E -i "error|couldn't create|stale|no method|bad arguments"; then
  echo "error lines while playing $case"; exit 1
fi
sed -n 's/^dump: //p' "$tmp/out" >"$tmp/got"
# QUIRNEL_CASE_GOT=FILE keeps what was drawn, to write a case's expected
# elements once a drawing has been looked at and found right
[ -n "${QUIRNEL_CASE_GOT:-}" ] && cp "$tmp/got" "$QUIRNEL_CASE_GOT"
if ! diff -u "$tmp/expected" "$tmp/got"; then
  echo "drawn elements differ from $case (- expected, + drawn)"
  exit 1
fi
if grep -q '^stream:$' "$case"; then
  section stream >"$tmp/stream"
  sed -n 's/^out: //p' "$tmp/out" >"$tmp/gotstream"
  if ! diff -u "$tmp/stream" "$tmp/gotstream"; then
    echo "left outlet differs from $case (- expected, + sent)"
    exit 1
  fi
fi
# console lines the case expects (the flood guard's warning)
while IFS= read -r line; do
  grep -F -q -x -- "$line" "$tmp/out" || { echo "missing console line: $line"; exit 1; }
done <"$tmp/console"
echo "$(basename "$case"): $(wc -l <"$tmp/got") elements as expected"
