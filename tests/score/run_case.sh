#!/bin/sh
# Plays one score case into [quirnel_score] in the real Pd host (pd -batch)
# and compares what was drawn, read back with the view's "dump", with the
# case's expected elements, line by line.
#   run_case.sh BUILD_DIR CASE.case
# A case file: "# ..." comments, "args A B ..." the creation arguments,
# "> MESSAGE" a message to the left inlet ("> pitch 60" to the right inlet),
# and after "expect:" one drawn element a line, as the dump prints it.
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
#X connect 1 0 0 0;
#X connect 2 0 0 1;
#X connect 0 1 3 0;
PD
msgs=$(awk '/^expect:/ {exit} /^> pitch / {sub(/^> pitch /, ""); printf "score-pitch %s;", $0; next}
            /^> / {sub(/^> /, ""); printf "score-in %s;", $0}' "$case")
sed -n '/^expect:/,$p' "$case" | sed '1d' | grep -v '^#' | sed '/^$/d' >"$tmp/expected"
timeout -k 5 60 pd -nogui -batch -noprefs -stderr -path "$build" \
  -open "$tmp/case.pd" -send "$msgs score-in dump; pd quit" >"$tmp/out" 2>&1 </dev/null || {
  cat "$tmp/out"; echo "pd failed on $case"; exit 1; }
if grep -E -i "error|couldn't create|stale|no method|bad arguments" "$tmp/out"; then
  echo "error lines while playing $case"; exit 1
fi
sed -n 's/^dump: //p' "$tmp/out" >"$tmp/got"
if ! diff -u "$tmp/expected" "$tmp/got"; then
  echo "drawn elements differ from $case (- expected, + drawn)"
  exit 1
fi
echo "$(basename "$case"): $(wc -l <"$tmp/got") elements as expected"
