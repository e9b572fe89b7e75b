"""The layout pass: boxes not placed by hand go in columns, in the order
they were made, and the window is sized to hold them."""


def _overlap(a, b, gap):
    return a[0] < b[2] + gap and b[0] < a[2] + gap and a[1] < b[3] + gap and b[1] < a[3] + gap


def place(canvas, max_size, margin, gap, column_gap):
    maxw, maxh = max_size
    taken = [r for b in canvas.boxes if b.by_hand for r in b.rects()]
    x, y, column_w = margin, margin, 0

    def next_column():
        nonlocal x, y, column_w
        x, y, column_w = x + column_w + column_gap, margin, 0

    for b in canvas.boxes:
        if b.by_hand:
            continue
        w, h = b.size()
        if b.index in canvas.breaks and column_w:
            next_column()
        while True:
            if y + h > maxh - margin and column_w:
                next_column()
            rect = (x, y, x + w, y + h)
            hit = [r for r in taken if _overlap(rect, r, gap)]
            if not hit:
                break
            # go round what is placed by hand: under it, or to a new column
            y = max(r[3] for r in hit) + gap
            if y + h > maxh - margin:
                if not column_w:
                    column_w = max(w, max(r[2] for r in hit) - x)
                next_column()
        b.x, b.y = x, y
        taken += b.rects()
        y += h + gap
        column_w = max(column_w, w)
    _order_ports(canvas)
    right = max((r[2] for b in canvas.boxes for r in b.rects()), default=0)
    bottom = max((r[3] for b in canvas.boxes for r in b.rects()), default=0)
    canvas.window[2] = int(right + margin)
    canvas.window[3] = int(bottom + margin)


def _order_ports(canvas):
    """Pd numbers a subpatch's inlets (and outlets) by their x: keep the
    order they were made in by moving a box placed in the same column a
    pixel or two to the right"""
    for kinds in (("inlet", "inlet~"), ("outlet", "outlet~")):
        last = None
        for b in canvas.boxes:
            if b.kind == "obj" and b.words and b.words[0] in kinds:
                if last is not None and b.x <= last and not b.by_hand:
                    b.x = last + 2
                last = b.x


def overlaps(canvas, folders=()):
    """the pairs of boxes of one canvas (not its subpatches) whose drawn
    rectangles, labels included, overlap"""
    rects = [(b, r) for b in canvas.boxes for r in b.rects(folders) if r[2] > r[0]]
    return [(a, b) for k, (a, ra) in enumerate(rects) for b, rb in rects[k + 1:]
            if a is not b and _overlap(ra, rb, 0)]
