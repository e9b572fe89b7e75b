#!/usr/bin/python3
"""The benchmark's own parts: the truth it reads from ABC, the tunes it
makes, the performances it plays, the files it writes and reads, and how
it scores. A fault here would make every figure wrong, so each is checked
against music worked out by hand."""
import os, sys, tempfile, unittest
from fractions import Fraction as F

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "pdplay"))
import abctunes, bench, gentunes, midifile, musicxml, score_stream  # noqa: E402
from perform import Condition, Performance, exact, FIRST_BAR_MS, STYLES  # noqa: E402
from tunes import Bar, Note, Tune  # noqa: E402


def piece(dur, rhy, tie=0, tup=0):
    """the lines of one note piece as the score counter sends them"""
    return [f"tuple {tup}", f"tie {tie}", f"dur {dur}", f"rhy {rhy}", "off 0"]


class ScoreStreamChords(unittest.TestCase):
    # a half note, then a chord of three keys, a dotted quarter tied over
    # the bar line to an eighth, then a quarter
    OLD = (piece(4, 8) + piece(3, 8, tie=1) + ["slave"] * 2 + ["bar 0"]
           + piece(1, 8) + piece(2, 8))
    NEW = (piece(4, 8) + piece(3, 8, tie=1) + ["slave"] * 2 + ["bar 0"]
           + piece(1, 8) + ["slave"] * 2 + piece(2, 8))

    def test_a_chord_after_every_piece_reads_as_one(self):
        old, new = score_stream.text(self.OLD), score_stream.text(self.NEW)
        self.assertEqual(old, ["1 0 note 1/2", "1 1/2 note 1/2", "1 1/2 chord 1/2",
                               "1 1/2 chord 1/2", "2 1/8 note 1/4"])
        self.assertEqual(new, old)

    def test_pieces(self):
        ev = score_stream.notes(self.NEW)
        self.assertEqual([e.pieces for e in ev], [[F(1, 2)], [F(3, 8), F(1, 8)],
                                                  [F(3, 8), F(1, 8)], [F(3, 8), F(1, 8)],
                                                  [F(1, 4)]])

    def test_a_chord_after_a_new_note_still_counts(self):
        # a tied note, then a new chord: its keys are new notes
        lines = piece(2, 4, tie=1) + piece(2, 4) + piece(2, 4) + ["slave"]
        self.assertEqual(score_stream.text(lines),
                         ["1 0 note 1", "1 1 note 1/2", "1 1 chord 1/2"])


ABC = """X:1
T:test
M:3/4
L:1/8
K:G
D | G2 A2 B2- | B2 [GB]2 z2 | c6 |[M:2/4] d2 e2 | f2 g2- | g4 |]
"""
# a repeat whose last bar and the upbeat after the repeat sign make one bar
REPEAT = """X:2
T:repeat
M:6/8
L:1/8
K:D
|: A | d2d f2f | e3 c2 :|
"""


def read(text):
    with tempfile.TemporaryDirectory() as tmp:
        return abctunes.truth("t", text, tmp, "abc")


class AbcTruth(unittest.TestCase):
    def test_bars_pickup_and_meter_change(self):
        t, why = read(ABC)
        self.assertIsNone(why)
        self.assertEqual([(b.start, b.length, b.num, b.den) for b in t.bars], [
            (0, F(1, 8), 3, 4), (F(1, 8), F(3, 4), 3, 4), (F(7, 8), F(3, 4), 3, 4),
            (F(13, 8), F(3, 4), 3, 4), (F(19, 8), F(1, 2), 2, 4), (F(23, 8), F(1, 2), 2, 4),
            (F(27, 8), F(1, 2), 2, 4)])
        self.assertEqual(t.pickup, F(1, 8))
        self.assertEqual(t.meter_changes(), [4])

    def test_ties_give_pieces_and_a_rest_keeps_the_bar(self):
        t, _ = read(ABC)
        got = [(t.where(n), n.pitch, n.value, n.pieces) for n in t.notes]
        self.assertEqual(got, [
            ((1, 0), 62, F(1, 8), (F(1, 8),)),
            ((2, 0), 67, F(1, 4), (F(1, 4),)),
            ((2, F(1, 4)), 69, F(1, 4), (F(1, 4),)),
            ((2, F(1, 2)), 71, F(1, 2), (F(1, 4), F(1, 4))),   # B2- | B2
            ((3, F(1, 4)), 67, F(1, 4), (F(1, 4),)),          # the chord [GB]
            ((3, F(1, 4)), 71, F(1, 4), (F(1, 4),)),
            ((4, 0), 72, F(3, 4), (F(3, 4),)),                # after the rest z2
            ((5, 0), 74, F(1, 4), (F(1, 4),)),
            ((5, F(1, 4)), 76, F(1, 4), (F(1, 4),)),
            ((6, 0), 78, F(1, 4), (F(1, 4),)),
            ((6, F(1, 4)), 79, F(3, 4), (F(1, 4), F(1, 2))),  # g2- | g4
        ])

    def test_a_repeat_joins_its_last_bar_and_the_upbeat(self):
        t, why = read(REPEAT)
        self.assertIsNone(why)
        self.assertEqual([(b.start, b.length) for b in t.bars], [
            (0, F(1, 8)), (F(1, 8), F(3, 4)), (F(7, 8), F(3, 4)), (F(13, 8), F(3, 4)),
            (F(19, 8), F(5, 8))])
        a = [t.where(n) for n in t.notes if n.pitch == 69]
        self.assertEqual(a, [(1, 0), (3, F(5, 8))])

    def test_free_bars_are_left_out(self):
        tune, why = read("X:1\nT:f\nM:4/4\nL:1/8\nK:C\nCDEF GABc d | cBAG FEDC | CDEF GABc | C8 |]\n")
        self.assertIsNone(tune)
        self.assertIn("meter", why)


class Generated(unittest.TestCase):
    def test_every_tune_is_written_as_an_engraver_writes_it(self):
        seen = set()
        for seed in range(1, 6):
            for t in gentunes.tunes(24, seed):
                self.assertIsNone(t.check(), t.name)
                for f in t.families():
                    seen |= f
                if t.pickup:
                    seen.add("pickup")
                for n in t.notes:
                    seen.add(n.value)
        for want in ["long", "dotted", "tied over bar", "before rest", "triplet",
                     "chord note", "after meter change", "last note", "pickup",
                     F(1, 32), F(1, 12), F(1, 24), F(1)]:
            self.assertIn(want, seen)

    def test_a_draw_is_the_same_each_time(self):
        a, b = gentunes.tune(3, 7), gentunes.tune(3, 7)
        self.assertEqual([(n.onset, n.value, n.pitch, n.pieces) for n in a.notes],
                         [(n.onset, n.value, n.pitch, n.pieces) for n in b.notes])


def small_tune():
    bars = [Bar(F(0), F(1, 4), 4, 4), Bar(F(1, 4), F(1), 4, 4), Bar(F(5, 4), F(3, 8), 3, 8)]
    notes = [Note(F(0), F(1, 4), 67), Note(F(1, 4), F(1, 2), 60), Note(F(1, 4), F(1, 2), 64),
             Note(F(3, 4), F(1, 4), 62), Note(F(1), F(1, 2), 65, [F(1, 4), F(1, 4)]),
             Note(F(3, 2), F(1, 8), 64)]
    return Tune("small", "gen", bars, notes)


class Performing(unittest.TestCase):
    def test_exact_is_exact(self):
        t = small_tune()
        p = Performance(t, 120, exact(), 1)
        quarter = 500.0
        presses = [(ms, pitch) for ms, pitch, v in p.keys if v]
        for (ms, pitch), i in zip(presses, p.played):
            self.assertAlmostEqual(ms, FIRST_BAR_MS + float(t.notes[i].onset) * 4 * quarter)
            self.assertEqual(pitch, t.notes[i].pitch)
        msgs = dict((m, ms) for ms, m in p.messages)
        self.assertEqual(msgs["pickup 1 4"], FIRST_BAR_MS - 500)
        self.assertEqual(msgs["start"], FIRST_BAR_MS)
        self.assertAlmostEqual(msgs["meter 3 8"], FIRST_BAR_MS + 1.25 * 4 * quarter)

    def test_keys_are_held_as_the_phrase_says(self):
        t = small_tune()
        for style, (lo, hi) in STYLES.items():
            p = Performance(t, 90, Condition(style, 0, 0, 0, 0, [style]), 3)
            held, down = {}, {}
            for ms, pitch, v in p.keys:
                if v:
                    self.assertNotIn(pitch, down, "a key pressed while held")
                    down[pitch] = ms
                else:
                    held.setdefault(pitch, []).append(ms - down.pop(pitch))
            for n in t.notes[:-1]:
                if n.pitch in (64,):
                    continue        # pressed twice
                length = float(n.value) * 4 * 60000 / 90
                h = held[n.pitch][0]
                self.assertGreaterEqual(h, lo * length - 1e-6, style)
                self.assertLessEqual(h, hi * length + 1e-6, style)

    def test_the_sequencers_file_puts_the_pickup_at_the_end_of_bar_0(self):
        t = small_tune()
        p = Performance(t, 120, exact(), 1)
        events, meters, lead = p.midi()
        self.assertEqual(lead, F(3, 4))
        self.assertEqual(meters, [(0, 4, 4), (F(3, 4) + F(5, 4), 3, 8)])
        self.assertAlmostEqual(min(e[0] for e in events), 3 * 500.0)


XML = """<?xml version="1.0"?>
<score-partwise><part id="P1">
<measure number="1"><attributes><divisions>4</divisions><time><beats>3</beats><beat-type>4</beat-type></time></attributes>
<note><rest/><duration>8</duration></note>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><tie type="start"/></note>
<note><chord/><pitch><step>E</step><alter>-1</alter><octave>4</octave></pitch><duration>4</duration><tie type="start"/></note>
</measure>
<measure number="2"><attributes><time><beats>2</beats><beat-type>4</beat-type></time></attributes>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration><tie type="stop"/></note>
<note><chord/><pitch><step>E</step><alter>-1</alter><octave>4</octave></pitch><duration>2</duration><tie type="stop"/></note>
<note><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration></note>
<backup><duration>3</duration></backup>
<note><pitch><step>A</step><octave>3</octave></pitch><duration>6</duration></note>
</measure></part></score-partwise>
"""


class Files(unittest.TestCase):
    def test_musicxml(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "s.musicxml")
            with open(path, "w") as f:
                f.write(XML)
            s = musicxml.read(path)
        self.assertEqual(s["notes"], [
            (60, 1, F(1, 2), F(3, 8), (F(1, 4), F(1, 8))),
            (63, 1, F(1, 2), F(3, 8), (F(1, 4), F(1, 8))),
            (57, 2, F(0), F(3, 8), (F(3, 8),)),
            (67, 2, F(1, 8), F(1, 16), (F(1, 16),)),
        ])
        self.assertEqual([(b[1], b[2]) for b in s["bars"]], [(3, 4), (2, 4)])

    def test_midi_round_trip(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "p.mid")
            midifile.write(path, [(0, 60, 90), (250, 60, 0), (500, 62, 80), (1000, 62, 0)],
                           120, [(0, 3, 4), (F(3, 4), 6, 8)])
            r = midifile.read(path)
        q = r["division"]
        self.assertEqual(r["notes"], [(0, q // 2, 60), (q, 2 * q, 62)])
        self.assertEqual(r["meters"], [(0, 3, 4), (3 * q, 6, 8)])


class Scoring(unittest.TestCase):
    TRUTH = [(60, 1, F(0), F(1, 4), (F(1, 4),), {"long"}),
             (62, 1, F(1, 4), F(1, 2), (F(1, 2),), set()),
             (64, 1, F(3, 4), F(1, 2), (F(1, 4), F(1, 4)), {"tied over bar"}),
             (65, 2, F(1, 4), F(1, 4), (F(1, 4),), {"last note"})]

    def score(self, got):
        return bench.score(self.TRUTH, got)

    def test_cases(self):
        right = [t[:5] for t in self.TRUTH]
        cases = [
            ("all right", right, (4, 4, 4, 2)),
            ("one value short", [right[0], (62, 1, F(1, 4), F(3, 8), (F(3, 8),))] + right[2:],
             (3, 3, 4, 1)),
            ("pieces joined", right[:2] + [(64, 1, F(3, 4), F(1, 2), (F(1, 2),))] + right[3:],
             (4, 3, 4, 2)),
            ("a note left out", [right[0]] + right[2:], (3, 3, 3, 1)),
            ("a bar late", [(p, b + 1, pl, v, ps) for p, b, pl, v, ps in right], (4, 4, 0, 0)),
            ("nothing written", [], (0, 0, 0, 0)),
        ]
        for what, got, (v, pc, pl, bars) in cases:
            c = self.score(got)
            self.assertEqual((c["value"], c["pieces"], c["place"], c["bars"]), (v, pc, pl, bars), what)
            self.assertEqual(c["bars_n"], 2)

    def test_families_count_value_and_place(self):
        right = [t[:5] for t in self.TRUTH]
        got = right[:3] + [(65, 2, F(1, 8), F(1, 4), (F(1, 4),))]
        c = self.score(got)
        self.assertEqual(c["last note"], [1, 0])
        self.assertEqual(c["tied over bar"], [1, 1])


if __name__ == "__main__":
    unittest.main()
