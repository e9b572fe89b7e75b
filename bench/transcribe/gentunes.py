"""Seeded tunes with exact truth: bars in 2/4 3/4 4/4 5/4 6/8 7/8 9/8
12/8, each beat filled with a figure a melody would use (from a 32nd to
a whole note, dots, eighth and sixteenth triplets, rests of every length,
chords of two or three keys), notes tied over bar lines, an upbeat
(pickup) and meter changes now and then. Every note is written as an
engraver writes it: one head where one head can hold it within its beat
group, tied pieces where it crosses a bar line or fills a bar no single
head can (9/8, 5/4, 7/8); the generator records the pieces."""
import random
from fractions import Fraction as F

from tunes import Bar, Note, Tune

METERS = [(2, 4), (3, 4), (4, 4), (5, 4), (6, 8), (7, 8), (9, 8), (12, 8)]

# figures that fill one beat: (values, weight, what the tune must allow);
# a value in a list of two is one note of tied pieces
Q = F(1, 4)
SIMPLE = [
    ([F(1, 4)], 6, None),
    ([F(1, 8), F(1, 8)], 8, None),
    ([F(3, 16), F(1, 16)], 3, None),
    ([F(1, 16), F(3, 16)], 1, None),
    ([F(1, 8), F(1, 16), F(1, 16)], 3, None),
    ([F(1, 16), F(1, 16), F(1, 8)], 3, None),
    ([F(1, 16), F(1, 8), F(1, 16)], 1, None),
    ([F(1, 16)] * 4, 3, None),
    ([F(1, 32), F(1, 32), F(1, 16), F(1, 8)], 2, "32"),
    ([F(1, 8), F(1, 32), F(1, 32), F(1, 32), F(1, 32)], 1, "32"),
    ([F(3, 32), F(1, 32), F(1, 8)], 1, "32"),
    ([F(1, 32)] * 8, 1, "32"),
    ([F(1, 12)] * 3, 4, "3"),
    ([F(1, 6), F(1, 12)], 2, "3"),
    ([F(1, 24)] * 3 + [F(1, 8)], 2, "6"),
    ([F(1, 8)] + [F(1, 24)] * 3, 1, "6"),
]
COMPOUND = [
    ([F(3, 8)], 6, None),
    ([F(1, 4), F(1, 8)], 6, None),
    ([F(1, 8), F(1, 4)], 1, None),
    ([F(1, 8)] * 3, 8, None),
    ([F(3, 16), F(1, 16), F(1, 8)], 3, None),
    ([F(1, 8), F(1, 16), F(1, 16), F(1, 8)], 2, None),
    ([F(1, 8), F(1, 8), F(1, 16), F(1, 16)], 2, None),
    ([F(1, 16)] * 6, 2, None),
    ([F(1, 32), F(1, 32), F(1, 16), F(1, 8), F(1, 8)], 1, "32"),
    ([F(1, 8), F(1, 32), F(1, 32), F(1, 32), F(1, 32), F(1, 8)], 1, "32"),
]


def beats(num, den):
    """the beat lengths of a bar"""
    if den == 8 and num in (6, 9, 12):
        return [F(3, 8)] * (num // 3)
    if (num, den) == (7, 8):
        return [Q, Q, F(3, 8)]
    return [F(1, den)] * num


def spans(num, den):
    """longer figures: (first beat, beats covered, [values or tied pieces],
    weight) as an engraver writes them in this meter"""
    m = (num, den)
    half, dhalf = [F(1, 2)], [F(3, 4)]
    out = []
    if m in ((2, 4), (4, 4)):
        for b in ((0,) if m == (2, 4) else (0, 2)):
            out += [(b, 2, [half], 4), (b, 2, [F(3, 8), F(1, 8)], 4),
                    (b, 2, [F(1, 8), F(1, 4), F(1, 8)], 1)]
    if m == (3, 4):
        out += [(0, 2, [half], 3), (1, 2, [half], 2), (0, 2, [F(3, 8), F(1, 8)], 3),
                (0, 3, [dhalf], 2)]
    if m == (4, 4):
        out += [(0, 3, [dhalf], 2), (0, 4, [[F(1)]], 1)]
    if m == (5, 4):
        out += [(0, 3, [dhalf], 2), (3, 2, [half], 3), (0, 2, [F(3, 8), F(1, 8)], 2),
                (0, 5, [[F(3, 4), F(1, 2)]], 1)]
    if m == (6, 8):
        out += [(0, 2, [dhalf], 2)]
    if m == (9, 8):
        out += [(0, 2, [dhalf], 2), (0, 3, [[F(3, 4), F(3, 8)]], 1)]
    if m == (12, 8):
        out += [(0, 2, [dhalf], 2), (2, 2, [dhalf], 2), (0, 4, [[F(3, 2)]], 1)]
    if m == (7, 8):
        out += [(0, 2, [half], 3), (0, 3, [[F(1, 2), F(3, 8)]], 1)]
    return out


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def pick(self, choices):
        tot = sum(c[1] for c in choices)
        x = self.r.uniform(0, tot)
        for c in choices:
            x -= c[1]
            if x <= 0:
                return c
        return choices[-1]

    def figure(self, beat, allow):
        table = SIMPLE if beat == Q else COMPOUND
        ok = [c for c in table if c[2] is None or c[2] in allow]
        return list(self.pick(ok)[0])

    def bar(self, num, den, allow, last=False):
        """the items of one bar: (pieces, is_rest)"""
        bs = beats(num, den)
        long_ = spans(num, den)
        items, b = [], 0
        if not last and self.r.random() < allow["restbar"]:
            return [([F(num, den)], True)]
        while b < len(bs):
            if last and b == len(bs) - 1:
                items.append(([bs[b]], False))       # the tune ends on its beat
                b += 1
                continue
            fits = [s for s in long_ if s[0] == b and b + s[1] <= len(bs)]
            if fits and self.r.random() < allow["long"]:
                s = self.pick([(x, x[3]) for x in fits])[0]
                vals = s[2]
                b += s[1]
            else:
                vals = self.figure(bs[b], allow)
                b += 1
            for v in vals:
                pieces = v if isinstance(v, list) else [v]
                items.append((pieces, False))
        # rests: single items, or a whole beat's figure now and then
        out = []
        for pieces, rest in items:
            short = sum(pieces) < F(1, 4) and sum(pieces).denominator % 3 == 0
            if not rest and not short and len(pieces) == 1 and self.r.random() < allow["rest"]:
                rest = True
            out.append((pieces, rest))
        if last:
            out[-1] = (out[-1][0], False)
        return out


def tune(index, seed):
    """the generated tune number `index` of the draw `seed`"""
    g = Gen(seed * 100003 + index)
    r = g.r
    meter = r.choice(METERS)
    nbars = r.randint(8, 16)
    allow = {"rest": r.choice([0.02, 0.06, 0.1]), "restbar": r.choice([0, 0, 0.04]),
             "long": r.choice([0.15, 0.3, 0.45])}
    for flag, p in (("32", 0.25), ("3", 0.4), ("6", 0.15)):
        if r.random() < p:
            allow[flag] = True
    chords = r.choice([0, 0.06, 0.25])
    # the meter of each bar: now and then a change at a bar line
    meters = [meter] * nbars
    if r.random() < 0.4:
        for _ in range(r.choice([1, 1, 2])):
            at = r.randint(2, nbars - 2)
            other = r.choice([m for m in METERS if m != meters[at]])
            back = r.choice([nbars, r.randint(at + 1, nbars)])
            for k in range(at, back):
                meters[k] = other
    # an upbeat: the end of a bar before the first
    up_items = []
    if r.random() < 0.4:
        n, d = meters[0]
        bs = beats(n, d)
        kind = r.choice(["beat", "eighth", "eighths"]) if bs[-1] == Q else r.choice(["eighth", "beat"])
        if (n, d) == (7, 8):
            kind = "none"
        if kind == "beat":
            up_items = [([v], False) for v in g.figure(bs[-1], allow)]
        elif kind == "eighth":
            up_items = [([F(1, 8)], False)]
        elif kind == "eighths":
            up_items = [([F(1, 8)], False), ([F(1, 8)], False)]
    rows = [up_items] if up_items else []
    lens = [sum(sum(p) for p, _ in up_items)] if up_items else []
    prev = {}
    for k, (n, d) in enumerate(meters):
        if k and k < nbars - 1 and (n, d) in prev and len(prev[(n, d)]) > 1 and r.random() < 0.3:
            items = list(prev[(n, d)])            # a bar's rhythm again
        else:
            items = g.bar(n, d, allow, last=k == nbars - 1)
        prev[(n, d)] = items
        rows.append(items)
        lens.append(F(n, d))
    all_meters = ([meters[0]] if up_items else []) + meters
    bars, t = [], F(0)
    for length, (n, d) in zip(lens, all_meters):
        bars.append(Bar(t, length, n, d))
        t += length
    # pitches: a walk in a major key, chords below the melody
    key = r.choice([60, 62, 65, 67, 57, 58])
    scale = [0, 2, 4, 5, 7, 9, 11]
    degree = r.randint(7, 11)

    def pitch_of(deg):
        return key + 12 * (deg // 7) + scale[deg % 7] - 12

    notes, t = [], F(0)
    tie_prob = r.choice([0.1, 0.2])
    last_note = None      # (Note list) the notes that may tie into the next bar
    for row_no, items in enumerate(rows):
        for k, (pieces, rest) in enumerate(items):
            value = sum(pieces)
            if rest:
                last_note = None
                t += value
                continue
            triplet = value.denominator % 3 == 0
            if k == 0 and last_note and not triplet and r.random() < tie_prob:
                for nt in last_note:             # over the bar line, the same keys
                    nt.value += value
                    nt.pieces = nt.pieces + tuple(pieces)
                t += value
                last_note = None
                continue
            step = r.choice([-2, -1, -1, -1, 0, 1, 1, 1, 2, -3, 3, -4, 4])
            if not 5 <= degree + step <= 17:      # turn back at the edge of the range
                step = -step
            degree += step
            top = pitch_of(degree)
            keys = [top]
            if chords and value >= F(1, 8) and not triplet and r.random() < chords:
                for _ in range(r.choice([1, 1, 2])):
                    below = keys[-1] - r.choice([3, 4, 5, 7, 8, 9])
                    if below >= 43:
                        keys.append(below)
            made = [Note(t, value, p, pieces) for p in keys]
            notes += made
            last_note = made if k == len(items) - 1 and not triplet else None
            t += value
    return Tune(f"gen-{index}", "gen", bars, notes)


def tunes(count, seed):
    out = []
    for i in range(1, count + 1):
        t = tune(i, seed)
        why = t.check()
        if why:
            raise AssertionError(f"{t.name}: {why}")
        out.append(t)
    return out
