"""The layout pass, and the geometry it shares with the layout check.

Boxes not placed by hand go in columns, in the order they were made, each
under the one before; a box whose wire would run through another (or that
would stand on a wire) moves right within its column, or begins the next
column. The window is then sized to hold everything."""


def overlap(a, b, gap=0):
    return a[0] < b[2] + gap and b[0] < a[2] + gap and a[1] < b[3] + gap and b[1] < a[3] + gap


def port_counts(canvas, folders=()):
    """how many outlets and inlets each box is taken to have: those its
    subpatch or its file shows, or as many as its wires use"""
    nout, nin = {}, {}
    for b in canvas.boxes:
        ins, outs = b.ports(folders)
        nin[b], nout[b] = max(1, ins), max(1, outs)
    for a, o, b, i in canvas.connections:
        nout[a] = max(nout[a], o + 1)
        nin[b] = max(nin[b], i + 1)
    return nout, nin


def port(rect, idx, n, bottom):
    """where a wire leaves an outlet (bottom) or enters an inlet (top)"""
    x1, y1, x2, y2 = rect
    x = x1 + 3 + ((x2 - x1 - 7) * idx / (n - 1) if n > 1 else 0)
    return x, (y2 if bottom else y1)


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


def wire(connection, rect_of, nout, nin):
    a, o, b, i = connection
    return port(rect_of(a), o, nout[a], True), port(rect_of(b), i, nin[b], False)


# how far a box may move right within its column to keep clear of wires
INDENT_STEP, INDENTS = 16, 24


def place(canvas, max_size, margin, gap, column_gap, area=None):
    """area (x1, y1, x2, y2): where the columns go, the whole window
    (less its margin) unless given"""
    left, top, right, bottom = area or (margin, margin, max_size[0] - margin, max_size[1] - margin)
    nout, nin = port_counts(canvas)
    placed = {b for b in canvas.boxes if b.by_hand}
    rects = {b: b.rects() for b in placed}

    def clear(b, at):
        """b at `at` stands on nothing, no wire runs through it, and its
        own wires run through nothing"""
        b.x, b.y = at
        mine = b.rects()
        if any(overlap(m, r, gap) for rs in rects.values() for r in rs for m in mine):
            return False
        rects[b] = mine
        placed.add(b)
        try:
            for c in canvas.connections:
                if c[0] not in placed or c[2] not in placed:
                    continue
                p, q = wire(c, lambda k: rects[k][0], nout, nin)
                if b in (c[0], c[2]):
                    others = [r for k, rs in rects.items() if k not in (c[0], c[2]) for r in rs]
                else:
                    others = mine
                if any(crosses(p, q, r) for r in others):
                    return False
            return True
        finally:
            del rects[b]
            placed.discard(b)

    def blocked_width(x, w):
        """how wide the boxes placed by hand are that fill the column at x"""
        return max([r[2] - x for rs in rects.values() for r in rs if r[0] < x + w and r[2] > x] + [w])

    sources = {}
    for a, o, b, _ in canvas.connections:
        sources.setdefault(b, []).append((a, o))

    def under_sources(b):
        """a box stands under every box that feeds it (already placed), and
        under the outlets it is fed from where it can"""
        feeds = [(a, o) for a, o in sources.get(b, []) if a in placed]
        low = max((rects[a][0][3] + gap for a, _ in feeds), default=top)
        xs = [port(rects[a][0], o, nout[a], True)[0] - 3 for a, o in feeds]
        return low, xs

    x, y, column_w = left, top, 0
    # Pd numbers a subpatch's inlets (and outlets) by their x: each stands
    # right of the one made before it
    last_port = {}
    for b in canvas.boxes:
        group = _port_group(b)
        if b.by_hand:
            if group:
                last_port[group] = rects[b][0]
            continue
        b.x, b.y = 0, 0
        w, h = b.size()
        if b.index in canvas.breaks and column_w:
            x, y, column_w = x + column_w + column_gap, top, 0
        low, xs = under_sources(b)
        spot = None
        if group == "inlet" and group in last_port:
            # the inlets in a row along the top
            spot = (last_port[group][2] + column_gap, last_port[group][1])
            if not clear(b, spot):
                spot = None
        if spot is None and xs:
            spot = _near_sources(b, w, h, xs, low, left, right, bottom, gap, rects, clear, last_port.get(group))
        for attempt in range(3):
            if spot:
                break
            ys = _free_ys(rects, x, w, h, max(y, low), bottom, gap)
            cands = sorted({x + INDENT_STEP * k for k in range(INDENTS)} | {v for v in xs if v >= x})
            if group in last_port:
                cands = [c for c in cands if c > last_port[group][0]]
            pref = xs[0] if xs else x
            for yy in ys[:3]:
                good = [c for c in cands if clear(b, (c, yy))]
                if good:
                    spot = (min(good, key=lambda c: abs(c - pref)), yy)
                    break
            if not spot:
                # the next column
                x, y = x + (column_w or blocked_width(x, w)) + column_gap, top
                column_w = 0
        if spot is None:
            # nothing is clear of every wire: the first place that is free
            sx = max(x, last_port[group][0] + INDENT_STEP) if group in last_port else x
            ys = _free_ys(rects, sx, w, h, max(y, low), bottom, gap) or [max(y, low)]
            spot = (sx, ys[0])
        b.x, b.y = spot
        rects[b] = b.rects()
        placed.add(b)
        if group:
            last_port[group] = rects[b][0]
        if b.x < x + max(column_w, INDENT_STEP * INDENTS):
            y = b.y + h + gap
            column_w = max(column_w, b.x + w - x)
    right = max((r[2] for b in canvas.boxes for r in b.rects()), default=0)
    bottom = max((r[3] for b in canvas.boxes for r in b.rects()), default=0)
    canvas.window[2] = int(right + margin)
    canvas.window[3] = int(bottom + margin)


def _near_sources(b, w, h, xs, low, left, right, bottom, gap, rects, clear, port_left):
    """a box fed by boxes already placed: as near under the outlet that
    feeds it as is clear, higher before further"""
    pref = xs[0]
    cands = set(xs) | set(range(int(left), int(right - w) + 1, INDENT_STEP))
    if port_left is not None:
        cands = {c for c in cands if c > port_left[0]}
    tries = []
    for c in cands:
        if c + w > right:
            continue
        for yy in _free_ys(rects, c, w, h, low, bottom, gap)[:2]:
            tries.append(((yy - low) + 0.7 * abs(c - pref), c, yy))
    for _, c, yy in sorted(tries):
        if clear(b, (c, yy)):
            return (c, yy)
    return None


def _free_ys(rects, x, w, h, y, limit, gap):
    """the heights from y down at which a box w x h at x stands on no box:
    directly at y, or under each box in its way"""
    out = []
    cands = [y] + sorted(r[3] + gap for rs in rects.values() for r in rs if r[3] + gap > y)
    for yy in cands:
        if yy + h > limit:
            break
        box = (x, yy, x + w, yy + h)
        if not any(overlap(box, r, gap) for rs in rects.values() for r in rs):
            out.append(yy)
    return out


def _port_group(b):
    if b.kind == "obj" and b.words and b.words[0] in ("inlet", "inlet~"):
        return "inlet"
    if b.kind == "obj" and b.words and b.words[0] in ("outlet", "outlet~"):
        return "outlet"
    return None


def overlaps(canvas, folders=()):
    """the pairs of boxes of one canvas (not its subpatches) whose drawn
    rectangles, labels included, overlap"""
    rs = [(b, r) for b in canvas.boxes for r in b.rects(folders) if r[2] > r[0]]
    return [(a, b) for k, (a, ra) in enumerate(rs) for b, rb in rs[k + 1:]
            if a is not b and overlap(ra, rb)]


def wires_through(canvas, folders=()):
    """the wires of one canvas that run through a box they do not join:
    (wire, box)"""
    nout, nin = port_counts(canvas, folders)
    out = []
    for c in canvas.connections:
        p, q = wire(c, lambda b: b.rects(folders)[0], nout, nin)
        for b in canvas.boxes:
            if b not in (c[0], c[2]) and any(crosses(p, q, r) for r in b.rects(folders) if r[2] > r[0]):
                out.append((c, b))
    return out


def faults(canvas, folders=(), max_size=None):
    """what is wrong with how one canvas opens: a window past max_size
    (1280 x 720), a box past the window's edge, boxes that overlap, a wire
    through a box it does not join; a line each, naming the boxes"""
    from .patch import MAX_WINDOW
    maxw, maxh = max_size or MAX_WINDOW
    out = []
    w, h = canvas.window[2], canvas.window[3]
    if w > maxw or h > maxh:
        out.append(f"the window is {w:g} x {h:g}, more than {maxw} x {maxh}")
    for b in canvas.boxes:
        for x1, y1, x2, y2 in b.rects(folders):
            if x2 > x1 and (x1 < 0 or y1 < 0 or x2 > w or y2 > h):
                out.append(f"{b.label()} at {x1:g} {y1:g} to {x2:g} {y2:g} stands past the window's edge "
                           f"({w:g} x {h:g})")
    for a, b in overlaps(canvas, folders):
        out.append(f"{a.label()} overlaps {b.label()}")
    for (a, _, b, _), k in wires_through(canvas, folders):
        out.append(f"the wire from {a.label()} to {b.label()} crosses {k.label()}")
    return out


def all_faults(top, folders=(), max_size=None, name=""):
    """faults() of every canvas of a patch, subpatches included, each line
    led by where the canvas is ("patch.pd > pd inner: ...")"""
    return [f"{where}: {f}" for where, c in top.walk((name,)) for f in faults(c, folders, max_size)]
