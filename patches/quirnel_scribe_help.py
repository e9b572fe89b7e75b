#!/usr/bin/python3
"""Writes help/quirnel_scribe-help.pd: the help patch of [quirnel_scribe].
Run: python3 patches/quirnel_scribe_help.py"""
from house import pdpatch, run, save
import scribe_rules as R
from scribe_rules import CH, msg_h, say, to_object

# The window is 1240 x 700: the title, the description, four phrases to
# click in two columns on the left, the object with a [print] under each
# outlet under them; in the right column the keys to click, a MIDI
# keyboard, the settings and the rule subpatches; the see-also row along
# the bottom. All clicks reach the object through one send, so no wire
# crosses a comment.
WIDTH = 1240
DESC = ("Send [quirnel_scribe] a performance: the keys of a keyboard ('pitch velocity', velocity 0 lets a key go, "
        "timed by Pd's clock) or the notes of a sequencer ('pitch velocity onset-ms length-ms', on its own clock, "
        "in time order). It decides what a musician would write: where each onset stands in its bar, whether a "
        "silence is a rest or only the player's touch, which keys make a chord, how each value is tied. It says "
        "so as messages for [quirnel_counter] or [quirnel_score], with each note's pitch, the bar numbers, and "
        "one list per written note or rest. [quirnel_transcribe] is this object drawing into [quirnel_score].")
OUT = ("score: messages for [quirnel_counter] or [quirnel_score] (group 4 16, step 4, bang: a quarter note), "
       "pitch: each note's MIDI pitch just before it, bar: the bar number as the score enters a bar (0: a "
       "pickup), notes: each note and rest once complete ('note 1 1 2 1 8 64 100': an E of velocity 100 at 1/2 "
       "of bar 1, an eighth long). All in [pd reference].")

INLET = [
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
]
OUTLETS = [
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
]
ARGUMENTS = [
    "1) float - tempo in quarter notes a minute (default 120). 2) 3) float - numerator and denominator "
    "(default 4 4).",
    "4) float - plimit (default 2: triplets). 5) float - dlimit (default 4: down to 32nds and sixteenth "
    "triplets). 0 for any of them: its default.",
    "then pairs (notes, value) - beats of your own that fill the bar: [quirnel_scribe 120 7 8 2 4 3 8 2 8 2 8] "
    "counts 3+2+2 eighths. Then 'pickup N D' - a pickup bar: [quirnel_scribe 100 3 4 2 4 pickup 1 4].",
]
PD64 = [
    "In Pd64 it writes the same as in Pd: each number is read as Pd reads it (beyond 3.4e+38 infinite, "
    "nearer 0 than 1.2e-38 as 0, 2^24+1 as 2^24), it decides in the same doubles as in Pd and its values go out as 32-bit floats.",
]
MW = 44                 # the phrases' messages, in characters
PHRASE_COLUMNS = (20, 350)
X2 = 680                # the right column



def phrases(cv, top):
    """the four phrases, two columns of two, each a comment over its
    message; gives the height under them"""
    examples = R.SCRIBE_HELP["examples"]
    y0 = top
    for row in range(2):
        bottom = y0
        for col in range(2):
            msg, says, _ = examples[2 * row + col]
            x = PHRASE_COLUMNS[col]
            y = say(cv, x, y0, says, MW + 2) + 4
            m = cv.msg(msg, width=MW, at=(x, y))
            y += msg_h(msg, MW) + 4
            to_object(cv, m, (x, y))
            bottom = max(bottom, y + 19)
        y0 = bottom + 12
    return y0


def the_object(cv, top):
    """the object, fed by the send, a [print] under each outlet, and what
    they print"""
    scribe = cv.obj(f"quirnel_scribe {R.SCRIBE_HELP['args']}", cv.obj("r $0-in", at=(20, top)),
                    width=44, at=(20, top + 28))
    box_w = 44 * CH + 6
    for k, name in enumerate(("print score", "print pitch", "print bar", "print notes")):
        cv.obj(name, scribe[k], at=(20 + round((box_w - 7) * k / 3), top + 66))
    return say(cv, 20, top + 96, OUT, 90)


def play_yourself(cv, top):
    """the keys to click, each held 450 ms, and a MIDI keyboard beside them"""
    y = say(cv, X2, top, "or play it yourself: click the notes in time, each sounds 450 ms as a held key would, "
            "and the score is written two quarter notes after the last (or click flush):", 78) + 6
    keys = [cv.msg(str(p), at=(X2 + 36 * k, y)) for k, p in enumerate((60, 62, 64, 65, 67, 69, 71, 72))]
    key = cv.obj("t f f", keys, at=(X2, y + 34))
    to_object(cv, cv.msg("$1 100", key[1], at=(X2 + 72, y + 62)), (X2 + 72, y + 90))
    held = cv.obj("pipe 450", key, at=(X2, y + 62))
    to_object(cv, cv.msg("$1 0", held, at=(X2, y + 90)), (X2, y + 118))
    kx = X2 + 320
    R.midi_keyboard(cv, kx, y)
    return y + 148


def settings(cv, top):
    """the settings, a row of messages over one send each"""
    y = say(cv, X2, top, "settings (for what you play next; the phrases begin with reset, which restores the "
            "creation settings):", 78) + 6
    rows = [["tempo 90", "meter 3 4", "meter 6 8", "pickup 1 4", "meter 7 8 3 8 2 8 2 8"],
            ["plimit 1", "dlimit 3", "chordwin 20", "restmin 150", "start", "flush", "reset"]]
    for row in rows:
        x, boxes = X2, []
        for t in row:
            boxes.append(cv.msg(t, at=(x, y)))
            x += len(t) * CH + 10 + 12
        to_object(cv, boxes, (X2, y + 28))
        y += 54
    return y


def rule_subpatches(cv, top):
    for g in R.GROUPS:
        R.rules_canvas(cv, g, (X2, top))
        say(cv, X2 + 110, top + 2, g["caption"], 60)
        top += 36
    return top


def reference(cv):
    def title(ref):
        ref.obj("quirnel_scribe", at=(10, 10))
        ref.text("- writes what is played as a musician would: reference", width=70, at=(130, 10))
        return 28
    R.reference(cv, (20, 20, WIDTH, 700), (WIDTH - 120, 14), title,
                [("INLET:", INLET), ("OUTLETS:", OUTLETS), ("ARGUMENTS:", ARGUMENTS),
                 ("PD64:", PD64)], 165, WIDTH - 40)


def see_also(cv, y):
    cv.obj(f"cnv 1 {WIDTH - 20} 1 empty empty empty 8 12 0 13 #000000 #000000 0", at=(8, y))
    y += 12
    say(cv, 20, y, "see also:", 10)
    x = 105
    for name in ("quirnel_transcribe", "quirnel_score"):
        x += R.opener(cv, name, (x, y)) + 12
    cv.obj("quirnel_counter", at=(x, y))
    say(cv, WIDTH - 200, y, "updated for quirnel 0.6", 26)
    return y + 30


def build():
    cv = pdpatch.Canvas((20, 20, WIDTH, 700))
    cv.obj("quirnel_scribe", at=(20, 14))
    say(cv, 140, 14, "- writes what is played as a musician would: each onset in its bar and beat, rests, ties, "
        "chords", 100)
    cv.obj(f"cnv 1 {WIDTH - 20} 1 empty empty empty 8 12 0 13 #000000 #000000 0", at=(8, 44))
    top = say(cv, 20, 54, DESC, 170) + 10
    left = the_object(cv, phrases(cv, top) + 4)
    right = rule_subpatches(cv, settings(cv, play_yourself(cv, top)) + 4)
    reference(cv)
    cv.window[3] = see_also(cv, max(left, right) + 12)
    return cv


def main(out_dir=None):
    return [save(build(), out_dir, "help/quirnel_scribe-help.pd")]


if __name__ == "__main__":
    run(main)
