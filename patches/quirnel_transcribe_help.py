#!/usr/bin/python3
"""Writes help/quirnel_transcribe-help.pd: the help patch of
[quirnel_transcribe]. Run: python3 patches/quirnel_transcribe_help.py"""
from house import pdpatch, run, save
import scribe_rules as R
from scribe_rules import CH, msg_h, say, to_object

# The window is 1240 x 660: the object's page (780 x 500) stands at the
# left under the description, a [print] under each of its three outlets
# and the see-also row under them; the examples, the settings with a
# keyboard beside them, the notes and the rules in the column on its
# right. Every example reaches the object through one send, so no wire
# crosses the page.
WIDTH = 1240
ARGS = R.TRANSCRIBE_HELP["args"]
X2, W2 = 812, 60        # the right column, and its width in characters
DESC = ("Play into [quirnel_transcribe] from a keyboard ('pitch velocity', velocity 0 lets a key go) or a "
        "sequencer ('pitch velocity onset-ms length-ms'): inside, [quirnel_scribe] decides what a musician would "
        "write (each onset in its bar and beat, rests, ties, chords) and [quirnel_score] draws it while you play. "
        "Outlets: the view's values, the bar number, each written note or rest.")

NOTES = ["start: a bar line now, flush: write what is pending, pickup 1 4: an upbeat of a quarter. "
          "key N: the key signature from here. page prev, page last: an earlier page, the live one. write FILE: the whole score kept, as MusicXML, beside "
          "this patch",
          "The console: each written note or rest (notes: note BAR PLACE VALUE PITCH VELOCITY) and every value "
          "of the view (score: NAME value)."]
HOW = ["HOW [quirnel_transcribe] WRITES",
          "It is [quirnel_scribe], which makes every musical decision, playing into [quirnel_score], which draws "
          "what it writes: the counter's messages into the view's left inlet, each note's pitch into its right. "
          "Its arguments reach the scribe when it loads (passed on as 'args'), and so does every message of its "
          "inlet.",
          "A note is written once the next onset has shown its value and its beat is decided: the score runs up "
          "to a beat and a note behind the playing. After the last key is let go it waits two quarter notes, or "
          "flush writes at once. Its outlets pass on every value of the view (the counter's, as 'NAME value'), "
          "the bar number as each bar begins (0: a pickup), and each written note or rest as the scribe's fourth "
          "outlet gives it.",
          "The rules, each with its why, and examples to click into a [quirnel_scribe] of their own:"]
INLET = [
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
]
OUTLETS = ["1st: every value the score view passes on, as 'NAME value...' in the counter's order (n_obj, dur, "
          "off, rest, bar ...).",
          "2nd: float - the bar number each time the score enters a bar (1 at the first note, 0 for a pickup).",
          "3rd: list - each written note or rest once it is complete: note BAR PLACE-NUM PLACE-DEN VALUE-NUM "
          "VALUE-DEN PITCH VELOCITY (each key of a chord alone), rest BAR PLACE-NUM PLACE-DEN VALUE-NUM "
          "VALUE-DEN: place and value as fractions of a whole note."]
ARGUMENTS = ["1) float - tempo in quarter notes a minute (default 120). 2) 3) float - numerator and denominator "
          "(default 4 4).",
          "4) float - plimit (default 2: triplets). 5) float - dlimit (default 4). 0 for any: its default.",
          "then pairs (notes, value) - beats of your own that fill the bar, and 'pickup N D' for an upbeat: "
          "[quirnel_transcribe 100 3 4 2 4 pickup 1 4]. They reach [quirnel_scribe] as its own arguments."]



def examples(cv, y):
    """the phrase and the chord, each a comment, its message, its send and
    what it writes"""
    (phrase, phrase_says, _), (chord, chord_says, _) = R.TRANSCRIBE_HELP["examples"][:2]
    for label, msg, says in (("a phrase from a sequencer (4/4 at 120): click", phrase, phrase_says),
                             ("a chord, then a triplet:", chord, chord_says)):
        y = say(cv, X2, y, label, W2)
        m = cv.msg(msg, width=W2 - 2, at=(X2, y))
        y += msg_h(msg, W2 - 2) + 4
        to_object(cv, m, (X2, y))
        y = max(y + 24, say(cv, X2 + 70, y, says, W2 - 10)) + 8
    return y


def settings(cv, y):
    """the settings in rows, a send under each, and a keyboard beside them"""
    say(cv, X2, y, "settings:", 20)
    y += 18
    rows = [["tempo 90", "meter 3 4", "meter 6 8"], ["plimit 1", "chordwin 20", "restmin 150"],
            ["start", "flush", "reset, pickup 1 4"], ["reset", "key 2", "write take.xml"]]
    top = y
    for row in rows:
        x = X2
        for t in row:
            to_object(cv, cv.msg(t, at=(x, y)), (x, y + 24))
            x += len(t) * CH + 10 + 12
        y += 46
    kx = X2 + 280
    R.midi_keyboard(cv, kx, top)
    return y


def how_it_writes(cv, y):
    """[pd how-it-writes]: the scribe's rules, in the subpatches both help
    patches share"""
    hw = cv.subpatch("how-it-writes", window=(60, 40, 860, 420), at=(X2, y))
    hy = 20
    for t in HOW:
        hy = say(hw, 20, hy, t, 110) + 10
    for g in R.GROUPS:
        R.rules_canvas(hw, g, (20, hy))
        say(hw, 160, hy + 2, g["caption"], 90)
        hy += 30
    hw.window[3] = hy + 20
    return say(cv, X2 + 130, y + 2, "the rules, each with its why and examples", 45) + 10


def reference(cv):
    def title(ref):
        ref.text("quirnel_transcribe - from a performance to a drawn score", width=70, at=(10, 10))
        return 36
    R.reference(cv, (20, 20, WIDTH, 700), (WIDTH - 110, 2), title,
                [("INLET:", INLET), ("OUTLETS:", OUTLETS), ("ARGUMENTS:", ARGUMENTS)], 165, WIDTH - 40)


def see_also(cv, y):
    """abstractions that show their page would draw it here, and Pd shows
    no boxes inside a graph on its parent, so a small one with a labelled
    bang opens [quirnel_score]'s help patch instead"""
    say(cv, 20, y + 2, "see also:", 10)
    x = 100
    cv.obj("quirnel_scribe", at=(x, y))
    x += 14 * CH + 6 + 12
    x += R.opener(cv, "quirnel_score", (x, y)) + 12
    for name in ("quirnel_counter", "notein"):
        cv.obj(name, at=(x, y))
        x += len(name) * CH + 6 + 12
    say(cv, x + 40, y + 2, "updated for quirnel 0.6", 24)
    return y + 24


def build():
    cv = pdpatch.Canvas((20, 20, WIDTH, 660))
    say(cv, 20, 4, "quirnel_transcribe - from a performance to a drawn score, note by note (it shows its score "
        "view's page where it is placed)", 123)
    cv.obj(f"cnv 1 {WIDTH - 20} 1 empty empty empty 8 12 0 13 #000000 #000000 0", at=(8, 22))
    top = say(cv, 20, 28, DESC, 170) + 6
    # the object and a [print] under each outlet (Pd spreads the three
    # outlets over the page's width)
    box = top + 26
    played = cv.obj(f"quirnel_transcribe {ARGS}", cv.obj("r $0-in", at=(20, top)), at=(20, box))
    bottom = box + 500 + 6
    for k, (x, name) in enumerate(((20, "print score"), (403, "print bar"), (713, "print notes"))):
        cv.obj(name, played[k], at=(x, bottom))
    y = settings(cv, examples(cv, top))
    for t in NOTES:
        y = say(cv, X2, y, t, W2) + 6
    right = how_it_writes(cv, y)
    reference(cv)
    cv.window[3] = max(see_also(cv, bottom + 27), right) + 10
    return cv


def main(out_dir=None):
    return [save(build(), out_dir, "help/quirnel_transcribe-help.pd")]


if __name__ == "__main__":
    run(main)
