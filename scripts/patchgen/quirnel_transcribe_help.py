#!/usr/bin/python3
"""Writes help/quirnel_transcribe-help.pd: the help patch of [quirnel_transcribe]."""
import os, sys, textwrap
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdgen import Canvas  # noqa: E402

# The window is about 1000 x 800: the object's page (780 x 500) stands at the
# bottom left with its two [print]s under its outlets and the see-also row
# between them, the examples and the keyboard above it, the settings and the
# notes in the column on its right. Every example reaches the object through
# one send, so no wire crosses the page. Pd's font 12 is 7 px a character
# and 15 px a line; a comment's height comes from its width in characters.
LINE = 15


def lines(text, width):
    """Pd also breaks a comment's line after each semicolon"""
    return sum(max(1, len(textwrap.wrap(p, width))) for p in text.split(";"))


cv = Canvas(None, 60, 20, 1000, 772)
cv.text(20, 4, "quirnel_transcribe - from a performance to a drawn score, note by note (it shows its score view's page where it is placed)", 123)
cv.obj(8, 22, "cnv 1 975 1 empty empty empty 8 12 0 13 #000000 #000000 0", raw=True)
DESC = "Play into [quirnel_transcribe] as from a keyboard ('pitch velocity', velocity 0 lets a key go) or send it the notes of a sequencer ('pitch velocity onset-ms length-ms'). It quantizes each note with [metrafit], counts the bars with [quirnel_barclock] and writes the music into its [quirnel_score], which draws it while you play. Its left outlet passes on every value of the score view, its right outlet the bar number."
cv.text(20, 28, DESC, 137)
TOP = 28 + LINE * lines(DESC, 137) + 6


def send(h, x, y):
    """an [s $0-in] under the message h"""
    sd = cv.obj(x, y, "s $0-in")
    cv.c(h, 0, sd)
    return sd


# the examples, above the object
PHRASE = "reset, 60 100 0 470, 62 100 498 480, 64 100 1004 230, 65 100 1247 235, 67 100 1503 700, 65 100 2246 230, 64 100 2497 950, flush"
CHORD = "reset, 60 100 0 450, 64 90 14 450, 67 80 29 450, 62 100 500 200, 64 100 1000 450, 60 100 1500 160, 62 100 1667 160, 64 100 1833 160, 65 100 2000 900, flush"
cv.text(20, TOP, "a phrase from a sequencer (4/4 at 120): click", 46)
ph = cv.msg(20, TOP + 18, PHRASE, width=44)
ysend = TOP + 18 + LINE * max(lines(PHRASE, 44), lines(CHORD, 40)) + 10
send(ph, 20, ysend)
OFF = "quarter, quarter, two eighths, a dotted quarter, an eighth and a half note, played a little off the beat"
cv.text(90, ysend, OFF, 36)
cv.text(352, TOP, "a chord and a rest, then a triplet:", 40)
ch = cv.msg(352, TOP + 18, CHORD, width=40)
send(ch, 352, ysend)

# a keyboard, beside the examples
cv.text(660, TOP, "from a MIDI keyboard:", 12)
ni = cv.obj(660, TOP + 36, "notein")
pk = cv.obj(660, TOP + 60, "pack f f")
cv.c(ni, 0, pk, 0); cv.c(ni, 1, pk, 1)
kb = cv.obj(740, TOP + 60, "tgl 19 0 empty empty play 24 10 0 12 #fcfcfc #000000 #000000 0 1", raw=True)
sp = cv.obj(660, TOP + 90, "spigot")
cv.c(pk, 0, sp); cv.c(kb, 0, sp, 1)
send(sp, 660, TOP + 114)

# the object and its outlets; the see-also row between the two [print]s
BOX = max(ysend + LINE * lines(OFF, 36), ysend + 20) + 4
rin = cv.obj(20, BOX - 24, "r $0-in")
tr = cv.obj(20, BOX, "quirnel_transcribe 120 4 4 2")
cv.c(rin, 0, tr)
BOTTOM = BOX + 500 + 8
pr = cv.obj(20, BOTTOM, "print score")
pb = cv.obj(730, BOTTOM, "print bar")
cv.c(tr, 0, pr); cv.c(tr, 1, pb)
cv.h = BOTTOM + 26

# the settings and the notes, in the column on the right
X2, W2 = 812, 25
cv.text(X2, TOP, "settings:", 20)
rows = [[("tempo 90", 0), ("meter 3 4", 85)], [("meter 6 8 6 16 6 16", 0)],
        [("plimit 1", 0), ("chordwin 60", 85)], [("restmin 100", 0), ("start", 98)],
        [("flush", 0), ("reset", 68)]]
y = TOP + 18
for row in rows:
    for t, dx in row:
        send(cv.msg(X2 + dx, y, t), X2 + dx, y + 24)
    y += 48
y += 2
for t in ["start: a bar line now; flush: write the pending note; reset: a new score",
          "tempo 120, 4/4, tuplets allowed (plimit 2), sixteenths the finest (dlimit 4); the score view draws on its page",
          "The console shows each value as 'NAME value': a note piece ends with 'off', a rest with 'rest', a bar line with 'bar'. How the notes are written: open [pd how-it-writes]"]:
    cv.text(X2, y, t, W2)
    y += LINE * lines(t, W2) + 8
HOW = y

# how it writes
hw = Canvas("how-it-writes", 100, 60, 860, 900)
texts = [
 ("WHICH INTERVAL", "A note's written value comes from the interval from its onset to the next onset (one that is not part of its chord), measured from the grid time of its own onset and divided by the tempo ratio followed so far. [metrafit] with plimit 1 snaps it to the straight values (sixteenths the finest at dlimit 4). An interval of a quarter or longer takes the answer of the eighth grid when that lies within 1.5 times (from a half note on: 3 times) the distance of the finest grid's answer: long notes drift the most. The grid time of the next onset is taken a fifth of the way from where the grid puts it toward where it was played, and the tempo ratio follows (a fifth of the error of each note of a quarter or longer, less for shorter ones, within 0.8 to 1.25): a drift of a few percent and single early or late onsets do not move the bar, and a value written wrong is mostly mended by the next."),
 ("TUPLETS", "With plimit 2 or more a second [metrafit], one grid column finer, hears the plain onset-to-onset interval. Its answer is taken only for eighth triplets on a beat and sixteenth triplets on an eighth: then a triplet group opens ('group 3 12' for a quarter, 'group 3 24' for an eighth) and the next notes in it are counted in its triplet steps until it is full. A note on a beat that may be one eighth triplet waits for the next onset: the first two onsets after the beat are measured against the triplet's places (a twelfth and a sixth of a whole note on) and against the nearest straight places, and the group opens when their distance from the triplet's places is less than half of that from the straight ones. When the second onset lies nearer the next beat, or a rest or a flush comes first, the one interval decides: its triplet answer must lie within a third of the distance of the straight answer. A sixteenth triplet is always decided from its one interval."),
 ("LENGTH AND RESTS", "The sounded length (onset to key release) decides only whether a rest follows. When the key was let go before the next onset by at least 'restmin' ms (0: 0.6 of the finest value, 75 ms for sixteenths at 120), the gap is quantized on its own and written as a rest after the note, which keeps the rest of the interval. A shorter lift is legato. After silence (flush, or 'start') the distance from the grid time reached to the next onset becomes the rest, at most 8 bars."),
 ("WHEN A NOTE IS WRITTEN", "At the next onset: its value is known only then, so the latency is one interval (a quarter note: 500 ms at 120). A note on a beat that may open an eighth triplet group waits one note more: it is written, with the note after it, at the onset after that: its latency is its own interval and the next one (two eighth triplets: 333 ms at 120). When no key is held and no onset comes within two beats of the last release, the pending note is written with its sounded length, plus 0.4 of the finest value since a key is let go a little early (latency: its release plus two beats); 'flush' writes it at once. Sequencer notes follow the same rule on the sequencer's clock: send 'flush' after the last, and 'start <ms>' gives a bar line on that clock."),
 ("CHORDS", "Keys pressed within 'chordwin' ms (default 40) of the first key of the pending note join it as chord notes, in the order played: hands spread a chord over tens of ms. The bar clock's own chord tolerance is 2 ms: it suits written time, so the bar clock never hears performed times here. The earlier note is written at the chord's first key, so the window adds no latency."),
 ("BARS IN STEP", "The bar clock (96 divisions to the whole note) hears every written note and rest on a clock of written time, cut at its bar lines, so each follows straight on and each bar is counted once; its bar number leaves on the right outlet. The counter inside the score view counts its own bars from the same written values. After each note and each rest the two are compared: when the bar clock has begun bar n the score must have drawn n-1 bar lines, and if it has not, a 'bar' message closes the score's bar there. 'meter' writes the pending note and begins a bar in the new meter in both at once. The counter cuts a note or rest in passes as long as what was left of the beam group it began in, so a note or rest that begins inside a group goes to it in parts, to the group's end and on from there (a note's first part tied on): no pass runs over a bar line. Beam groups are taken to be as long as the layout's first one."),
]
y = 20
for head, body in texts:
    hw.text(20, y, head, 40)
    hw.text(20, y + 20, body, 110)
    y += 20 + LINE * lines(body, 110) + 16
hw.h = y + 10
cv.sub(X2, HOW, hw)
CAP = "which interval, when a note is written, chords, rests, bars"
cv.text(X2, HOW + 22, CAP, W2)
VER = HOW + 22 + LINE * lines(CAP, W2) + 10

ref = Canvas("reference", 150, 80, 780, 760)
ref.text(10, 10, "quirnel_transcribe - from a performance to a drawn score", 70)
ref.obj(10, 45, "cnv 5 740 5 empty empty INLET: 8 18 0 13 #202020 #000000 0", raw=True)
rl = [
 "list <pitch velocity> - a key pressed (velocity above 0) or let go (0), timed by Pd's logical clock, as from [notein].",
 "list <pitch velocity onset length> - a note from a sequencer, onset and length in ms on its clock, in onset order.",
 "tempo <bpm> - quarter notes per minute; applies after the pending note, with a tempo mark in the score.",
 "meter <n> <d> [pairs] - writes the pending note, then a new bar in n/d with these beam groups (none: one a beat).",
 "plimit <1-18> - the primes the tuplet quantizer may use (1: straight only). dlimit <0-8> - the finest grid column (4: sixteenths).",
 "chordwin <ms> - chord window (default 40). restmin <ms> - the shortest gap written as a rest (0: 0.6 of a step).",
 "start [ms] - a bar line now (or at that time of the sequencer's clock): the next note's distance from it is a rest.",
 "flush - writes the pending note now. reset - a new score: the score view's reset, then meter and tempo again.",
]
y = 74
for t in rl:
    ref.text(30, y, t, 95); y += LINE * lines(t, 95) + 10
ref.obj(10, y + 4, "cnv 2 740 2 empty empty OUTLETS: 8 12 0 13 #202020 #000000 0", raw=True)
y += 22
for t in ["1st: every value the score view passes on, as 'NAME value...' in the counter's order (n_obj, dur, off, rest, bar ...).",
          "2nd: float - the bar number, from the bar clock, each time a bar begins (1 at the first note)."]:
    ref.text(30, y, t, 95); y += LINE * lines(t, 95) + 10
ref.obj(10, y + 4, "cnv 2 740 2 empty empty ARGUMENTS: 8 12 0 13 #202020 #000000 0", raw=True)
y += 22
for t in ["1) float - tempo in quarter notes per minute (default 120).",
          "2) 3) float - numerator and denominator (default 4 4).",
          "4) float - plimit of the tuplet quantizer (default 1: straight only). 5) float - dlimit (default 4).",
          "then pairs - beam groups (notes, division) as [quirnel_counter]'s 'bar' takes them; the first pair's division is the finest value written (16: sixteenths). Default: one group a beat in sixteenths, three eighths in 6/8, 9/8 and 12/8. With tuplets, lay groups out a quarter long."]:
    ref.text(30, y, t, 95); y += LINE * lines(t, 95) + 10
ref.obj(10, y + 4, "cnv 2 740 2 empty empty empty 8 12 0 13 #202020 #000000 0", raw=True)
ref.h = y + 40
cv.sub(888, 2, ref)

# see also: the abstraction [quirnel_score] would draw its whole page here,
# and Pd shows no boxes inside a graph on its parent, so a small one with a
# labelled bang opens its help patch (it stands beside this one) instead
op = Canvas("open-quirnel_score-help", 0, 50, 450, 260)
ob = op.obj(2, 2, "bng 15 250 50 0 empty empty quirnel_score 20 8 0 12 #fcfcfc #000000 #000000", raw=True)
oc = op.msg(20, 60, "dir")
opc = op.obj(20, 90, "pdcontrol")
olp = op.obj(20, 120, "list prepend quirnel_score-help.pd")
oo = op.msg(20, 150, "; pd open $1 $2")
op.chain(ob, oc, opc, olp, oo)
op.items.append(("line", "#X coords 0 -1 1 1 118 19 2 0 0;"))
cv.text(120, BOTTOM + 2, "see also:", 10)
cv.sub(190, BOTTOM, op)
for x, name in ((320, "quirnel_counter"), (443, "quirnel_barclock"), (573, "metrafit"), (647, "notein")):
    cv.obj(x, BOTTOM, name)
cv.text(X2, VER, "updated for quirnel 0.6", 24)
cv.save(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "help/quirnel_transcribe-help.pd"))
