#!/usr/bin/python3
"""Writes abstractions/quirnel_transcribe.pd: a thin patch around
[quirnel_scribe], which makes every musical decision, and [quirnel_score],
which draws what it writes. Run: python3 patches/quirnel_transcribe.py"""
from house import holder_folder_write, pdpatch, run, save

PAGE = (780, 500)     # the page shown on the parent: the score view and its margin


def write_key(top, route):
    """write FILE and key N for the score view. The view names a file from
    the folder of the patch that holds it, here this abstraction: so the
    folder of the patch that holds this one goes after the name (write FILE
    FOLDER), and a file lands beside the patch the user saved. A write with
    its folder, or without a name, goes on as it is."""
    cv = top.subpatch("write-key", route[0], route[1], window=(100, 100, 560, 360), at=(800, 170))
    write_in = cv.obj("inlet")
    key_in = cv.obj("inlet")
    # each path has its own send to the view, so that no wire crosses the other
    cv.obj("s $0-score", list(holder_folder_write(cv, write_in)))
    cv.obj("s $0-score", cv.obj("list trim", cv.obj("list prepend key", key_in)))
    return cv.layout()


def build():
    # the page (graph on parent) holds only the score view; its feeds come
    # by name (the left one climbing the page's margin, the right one from
    # beside the page); the scribe and its wiring stand right of the page,
    # placed so that no wire crosses a box or a comment
    top = pdpatch.Canvas((10, 40, 1270, 560))
    view = top.obj("quirnel_score -size 760 480", at=(10, 10))
    top.connect(top.obj("r $0-score", at=(2, 520)), view, 0)
    top.connect(top.obj("r $0-pitch", at=(800, 0)), view, 1)
    top.obj("outlet", view, at=(120, 520))
    top.text("score stream", width=12, at=(170, 520))
    top.text("the score view draws on the page above: this abstraction shows it where it is placed "
             "(graph on parent)", width=110, at=(300, 520))
    notes_in = top.obj("inlet", at=(800, 40))
    top.text("notes: 'pitch velocity' or 'pitch velocity onset-ms length-ms' - settings: tempo meter pickup "
             "plimit dlimit chordwin restmin - start flush reset - write FILE, key N, page N/prev/next/last, end",
             width=57, at=(860, 40))
    # write, key, page and end are the score view's: the rest is the scribe's
    route = top.obj("route write key page end", notes_in, at=(800, 120))
    write_key(top, route)
    page = top.obj("list prepend page", route[2], at=(1000, 170))
    top.obj("s $0-score", top.obj("list trim", page, at=(1000, 195)), at=(1000, 220))
    top.obj("s $0-score", top.msg("end", route[3], at=(1150, 170)), at=(1150, 200))
    # the abstraction's own arguments reach the scribe once loaded
    args = top.msg("args", top.obj("loadbang", at=(1130, 240)), at=(1130, 264))
    args = top.obj("list prepend args", top.obj("pdcontrol", args, at=(1130, 288)), at=(1130, 312))
    args = top.obj("list trim", args, at=(1130, 336))
    scribe = top.obj("quirnel_scribe", [route[4], args], at=(800, 330))
    top.obj("s $0-score", scribe, at=(800, 420))
    top.obj("s $0-pitch", scribe[1], at=(895, 420))
    top.obj("outlet", scribe[2], at=(990, 420))
    top.text("bar number", width=12, at=(990, 445))
    top.obj("outlet", scribe[3], at=(1100, 420))
    top.text("written notes", width=14, at=(1100, 445))
    top.graph(*PAGE)
    return top


def main(out_dir=None):
    return [save(build(), out_dir, "abstractions/quirnel_transcribe.pd")]


if __name__ == "__main__":
    run(main)
