#!/usr/bin/python3
"""The case syntax's own faults: a case that names an inlet or a section
its runner does not have must not be played (a misspelt "pitch:" would
send the pitch to the left inlet and the case might still pass); the
console's error lines are compared in order, Pd's "error: " aside."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import case_file  # noqa: E402

KINDS = ("drawn", "console")


def read(text):
    with tempfile.NamedTemporaryFile("w", suffix=".case", delete=False) as f:
        f.write(text)
    try:
        return case_file.read(f.name, ("pitch",), KINDS)
    finally:
        os.remove(f.name)


class Syntax(unittest.TestCase):
    def test_moments_inlets_and_sections(self):
        c = read("# a chord\nargs 4 4\nat 0 pitch: 60\nat 0 0\nat 250 tempo 90\nat 0 chord\n"
                 "expect drawn\nstaff 8 80 744\n# drawn later\n\nbar 98 80\nexpect console\nerror: x\n")
        self.assertEqual("4 4", c.args)
        self.assertEqual([(0, [("pitch", "60"), (None, "0"), (None, "chord")]),
                          (250, [(None, "tempo 90")])], c.moments())
        self.assertEqual({"drawn": ["staff 8 80 744", "bar 98 80"], "console": ["error: x"]}, c.expect)

    def test_refused(self):
        for text in ("at 0 pich: 60\nexpect drawn\n",      # an inlet the runner has not
                     "at 0 bang\nexpect music\n",         # a section it does not compare
                     "at 0 bang\n",                        # nothing expected
                     "> bang\nexpect drawn\n",             # not a line of the syntax
                     "at 0\nexpect drawn\n"):              # a moment without a message
            with self.subTest(text=text), self.assertRaises(case_file.CaseError):
                read(text)

    def test_console(self):
        c = read("at 0 bang\nexpect console\nerror: a: no\nb: no\n")
        said = ["print: 1", "error: a: no", "error: b: no"]
        self.assertTrue(case_file.compare(c, {}, said))
        self.assertFalse(case_file.compare(c, {}, said[:2]))              # one missing
        self.assertFalse(case_file.compare(c, {}, [said[0], said[2], said[1]]))   # out of order
        self.assertFalse(case_file.compare(c, {}, said + ["a: couldn't create"]))  # one more
        bare = read("at 0 bang\nexpect drawn\n")
        self.assertFalse(case_file.compare(bare, {"drawn": []}, ["error: a: no"]))


if __name__ == "__main__":
    unittest.main()
