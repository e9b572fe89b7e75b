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
