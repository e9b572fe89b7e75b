#!/usr/bin/python3
"""Checks how a patch opens on a laptop, from its file alone, canvas by
canvas (the top level and every subpatch): each window is at most
1280 x 720, every box, comment and label lies inside its window, no two of
them overlap, and no wire runs through a box or a comment that it does not
join. Sizes follow Pd's font 12 (7 px a character, 15 px a line); a
subpatch that shows its page (graph on parent) stands in its parent at the
page's size, and so does an abstraction's box, the page read from the
abstraction's file in the patch's own folder or the given folders.
  check_layout.py PATCH.pd [FOLDER...]"""
import os, re, sys, textwrap
from dataclasses import dataclass, field

# what a patch may take on a 1366 x 768 laptop. Pd saves the canvas below
# the window's menu bar (some 32 px more on screen, and the title bar above
# that), so a patch that is to show whole keeps its window nearer 690 high.
MAXW, MAXH = 1280, 720
CH, LINE = 7, 15
# Pd wraps a box without a width of its own at 60 characters
WRAP = 60


@dataclass
class Box:
    kind: str          # obj, msg, text, floatatom, symbolatom, listbox, gui
    x: float
    y: float
    text: str          # as Pd shows it (escapes undone)
    width: int = None  # the box's width in characters (", f N"), if given
    size: tuple = (0, 0)
    labels: list = field(default_factory=list)   # rectangles of IEM labels
    canvas: "Canvas" = None                      # a subpatch's own canvas
    ports: tuple = (0, 0)                        # inlets and outlets known

    def rect(self):
        return (self.x, self.y, self.x + self.size[0], self.y + self.size[1])

    def label(self):
        noun = {"obj": "box", "msg": "message", "text": "comment", "floatatom": "number box",
                "symbolatom": "symbol box", "listbox": "list box", "gui": "box", "data": "data"}[self.kind]
        t = self.text if len(self.text) <= 40 else self.text[:37] + "..."
        return f'{noun} "{t}"'


@dataclass
class Canvas:
    name: str                        # "patch.pd", or the subpatch's box text
    window: tuple                    # x, y, width, height as the file gives them
    boxes: list = field(default_factory=list)
    wires: list = field(default_factory=list)   # (from, outlet, to, inlet)
    page: tuple = None               # graph on parent: the page's size
    children: list = field(default_factory=list)

    def walk(self, path=()):
        path = path + (self.name,)
        yield " > ".join(path), self
        for c in self.children:
            yield from c.walk(path)


def records(path):
    text = open(path).read()
    return [r.strip() for r in re.split(r"(?<!\\);", text) if r.strip()]


def plain(t):
    return re.sub(r" \\([,;])", r"\1", t).replace("\\$", "$").replace("\\ ", " ")


def wrapped(body, width):
    """the lines Pd shows of a box's text (escapes undone), and the longest:
    a break after each semicolon, then at the width"""
    parts = [p.strip() + ";" for p in body.split(";")]
    parts[-1] = parts[-1][:-1]
    lines = [l for p in parts if p for l in (textwrap.wrap(p, width, break_long_words=True) or [""])]
    return max(1, len(lines)), max((len(l) for l in lines), default=0)


def text_size(kind, body, width):
    n, longest = wrapped(body, width or WRAP)
    pad = 0 if kind == "text" else (10 if kind == "msg" else 6)
    # a box given a width is drawn that wide; a comment shows only its text
    chars = width if width and kind != "text" else longest
    return chars * CH + pad, n * LINE + (1 if kind == "text" else 4)


def label_rect(x, y, text, dx, dy, fontsize):
    # an IEM label is drawn left-aligned, centred on its offset's height
    if text in ("empty", ""):
        return []
    cw = max(5, round(float(fontsize) * 0.6))
    return [(x + dx, y + dy - 8, x + dx + len(text.replace("\\ ", " ")) * cw, y + dy + 8)]


def gui_size(cls, w, x, y):
    """the size and labels of an IEM GUI object, or None for another class"""
    f = lambda i: float(w[i])
    if cls == "bng":
        return (f(1), f(1)), label_rect(x, y, w[7], f(8), f(9), w[11])
    if cls == "tgl":
        return (f(1), f(1)), label_rect(x, y, w[5], f(6), f(7), w[9])
    if cls == "cnv":
        return (f(2), f(3)), label_rect(x, y, w[6], f(7), f(8), w[10])
    if cls == "nbx":
        return (f(1) * CH + f(2) / 2 + 4, f(2)), label_rect(x, y, w[9], f(10), f(11), w[13])
    if cls in ("hsl", "vsl"):
        return (f(1), f(2)), label_rect(x, y, w[9], f(10), f(11), w[13])
    if cls in ("hradio", "vradio", "hdl", "vdl"):
        n = f(4)
        size = (f(1) * n, f(1)) if cls[0] == "h" else (f(1), f(1) * n)
        return size, label_rect(x, y, w[7], f(8), f(9), w[11])
    if cls == "vu":
        return (f(1), f(2)), label_rect(x, y, w[4], f(5), f(6), w[8])
    return None


def known_ports(cls, args):
    """the inlets and outlets of a few of Pd's own classes whose count their
    arguments give (0: as many as the wires use)"""
    n = len(args)
    if cls in ("route", "select", "sel"):
        return (2 if n == 1 else 1, n + 1)
    if cls in ("trigger", "t"):
        return (1, n or 2)
    if cls == "pack":
        return (n or 2, 1)
    if cls == "unpack":
        return (1, n or 2)
    return (0, 0)


def page_and_ports(path):
    """an abstraction's page size (None without graph on parent) and its
    inlets and outlets"""
    top = read(path, [])
    return top.page, ports_of(top)


def ports_of(canvas):
    words = [b.text.split()[0] if b.text.split() else "" for b in canvas.boxes if b.kind == "obj"]
    return (sum(w in ("inlet", "inlet~") for w in words), sum(w in ("outlet", "outlet~") for w in words))


def read(path, dirs):
    """the patch file as a tree of canvases, each with its boxes (kind,
    place, text, width, size as drawn) and its wires"""
    dirs = [os.path.dirname(os.path.abspath(path))] + list(dirs)
    stack, top = [], None
    for r in records(path):
        a = r.split()
        if r.startswith("#N canvas"):
            # a subpatch is named by its box, at its restore
            c = Canvas(os.path.basename(path), tuple(float(v) for v in a[2:6]))
            if stack:
                stack[-1].children.append(c)
            else:
                top = c
            stack.append(c)
        elif not stack:
            continue
        elif r.startswith("#X coords"):
            if len(a) >= 9 and float(a[8]) != 0:
                stack[-1].page = (float(a[6]), float(a[7]))
        elif r.startswith("#X restore"):
            sub = stack.pop()
            if not stack:
                break
            x, y = float(a[2]), float(a[3])
            text = sub.name = plain(" ".join(a[4:])) or "pd"
            size = sub.page or text_size("obj", text, None)
            stack[-1].boxes.append(Box("obj", x, y, text, None, size, [], sub, ports_of(sub)))
        elif re.match(r"#X (obj|msg|text|floatatom|symbolatom|listbox) ", r):
            stack[-1].boxes.append(make_box(r, dirs))
        elif re.match(r"#X f \d+$", r) and stack[-1].boxes:
            # an older file gives a box's width in a record of its own
            b = stack[-1].boxes[-1]
            b.width = int(a[2])
            b.size = text_size(b.kind, b.text, b.width)
        elif r.startswith("#X connect"):
            stack[-1].wires.append(tuple(int(v) for v in a[2:6]))
        elif re.match(r"#X (scalar|array) ", r):
            # drawn data: counted among the boxes (wires number them all),
            # laid out by its template, not by hand
            stack[-1].boxes.append(Box("data", 0, 0, a[2]))
    return top


def make_box(r, dirs):
    m = re.match(r"#X (\w+) (-?[\d.]+) (-?[\d.]+) ?(.*)$", r, re.S)
    kind, x, y, body = m.group(1), float(m.group(2)), float(m.group(3)), m.group(4)
    fm = re.search(r", f (\d+)$", body)
    width = int(fm.group(1)) if fm else None
    body = re.sub(r", f \d+$", "", body)
    words = re.split(r"(?<!\\)\s+", body.strip())
    cls = words[0] if words and kind == "obj" else ""
    if kind in ("floatatom", "symbolatom", "listbox"):
        chars = int(words[0]) or (5 if kind == "floatatom" else 10)
        return Box(kind, x, y, plain(body), width, (chars * CH + 4, LINE + 4))
    try:
        gui = gui_size(cls, words, x, y)
    except (IndexError, ValueError):
        gui = None   # a GUI box saved without its settings: sized as text
    if gui:
        return Box("gui", x, y, plain(body), width, gui[0], gui[1])
    text = plain(body)
    size, ports = text_size(kind, text, width), known_ports(cls, words[1:]) if kind == "obj" else (0, 0)
    f = next((os.path.join(d, cls + ".pd") for d in dirs if cls and os.path.exists(os.path.join(d, cls + ".pd"))), None)
    if f:
        page, ports = page_and_ports(f)
        # a view given its size ("-size W H", as [quirnel_score] takes it) shows that size
        if page and "-size" in words[1:-2]:
            k = words.index("-size")
            page = (float(words[k + 1]), float(words[k + 2]))
        size = page or size
    return Box(kind, x, y, text, width, size, [], None, ports)


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def crosses(p, q, r):
    """does the segment p-q run through the rectangle r (shrunk by 2 px)?"""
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


def faults_of(canvas):
    out = []
    W, H = canvas.window[2], canvas.window[3]
    if W > MAXW or H > MAXH:
        out.append(f"the window is {W:g} x {H:g}, more than {MAXW} x {MAXH}")
    boxes = canvas.boxes
    rects = [(k, b.label(), r) for k, b in enumerate(boxes) if b.kind != "data"
             for r in [b.rect()] + b.labels]
    for _, lab, (x1, y1, x2, y2) in rects:
        if x1 < 0 or y1 < 0 or x2 > W or y2 > H:
            out.append(f"{lab} at {x1:g} {y1:g} to {x2:g} {y2:g} stands past the window's edge "
                       f"({W:g} x {H:g})")
    for i in range(len(rects)):
        for j in range(i + 1, len(rects)):
            (ka, la, a), (kb, lb, b) = rects[i], rects[j]
            if ka != kb and overlap(a, b):
                out.append(f"{la} overlaps {lb}")

    # a wire leaves at the bottom of its outlet and enters at the top of its
    # inlet; a box has the inlets and outlets its subpatch or file shows, or
    # as many as its wires use
    nin = {k: max(1, b.ports[0]) for k, b in enumerate(boxes)}
    nout = {k: max(1, b.ports[1]) for k, b in enumerate(boxes)}
    for a, o, b, i in canvas.wires:
        nout[a] = max(nout[a], o + 1)
        nin[b] = max(nin[b], i + 1)

    def port(k, idx, n, bottom):
        x1, y1, x2, y2 = boxes[k].rect()
        x = x1 + 3 + ((x2 - x1 - 7) * idx / (n - 1) if n > 1 else 0)
        return x, (y2 if bottom else y1)

    for a, o, b, i in canvas.wires:
        p, q = port(a, o, nout[a], True), port(b, i, nin[b], False)
        for k, lab, r in rects:
            if k not in (a, b) and crosses(p, q, r):
                out.append(f"the wire from {boxes[a].label()} to {boxes[b].label()} crosses {lab}")
    return out


def main():
    path, dirs = sys.argv[1], sys.argv[2:]
    top = read(path, dirs)
    total, canvases = 0, 0
    for where, c in top.walk():
        canvases += 1
        for f in faults_of(c):
            print(f"{where}: {f}")
            total += 1
    print(f"{os.path.basename(path)}: {canvases} canvases, {total} faults")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
