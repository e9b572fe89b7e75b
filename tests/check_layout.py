#!/usr/bin/python3
"""Checks how a patch opens on a laptop, from its file alone, canvas by
canvas (the top level and every subpatch): each window is at most
1280 x 720, every box, comment and label lies inside its window, no two of
them overlap, and no wire runs through a box or a comment that it does not
join. Sizes follow Pd's font 12 (7 px a character, 15 px a line); a
subpatch that shows its page (graph on parent) stands in its parent at the
page's size, and so does an abstraction's box, the page read from the
abstraction's file in the patch's own folder or the given folders. The
patch is read, and the rules kept, by the patch library (tools/pdpatch).
  check_layout.py PATCH.pd [FOLDER...]"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import pdpatch  # noqa: E402


def main():
    path, dirs = sys.argv[1], sys.argv[2:]
    folders = [os.path.dirname(os.path.abspath(path))] + dirs
    top = pdpatch.read(path)
    name = os.path.basename(path)
    faults = pdpatch.all_faults(top, folders, name=name)
    for f in faults:
        print(f)
    print(f"{name}: {len(list(top.canvases()))} canvases, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
