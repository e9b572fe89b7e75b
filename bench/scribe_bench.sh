#!/bin/sh
# Times [quirnel_scribe] in the real host, pd -batch, nothing drawn on a
# screen: a sequencer's performance of some thousands of notes (three bars
# of 4/4 again and again: quarters, eighths, sixteenths, a rest, a chord of
# three keys, a little off the beat), each note sent by a [qlist] at its
# onset in logical time, as a sequencer plays it. Four runs of the same
# [qlist]: into nothing (the cost of the [qlist] and the scheduler), into
# [quirnel_scribe] alone (its outlets unconnected: the class's own cost),
# into [quirnel_scribe] with its score outlet into a [quirnel_counter] (the
# scribe and the counter it feeds), and into [quirnel_transcribe] (the
# scribe and the score view, which lays out its page in pd -batch too).
# [realtime] times each run from the first note to the flush after the
# last; the empty run's time is taken off the others, and the least of
# five tries of each is kept. Prints the cost per note.
#   scribe_bench.sh BUILD [REPEATS]    (15 notes a repeat, default 1000)
# (scripts/quirnel bench scribe builds first.)
set -eu
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
repeats=${2:-1000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The performance: pitch velocity onset length, 15 notes in 6000 ms; the
# qlist waits from one onset to the next (whole ms: a float holds them).
awk -v n="$repeats" 'BEGIN {
  split("60 100 3 450|62 100 498 450|64 90 1004 220|65 90 1247 220|67 100 1503 450|" \
        "69 100 2000 110|71 80 2127 110|72 80 2248 110|74 80 2376 110|72 100 2502 450|" \
        "67 100 3497 450|60 100 4000 950|64 100 4010 940|67 100 4020 930|65 100 4998 950", s, "|")
  print "0 scribe-in reset;"
  now = 0
  for (r = 0; r < n; r++)
    for (i = 1; i <= 15; i++) {
      split(s[i], f, " ")
      t = r * 6000 + f[3]
      printf "%d scribe-in %s %s %d %s;\n", t - now, f[1], f[2], t, f[4]
      now = t
    }
  print "2000 scribe-in flush;"
}' >"$tmp/notes.txt"
notes=$((repeats * 15))

# patch NAME DEVICE...: the qlist, the clock and the devices under test,
# each into the next
patch() {
  PYTHONPATH=$root/tools python3 - "$tmp/$1.pd" "$@" <<'PY'
import sys, pdpatch
top = pdpatch.Canvas()
go = top.obj("t b b b", top.obj("loadbang"))
# read the notes, start the clock, then play
player = top.obj("qlist", [go, top.msg("read notes.txt", go[2])])
done = top.obj("t b b", player[1])
clock = top.obj("realtime", go[1], done[1])
top.obj("print", top.msg("scribe bench: $1 ms", clock))
top.msg("; pd quit", done[0])
last = top.obj("r scribe-in")
for device in sys.argv[3:]:
    last = top.obj(device, last)
top.layout().save(sys.argv[1])
PY
}
patch empty
patch alone "quirnel_scribe 120 4 4"
patch scribe "quirnel_scribe 120 4 4" "quirnel_counter 4 4"
patch transcribe "quirnel_transcribe 120 4 4"

run() {
  best=""
  for try in 1 2 3 4 5; do
    out=$(timeout -k 5 300 pd -nogui -batch -noprefs -stderr -path "$build" -open "$tmp/$1.pd" 2>&1 </dev/null)
    if printf '%s\n' "$out" | grep -qiE "error|couldn't create"; then
      printf '%s\n' "$out" | grep -iE "error|couldn't create" | head -5 >&2
      echo "scribe bench: $1 printed errors" >&2
      exit 1
    fi
    ms=$(printf '%s\n' "$out" | sed -n 's/^print: scribe bench: \([0-9.e+-]*\) ms$/\1/p' | head -n 1)
    [ -n "$ms" ] || { printf '%s\n' "$out" | tail -5 >&2; echo "scribe bench: $1 gave no time" >&2; exit 1; }
    best=$(awk -v a="$best" -v b="$ms" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  echo "$best"
}
empty=$(run empty)
alone=$(run alone)
scribe=$(run scribe)
transcribe=$(run transcribe)
awk -v n="$notes" -v e="$empty" -v a="$alone" -v s="$scribe" -v t="$transcribe" 'BEGIN {
  printf "%d notes in pd -batch (the least of five runs; the qlist and the scheduler alone: %.1f ms)\n", n, e
  printf "[quirnel_scribe] alone: %.1f ms, %.2f us per note\n", a - e, (a - e) * 1000 / n
  printf "[quirnel_scribe] into [quirnel_counter]: %.1f ms, %.2f us per note\n", s - e, (s - e) * 1000 / n
  printf "[quirnel_transcribe] (score view laid out, no GUI): %.1f ms, %.2f us per note\n", t - e, (t - e) * 1000 / n
}'
