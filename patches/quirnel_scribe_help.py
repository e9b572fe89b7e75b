#!/usr/bin/python3
"""Writes help/quirnel_scribe-help.pd: the help patch of [quirnel_scribe]."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdgen import Canvas  # noqa: E402
import scribe_rules as R  # noqa: E402
from scribe_rules import text_h, msg_h, pd_safe  # noqa: E402

# The window is about 1000 x 800: the title, the description, four phrases
# to click in two columns on the left, the clickable keys, a keyboard and the
# settings in a column on the right; under the phrases the object with a
# [print] under each outlet, then the rule subpatches, the see-also row. All
# clicks reach the object through one send, so no wire crosses a comment.
cv = Canvas(None, 40, 30, 1000, 780)


def say(x, y, text, width):
    cv.text(x, y, pd_safe(text), width)
    return y + text_h(text, width)


def send(h, x, y):
    s = cv.obj(x, y, "s $0-in")
    cv.c(h, 0, s)
    return s


cv.obj(20, 14, "quirnel_scribe")
say(140, 14, "- writes what is played as a musician would: each onset in its bar and beat, rests, ties, chords", 100)
cv.obj(8, 44, "cnv 1 980 1 empty empty empty 8 12 0 13 #000000 #000000 0", raw=True)
DESC = ("Send [quirnel_scribe] a performance: the keys of a keyboard ('pitch velocity', velocity 0 lets a key go, "
        "timed by Pd's clock) or the notes of a sequencer ('pitch velocity onset-ms length-ms', on its own clock, "
        "in time order). It decides what a musician would write: where each onset stands in its bar, whether a "
        "silence is a rest or only the player's touch, which keys make a chord, how each value is tied. It says "
        "so as messages for [quirnel_counter] or [quirnel_score], with each note's pitch, the bar numbers, and "
        "one list per written note or rest. [quirnel_transcribe] is this object drawing into [quirnel_score].")
y = say(20, 54, DESC, 134) + 10

# the phrases: two columns of two, each a comment over its message
MW = 38                 # the messages' width in characters
cols = (20, 318)
ex = R.SCRIBE_HELP["examples"]
TOP = y
rowy = [TOP, 0]
for row in range(2):
    y0 = rowy[row]
    bottom = y0
    for col in range(2):
        msg, says, _ = ex[2 * row + col]
        x = cols[col]
        y = say(x, y0, says, MW + 2) + 4
        m = cv.msg(x, y, msg, width=MW)
        y += msg_h(msg, MW) + 4
        send(m, x, y)
        bottom = max(bottom, y + 19)
    if row == 0:
        rowy[1] = bottom + 12
LEFT_BOTTOM = bottom

# the right column: keys to click, a MIDI keyboard, the settings
X2 = 618
y = say(X2, TOP, "or play it yourself: click the notes in time, each sounds 450 ms as a held key would, and "
        "the score is written two quarter notes after the last (or click flush):", 52) + 6
keys = [cv.msg(X2 + 36 * k, y, str(p)) for k, p in enumerate((60, 62, 64, 65, 67, 69, 71, 72))]
tf = cv.obj(X2, y + 34, "t f f")
for k in keys:
    cv.c(k, 0, tf)
on = cv.msg(X2 + 72, y + 62, "$1 100")
cv.c(tf, 1, on)
send(on, X2 + 72, y + 90)
pp = cv.obj(X2, y + 62, "pipe 450")
cv.c(tf, 0, pp)
off = cv.msg(X2, y + 90, "$1 0")
cv.c(pp, 0, off)
send(off, X2, y + 118)
# a MIDI keyboard beside them
KX = X2 + 190
say(KX, y + 34, "a MIDI keyboard:", 20)
ni = cv.obj(KX, y + 54, "notein")
pk = cv.obj(KX, y + 80, "pack f f")
cv.c(ni, 0, pk, 0)
cv.c(ni, 1, pk, 1)
tg = cv.obj(KX + 80, y + 80, "tgl 19 0 empty empty play 24 10 0 12 #fcfcfc #000000 #000000 0 1", raw=True)
sp = cv.obj(KX, y + 106, "spigot")
cv.c(pk, 0, sp)
cv.c(tg, 0, sp, 1)
send(sp, KX, y + 132)
y += 160
y = say(X2, y, "settings (for what you play next; the phrases begin with reset, which restores the creation "
        "settings):", 52) + 6
rows = [["tempo 90", "meter 3 4", "meter 6 8", "pickup 1 4"],
        ["meter 7 8 3 8 2 8 2 8", "plimit 1", "dlimit 3"],
        ["chordwin 20", "restmin 150", "start", "flush", "reset"]]
for row in rows:
    x, hs = X2, []
    for t in row:
        hs.append(cv.msg(x, y, t))
        x += len(t) * 7 + 10 + 12
    s = cv.obj(X2, y + 28, "s $0-in")
    for h in hs:
        cv.c(h, 0, s)
    y += 54
RIGHT_BOTTOM = y

# the object, a [print] under each outlet
y = LEFT_BOTTOM + 16
rin = cv.obj(20, y, "r $0-in")
sb = cv.obj(20, y + 28, f"quirnel_scribe {R.SCRIBE_HELP['args']}, f 44", raw=True)
cv.c(rin, 0, sb)
W = 44 * 7 + 6
for k, name in enumerate(("print score", "print pitch", "print bar", "print notes")):
    x = 20 + round((W - 7) * k / 3)
    p = cv.obj(x, y + 66, name)
    cv.c(sb, k, p)
y += 66 + 30
OUT = ("score: messages for [quirnel_counter] or [quirnel_score] (group 4 16, step 4, bang: a quarter note), "
       "pitch: each note's MIDI pitch just before it, bar: the bar number as the score enters a bar (0: a "
       "pickup), notes: each note and rest once complete ('note 1 1 2 1 8 64 100': an E of velocity 100 at 1/2 "
       "of bar 1, an eighth long). All in [pd reference].")
y = say(20, y, OUT, 84) + 12
y = max(y, RIGHT_BOTTOM + 4)

# the rules, one subpatch a group
for g in R.GROUPS:
    cv.sub(20, y, R.rules_canvas(g))
    say(160, y + 2, g["caption"], 110)
    y += 28
y += 8

# reference
ref = Canvas("reference", 60, 30, 900, 780)
ref.obj(10, 10, "quirnel_scribe")
ref.text(130, 10, "- writes what is played as a musician would: reference", 70)


def rsay(x, y, text, width=110):
    ref.text(x, y, pd_safe(text), width)
    return y + text_h(text, width) + 6


def rhead(y, label):
    ref.obj(10, y + 4, f"cnv 2 860 2 empty empty {label} 8 12 0 13 #202020 #000000 0", raw=True)
    return y + 24


ry = rhead(28, "INLET:")
for t in [
    "list <pitch velocity> - a key from a keyboard: pressed (velocity above 0) or let go (0), timed by Pd's "
    "logical clock (ms since creation, reset or args).",
    "list <pitch velocity onset length> - a note from a sequencer: onset and length in ms on the sequencer's "
    "clock, onsets in time order (velocity 0 is a note off, ignored: the length said it).",
    "tempo <bpm> - quarter notes a minute (10 to 1000). Before the music the score begins in it, while playing "
    "at the bar line within half a beat, else from now, with a tempo mark.",
    "meter <n> <d> [pairs] - n/d (n 1 to 32, d 1, 2, 4, 8, 16 or 32), and with pairs (notes, value) that fill "
    "the bar, beats of your own ('meter 7 8 3 8 2 8 2 8'). Before the music the score begins in it, while "
    "playing at the bar line within half a beat, else at the next one.",
    "pickup <N> <D> - the first bar is a pickup of N notes of 1/D, shorter than a bar. Only before the music "
    "(after reset).",
    "plimit <1-18> - 1: straight values only, 2 or more: triplets too (no other tuplets are written). "
    "dlimit <0-8> - the finest value: 0 and 1 quarters, 2 eighths, 3 sixteenths and eighth triplets, 4 or more "
    "32nds and sixteenth triplets.",
    "chordwin <ms> - keys within it (0 to 1000, default 40) and within half a 32nd of a chord's first key "
    "sound with it. "
    "restmin <ms> - the shortest silence written as a rest (0 to 60000, default 0: none).",
    "start [ms] - a bar line now (or at that time of the sequencer's clock): with a pickup its first beat. "
    "What is pending is written first, and the bar is finished with a rest.",
    "flush - everything heard is written now, the last note ending where the music suggests. reset - a new "
    "score in the creation settings (the keyboard's clock starts again). args <arguments> - the creation "
    "arguments again, as an abstraction passes its own on: they become the settings reset restores.",
    "A wrong setting or note gets one console line beginning 'quirnel_scribe:' and changes nothing.",
]:
    ry = rsay(20, ry, t)
ry = rhead(ry, "OUTLETS:")
for t in [
    "1st: the score as messages for [quirnel_counter] or [quirnel_score]'s left inlet: reset, bar n d 4 16 (a "
    "meter), bar (a bar line that the counter does not close itself), group n d (the steps of a beam group), step s "
    "(a note's steps, s + 0.5 when it is tied on), bang (a note), rest s, chord (a chord note), tempo bpm.",
    "2nd: float - the MIDI pitch of each note and chord note, just before its bang or chord (for "
    "[quirnel_score]'s right inlet).",
    "3rd: float - the bar number each time the score enters a bar: 1 at the first, 0 for a pickup.",
    "4th: list - each written note or rest once it is complete: note BAR PLACE-NUM PLACE-DEN VALUE-NUM "
    "VALUE-DEN PITCH VELOCITY (each key of a chord alone) or rest BAR PLACE-NUM PLACE-DEN VALUE-NUM VALUE-DEN. "
    "Place in the bar and value are fractions of a whole note, the value the whole of it however the score "
    "ties it.",
]:
    ry = rsay(20, ry, t)
ry = rhead(ry, "ARGUMENTS:")
for t in [
    "1) float - tempo in quarter notes a minute (default 120). 2) 3) float - numerator and denominator "
    "(default 4 4).",
    "4) float - plimit (default 2: triplets). 5) float - dlimit (default 4: down to 32nds and sixteenth "
    "triplets). 0 for any of them: its default.",
    "then pairs (notes, value) - beats of your own that fill the bar: [quirnel_scribe 120 7 8 2 4 3 8 2 8 2 8] "
    "counts 3+2+2 eighths. Then 'pickup N D' - a pickup bar: [quirnel_scribe 100 3 4 2 4 pickup 1 4].",
]:
    ry = rsay(20, ry, t)
ref.obj(10, ry + 4, "cnv 2 860 2 empty empty empty 8 12 0 13 #202020 #000000 0", raw=True)
ref.h = ry + 30
cv.sub(880, 14, ref)

# see also, and the version
cv.obj(8, y, "cnv 1 980 1 empty empty empty 8 12 0 13 #000000 #000000 0", raw=True)
y += 12
say(20, y, "see also:", 10)
x = 105
for name in ("quirnel_transcribe", "quirnel_score"):
    op, w = R.opener(name)
    cv.sub(x, y, op)
    x += w + 12
cv.obj(x, y, "quirnel_counter")
say(800, y, "updated for quirnel 0.6", 26)
cv.h = y + 30
cv.save(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "help/quirnel_scribe-help.pd"))
