"""Small writer of Pd patch files, so a large abstraction can be kept as
readable Python with named connections instead of object indices."""

import re


def esc(text):
    """Pd file escaping of a box text: dollars, commas and semicolons."""
    out = []
    for tok in text.split():
        tok = tok.replace('$', '\\$')
        if tok == ',':
            tok = '\\,'
        elif tok == ';':
            tok = '\\;'
        else:
            tok = tok.replace(',', ' \\,').replace(';', ' \\;')
        out.append(tok)
    return ' '.join(out)


class Canvas:
    def __init__(self, name='', wx=0, wy=0, w=900, h=700, font=12, coords=None, at=(0, 0)):
        self.name, self.x, self.y, self.w, self.h, self.font = name, wx, wy, w, h, font
        self.coords = coords
        self.at = at
        self.items = []   # (kind, payload)
        self.conns = []
        self.cx, self.cy = 20, 20
        self.col_w = 260
        self.maxy = 660

    def _place(self, x, y, height=26):
        if x is None:
            if self.cy + height > self.maxy:
                self.cx += self.col_w
                self.cy = 20
            x, y = self.cx, self.cy
            self.cy += height
        return x, y

    def column(self, x=None, y=20):
        self.cx = self.cx + self.col_w if x is None else x
        self.cy = y

    def gap(self, dy=14):
        self.cy += dy

    def obj(self, text, x=None, y=None):
        if text.startswith('expr '):
            # a $f argument and a $0 name in one atom defeat Pd's dollar
            # expansion: keep them in atoms of their own
            text = re.sub(r'(\$f\d+)', r' \1 ', text)
            text = re.sub(r'(q[sa]\$0\[)', r' \1', text)
        x, y = self._place(x, y)
        self.items.append(('obj', (x, y, text)))
        return len(self.items) - 1

    def msg(self, text, x=None, y=None, width=None):
        x, y = self._place(x, y)
        self.items.append(('msg', (x, y, text + (', f %d' % width if width else ''))))
        return len(self.items) - 1

    def text(self, text, x=None, y=None, width=None):
        lines = max(1, len(text) // 60 + 1)
        x, y = self._place(x, y, 18 * lines + 8)
        self.items.append(('text', (x, y, text, width)))
        return None

    def sub(self, name, x=None, y=None, **kw):
        x, y = self._place(x, y)
        c = Canvas(name, **kw)
        c.at = (x, y)
        self.items.append(('sub', c))
        return len(self.items) - 1, c

    def c(self, a, ao, b, bi=0):
        self.conns.append((a, ao, b, bi))

    def chain(self, *objs):
        for a, b in zip(objs, objs[1:]):
            self.c(a, 0, b, 0)
        return objs[-1]

    def lines(self, top=True):
        out = []
        if top:
            out.append('#N canvas %d %d %d %d %d;' % (self.x, self.y, self.w, self.h, self.font))
        else:
            out.append('#N canvas %d %d %d %d %s 0;' % (self.x, self.y, self.w, self.h, esc(self.name)))
        for kind, p in self.items:
            if kind == 'obj':
                out.append('#X obj %d %d %s;' % (p[0], p[1], esc(p[2])))
            elif kind == 'msg':
                body, _, width = p[2].partition(', f ')
                out.append('#X msg %d %d %s%s;' % (p[0], p[1], esc(body), (', f ' + width) if width else ''))
            elif kind == 'text':
                t = esc(p[2])
                if p[3]:
                    t += ', f %d' % p[3]
                out.append('#X text %d %d %s;' % (p[0], p[1], t))
            elif kind == 'sub':
                out.extend(p.lines(top=False))
        for a, ao, b, bi in self.conns:
            out.append('#X connect %d %d %d %d;' % (a, ao, b, bi))
        if self.coords:
            out.append('#X coords %s;' % self.coords)
        if not top:
            out.append('#X restore %d %d pd %s;' % (self.at[0], self.at[1], esc(self.name)))
        return out

    def save(self, path):
        with open(path, 'w') as f:
            f.write('\n'.join(self.lines()) + '\n')
