"""The patch library's own tests: its escape both ways, a written patch
read back, the layout pass."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pdpatch  # noqa: E402
from pdpatch.layout import overlaps  # noqa: E402


class Escape(unittest.TestCase):
    # typed text, the atoms Pd saves
    CASES = [
        ("r $0-in", "r \\$0-in"),
        ("s qs$0-cin", "s qs\\$0-cin"),
        ("coords 0 -1 1 1 $1 $2 2 0 0", "coords 0 -1 1 1 \\$1 \\$2 2 0 0"),
        ("read play.txt, bang", "read play.txt \\, bang"),
        ("line 0, auto", "line 0 \\, auto"),
        ("; pd dsp 1", "\\; pd dsp 1"),
        ("; pd open $1 $2", "\\; pd open \\$1 \\$2"),
        ("obj 10 10 r qs1-cin, connect 0 0 1 0", "obj 10 10 r qs1-cin \\, connect 0 0 1 0"),
        ("text define -k \\$0-tune", "text define -k \\$0-tune"),
        ("bng 19 250 50 0 empty empty play\\ again 24 10", "bng 19 250 50 0 empty empty play\\ again 24 10"),
        ("write FILE, key N, page N/prev/next/last, end", "write FILE \\, key N \\, page N/prev/next/last \\, end"),
        ("set 0 60 100; 250 60 0;", "set 0 60 100 \\; 250 60 0 \\;"),
        ("$1 15", "\\$1 15"),
        ("", ""),
    ]

    def test_typed_to_file_and_back(self):
        for typed, saved in self.CASES:
            with self.subTest(typed=typed):
                self.assertEqual(pdpatch.escape(typed), saved)
                # the inverse shows a pre-escaped dollar as the plain one
                self.assertEqual(pdpatch.unescape(saved), typed.replace("\\$", "$"))
                self.assertEqual(pdpatch.escape(pdpatch.unescape(saved)), saved)

    def test_escaping_twice_changes_nothing(self):
        for typed, saved in self.CASES:
            self.assertEqual(pdpatch.escape(saved), saved)

    def test_stray_separators_become_atoms(self):
        self.assertEqual(pdpatch.escape("a,b;c"), "a \\, b \\; c")
        self.assertEqual(pdpatch.escape("  spaced   out  "), "spaced out")


def small_patch():
    top = pdpatch.Canvas((60, 40, 600, 400))
    go = top.obj("loadbang")
    read = top.msg("read $1-play.txt, bang", go)
    q = top.obj("qlist", read)
    top.obj("print end", q[1])
    inner = top.subpatch("inner $0", q)
    a = inner.obj("inlet")
    b = inner.obj("inlet~")
    inner.obj("outlet", a)
    inner.obj("outlet~", b)
    inner.graph(120, 40)
    top.obj("print out", inner[0])
    top.text("what it plays: each line a wait, then a message, and the end (commas, semicolons; $0)", width=40)
    top.obj("tgl 19 0 empty empty keyboard 24 10 0 12 #fcfcfc #000000 #000000 0 1")
    tune = top.obj("text define -k $0-tune", at=(400, 300))
    tune.keep("set 30 60 100; 250 60 0;")
    top.obj("unpack f f", None, [go, q], width=20)
    return top


class ReadBack(unittest.TestCase):
    def test_written_patch_reads_back_equal(self):
        top = small_patch().layout()
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "p.pd")
            top.save(path)
            back = pdpatch.read(path)
        self.assertEqual(back.dumps(), top.dumps())
        for a, b in zip(top.canvases(), back.canvases()):
            self.assertEqual(a.name, b.name)
            self.assertEqual(a.window, b.window)
            self.assertEqual([(x.kind, x.text, x.width, x.place, x.size()) for x in a.boxes],
                             [(x.kind, x.text, x.width, x.place, x.size()) for x in b.boxes])
            self.assertEqual([(s.index, o, d.index, i) for s, o, d, i in a.connections],
                             [(s.index, o, d.index, i) for s, o, d, i in b.connections])
        inner = back.find("inner $0")
        self.assertTrue(inner.graph_on_parent)
        self.assertEqual(inner.box.size(), (120, 40))
        self.assertEqual(back.boxes[-2].kept, ["set 30 60 100 \\; 250 60 0 \\;"])

    def test_inputs_wire_inlets_by_index(self):
        top = small_patch()
        wires = [(s.text, o, d.text, i) for s, o, d, i in top.connections]
        self.assertIn(("qlist", 1, "print end", 0), wires)
        self.assertIn(("pd inner $0", 0, "print out", 0), wires)
        self.assertIn(("loadbang", 0, "unpack f f", 1), wires)
        self.assertIn(("qlist", 0, "unpack f f", 1), wires)

    def test_sizes_as_pd_draws_them(self):
        c = pdpatch.Canvas()
        cases = [
            (c.obj("print go", at=(0, 0)), (8 * 7 + 6, 19)),
            (c.msg("bang", at=(0, 0)), (4 * 7 + 10, 19)),
            (c.msg("x " * 40, width=20, at=(0, 0)), (20 * 7 + 10, 4 * 15 + 4)),
            (c.text("two words", at=(0, 0)), (9 * 7, 16)),
            (c.msg("; pd dsp 1", at=(0, 0)), (8 * 7 + 10, 2 * 15 + 4)),   # a line after the ;
            (c.obj("cnv 1 980 1 empty empty empty 8 12 0 13 #000000 #000000 0", at=(0, 0)), (980, 1)),
            (c.atom("floatatom", "5 0 0 0 - - -", at=(0, 0)), (5 * 7 + 4, 19)),
        ]
        for box, size in cases:
            with self.subTest(text=box.text):
                self.assertEqual(box.size(), size)

    def test_reads_the_tracked_patches(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        for rel in ("abstractions/quirnel_score.pd", "demo/quirnel_live.pd", "help/quirnel_counter-help.pd"):
            with self.subTest(patch=rel):
                path = os.path.join(root, rel)
                top = pdpatch.read(path)
                with open(path) as f:
                    text = f.read()
                self.assertEqual(sum(1 for _ in top.canvases()), text.count("#N canvas"))
                self.assertEqual(sum(len(c.connections) for c in top.canvases()), text.count("#X connect"))


class Layout(unittest.TestCase):
    def test_keeps_hand_placed_boxes_and_leaves_no_overlap(self):
        top = small_patch()
        tune = top.boxes[-2]
        hand = top.obj("r $0-hand", at=(20, 60))
        for k in range(60):
            top.obj(f"list prepend {k}")
        top.layout()
        self.assertEqual(hand.place, (20, 60))
        self.assertEqual(tune.place, (400, 300))
        for c in top.canvases():
            self.assertEqual(overlaps(c), [])
        self.assertLessEqual(top.window[3], pdpatch.MAX_WINDOW[1])
        self.assertLessEqual(top.window[2], pdpatch.MAX_WINDOW[0])

    def test_fanned_wires_run_through_no_box(self):
        c = pdpatch.Canvas()
        steps = c.obj("t b b b", c.obj("r go"))
        for k in (2, 1, 0):
            c.obj("s done", c.obj("list trim", c.obj(f"list prepend {k}", steps[k])))
        c.obj("print all", [steps, steps[2]])
        c.layout()
        self.assertEqual(pdpatch.all_faults(c), [])

    def test_faults_name_what_is_wrong(self):
        c = pdpatch.Canvas((0, 0, 300, 200))
        top = c.obj("loadbang", at=(20, 20))
        c.obj("print in the way", at=(10, 60))
        c.obj("print end", top, at=(20, 120))
        c.obj("print far", at=(280, 20))
        c.window[3] = 800
        found = pdpatch.faults(c)
        self.assertEqual(len(found), 3, found)
        self.assertIn("more than 1280 x 720", found[0])
        self.assertIn('box "print far" at 280 20 to 349 39 stands past the window\'s edge', found[1])
        self.assertIn('the wire from box "loadbang" to box "print end" crosses box "print in the way"', found[2])

    def test_columns_in_the_order_made(self):
        c = pdpatch.Canvas()
        first = c.obj("loadbang")
        c.column()
        second = c.obj("print a")
        c.layout()
        self.assertLess(first.x, second.x)
        self.assertEqual(first.y, second.y)

    def test_inlets_keep_their_order(self):
        c = pdpatch.Canvas()
        ins = [c.obj("inlet"), c.obj("inlet~"), c.obj("inlet")]
        outs = [c.obj("outlet"), c.obj("outlet")]
        c.layout()
        for ports in (ins, outs):
            xs = [b.x for b in ports]
            self.assertEqual(xs, sorted(set(xs)))

    def test_unplaced_box_refuses_to_be_written(self):
        c = pdpatch.Canvas()
        c.obj("loadbang")
        with self.assertRaises(ValueError):
            c.dumps()


if __name__ == "__main__":
    unittest.main()
