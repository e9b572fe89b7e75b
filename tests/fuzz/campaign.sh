#!/bin/sh
# A fuzz campaign: each class's libFuzzer target of the build BUILD for
# SECONDS (default 60), the classes side by side, one process each, from
# the seed corpus in tests/fuzz/corpus/NAME/. New inputs go to
# BUILD/fuzz/corpus/NAME/, logs to BUILD/fuzz/NAME.log, and an input that
# breaks a rule to BUILD/fuzz/NAME-crash-*. Prints the messages played per
# class, and fails when a target found something.
#   campaign.sh BUILD [SECONDS] [CLASS...]     (scripts/quirnel fuzz builds first)
set -eu
build=$1
shift
secs=${1:-60}
[ $# -gt 0 ] && shift
cd "$(dirname "$0")/../.."
# every class of the library, as CMakeLists.txt lists them, unless named
classes=${*:-$(sed -n 's/^set(QUIRNEL_CLASSES \(.*\))$/\1/p' CMakeLists.txt)}
out=$build/fuzz
mkdir -p "$out"
pids=""
for cls in $classes; do
  target=$build/tests/fuzz/${cls}_fuzz
  [ -x "$target" ] || { echo "no fuzz target for $cls (is clang installed?)" >&2; exit 1; }
  mkdir -p "$out/corpus/$cls"
  rm -f "$out/$cls-crash-"* "$out/$cls-timeout-"* "$out/$cls-oom-"*
  # a message slower than 10 s is a hang; the outer timeout is for libFuzzer itself
  timeout -k 10 $((secs + 120)) "$target" -max_total_time="$secs" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/$cls-" \
      "$out/corpus/$cls" "tests/fuzz/corpus/$cls" >"$out/$cls.log" 2>&1 &
  pids="$pids $!"
done
status=0
for pid in $pids; do
  wait "$pid" || status=1
done
for cls in $classes; do
  grep -E "^$cls: [0-9]+ messages" "$out/$cls.log" || echo "$cls: no totals (see $out/$cls.log)"
  for f in "$out/$cls-"crash-* "$out/$cls-"timeout-* "$out/$cls-"oom-*; do
    [ -e "$f" ] && { echo "  found: $f"; grep -E "^$cls: |ERROR|SUMMARY" "$out/$cls.log" | head -3; }
  done
done
[ $status = 0 ] && echo "fuzz campaign of ${secs} s per class: nothing found" || echo "fuzz campaign: FOUND SOMETHING (see above)"
exit $status
