"""Reads a Pd patch file into the canvases, boxes and wires of patch.py:
every box placed where the file has it, its text un-escaped."""
import re

from .escape import unescape
from .patch import Box, Canvas

_BOX = re.compile(r"#X (obj|msg|text|floatatom|symbolatom|listbox) (-?[\d.]+) (-?[\d.]+) ?(.*)$", re.S)
_WIDTH = re.compile(r"(?<!\\), f (\d+)$")


def records(text):
    """the records of a patch file, without their closing ';': Pd ends a
    record at every semicolon not escaped, wherever the line breaks"""
    return [r.strip() for r in re.split(r"(?<!\\);", text) if r.strip()]


def _float(s):
    return float(s) if "." in s or "e" in s else int(s)


def read(path):
    """the top canvas of the patch at `path`"""
    with open(path) as f:
        return parse(f.read())


def parse(text):
    stack, top, last = [], None, None
    for r in records(text):
        r = " ".join(r.split()) if not r.startswith("#A") else r
        if r.startswith("#N canvas"):
            a = r.split(" ", 7)
            window = [int(float(v)) for v in a[2:6]]
            if not stack:
                c = Canvas(window, int(a[6]))
            else:
                rest = a[6] + (" " + a[7] if len(a) > 7 else "")
                name, _, state = rest.rpartition(" ")
                c = Canvas(window, stack[0].font, unescape(name))
                c.open = int(state) if state.isdigit() else 0
            stack.append(c)
            top = top or c
            continue
        c = stack[-1]
        if r.startswith("#X restore"):
            sub = stack.pop()
            a = r.split(" ", 4)
            box = Box("obj", unescape(a[4]) if len(a) > 4 else "", None,
                      (_float(a[2]), _float(a[3])), canvas=sub)
            sub.name = box.text[3:] if box.text.startswith("pd ") else sub.name
            last = stack[-1]._add(box, ())
            sub.box = box
            continue
        if r.startswith("#X connect"):
            a, o, b, i = (int(v) for v in r.split()[2:6])
            c.connections.append((c.boxes[a], o, c.boxes[b], i))
            continue
        if r.startswith("#X coords"):
            c.coords = [_float(v) for v in r.split()[2:]]
            continue
        if r.startswith("#X f ") and last is not None:
            last.width = int(r.split()[2])
            continue
        if r.startswith("#A") and last is not None:
            last.kept.append(r[3:])
            continue
        m = _BOX.match(r)
        if m:
            kind, x, y, body = m.groups()
            width = None
            wm = _WIDTH.search(body)
            if wm:
                width, body = int(wm.group(1)), body[:wm.start()]
            text = unescape(body) if kind != "floatatom" else body
            last = c._add(Box(kind, text, width, (_float(x), _float(y))), ())
            continue
        # #X declare is the canvas's; anything else (#X array, #X scalar,
        # ...) is a box in Pd's count, kept whole
        if r.startswith("#X declare"):
            c.declares.append(r[3:])
        elif r.startswith("#X "):
            last = c._add(Box("raw", r, None, (0, 0)), ())
    return top
