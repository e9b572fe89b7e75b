# Small helper to write Pd patches: objects by handle, connections by handle.
def esc(t):
    t = t.replace("\\,", ",").replace("\\;", ";")
    return t.replace("$", "\\$").replace(",", " \\,").replace(";", " \\;")


class Canvas:
    def __init__(self, name=None, x=0, y=0, w=700, h=500, font=12):
        self.name, self.x, self.y, self.w, self.h, self.font = name, x, y, w, h, font
        self.items = []   # (kind, payload)
        self.conns = []

    def _add(self, line):
        self.items.append(line)
        return len(self.items) - 1

    def obj(self, x, y, text, raw=False):
        return self._add(("line", f"#X obj {x} {y} {text if raw else esc(text)};"))

    def msg(self, x, y, text, raw=False, width=None):
        w = f", f {width}" if width else ""
        return self._add(("line", f"#X msg {x} {y} {text if raw else esc(text)}{w};"))

    def text(self, x, y, text, width=None):
        w = f", f {width}" if width else ""
        return self._add(("line", f"#X text {x} {y} {esc(text)}{w};"))

    def sub(self, x, y, canvas):
        canvas.px, canvas.py = x, y
        return self._add(("sub", canvas))

    def arr(self, x, y, name, n):
        return self.obj(x, y, f"array define {name} {n}")

    def c(self, a, ao, b, bi=0):
        self.conns.append((a, ao, b, bi))

    def chain(self, *handles):
        for a, b in zip(handles, handles[1:]):
            self.c(a, 0, b, 0)

    def lines(self, top=True):
        out = []
        if top:
            out.append(f"#N canvas {self.x} {self.y} {self.w} {self.h} {self.font};")
        else:
            out.append(f"#N canvas {self.x} {self.y} {self.w} {self.h} {esc(self.name)} 0;")
        for kind, p in self.items:
            if kind == "line":
                out.append(p)
            else:
                out += p.lines(top=False)
        for a, ao, b, bi in self.conns:
            out.append(f"#X connect {a} {ao} {b} {bi};")
        if not top:
            out.append(f"#X restore {self.px} {self.py} pd {esc(self.name)};")
        return out

    def autolayout(self, colw=620, maxh=1000, top=20, left=20, chars=68):
        """one column after another, in the order the boxes were made; a
        long [expr] or message wraps at `chars` characters"""
        import math, re
        x, y, bottom = left, top, 0
        for i, (kind, p) in enumerate(self.items):
            if kind != "line" or not p.startswith(("#X obj", "#X msg", "#X text")):
                continue
            m = re.match(r"#X (obj|msg|text) (-?\d+) (-?\d+) (.*);$", p, re.S)
            if not m:
                continue
            what, body = m.group(1), m.group(4)
            fm = re.search(r", f (\d+)$", body)
            width = int(fm.group(1)) if fm else None
            plain = re.sub(r", f \d+$", "", body)
            if what == "text":
                width = min(width or chars, chars)
                body = plain + f", f {width}"
            elif len(plain) > chars:
                width = chars
                body = plain + f", f {chars}"
            # Pd breaks an [expr] after each semicolon
            parts = plain.split("\\;") if what == "obj" else [plain]
            lines = sum(max(1, math.ceil(len(p.strip()) / width)) for p in parts) if width else 1
            h = 17 * lines + 16
            if y + h > maxh and y > top:
                x, y = x + colw, top
            self.items[i] = ("line", f"#X {what} {x} {y} {body};")
            y += h
            bottom = max(bottom, y)
        self.w = x + colw + 20
        self.h = min(maxh, bottom) + 40

    def save(self, path):
        open(path, "w").write("\n".join(self.lines()) + "\n")


def holder_folder_write(obj, msg, c, x, y, src, dst):
    """The boxes that pass "write FILE" on as "write FILE FOLDER", FOLDER
    the folder of the patch that holds this abstraction: an object inside
    would name the file from the abstraction's own folder. A write that
    names its folder already, or no file, goes on as it is. src gives the
    list after "write" on its outlet 0, dst takes the message; obj(x, y,
    text) and msg(x, y, text) make boxes, c(a, outlet, b, inlet) wires."""
    ls = obj(x, y, "list")
    c(src, 0, ls, 0)
    rb = obj(x, y + 30, "route bang")
    c(ls, 0, rb, 0)
    wn = msg(x, y + 70, "write")
    c(rb, 0, wn, 0)
    c(wn, 0, dst, 0)
    sp = obj(x + 90, y + 70, "list split 2")
    c(rb, 1, sp, 0)
    tl = obj(x + 180, y + 100, "t l b")
    c(sp, 2, tl, 0)
    dm = msg(x + 220, y + 130, "dir 1")
    c(tl, 1, dm, 0)
    pc = obj(x + 220, y + 160, "pdcontrol")
    c(dm, 0, pc, 0)
    la = obj(x + 180, y + 190, "list append")
    c(tl, 0, la, 0)
    c(pc, 0, la, 1)
    lw = obj(x + 90, y + 220, "list prepend write")
    c(sp, 0, lw, 0)
    c(la, 0, lw, 0)
    wt = obj(x + 90, y + 250, "list trim")
    c(lw, 0, wt, 0)
    c(wt, 0, dst, 0)
