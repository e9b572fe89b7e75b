"""A tune as the benchmark knows it: its bars (a pickup first, meter changes
at their bar lines) and its notes, each with its onset, its written value
and the tied pieces it is written in, in whole notes from the score's
start (the first bar line, or a pickup's first beat)."""
import bisect
from fractions import Fraction

FAMILIES = ("long", "dotted", "tied over bar", "before rest", "triplet",
            "chord note", "after meter change", "last note")


class Bar:
    def __init__(self, start, length, num, den):
        self.start, self.length, self.num, self.den = start, length, num, den

    @property
    def full(self):
        return Fraction(self.num, self.den)

    def __repr__(self):
        return f"Bar({self.start}, {self.length}, {self.num}/{self.den})"


class Note:
    def __init__(self, onset, value, pitch, pieces=None):
        self.onset, self.value, self.pitch = onset, value, pitch
        self.pieces = tuple(pieces) if pieces else (value,)

    def __repr__(self):
        return f"Note({self.onset}, {self.value}, {self.pitch}, {self.pieces})"


def writable(v):
    """a value one note head writes: plain, dotted or double dotted (from a
    64th to a dotted whole note), or a triplet's share of one"""
    v = Fraction(v)
    if v.denominator % 3 == 0:
        v = v * 3 / 2
    for dots in (Fraction(1), Fraction(3, 2), Fraction(7, 4)):
        x = v / dots
        if x.numerator == 1 and x.denominator <= 64 and x.denominator & (x.denominator - 1) == 0:
            return True
    return False


class Tune:
    def __init__(self, name, source, bars, notes):
        self.name, self.source, self.bars = name, source, bars
        self.notes = sorted(notes, key=lambda n: (n.onset, n.pitch))
        self._starts = [b.start for b in bars]

    @property
    def pickup(self):
        """the length of a first bar shorter than its meter, else 0"""
        b = self.bars[0]
        return b.length if b.length < b.full else Fraction(0)

    @property
    def end(self):
        return self.bars[-1].start + self.bars[-1].length

    def bar_index(self, t):
        return bisect.bisect_right(self._starts, t) - 1

    def where(self, note):
        """(bar number from 1, place in the bar)"""
        i = self.bar_index(note.onset)
        return i + 1, note.onset - self.bars[i].start

    def meter_changes(self):
        """bars (index from 0) that begin a new meter"""
        return [i for i in range(1, len(self.bars))
                if (self.bars[i].num, self.bars[i].den) != (self.bars[i - 1].num, self.bars[i - 1].den)]

    def finest(self):
        """the shortest straight piece written (for the finest grid column)"""
        vals = [p for n in self.notes for p in n.pieces if p.denominator % 3]
        return min(vals) if vals else Fraction(1, 4)

    def families(self):
        """for each note the families it belongs to"""
        onsets = sorted({n.onset for n in self.notes})
        count = {}
        for n in self.notes:
            count[n.onset] = count.get(n.onset, 0) + 1
        changed = set(self.meter_changes())
        last = onsets[-1] if onsets else None
        out = []
        for n in self.notes:
            f = set()
            bar, place = self.where(n)
            end = n.onset + n.value
            if n.value >= Fraction(3, 8):
                f.add("long")
            if any(p.numerator in (3, 7) for p in n.pieces):
                f.add("dotted")
            if any(n.onset < b.start < end for b in self.bars):
                f.add("tied over bar")
            k = bisect.bisect_left(onsets, end)
            if k < len(onsets) and onsets[k] > end:
                f.add("before rest")
            if place.denominator % 3 == 0 or n.value.denominator % 3 == 0 \
                    or any(p.denominator % 3 == 0 for p in n.pieces):
                f.add("triplet")
            if count[n.onset] > 1:
                f.add("chord note")
            if bar - 1 in changed:
                f.add("after meter change")
            if n.onset == last:
                f.add("last note")
            out.append(f)
        return out

    def check(self):
        """what is wrong with the tune as written, or None"""
        t = self.bars[0].start
        if t != 0:
            return "the first bar does not begin at 0"
        for i, b in enumerate(self.bars):
            if b.start != t:
                return f"bar {i + 1} does not follow on"
            if b.length <= 0 or (b.length > b.full):
                return f"bar {i + 1} is {b.length} long in {b.num}/{b.den}"
            if 0 < i < len(self.bars) - 1 and b.length != b.full:
                return f"bar {i + 1} is {b.length} long in {b.num}/{b.den}"
            t += b.length
        for n in self.notes:
            if sum(n.pieces) != n.value:
                return f"{n}: pieces do not add up"
            if not all(writable(p) for p in n.pieces):
                return f"{n}: a piece one head cannot write"
            if n.onset < 0 or n.onset + n.value > self.end:
                return f"{n}: outside the bars"
            t = n.onset
            for p in n.pieces:          # no head reaches over a bar line
                b = self.bars[self.bar_index(t)]
                if t + p > b.start + b.length:
                    return f"{n}: a piece over a bar line"
                t += p
        return None
