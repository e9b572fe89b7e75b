#!/usr/bin/python3
"""Writes abstractions/quirnel_transcribe.pd: a thin patch around
[quirnel_scribe], which makes every musical decision, and [quirnel_score],
which draws what it writes. Run: scripts/patchgen/quirnel_transcribe.py"""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdgen import Canvas, holder_folder_write  # noqa: E402


def write_key():
    """write FILE and key N for the score view. The view names a file from
    the folder of the patch that holds it, here this abstraction: so the
    folder of the patch that holds this one goes after the name (write FILE
    FOLDER), and a file lands beside the patch the user saved. A write with
    its folder, or without a name, goes on as it is."""
    cv = Canvas("write-key", 100, 100, 560, 360)
    iw = cv.obj(20, 20, "inlet")
    ik = cv.obj(400, 20, "inlet")
    ss = cv.obj(20, 330, "s $0-score")
    holder_folder_write(cv.obj, cv.msg, cv.c, 20, 60, iw, ss)
    lk = cv.obj(400, 60, "list prepend key")
    kt = cv.obj(400, 90, "list trim")
    cv.chain(ik, lk, kt)
    cv.c(kt, 0, ss)
    return cv


def build():
    # the page (graph on parent, 0..780 x 0..500) holds only the score view;
    # its feeds come by name (the left one climbing the page's margin, the
    # right one from beside the page), the scribe and its wiring sit under
    # the page so that no wire crosses a box or a comment
    top = Canvas(None, 80, 40, 1000, 840)
    sc = top.obj(10, 10, "quirnel_score -size 760 480")
    rs = top.obj(2, 520, "r $0-score")
    rp = top.obj(800, 0, "r $0-pitch")
    top.c(rs, 0, sc, 0)
    top.c(rp, 0, sc, 1)
    o0 = top.obj(120, 520, "outlet")
    top.c(sc, 0, o0)
    top.text(170, 520, "score stream", 12)
    top.text(300, 520, "the score view draws on the page above: this abstraction shows it where it is placed (graph on parent)", 60)
    i0 = top.obj(20, 555, "inlet")
    top.text(80, 555, "notes: 'pitch velocity' or 'pitch velocity onset-ms length-ms' - settings: tempo meter pickup plimit dlimit chordwin restmin - start flush reset - write FILE, key N, page N/prev/next/last, end", 110)
    # the abstraction's own arguments reach the scribe once loaded
    lb = top.obj(520, 595, "loadbang")
    am = top.msg(520, 619, "args")
    pc = top.obj(520, 643, "pdcontrol")
    lp = top.obj(520, 667, "list prepend args")
    lt = top.obj(520, 691, "list trim")
    top.chain(lb, am, pc, lp, lt)
    sb = top.obj(20, 740, "quirnel_scribe")
    # write, key, page and end are the score view's: the rest is the scribe's
    rw = top.obj(20, 600, "route write key page end")
    top.c(i0, 0, rw)
    top.c(rw, 4, sb)
    wk = top.sub(20, 640, write_key())
    top.c(rw, 0, wk, 0)
    top.c(rw, 1, wk, 1)
    pg = top.obj(200, 640, "list prepend page")
    top.c(rw, 2, pg)
    pt = top.obj(200, 665, "list trim")
    top.c(pg, 0, pt)
    top.c(pt, 0, top.obj(200, 690, "s $0-score"))
    en = top.msg(340, 640, "end")
    top.c(rw, 3, en)
    top.c(en, 0, top.obj(340, 670, "s $0-score"))
    top.c(lt, 0, sb)
    ss = top.obj(20, 800, "s $0-score")
    sp = top.obj(160, 800, "s $0-pitch")
    top.c(sb, 0, ss)
    top.c(sb, 1, sp)
    o1 = top.obj(420, 775, "outlet")
    top.c(sb, 2, o1)
    top.text(470, 775, "bar number", 12)
    o2 = top.obj(640, 775, "outlet")
    top.c(sb, 3, o2)
    top.text(690, 775, "written notes", 14)
    top.items.append(("line", "#X coords 0 -1 1 1 780 500 2 0 0;"))
    return top


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "abstractions", "quirnel_transcribe.pd")
    build().save(out)
