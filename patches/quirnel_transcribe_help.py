#!/usr/bin/python3
"""Writes help/quirnel_transcribe-help.pd: the help patch of [quirnel_transcribe]."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdgen import Canvas  # noqa: E402
import scribe_rules as R  # noqa: E402
from scribe_rules import lines, text_h, pd_safe, LINE  # noqa: E402

# The window is about 1000 x 800: the object's page (780 x 500) stands at the
# bottom left with a [print] under each of its three outlets and the
# see-also row under them, the examples and the keyboard above it, the
# settings and the notes in the column on its right. Every example reaches
# the object through one send, so no wire crosses the page. Pd's font 12 is
# 7 px a character and 15 px a line; a comment's height comes from its width
# in characters.
ARGS = R.TRANSCRIBE_HELP["args"]
cv = Canvas(None, 60, 20, 1000, 772)


def say(x, y, text, width):
    cv.text(x, y, pd_safe(text), width)
    return y + text_h(text, width)


say(20, 4, "quirnel_transcribe - from a performance to a drawn score, note by note (it shows its score view's page "
    "where it is placed)", 123)
cv.obj(8, 22, "cnv 1 975 1 empty empty empty 8 12 0 13 #000000 #000000 0", raw=True)
DESC = ("Play into [quirnel_transcribe] from a keyboard ('pitch velocity', velocity 0 lets a key go) or a "
        "sequencer ('pitch velocity onset-ms length-ms'): inside, [quirnel_scribe] decides what a musician would "
        "write (each onset in its bar and beat, rests, ties, chords) and [quirnel_score] draws it while you play. "
        "Outlets: the view's values, the bar number, each written note or rest.")
TOP = say(20, 28, DESC, 137) + 6


def send(h, x, y):
    """an [s $0-in] under the message h"""
    sd = cv.obj(x, y, "s $0-in")
    cv.c(h, 0, sd)
    return sd


# the examples, above the object
(PHRASE, PHRASE_SAYS, _), (CHORD, CHORD_SAYS, _) = R.TRANSCRIBE_HELP["examples"][:2]
say(20, TOP, "a phrase from a sequencer (4/4 at 120): click", 46)
ph = cv.msg(20, TOP + 18, PHRASE, width=44)
ysend = TOP + 18 + LINE * max(lines(PHRASE, 44), lines(CHORD, 40)) + 10
send(ph, 20, ysend)
under = say(90, ysend, PHRASE_SAYS, 36)
say(352, TOP, "a chord, then a triplet:", 40)
ch = cv.msg(352, TOP + 18, CHORD, width=40)
send(ch, 352, ysend)
under = max(under, say(422, ysend, CHORD_SAYS, 32))

# a keyboard, beside the examples
say(660, TOP, "from a MIDI keyboard:", 12)
ni = cv.obj(660, TOP + 36, "notein")
pk = cv.obj(660, TOP + 60, "pack f f")
cv.c(ni, 0, pk, 0)
cv.c(ni, 1, pk, 1)
kb = cv.obj(740, TOP + 60, "tgl 19 0 empty empty play 24 10 0 12 #fcfcfc #000000 #000000 0 1", raw=True)
sp = cv.obj(660, TOP + 90, "spigot")
cv.c(pk, 0, sp)
cv.c(kb, 0, sp, 1)
send(sp, 660, TOP + 114)

# the object and a [print] under each outlet (Pd spreads the three outlets
# over the page's width); the see-also row under them
rin = cv.obj(20, ysend + 26, "r $0-in")
BOX = max(under, ysend + 46) + 6
tr = cv.obj(20, BOX, f"quirnel_transcribe {ARGS}")
cv.c(rin, 0, tr)
BOTTOM = BOX + 500 + 6
for k, (x, name) in enumerate(((20, "print score"), (403, "print bar"), (713, "print notes"))):
    cv.c(tr, k, cv.obj(x, BOTTOM, name))
SEE = BOTTOM + 27
cv.h = SEE + 24

# the settings and the notes, in the column on the right
X2, W2 = 812, 25
say(X2, TOP, "settings:", 20)
rows = [[("tempo 90", 0), ("meter 3 4", 85)], [("meter 6 8", 0), ("plimit 1", 85)],
        [("chordwin 20", 0), ("start", 98)], [("restmin 150", 0), ("flush", 98)],
        [("reset, pickup 1 4", 0)], [("reset", 0)], [("key 2", 0), ("write take.xml", 64)]]
y = TOP + 18
for row in rows:
    for t, dx in row:
        send(cv.msg(X2 + dx, y, t), X2 + dx, y + 24)
    y += 48
say(X2 + 60, y - 94, "a new score", 12)
y += 2
for t in ["start: a bar line now, flush: write what is pending, pickup 1 4: an upbeat of a quarter. "
          "key N: the key signature from here. page prev, page last: an earlier page, the live one. write FILE: the whole score kept, as MusicXML, beside "
          "this patch",
          "The console: each written note or rest (notes: note BAR PLACE VALUE PITCH VELOCITY) and every value "
          "of the view (score: NAME value)."]:
    y = say(X2, y, t, W2) + 8
HOW = y

# how it writes: the scribe's rules, in the subpatches both help patches share
hw = Canvas("how-it-writes", 100, 60, 860, 420)
hy = 20
for t in ["HOW [quirnel_transcribe] WRITES",
          "It is [quirnel_scribe], which makes every musical decision, playing into [quirnel_score], which draws "
          "what it writes: the counter's messages into the view's left inlet, each note's pitch into its right. "
          "Its arguments reach the scribe when it loads (passed on as 'args'), and so does every message of its "
          "inlet.",
          "A note is written once the next onset has shown its value and its beat is decided: the score runs up "
          "to a beat and a note behind the playing. After the last key is let go it waits two quarter notes, or "
          "flush writes at once. Its outlets pass on every value of the view (the counter's, as 'NAME value'), "
          "the bar number as each bar begins (0: a pickup), and each written note or rest as the scribe's fourth "
          "outlet gives it.",
          "The rules, each with its why, and examples to click into a [quirnel_scribe] of their own:"]:
    hw.text(20, hy, pd_safe(t), 110)
    hy += text_h(t, 110) + 10
for g in R.GROUPS:
    hw.sub(20, hy, R.rules_canvas(g))
    hw.text(160, hy + 2, pd_safe(g["caption"]), 90)
    hy += 30
hw.h = hy + 20
cv.sub(X2, HOW, hw)
CAP = "the rules, each with its why and examples"
HOW = say(X2, HOW + 22, CAP, W2) + 10

ref = Canvas("reference", 150, 40, 800, 780)
ref.text(10, 10, "quirnel_transcribe - from a performance to a drawn score", 70)


def rsay(y, text):
    ref.text(30, y, pd_safe(text), 100)
    return y + text_h(text, 100) + 8


def rhead(y, label, h=2):
    ref.obj(10, y + 4, f"cnv {h} 760 {h} empty empty {label} 8 12 0 13 #202020 #000000 0", raw=True)
    return y + 24


y = rhead(36, "INLET:")
for t in [
    "list <pitch velocity> - a key pressed (velocity above 0) or let go (0), timed by Pd's logical clock, as "
    "from [notein].",
    "list <pitch velocity onset length> - a note from a sequencer, onset and length in ms on its clock, in "
    "onset order.",
    "tempo <bpm> - quarter notes a minute: before the music the score begins in it, while playing it takes "
    "effect at the bar line within half a beat, else from now, with a tempo mark.",
    "meter <n> <d> [pairs] - a new meter at the bar line within half a beat, else at the next one. Pairs "
    "(notes, value) that fill the bar give beats of your own: 'meter 7 8 3 8 2 8 2 8'.",
    "pickup <N> <D> - before the music (after reset): the first bar is an upbeat of N notes of 1/D.",
    "plimit <1-18> - 1 straight values only, 2 or more with triplets. dlimit <0-8> - the finest value (4: "
    "32nds and sixteenth triplets, 3: sixteenths and eighth triplets).",
    "chordwin <ms> - keys this near a chord's first key (and within half a 32nd) join it (default 40). "
    "restmin <ms> - the shortest silence written as a rest (0: none, the default).",
    "start [ms] - a bar line now (or at that time of the sequencer's clock), with a pickup its first beat: "
    "what is pending is written first. flush - write everything now. reset - a new score in the settings of "
    "the arguments.",
    "key <N> - the key of the score kept inside the score view: -7 to 7, sharps above 0, flats below (the "
    "drawing shows no key signature yet). write <FILE> - the whole score kept, as MusicXML, the file named "
    "from the folder of the patch that holds [quirnel_transcribe], as Pd names files. Both go to the view "
    "(see [quirnel_score]'s help).",
]:
    y = rsay(y, t)
y = rhead(y, "OUTLETS:")
for t in ["1st: every value the score view passes on, as 'NAME value...' in the counter's order (n_obj, dur, "
          "off, rest, bar ...).",
          "2nd: float - the bar number each time the score enters a bar (1 at the first note, 0 for a pickup).",
          "3rd: list - each written note or rest once it is complete: note BAR PLACE-NUM PLACE-DEN VALUE-NUM "
          "VALUE-DEN PITCH VELOCITY (each key of a chord alone), rest BAR PLACE-NUM PLACE-DEN VALUE-NUM "
          "VALUE-DEN: place and value as fractions of a whole note."]:
    y = rsay(y, t)
y = rhead(y, "ARGUMENTS:")
for t in ["1) float - tempo in quarter notes a minute (default 120). 2) 3) float - numerator and denominator "
          "(default 4 4).",
          "4) float - plimit (default 2: triplets). 5) float - dlimit (default 4). 0 for any: its default.",
          "then pairs (notes, value) - beats of your own that fill the bar, and 'pickup N D' for an upbeat: "
          "[quirnel_transcribe 100 3 4 2 4 pickup 1 4]. They reach [quirnel_scribe] as its own arguments."]:
    y = rsay(y, t)
ref.obj(10, y + 4, "cnv 2 760 2 empty empty empty 8 12 0 13 #202020 #000000 0", raw=True)
ref.h = y + 40
cv.sub(888, 2, ref)

# see also: abstractions that show their page would draw it here, and Pd
# shows no boxes inside a graph on its parent, so a small one with a
# labelled bang opens [quirnel_score]'s help patch instead
say(20, SEE + 2, "see also:", 10)
x = 100
cv.obj(x, SEE, "quirnel_scribe")
x += 14 * 7 + 6 + 12
op, w = R.opener("quirnel_score")
cv.sub(x, SEE, op)
x += w + 12
for name in ("quirnel_counter", "notein"):
    cv.obj(x, SEE, name)
    x += len(name) * 7 + 6 + 12
say(X2, SEE + 2, "updated for quirnel 0.6", 24)
cv.save(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "help/quirnel_transcribe-help.pd"))
