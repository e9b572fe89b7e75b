"""What [quirnel_scribe] decides, in a musician's words, with examples to
click: the rule subpatches that both help patches carry
(quirnel_scribe-help.pd and quirnel_transcribe-help.pd), the small
see-also openers, and the sizes Pd gives comments and boxes. Each example
says what it writes: `tests/checks/help_examples.py BUILD` plays them all
in Pd."""
import textwrap

from house import pdpatch

CH, LINE = pdpatch.CHAR, pdpatch.LINE


def lines(text, width):
    """the lines of a comment or box: Pd also breaks after each semicolon"""
    return sum(max(1, len(textwrap.wrap(p, width))) for p in text.split(";"))


def pd_safe(text):
    """Pd reads a word that looks like a number as one and shows it its own
    way ("0." as "0"): a comment must not lose its full stops"""
    for w in text.replace(",", " ").replace(";", " ").split():
        try:
            f = float(w)
        except ValueError:
            continue
        if f"{f:g}" != w:
            raise ValueError(f"Pd would show {w!r} as {f:g}: in {text[:60]!r}")
    return text


def text_h(text, width):
    return LINE * lines(text, width) + 1


def msg_h(text, width):
    return LINE * lines(text, width) + 4


def say(cv, x, y, text, width):
    """a comment at (x, y), `width` characters wide; gives the height under it"""
    cv.text(pd_safe(text), width=width, at=(x, y))
    return y + text_h(text, width)


def to_object(cv, source, at):
    """an [s $0-in] under a message: every click of a help patch reaches
    its object by it"""
    return cv.obj("s $0-in", source, at=at)


def midi_keyboard(cv, x, y):
    """a MIDI keyboard, played into the object while its toggle is on"""
    say(cv, x, y, "a MIDI keyboard:", 20)
    played = cv.obj("notein", at=(x, y + 24))
    pressed = cv.obj("pack f f", played, played[1], at=(x, y + 50))
    on = cv.obj("tgl 19 0 empty empty play 24 10 0 12 #fcfcfc #000000 #000000 0 1", at=(x + 80, y + 50))
    to_object(cv, cv.obj("spigot", pressed, on, at=(x, y + 76)), (x, y + 102))


def reference(parent, window, at, title, sections, width, rule):
    """[pd reference]: the title, then each section (INLET:, OUTLETS:,
    ARGUMENTS:) under a labelled rule, a comment per item, `width`
    characters wide; `rule` is the rules' length in pixels"""
    ref = parent.subpatch("reference", window=window, at=at)
    y = title(ref)
    for label, items in sections:
        ref.obj(f"cnv 2 {rule} 2 empty empty {label} 8 12 0 13 #202020 #000000 0", at=(10, y + 4))
        y += 24
        for t in items:
            y = say(ref, 20, y, t, width) + 6
    ref.obj(f"cnv 2 {rule} 2 empty empty empty 8 12 0 13 #202020 #000000 0", at=(10, y + 4))
    ref.window[3] = y + 30
    return ref


def opener(parent, name, at):
    """A labelled bang that opens NAME-help.pd, which stands beside this
    patch: an abstraction that shows its page (graph on parent) would draw
    the whole page where a see-also box should be. Gives its width."""
    w = len(name) * CH + 30
    op = parent.subpatch(f"open-{name}-help", window=(0, 50, 450, 260), at=at)
    b = op.obj(f"bng 15 250 50 0 empty empty {name} 20 8 0 12 #fcfcfc #000000 #000000", at=(2, 2))
    where = op.obj("pdcontrol", op.msg("dir", b, at=(20, 60)), at=(20, 90))
    path = op.obj(f"list prepend {name}-help.pd", where, at=(20, 120))
    op.msg("; pd open $1 $2", path, at=(20, 150))
    op.graph(w, 19)
    return w


# ------------------------------------------------------------------ rules
# Each group: its subpatch name, a caption, the scribe's creation arguments
# for its examples, its rules (head, what, why) and its examples (message,
# what it writes, and the written notes as the fourth outlet gives them:
# "note BAR PLACE VALUE PITCH" or "rest BAR PLACE VALUE", fractions of a
# whole note).
HEARING = dict(
    name="hearing",
    title="HOW IT HEARS: BEATS, THE PLAYER'S TEMPO, PLACES IN THE BEAT, CHORDS",
    caption="beats and bars, following the player's tempo, placing onsets in the beat, chords",
    args="120 4 4",
    rules=[
        ("BEATS AND BARS",
         "The meter gives the beats, as a musician counts them: x/4 and x/2 beat in notes of the denominator, "
         "3/8, 6/8, 9/8 and 12/8 in dotted quarters, 5/8 and 7/8 in twos and a last three (2+3, 2+2+3). "
         "Pairs after the meter give beats of your own when they fill the bar: 'meter 7 8 3 8 2 8 2 8' counts "
         "3+2+2 eighths. The score begins at the first note, on the first beat of bar 1, or where 'start' puts "
         "a bar line (with a pickup: the pickup's first beat).",
         "the beat is what a player feels and a reader reads by: onsets are placed beat by beat, and short "
         "notes are beamed and long ones tied by the beat."),
        ("FOLLOWING THE PLAYER",
         "The tempo is the line through the placed onsets of the last eight quarter notes, the newest weighing "
         "most, leaning on the tempo followed so far, and each onset pulls the beat half way to itself. The followed "
         "tempo stays within 0.8 to 1.25 times the tempo set: a bigger change is yours to send ('tempo'). "
         "Three long notes in a row (two beats or more) begun at one place off the beat mean the beat slipped: "
         "it moves to the nearest beat.",
         "nobody plays like a click track. A slow drift is followed, and since every onset is placed by where it "
         "falls on the followed beat, not by adding up the intervals before it, one onset early or late never "
         "shifts the bars after it. Long notes begin on beats."),
        ("PLACING ONSETS",
         "A beat is decided when the first onset after it is heard, so the score runs up to a beat and a note "
         "behind the playing. The onsets of a beat are placed together, on the grid that explains them best: "
         "straight, down to 32nds (dlimit 4), or, in a beat of a quarter or a half note with plimit 2 or more, "
         "eighth triplets (dlimit 3 or more) or sixteenth triplets (dlimit 4), or, in a beat of a dotted "
         "quarter (6/8), a triplet on one of its eighths with the other two straight. Each place costs its "
         "timing error plus how rare it is: nothing on the beat, little on an eighth, more on a sixteenth, much "
         "on a 32nd, about a sixteenth's on a triplet, and a value that no single note head writes (five "
         "sixteenths) costs extra, unless a rest will take up the odd time. Eighth triplets cost the same in a "
         "half's beat as in a quarter's. Sixteenth triplets cost less than two 32nds: three even notes in half "
         "a beat are a triplet, a dotted sixteenth and a 32nd stay dotted. The cheapest grid wins. An onset "
         "just before a beat may be placed on that beat, unless the next onset is nearer it.",
         "a reader expects the simplest rhythm that fits what was heard, and a beat heard whole tells three "
         "even notes (a triplet) from a long and a short, where one interval alone could not."),
        ("CHORDS",
         "Keys that begin within the chord window ('chordwin', 40 ms) of the chord's first key, and nearer it "
         "than the next 32nd place (half a 32nd, and a few ms more for a hand's roll), sound together as one "
         "chord. Onsets on different 32nd places stay separate notes.",
         "a hand spreads a chord over a few tens of milliseconds, yet fast notes must not melt into chords."),
    ],
    examples=[
        ("reset, 60 100 0 450, 62 100 500 456, 64 100 1006 462, 65 100 1520 468, 67 100 2039 474, "
         "65 100 2566 480, 64 100 3099 486, 62 100 3639 493, 60 100 4187 499, 62 100 4741 505, "
         "64 100 5303 512, 65 100 5872 519, 67 100 6448 2102, flush",
         "slowing from 120 to about 103 over three bars: still four quarters a bar, each on its beat, and a "
         "whole note",
         ["note 1 0 1/4 60", "note 1 1/4 1/4 62", "note 1 1/2 1/4 64", "note 1 3/4 1/4 65",
          "note 2 0 1/4 67", "note 2 1/4 1/4 65", "note 2 1/2 1/4 64", "note 2 3/4 1/4 62",
          "note 3 0 1/4 60", "note 3 1/4 1/4 62", "note 3 1/2 1/4 64", "note 3 3/4 1/4 65",
          "note 4 0 1 67"]),
        ("reset, 60 100 0 450, 62 100 500 450, 64 100 1060 400, 65 100 1500 450, 67 100 2000 450, "
         "69 100 2500 450, 71 100 3000 450, 72 100 3500 900, flush",
         "the third onset 60 ms late: it is still the third quarter, and the bar after it stands",
         ["note 1 0 1/4 60", "note 1 1/4 1/4 62", "note 1 1/2 1/4 64", "note 1 3/4 1/4 65",
          "note 2 0 1/4 67", "note 2 1/4 1/4 69", "note 2 1/2 1/4 71", "note 2 3/4 1/2 72"]),
        ("reset, 60 100 0 150, 62 100 168 150, 64 100 335 150, 65 100 500 330, 64 100 878 100, "
         "62 100 1000 220, 60 100 1253 220, 62 100 1500 450, 60 100 2000 1850, flush",
         "three even notes in beat 1: eighth triplets; a long and a short in beat 2: a dotted eighth and a "
         "sixteenth; then two eighths, a quarter and a whole note",
         ["note 1 0 1/12 60", "note 1 1/12 1/12 62", "note 1 1/6 1/12 64", "note 1 1/4 3/16 65",
          "note 1 7/16 1/16 64", "note 1 1/2 1/8 62", "note 1 5/8 1/8 60", "note 1 3/4 1/4 62",
          "note 2 0 1 60"]),
        ("reset, 60 100 0 450, 64 90 14 450, 67 80 29 450, 72 100 500 450, 60 100 1000 420, "
         "64 90 1070 350, 67 80 1140 290, 72 100 1500 450, 60 100 2000 1800, flush",
         "C E G spread over 30 ms: one chord; the same keys 70 ms apart on beat 3: three notes, two 32nds "
         "and a dotted eighth",
         ["note 1 0 1/4 60", "note 1 0 1/4 64", "note 1 0 1/4 67", "note 1 1/4 1/4 72",
          "note 1 1/2 1/32 60", "note 1 17/32 1/32 64", "note 1 9/16 3/16 67", "note 1 3/4 1/4 72",
          "note 2 0 1 60"]),
    ])

WRITING = dict(
    name="writing",
    title="HOW IT WRITES: RESTS OR TOUCH, THE LAST NOTE, VALUES AS AN ENGRAVER TIES THEM",
    caption="rests or the player's touch, the last note, values tied as an engraver ties them",
    args="120 4 4",
    rules=[
        ("RESTS AND ARTICULATION",
         "A note's value runs from its onset to the next onset. The silence after a key is let go is a rest "
         "only when it is more than half of the interval. For a player who plays staccato the share is raised "
         "to stand above the player's own touch, followed from note to note, up to about two thirds, but a "
         "silence of a beat or more that is more than half the interval is always a rest. A silence of a "
         "beat or more is a rest too when the key was let go clearly sooner than the player's touch lets go "
         "(the share of its value the player holds a key, followed over the last notes): a half note held "
         "four fifths of its value, among notes held so, and a beat of silence is a half note and a rest. "
         "'restmin' (ms, 0: none) is the shortest silence written as a rest. A rest begins at the strongest "
         "place (bar line, half bar, beat, half beat...) between the release and as long again as the note "
         "sounded, the nearer the release the better.",
         "a player holds keys from half to all of the interval, legato to staccato: that is articulation, not "
         "rests. A key let go much sooner than the player's own touch is a silence the player meant. Keys are "
         "let go early, seldom late, and a reader looks for a rest on the beat."),
        ("THE LAST NOTE",
         "The last note has no next onset: at 'flush', or when playing live two quarter notes after the last "
         "key is let go, it ends at the bar line or beat that it nearly reaches (a fifth of its sounded length "
         "on), never more than eight bars long.",
         "the last key is lifted before its time: a whole note let go a little early is still a whole note."),
        ("VALUES AS AN ENGRAVER WRITES THEM",
         "No value runs over a bar line: it is tied there. From a beat, a note is one value when one note head "
         "writes it and it ends on a beat: a half note on beat 1 or 3 of 4/4, a whole bar's note a whole note, "
         "a dotted quarter on a beat a dotted quarter. On the half beat a quarter or a dotted quarter is one "
         "head (eighth, quarter, eighth) unless it crosses the middle of a bar of four. In 6/8 a note longer "
         "than a beat is tied at the beat (a dotted quarter tied to an eighth). A rest longer than a beat "
         "stands only at the bar's start or its "
         "middle: a silence over beats 2 and 3 of 4/4 is two quarter rests. Inside a beat a value is one note "
         "when one head writes it, else the largest that fits, tied on. Eighths and shorter are beamed by the "
         "beat, and a tied chord keeps all its notes.",
         "a reader must see the beats in every bar."),
    ],
    examples=[
        ("reset, 60 100 0 300, 62 100 500 300, 64 100 1000 300, 65 100 1500 300, 67 100 2000 1800, flush",
         "keys held 300 of 500 ms, staccato: still quarters",
         ["note 1 0 1/4 60", "note 1 1/4 1/4 62", "note 1 1/2 1/4 64", "note 1 3/4 1/4 65", "note 2 0 1 67"]),
        ("reset, 60 100 0 200, 62 100 500 200, 64 100 1000 200, 65 100 1500 200, 67 100 2000 1800, flush",
         "held 200 of 500 ms: eighths and eighth rests",
         ["note 1 0 1/8 60", "rest 1 1/8 1/8", "note 1 1/4 1/8 62", "rest 1 3/8 1/8",
          "note 1 1/2 1/8 64", "rest 1 5/8 1/8", "note 1 3/4 1/8 65", "rest 1 7/8 1/8", "note 2 0 1 67"]),
        ("reset, restmin 350, 60 100 0 200, 62 100 500 200, 64 100 1000 200, 65 100 1500 200, "
         "67 100 2000 1800, flush",
         "the same with restmin 350: silences of 300 ms are no rests, quarters again",
         ["note 1 0 1/4 60", "note 1 1/4 1/4 62", "note 1 1/2 1/4 64", "note 1 3/4 1/4 65", "note 2 0 1 67"]),
        ("reset, 67 100 0 950, 65 100 1000 450, 64 100 1500 450, 60 100 2000 1750, flush",
         "a half note, two quarters, and a last note let go 250 ms before the bar's end: still a whole note",
         ["note 1 0 1/2 67", "note 1 1/2 1/4 65", "note 1 3/4 1/4 64", "note 2 0 1 60"]),
        ("reset, 60 100 0 400, 62 100 500 400, 64 100 1000 800, 65 100 2500 400, 67 100 3000 950, flush",
         "keys held four fifths of their value, the half note's too, then a beat of silence: a half "
         "note and a quarter rest",
         ["note 1 0 1/4 60", "note 1 1/4 1/4 62", "note 1 1/2 1/2 64", "rest 2 0 1/4", "note 2 1/4 1/4 65",
          "note 2 1/2 1/2 67"]),
        ("reset, 60 100 0 450, 62 100 1500 450, 64 100 2000 1900, flush",
         "a quarter, a silence over beats 2 and 3 (two quarter rests in the score, one rest of a half here), "
         "a quarter and a whole note",
         ["note 1 0 1/4 60", "rest 1 1/4 1/2", "note 1 3/4 1/4 62", "note 2 0 1 64"]),
    ])

CHANGES = dict(
    name="changes",
    title="CHANGES WHILE PLAYING, A PICKUP, LONG SILENCES, WHAT IS CHECKED",
    caption="meter and tempo while playing, a pickup, long silences, what is checked, defaults",
    args="120 4 4",
    rules=[
        ("METER AND TEMPO WHILE PLAYING",
         "A 'meter' or 'tempo' that arrives within half a beat of a bar line takes effect at that bar line. "
         "Otherwise a meter waits for the next bar line and a tempo acts from now (for a sequencer's notes, now "
         "is the last onset sent). A note can be tied into the new meter. Before the music both say how the "
         "score begins.",
         "a foot switch or a sequencer is a little early or late, and a meter changes at a bar line."),
        ("PICKUP",
         "'pickup N D' (or '... pickup N D' after the creation arguments) makes the first bar a pickup of N "
         "notes of 1/D, drawn as a short first bar (bar 0). The first note, or 'start', is the pickup's first beat. It must "
         "be shorter than a bar, and it is taken only before the music (after 'reset').",
         "many tunes begin on an upbeat, and a reader counts the bars from the first full one."),
        ("LONG SILENCES",
         "A silence longer than eight bars is not counted: the bar is finished with a rest and the music goes "
         "on at the next bar line.",
         "after such a pause the beat is lost anyway, and nobody wants to read twenty bars of rests."),
        ("WHAT IS CHECKED",
         "Every setting and note is checked where it comes in: tempo 10 to 1000, meter 1 to 32 over 1, 2, 4, "
         "8, 16 or 32, plimit 1 to 18, dlimit 0 to 8, chordwin 0 to 1000 ms, restmin 0 to 60000 ms, onsets in "
         "time order, lengths above 0, a pickup shorter than a bar, notes of 2 or 4 numbers. A wrong one gets "
         "one console line beginning 'quirnel_scribe:' and changes nothing. 'reset' begins a new score in the "
         "creation settings. Defaults: tempo 120, 4/4, plimit 2 (triplets), dlimit 4 (down to 32nds and "
         "sixteenth triplets), chordwin 40 ms, restmin 0 ms.",
         "a concert must not stop for a wrong number, and a setting is either taken whole or not at all."),
    ],
    examples=[
        ("reset, 60 100 0 450, 62 100 500 450, 64 100 1000 450, 65 100 1500 450, meter 3 4, 67 100 2000 450, "
         "65 100 2500 450, 64 100 3000 450, 62 100 3500 900, flush",
         "'meter 3 4' sent on beat 4 of bar 1: bar 2 is in 3/4, the half note in bar 3",
         ["note 1 0 1/4 60", "note 1 1/4 1/4 62", "note 1 1/2 1/4 64", "note 1 3/4 1/4 65",
          "note 2 0 1/4 67", "note 2 1/4 1/4 65", "note 2 1/2 1/4 64", "note 3 0 1/2 62"]),
        ("reset, 60 100 0 450, 62 100 500 450, 64 100 1000 450, 65 100 1500 450, 67 100 2000 900, tempo 60, "
         "65 100 3000 900, 64 100 4000 900, 62 100 5000 900, 60 100 6000 3600, flush",
         "'tempo 60' sent with the first note of bar 2: bar 2 at 60 (quarters of 1000 ms), with a tempo mark",
         ["note 1 0 1/4 60", "note 1 1/4 1/4 62", "note 1 1/2 1/4 64", "note 1 3/4 1/4 65",
          "note 2 0 1/4 67", "note 2 1/4 1/4 65", "note 2 1/2 1/4 64", "note 2 3/4 1/4 62",
          "note 3 0 1 60"]),
        ("reset, meter 3 4, pickup 1 4, 67 90 0 330, 67 80 372 110, 69 100 508 450, 67 90 1003 440, "
         "72 100 1497 460, 71 100 2010 950, flush",
         "3/4 with a pickup of a quarter: a dotted eighth and a sixteenth in bar 0, three quarters, a half note",
         ["note 0 1/2 3/16 67", "note 0 11/16 1/16 67", "note 1 0 1/4 69", "note 1 1/4 1/4 67",
          "note 1 1/2 1/4 72", "note 2 0 1/2 71"]),
        ("reset, 60 100 0 450, 62 100 500 450, 64 100 20000 450, 65 100 20500 900, flush",
         "two quarters, 19 s of silence, two more: a half rest ends bar 1 and the music goes on in bar 2",
         ["note 1 0 1/4 60", "note 1 1/4 1/4 62", "rest 1 1/2 1/2", "note 2 0 1/4 64", "note 2 1/4 1/2 65"]),
        ("reset, tempo 5, meter 5 6, 60 100 0 0, 60",
         "refused: four console lines (a tempo too slow, no such meter, a note of no length, a lone number), "
         "and nothing changes",
         ["console 4"]),
    ])

GROUPS = [HEARING, WRITING, CHANGES]

PRINTED = ("the console shows each written note and rest: 'note 1 1 4 1 8 64 100' is an E (64) at 1/4 of bar 1, "
           "an eighth (1/8) long, at velocity 100, and 'rest 1 3 8 1 8' an eighth rest at 3/8.")


def rules_canvas(parent, group, at):
    """The subpatch of one group: its rules on the left, each with its why,
    and its examples on the right, to click into a [quirnel_scribe] of its
    own whose written notes and rests are printed"""
    cv = parent.subpatch(group["name"], window=(60, 40, 1000, 700), at=at)
    say(cv, 20, 12, group["title"], 130)
    LW, RX, RW = 96, 720, 72       # the rules' width in characters; the examples' column
    y = 40
    for head, what, why in group["rules"]:
        say(cv, 20, y, head, 40)
        y = say(cv, 20, y + 18, what, LW) + 2
        y = say(cv, 20, y, f"Why: {why}", LW) + 12
    bottom = y
    snd = f"$0-{group['name'][0]}"     # short: the comment beside its send
    ey = say(cv, RX, 40, f"try it (into [quirnel_scribe {group['args']}] below, each example begins with reset: "
             "a new score):", RW) + 8
    for msg, says, _ in group["examples"]:
        m = cv.msg(msg, width=RW - 2, at=(RX, ey))
        ey += msg_h(msg, RW - 2) + 4
        cv.obj(f"s {snd}", m, at=(RX, ey))
        ey = max(ey + 20, say(cv, RX + 56, ey, says, RW - 8)) + 8
    scribe = cv.obj(f"quirnel_scribe {group['args']}", cv.obj(f"r {snd}", at=(RX, ey + 4)), at=(RX, ey + 30))
    cv.obj(f"print {group['name']}", scribe[3], at=(RX + 170, ey + 60))
    cv.window[2] = RX + RW * CH + 20
    cv.window[3] = max(bottom, say(cv, RX, ey + 90, PRINTED, RW)) + 20
    return cv


# ------------------------------------------------------------ the help patches' own
# The phrases on the face of the two help patches, with what they write.
PHRASE = ("reset, 60 100 0 470, 62 100 498 480, 64 100 1004 230, 65 100 1247 235, 67 100 1503 700, "
          "65 100 2246 230, 64 100 2497 950, flush")
PHRASE_WRITES = ["note 1 0 1/4 60", "note 1 1/4 1/4 62", "note 1 1/2 1/8 64", "note 1 5/8 1/8 65",
                 "note 1 3/4 3/8 67", "note 2 1/8 1/8 65", "note 2 1/4 1/2 64"]
CHORD = ("reset, 60 100 0 450, 64 90 14 450, 67 80 29 450, 62 100 500 200, 64 100 1000 450, 60 100 1500 160, "
         "62 100 1667 160, 64 100 1833 160, 65 100 2000 900, flush")
CHORD_WRITES = ["note 1 0 1/4 60", "note 1 0 1/4 64", "note 1 0 1/4 67", "note 1 1/4 1/8 62", "rest 1 3/8 1/8",
                "note 1 1/2 1/4 64", "note 1 3/4 1/12 60", "note 1 5/6 1/12 62", "note 1 11/12 1/12 64",
                "note 2 0 1/2 65"]
SIXEIGHT = ("reset, meter 6 8, 60 100 0 470, 62 90 505 220, 64 100 748 480, 65 90 1255 220, 67 100 1502 700, "
            "65 90 2249 700, 64 100 3005 1350, flush")
SIXEIGHT_WRITES = ["note 1 0 1/4 60", "note 1 1/4 1/8 62", "note 1 3/8 1/4 64", "note 1 5/8 1/8 65",
                   "note 2 0 3/8 67", "note 2 3/8 3/8 65", "note 3 0 3/4 64"]
PICKUP = ("reset, meter 3 4, pickup 1 4, 67 90 0 330, 67 80 372 110, 69 100 508 450, 67 90 1003 440, "
          "72 100 1497 460, 71 100 2010 950, flush")
PICKUP_WRITES = ["note 0 1/2 3/16 67", "note 0 11/16 1/16 67", "note 1 0 1/4 69", "note 1 1/4 1/4 67",
                 "note 1 1/2 1/4 72", "note 2 0 1/2 71"]

SCRIBE_HELP = dict(args="120 4 4", examples=[
    (PHRASE, "a phrase in 4/4 at 120, played a little off the beat: quarter, quarter, two eighths, a dotted "
             "quarter tied over the bar line, an eighth, a half note", PHRASE_WRITES),
    (CHORD, "a chord spread over 30 ms, an eighth and an eighth rest (the key let go early), a quarter, "
            "three eighth triplets, a half note", CHORD_WRITES),
    (SIXEIGHT, "6/8, two dotted-quarter beats a bar: quarter and eighth twice, two dotted quarters, "
               "a dotted half", SIXEIGHT_WRITES),
    (PICKUP, "3/4 with a pickup of a quarter (bar 0): a dotted eighth and a sixteenth, then three quarters "
             "and a half note", PICKUP_WRITES),
])

TRANSCRIBE_HELP = dict(args="120 4 4 2", examples=[
    (PHRASE, "quarter, quarter, two eighths, a dotted quarter tied over the bar line, an eighth and a half "
             "note, played a little off the beat", PHRASE_WRITES),
    (CHORD, "a chord spread over 30 ms, an eighth and an eighth rest, a quarter, three eighth triplets and a "
            "half note", CHORD_WRITES),
    (PICKUP, "3/4 with a pickup: a dotted eighth and a sixteenth in bar 0, three quarters, a half note",
     PICKUP_WRITES),
])
