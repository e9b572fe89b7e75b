#!/usr/bin/python3
"""Writes the patch that plays one scenario case in the real host
(scenario.cpp starts it once a case), from lines on stdin:

    class CLS ARGS...     the object under test and its creation arguments
    outlet NAME           one a line, in the object's outlet order
    wait MS               the messages after it come MS later (a new run)
    send MESSAGE          a message to the object's left inlet

    scenario_patch.py OUT.pd

The object is created by a message to the canvas once the patch has
loaded, so that its creation lines (and the banner) come in the trace in
their true place and its arguments may be special floats: those, written
inf, -inf and nan, are made by the patch's own arithmetic (1e39 times
1e300: infinite in Pd, where 1e39 is already, and in Pd64, whose doubles
hold 1e39) and reach each run as $1, $2 and $3. Every outlet
prints under its name; after the last run "qtest: bang" marks the end and
Pd quits."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import pdpatch  # noqa: E402

SPECIAL = {"inf": "$1", "-inf": "$2", "nan": "$3"}


def atoms(text):
    return " ".join(SPECIAL.get(t, t) for t in text.split())


def read_spec(lines):
    """(class and arguments, outlets, runs of (wait ms, [messages]))"""
    made, outlets, runs = "", [], [("0", [])]
    for line in lines:
        word, _, rest = line.rstrip("\n").partition(" ")
        if word == "class":
            made = atoms(rest)
        elif word == "outlet":
            outlets.append(rest)
        elif word == "wait":
            runs.append((rest, []))
        elif word == "send":
            runs[-1][1].append(atoms(rest))
    return made, outlets, runs


def scenario_patch(made, outlets, runs):
    top = pdpatch.Canvas((0, 50, 900, 700), font=10)
    into = top.obj("r qtest_in")
    prints = [top.obj("print " + name) for name in outlets]
    top.obj("print qtest", top.obj("r qtest_end"))
    top.column()
    huge = top.obj("t f f f", top.obj("* 1e+300", top.msg("1e+39", top.obj("loadbang"))))
    specials = top.obj("pack f f f", huge[0], top.obj("* -1", huge[1]), top.obj("* 0", huge[2]))
    # each run is sent by the one before once its last message is out, after
    # its wait, with the special floats appended
    first = top.msg("", specials)
    texts, boxes = [], [first]
    for r, (wait, _) in enumerate(runs[1:], 1):
        top.column()
        later = top.obj(f"delay {wait}", top.obj(f"r qtest_run{r}"))
        boxes.append(top.msg("", top.obj("list append", later, specials)))
    for r, (_, messages) in enumerate(runs):
        text = "".join(f"; qtest_in {m} " for m in messages)
        text += f"; qtest_run{r + 1} bang" if r + 1 < len(runs) else "; qtest_end bang; pd quit"
        texts.append(text)
    # the object made by the first run's message is the patch's next box
    made_at = len(top.boxes)
    create = f"; pd-case.pd obj 10 100 {made}; pd-case.pd connect {into.index} 0 {made_at} 0"
    create += "".join(f"; pd-case.pd connect {made_at} {n} {p.index} 0" for n, p in enumerate(prints))
    texts[0] = create + " " + texts[0]
    for box, text in zip(boxes, texts):
        box.text = text
    return top.layout()


def main():
    scenario_patch(*read_spec(sys.stdin)).save(sys.argv[1])


if __name__ == "__main__":
    main()
