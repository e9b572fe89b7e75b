"""Boxes, canvases and their wires, written as Pd writes a patch file.

A box made with inputs is wired at once: `canvas.obj("list trim", prepend)`
wires outlet 0 of `prepend` to inlet 0; `box[1]` is outlet 1, None leaves
an inlet free, a list wires several sources into one inlet. Boxes made
without `at=(x, y)` are placed by `canvas.layout()`."""
import os
import textwrap

from .escape import _tokens, escape, unescape

# Pd's font 12 as the layout reads it: 7 px a character, 15 px a line, a
# box 60 characters wide unless given a width
CHAR, LINE, WRAP = 7, 15, 60
# the window a patch must fit, a laptop's screen
MAX_WINDOW = (1280, 720)


class Outlet:
    """outlet `n` of a box, as an input of another box"""

    def __init__(self, box, n):
        self.box, self.n = box, n


class Box:
    """one object, message, comment, atom box or subpatch of a canvas.
    `text` is the text as typed (un-escaped), `width` the width given in
    characters (", f N"), `at` its place when placed by hand."""

    def __init__(self, kind, text, width=None, at=None, canvas=None):
        self.kind, self.text, self.width = kind, text, width
        self.x, self.y = at if at else (None, None)
        self.by_hand = at is not None
        self.canvas = canvas      # a subpatch's own canvas
        self.kept = []            # the #A records Pd keeps with the box, as file atoms
        self.index = None
        self.parent = None

    def __getitem__(self, n):
        return Outlet(self, n)

    def keep(self, typed):
        """a record Pd keeps with the box (#A), given as typed: the lines
        of a [text define -k], say, 'set 0 60 100; 250 60 0;'"""
        self.kept.append(escape(typed))
        return self

    @property
    def place(self):
        return (self.x, self.y)

    @property
    def words(self):
        """the words of the text; an escaped space ("play\\ again") stays
        in its word"""
        return [w for w in _tokens(self.text)]

    def lines(self):
        """the lines Pd shows: a break after each semicolon, then at the
        width"""
        width = self.width or WRAP
        shown = []
        for part in self.text.split(";"):
            part = part.strip()
            if part or not shown:
                shown += textwrap.wrap(part, width) or [""]
        return shown

    def size(self, folders=()):
        """(w, h) as Pd draws the box at font 12; an abstraction that
        shows its page takes the page's size from its file in `folders`"""
        w = self.words
        cls = w[0] if w else ""
        if self.kind == "raw":
            return 0, 0
        gui = _gui(cls, w) if self.kind == "obj" else None
        if gui:
            return gui[0]
        if self.kind in ("floatatom", "symbolatom", "listbox"):
            chars = int(float(w[0])) if w else 0
            return (chars or (5 if self.kind == "floatatom" else 10)) * CHAR + 4, LINE + 4
        if self.canvas is not None and self.canvas.graph_on_parent:
            return self.canvas.coords[4], self.canvas.coords[5]
        if self.kind == "obj" and folders:
            page = abstraction(cls, folders)[0]
            if page:
                # a view given its size ("-size W H", as [quirnel_score] takes it)
                if "-size" in w[1:-2]:
                    k = w.index("-size")
                    page = (float(w[k + 1]), float(w[k + 2]))
                return page
        shown = self.lines()
        longest = max(len(s) for s in shown)
        if self.kind == "text":
            return longest * CHAR, len(shown) * LINE + 1
        chars = self.width if self.width else longest
        return chars * CHAR + (10 if self.kind == "msg" else 6), len(shown) * LINE + 4

    def rects(self, folders=()):
        """the box and what it draws beside it (an IEM label), as
        (x1, y1, x2, y2)"""
        w, h = self.size(folders)
        out = [(self.x, self.y, self.x + w, self.y + h)]
        gui = _gui(self.words[0], self.words) if self.kind == "obj" and self.words else None
        if gui and gui[1]:
            label, dx, dy, font = gui[1]
            if label not in ("empty", ""):
                # an IEM label is drawn from its offset, centred on its height
                cw = max(5, round(float(font) * 0.6))
                x, y = self.x + float(dx), self.y + float(dy)
                out.append((x, y - 8, x + len(label.replace("\\ ", " ")) * cw, y + 8))
        return out

    def ports(self, folders=()):
        """the inlets and outlets known to the box: a subpatch's or an
        abstraction's [inlet]s and [outlet]s, (0, 0) when not known"""
        if self.canvas is not None:
            return self.canvas.ports()
        if self.kind == "obj" and folders and self.words:
            found = abstraction(self.words[0], folders)[1]
            if found != (0, 0):
                return found
        return _own_ports(self.words) if self.kind == "obj" and self.words else (0, 0)

    def label(self):
        """the box as a fault line names it"""
        noun = {"obj": "box", "msg": "message", "text": "comment", "floatatom": "number box",
                "symbolatom": "symbol box", "listbox": "list box"}.get(self.kind, "data")
        t = self.text if len(self.text) <= 40 else self.text[:37] + "..."
        return f'{noun} "{t}"'


# where an IEM GUI keeps its size and its label: (width, height) as indices
# of its words (or a rule), then the label, its x and y offsets and its font
# size
_GUI = {
    "bng": ((1, 1), (7, 8, 9, 11)),
    "tgl": ((1, 1), (5, 6, 7, 9)),
    "cnv": ((2, 3), (6, 7, 8, 10)),
    "nbx": (None, (9, 10, 11, 13)),
    "hsl": ((1, 2), (9, 10, 11, 13)),
    "vsl": ((1, 2), (9, 10, 11, 13)),
    "hradio": ("h", (7, 8, 9, 11)),
    "vradio": ("v", (7, 8, 9, 11)),
    "hdl": ("h", (7, 8, 9, 11)),
    "vdl": ("v", (7, 8, 9, 11)),
    "vu": ((1, 2), (4, 5, 6, 8)),
}


def _gui(cls, w):
    """((w, h), (label, dx, dy, font) or None) of an IEM GUI box, or None
    for another class"""
    if cls not in _GUI or len(w) < 4:
        return None
    try:
        return _gui_of(cls, w)
    except (IndexError, ValueError):
        return None      # saved without its settings: sized as its text


def _gui_of(cls, w):
    size, label = _GUI[cls]
    f = lambda i: float(w[i])
    if size is None:                 # a number box: digits, and half its height for the triangle
        wh = (f(1) * CHAR + f(2) / 2 + 4, f(2))
    elif size in ("h", "v"):         # a row or a column of cells
        wh = (f(1) * f(4), f(1)) if size == "h" else (f(1), f(1) * f(4))
    else:
        wh = (f(size[0]), f(size[1]))
    lab = tuple(w[i] for i in label) if len(w) > max(label) else None
    return wh, lab


def _own_ports(w):
    """the inlets and outlets of a few of Pd's own classes, whose count
    their arguments give, so that a wire leaves from its real outlet;
    (0, 0), as many as the wires use, for the others"""
    cls, n = w[0], len(w) - 1
    if cls in ("route", "select", "sel"):
        return (2 if n == 1 else 1, n + 1)
    if cls in ("trigger", "t", "unpack"):
        return (1, n or 2)
    if cls == "pack":
        return (n or 2, 1)
    return (0, 0)


_abstractions = {}


def abstraction(name, folders):
    """the graph-on-parent size (or None) and the (inlets, outlets) of
    abstraction NAME found in `folders`; (None, (0, 0)) when none is"""
    for d in folders:
        path = os.path.join(d, name + ".pd")
        if os.path.exists(path):
            if path not in _abstractions:
                from .reader import read
                top = read(path)
                page = (top.coords[4], top.coords[5]) if top.graph_on_parent else None
                _abstractions[path] = (page, top.ports())
            return _abstractions[path]
    return None, (0, 0)


def abstraction_page(name, folders):
    """the graph-on-parent size of abstraction NAME found in `folders`, or
    None"""
    return abstraction(name, folders)[0]


def _source(x):
    if isinstance(x, Outlet):
        return x.box, x.n
    if isinstance(x, Canvas):
        return x.box, 0
    return x, 0


class Canvas:
    """a patch or a subpatch: its window (x, y, w, h), font, boxes, wires
    and, for a graph on parent, its coords (x1 y1 x2 y2 w h gop [mx my])"""

    def __init__(self, window=(0, 0, 700, 500), font=12, name=None):
        self.window = list(window)
        self.font = font
        self.name = name          # a subpatch's name ("pd NAME"), None at the top
        self.boxes = []
        self.connections = []     # (source box, outlet, sink box, inlet)
        self.coords = None
        self.box = None           # the box of a subpatch in its parent
        self.breaks = set()       # boxes that begin a new column in the layout
        self.open = 0             # a subpatch saved open (1)
        self.declares = []        # the canvas's "declare ..." records

    # -------------------------------------------------------------- boxes
    def _add(self, box, inputs):
        box.index = len(self.boxes)
        box.parent = self
        self.boxes.append(box)
        for inlet, src in enumerate(inputs):
            for one in (src if isinstance(src, (list, tuple)) else [src]):
                if one is not None:
                    self.connect(one, box, inlet)
        return box

    def obj(self, text, *inputs, width=None, at=None):
        """an object box; each input is wired to the inlet of its index"""
        return self._add(Box("obj", text, width, at), inputs)

    def msg(self, text, *inputs, width=None, at=None):
        return self._add(Box("msg", text, width, at), inputs)

    def text(self, comment, width=None, at=None):
        return self._add(Box("text", comment, width, at), ())

    def atom(self, kind, text, *inputs, at=None):
        """a floatatom, symbolatom or listbox, `text` its atoms as Pd
        saves them after the place"""
        return self._add(Box(kind, text, None, at), inputs)

    def subpatch(self, name, *inputs, window=(0, 50, 450, 300), at=None):
        """a [pd NAME] box and its canvas: the canvas's [inlet] and
        [outlet] boxes are the box's inlets and outlets, left to right in
        the order made"""
        sub = Canvas(window, self.font, name)
        sub.box = self._add(Box("obj", "pd " + name, None, at, canvas=sub), inputs)
        return sub

    def __getitem__(self, n):
        """outlet n of this subpatch's box in its parent"""
        return Outlet(self.box, n)

    def connect(self, src, dst, inlet=0):
        """a wire from `src` (a box: its outlet 0, box[n], a subpatch) to
        inlet `inlet` of `dst`"""
        box, outlet = _source(src)
        dst, _ = _source(dst)
        self.connections.append((box, outlet, dst, inlet))

    def chain(self, *boxes):
        """outlet 0 of each box to inlet 0 of the next; gives the last"""
        for a, b in zip(boxes, boxes[1:]):
            self.connect(a, b, 0)
        return boxes[-1]

    def column(self):
        """the next box made begins a new column in the layout"""
        self.breaks.add(len(self.boxes))

    def graph(self, width, height, x1=0, y1=-1, x2=1, y2=1, margin=(0, 0)):
        """show this canvas on its parent (graph on parent), `width` x
        `height` pixels of it from `margin`"""
        self.coords = [x1, y1, x2, y2, width, height, 2, margin[0], margin[1]]

    @property
    def graph_on_parent(self):
        return bool(self.coords) and len(self.coords) > 6 and float(self.coords[6]) != 0

    def ports(self):
        """how many [inlet]s and [outlet]s this canvas has"""
        words = [b.words[0] for b in self.boxes if b.kind == "obj" and b.words]
        return (sum(w in ("inlet", "inlet~") for w in words), sum(w in ("outlet", "outlet~") for w in words))

    def walk(self, path=()):
        """(where, canvas) for this canvas and every subpatch in it, depth
        first; `where` names the way down ("patch.pd > pd inner")"""
        path = path + (self.box.text if self.box is not None else (self.name or ""),)
        yield " > ".join(p for p in path if p), self
        for b in self.boxes:
            if b.canvas is not None:
                yield from b.canvas.walk(path)

    def canvases(self):
        """this canvas and every subpatch in it, depth first"""
        yield self
        for b in self.boxes:
            if b.canvas is not None:
                yield from b.canvas.canvases()

    def find(self, name):
        """the subpatch [pd NAME] anywhere inside, or None"""
        for c in self.canvases():
            if c.name == name:
                return c
        return None

    # ------------------------------------------------------------- layout
    def layout(self, max_size=MAX_WINDOW, margin=20, gap=12, column_gap=30, deep=True, area=None):
        """places every box not placed by hand: one column after another in
        the order made, each box under the one before, a new column when
        the window's height is reached (or at column()); a long text wraps
        at 60 characters. Boxes placed by hand stay, and a column goes
        round them. The window is then sized to hold everything, no larger
        than max_size where the boxes allow. `area` (x1, y1, x2, y2) keeps
        the columns to a part of the window. Subpatches are laid out too."""
        from .layout import place
        place(self, max_size, margin, gap, column_gap, area)
        if deep:
            for b in self.boxes:
                if b.canvas is not None:
                    b.canvas.layout(max_size, margin, gap, column_gap)
        return self

    # -------------------------------------------------------------- write
    def records(self):
        """the file's records, one a line, each ending with ';'"""
        x, y, w, h = (int(v) for v in self.window)
        if self.name is None:
            out = [f"#N canvas {x} {y} {w} {h} {self.font};"]
        else:
            out = [f"#N canvas {x} {y} {w} {h} {escape(self.name)} {self.open};"]
        out += [f"#X {d};" for d in self.declares]
        for b in self.boxes:
            if b.x is None:
                raise ValueError(f"{b.text!r} has no place: call layout() first")
            if b.kind == "raw":
                out.append(b.text + ";")
                out += [f"#A {k};" for k in b.kept]
                continue
            if b.canvas is not None:
                out += b.canvas.records()
                out.append(f"#X restore {_num(b.x)} {_num(b.y)} {escape(b.text)};")
                if b.width:
                    out.append(f"#X f {b.width};")
                continue
            body = escape(b.text)
            line = f"#X {b.kind} {_num(b.x)} {_num(b.y)}" + (" " + body if body else "")
            if b.width:
                line += f", f {b.width}"
            out.append(line + ";")
            out += [f"#A {k};" for k in b.kept]
        for a, o, b, i in self.connections:
            out.append(f"#X connect {a.index} {o} {b.index} {i};")
        if self.coords:
            out.append("#X coords " + " ".join(_num(v) for v in self.coords) + ";")
        return out

    def dumps(self):
        return "\n".join(self.records()) + "\n"

    def save(self, path):
        with open(path, "w") as f:
            f.write(self.dumps())


def _num(v):
    v = float(v)
    return str(int(v)) if v == int(v) else f"{v:g}"
