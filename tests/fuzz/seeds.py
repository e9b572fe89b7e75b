#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz corpus (corpus/NAME/seed-*).

Each seed is a short performance in the fuzz driver's input format, so that
a campaign starts from objects in musical states (notes following on, bars
crossed, tuplet groups, long rests) rather than from fresh objects only.
The rest of the corpus is what libFuzzer kept from campaigns (-merge=1).
Run it again after changing the driver's atom table or a class's method
table: python3 tests/fuzz/seeds.py
"""
import os
import struct

# The driver's atom kinds: its hostile table, then random bits, a small
# whole number, a time in half ms and a symbol.
HOSTILE = ["0", "-0", "1", "-1", "0.5", "2.5", "0.9999998", "1e-45", "1e-38", "1e30",
           "3e38", "inf", "-inf", "nan", "-nan", "2^23", "2^24", "2^31", "-2^31",
           "64", "128", "1024"]
BITS, SMALL, TIME, SYMBOL = range(len(HOSTILE), len(HOSTILE) + 4)
SYMBOLS = ["x", "", "note", "bar", "bang", "float", "list", "symbol", "inf", "nan", "-",
           "$1", "0", "4/4"]

# Selectors in the order each class registers them, then the driver's two.
SELECTORS = {
    "quirnel_barclock": ["note", "bar", "bpm", "reset", "debug"],
    "metrafit": ["bang", "float", "bpm", "plimit", "dlimit", "mode", "win"],
    "quirnel_counter": ["bang", "float", "step", "reset", "offset", "hdsq", "chord", "rest",
                        "bar", "abruptbar", "tempo", "group", "debug", "nextbar", "dyn",
                        "articulation"],
}


def atom(value):
    """One atom: a table entry by its text, a symbol as 'sym:NAME', else a number."""
    if isinstance(value, str) and value.startswith("sym:"):
        return bytes([SYMBOL, SYMBOLS.index(value[4:])])
    if isinstance(value, str):
        return bytes([HOSTILE.index(value)])
    if value == int(value) and -128 <= value <= 127:
        return bytes([SMALL, int(value) & 0xFF])
    if value * 2 == int(value * 2) and 0 <= value * 2 < 65536:
        return bytes([TIME]) + struct.pack(">H", int(value * 2))
    return bytes([BITS]) + struct.pack(">I", struct.unpack("<I", struct.pack("<f", value))[0])


def seed(cls, args, messages):
    out = bytes([len(args)]) + b"".join(atom(a) for a in args)
    for text in messages:
        sel, *rest = text.split()
        values = [v if v in HOSTILE else float(v) for v in rest]
        names = SELECTORS[cls] + ["list", "unknown"]
        out += bytes([names.index(sel), len(values)]) + b"".join(atom(v) for v in values)
    return out


SEEDS = {
    "quirnel_barclock": {
        "kinds-of-note": ([], ["note 60 0 4 100 0", "note 62 0 4 100 500",
                               "note 67 0 4 100 501", "note 64 0 4 100 1001",
                               "note 65 0 4 100 2001", "note 67 0 8 100 2501",
                               "note 69 0 4 100 2801", "debug 1", "note 71 0 4 100 3801",
                               "bar 3 4", "note 72 0 4 100 4301"]),
        "meter-and-tempo": ([120, 6, 8, 16], ["note 60 0 4 100 0", "bpm 60",
                                               "note 62 0 4 100 1000", "bar 7.5 8 32",
                                               "note 64 0 4 100 5000", "reset",
                                               "note 65 0 4 100 6000"]),
        "bar-lines-past-the-limit": ([], ["bar 1 16 16", "note 60 0 0 100 0",
                                          "note 62 0 4 100 512125", "note 64 0 4 100 512625"]),
        "rest-too-long": ([], ["note 60 0 4 100 0", "note 62 0 4 100 2^23",
                               "note 64 0 4 100 inf", "note 65 0 4 100 nan"]),
    },
    "metrafit": {
        "searches": ([120, 2], ["float 500", "float 480", "mode 1", "float 480", "mode 2",
                                "float 480", "bang"]),
        "widest": ([90, 18], ["dlimit 0", "float 333.5", "plimit 2.5", "dlimit 7.9",
                              "float 1234", "mode 0.5", "float 100", "win 0", "bpm 60",
                              "float 1000"]),
    },
    "quirnel_counter": {
        "notes-and-rests": ([4, 4], ["float 0", "float 4", "bang", "rest 3", "float 2",
                                     "chord 1", "articulation 2", "float 15", "debug 1"]),
        "bars-and-tuplets": ([3, 4], ["bar 3 4 2 8 2 8 2 8", "float 0", "group 3 12",
                                      "bang", "bang", "nextbar 6 8", "float 5", "float 2",
                                      "abruptbar 5 8 3 8 2 8", "bang", "step 3", "bang"]),
        "marks": ([4, 4], ["tempo 60 4", "dyn 3", "float 0", "dyn 1 8 5 1", "offset 10",
                           "hdsq 2", "float 3", "reset"]),
        "long-note": ([4, 4], ["bar 31 96 31 96", "step 31744", "float 31743", "bang"]),
    },
}

here = os.path.dirname(os.path.abspath(__file__))
for cls, seeds in SEEDS.items():
    folder = os.path.join(here, "corpus", cls)
    os.makedirs(folder, exist_ok=True)
    for name, (args, messages) in seeds.items():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(seed(cls, args, messages))
