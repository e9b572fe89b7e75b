#!/usr/bin/python3
"""Checks how a patch opens, from its file alone: the window is at most about
1000 x 800, every box, comment and label of the top level lies inside it, no
two of them overlap, and no wire runs through a box or a comment that it does
not join. Sizes follow Pd's font 12 (7 px a character, 15 px a line); a box
of an abstraction that shows its page (graph on parent) takes the page's size
from the abstraction's file, looked up in the given folders.
  check_layout.py PATCH.pd [FOLDER...]"""
import os, re, sys, textwrap

MAXW, MAXH = 1000, 800
CH, LINE = 7, 15


def records(path):
    text = open(path).read()
    return [r.strip() for r in re.split(r"(?<!\\);\s*\n", text) if r.strip()]


def page_of(path):
    """the graph-on-parent size of a patch file's top level, or None"""
    depth, size = 0, None
    for r in records(path):
        if r.startswith("#N canvas"):
            depth += 1
        elif r.startswith("#X restore"):
            depth -= 1
        elif r.startswith("#X coords") and depth == 1:
            a = r.split()
            if len(a) >= 9 and float(a[8]) != 0:
                size = (float(a[6]), float(a[7]))
    return size


def wrapped(body, width):
    """the lines Pd shows: a break after each semicolon, then at the width"""
    parts = [p.strip() for p in re.split(r"\\;", body)]
    n = sum(max(1, len(textwrap.wrap(p, width))) for p in parts if p) or 1
    longest = max((len(l) for p in parts for l in textwrap.wrap(p, width)), default=0)
    return n, longest


def plain(t):
    return re.sub(r" \\([,;])", r"\1", t).replace("\\$", "$")


def main():
    path, dirs = sys.argv[1], sys.argv[2:]
    recs = records(path)
    head = recs[0].split()
    W, H = float(head[4]), float(head[5])
    items, conns, faults = [], [], []   # item: (label, box rect, extra rects)
    depth, sub_gop = 0, []
    for r in recs:
        if r.startswith("#N canvas"):
            depth += 1
            sub_gop.append(None)
            continue
        if r.startswith("#X coords") and depth == 2:
            a = r.split()
            if len(a) >= 9 and float(a[8]) != 0:
                sub_gop[-1] = (float(a[6]), float(a[7]))
        if r.startswith("#X restore"):
            depth -= 1
            gop = sub_gop.pop()
            if depth == 1:
                a = r.split(None, 4)
                x, y = float(a[2]), float(a[3])
                name = a[4] if len(a) > 4 else "pd"
                w, h = gop if gop else (len(name) * CH + 6, LINE + 4)
                items.append((name, (x, y, x + w, y + h), []))
            continue
        if depth != 1:
            continue
        m = re.match(r"#X (obj|msg|text|floatatom|symbolatom|listbox) (-?\d+) (-?\d+) ?(.*)$", r, re.S)
        if m:
            kind, x, y, body = m.group(1), float(m.group(2)), float(m.group(3)), m.group(4)
            fm = re.search(r", f (\d+)$", body)
            width = int(fm.group(1)) if fm else None
            body = re.sub(r", f \d+$", "", body)
            words = re.split(r"(?<!\\)\s+", body.strip())
            cls = words[0] if words else ""
            extra = []
            if kind == "obj" and cls in ("tgl", "bng"):
                s = float(words[1])
                rect = (x, y, x + s, y + s)
                li = 5 if cls == "tgl" else 7   # the label, then its x offset
                lab, ldx = words[li].replace("\\ ", " "), float(words[li + 1])
                if lab != "empty":
                    extra.append((x + ldx, y, x + ldx + len(lab) * CH, y + s))
            elif kind in ("floatatom", "symbolatom", "listbox"):
                chars = int(words[0]) or (5 if kind == "floatatom" else 10)
                rect = (x, y, x + chars * CH + 4, y + LINE + 4)
            elif kind == "obj" and cls == "cnv":
                rect = (x, y, x + float(words[2]), y + float(words[3]))
                if words[6] != "empty":
                    lx, ly = x + float(words[7]), y + float(words[8])
                    extra.append((lx, ly - 8, lx + len(words[6]) * CH, ly + 8))
            elif kind == "obj" and dirs and any(os.path.exists(os.path.join(d, cls + ".pd")) for d in dirs):
                f = next(os.path.join(d, cls + ".pd") for d in dirs if os.path.exists(os.path.join(d, cls + ".pd")))
                page = page_of(f)
                # a view given its size ("-size W H", as [quirnel_score] takes it) shows that size
                if page and "-size" in words[1:-2]:
                    k = words.index("-size")
                    page = (float(words[k + 1]), float(words[k + 2]))
                n, longest = wrapped(plain(body), width or 60)
                w, h = page if page else (longest * CH + 6, n * LINE + 4)
                rect = (x, y, x + w, y + h)
            else:
                n, longest = wrapped(plain(body), width or 60)
                pad = 0 if kind == "text" else (10 if kind == "msg" else 6)
                # a box given a width (", f N") is drawn that wide; a
                # comment shows only its text
                chars = width if width and kind != "text" else longest
                rect = (x, y, x + chars * CH + pad, y + n * LINE + (1 if kind == "text" else 4))
            items.append((f"{kind} '{plain(body)[:40]}'", rect, extra))
            continue
        m = re.match(r"#X connect (\d+) (\d+) (\d+) (\d+)$", r)
        if m and depth == 1:
            conns.append(tuple(int(v) for v in m.groups()))

    if W > MAXW or H > MAXH:
        faults.append(f"the window is {W:g} x {H:g}, more than {MAXW} x {MAXH}")
    allr = [(k, lab, r) for k, (lab, box, extra) in enumerate(items) for r in [box] + extra]
    for _, lab, (x1, y1, x2, y2) in allr:
        if x1 < 0 or y1 < 0 or x2 > W or y2 > H:
            faults.append(f"{lab} at {x1:g} {y1:g} to {x2:g} {y2:g} stands past the window's edge")
    for i in range(len(allr)):
        for j in range(i + 1, len(allr)):
            (ka, la, a), (kb, lb, b) = allr[i], allr[j]
            if ka != kb and a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]:
                faults.append(f"{la} and {lb} overlap")

    # a wire leaves at the bottom of its outlet and enters at the top of its
    # inlet; a box is taken to have as many of each as its wires use
    nout, nin = {}, {}
    for a, o, b, i in conns:
        nout[a] = max(nout.get(a, 1), o + 1)
        nin[b] = max(nin.get(b, 1), i + 1)

    def port(k, idx, n, bottom):
        x1, y1, x2, y2 = items[k][1]
        x = x1 + 3 + ((x2 - x1 - 7) * idx / (n - 1) if n > 1 else 0)
        return x, (y2 if bottom else y1)

    def crosses(p, q, r):
        # does the segment p-q run through the rectangle r (shrunk by 2 px)?
        x1, y1, x2, y2 = r[0] + 2, r[1] + 2, r[2] - 2, r[3] - 2
        if x1 >= x2 or y1 >= y2:
            return False
        t0, t1 = 0.0, 1.0
        dx, dy = q[0] - p[0], q[1] - p[1]
        for d, lo, hi, s in ((dx, x1, x2, p[0]), (dy, y1, y2, p[1])):
            if d == 0:
                if s < lo or s > hi:
                    return False
            else:
                ta, tb = sorted(((lo - s) / d, (hi - s) / d))
                t0, t1 = max(t0, ta), min(t1, tb)
        return t0 < t1

    for a, o, b, i in conns:
        p, q = port(a, o, nout[a], True), port(b, i, nin[b], False)
        for k, (lab, box, extra) in enumerate(items):
            for r in [box] + extra:
                if k not in (a, b) and crosses(p, q, r):
                    faults.append(f"the wire from {items[a][0]} to {items[b][0]} crosses {lab}")
    for f in faults:
        print(f"{os.path.basename(path)}: {f}")
    print(f"{os.path.basename(path)}: {len(items)} boxes and comments, {len(conns)} wires, "
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
