#!/usr/bin/python3
"""Writes abstractions/quirnel_transcribe.pd: a thin patch around
[quirnel_scribe], which makes every musical decision, and [quirnel_score],
which draws what it writes. Run: scripts/patchgen/quirnel_transcribe.py"""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdgen import Canvas  # noqa: E402


def build():
    # the page (graph on parent, 0..780 x 0..500) holds only the score view;
    # the scribe and its wiring sit under it
    top = Canvas(None, 80, 40, 1000, 800)
    sc = top.obj(10, 10, "quirnel_score")
    i0 = top.obj(20, 560, "inlet")
    top.text(80, 560, "notes: 'pitch velocity' or 'pitch velocity onset-ms length-ms' - settings: tempo meter pickup plimit dlimit chordwin restmin - and start flush reset", 80)
    # the abstraction's own arguments reach the scribe once loaded
    lb = top.obj(620, 620, "loadbang")
    am = top.msg(620, 650, "args")
    pc = top.obj(620, 680, "pdcontrol")
    lp = top.obj(620, 710, "list prepend args")
    lt = top.obj(620, 740, "list trim")
    top.chain(lb, am, pc, lp, lt)
    sb = top.obj(20, 650, "quirnel_scribe")
    top.c(i0, 0, sb)
    top.c(lt, 0, sb)
    # counter messages into the left inlet, each note's pitch into the right:
    # the wires climb the page's margins
    top.c(sb, 0, sc, 0)
    top.c(sb, 1, sc, 1)
    o0 = top.obj(20, 740, "outlet")
    top.c(sc, 0, o0)
    o1 = top.obj(200, 740, "outlet")
    top.c(sb, 2, o1)
    o2 = top.obj(380, 740, "outlet")
    top.c(sb, 3, o2)
    top.text(20, 520, "the score view draws on the page above: this abstraction shows it where it is placed (graph on parent)", 60)
    top.text(20, 700, "score stream", 12)
    top.text(200, 700, "bar number", 12)
    top.text(380, 700, "written notes", 14)
    top.items.append(("line", "#X coords 0 -1 1 1 780 500 2 0 0;"))
    return top


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "abstractions", "quirnel_transcribe.pd")
    build().save(out)
