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

# Selectors in the order each class registers them, then the driver's two
# ("list" and one the class does not know), then for a class with clocks
# the driver's "wait" (logical time passes).
SELECTORS = {
    "quirnel_barclock": ["note", "bar", "bpm", "reset", "debug"],
    "metrafit": ["bang", "float", "bpm", "plimit", "dlimit", "mode", "win"],
    "quirnel_counter": ["bang", "float", "step", "reset", "offset", "hdsq", "chord", "rest",
                        "bar", "abruptbar", "tempo", "group", "debug", "nextbar", "dyn",
                        "articulation"],
    "quirnel_scribe": ["float", "tempo", "meter", "plimit", "dlimit", "chordwin", "restmin",
                       "pickup", "start", "flush", "reset", "args"],
    "quirnel_engrave": ["bang", "off", "rhy", "dur", "grp", "gcount", "tie", "bm", "rest",
                        "rhyrest", "bar", "slave", "numer", "denom", "tail", "tuple", "bpm",
                        "g_obj", "n_obj", "debugger", "groupid", "artic", "dyn", "revise",
                        "pitch", "clef", "key", "reset", "clear", "end", "page", "size",
                        "staff", "scale", "args", "write"],
}
TIMED = {"quirnel_scribe", "quirnel_engrave"}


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
        values = [v if v in HOSTILE or v.startswith("sym:") else float(v) for v in rest]
        names = SELECTORS[cls] + ["list", "unknown"] + (["wait"] if cls in TIMED else [])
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
    "quirnel_scribe": {
        # a sequencer's bar of quarters, eighths, sixteenths, a rest and a chord
        "sequencer": ([120, 4, 4], ["list 60 100 0 450", "list 62 100 500 450",
                                    "list 64 90 1000 220", "list 65 90 1250 220",
                                    "list 67 100 1500 450", "list 69 100 2000 110",
                                    "list 71 80 2125 110", "list 72 80 2250 110",
                                    "list 74 80 2375 110", "list 72 100 2500 450",
                                    "list 67 100 3500 450", "list 60 100 4000 950",
                                    "list 64 100 4010 940", "list 67 100 4020 930",
                                    "list 65 100 5000 950", "flush"]),
        # a keyboard: keys down and up in logical time, the clock writes the silence
        "keyboard": ([], ["list 60 100", "wait 400", "list 60 0", "wait 100", "list 62 100",
                          "list 66 100", "wait 400", "list 62 0", "wait 600", "list 66 0",
                          "list 64 100", "wait 900", "list 64 0", "wait 1000", "list 65 100",
                          "wait 30", "flush", "list 65 0", "wait 2000"]),
        # settings before and during the music, a pickup, a start
        "settings": ([90, 3, 4, 2], ["pickup 1 4", "tempo 100", "meter 7 8 3 8 2 8 2 8",
                                     "list 60 100 0 300", "list 62 100 333 150",
                                     "wait 1000", "tempo 60", "meter 4 4", "plimit 1",
                                     "dlimit 2", "chordwin 10", "restmin 100",
                                     "list 64 100 1000 900", "list 65 100 2000 100",
                                     "start 3000", "list 67 100 3500 400", "reset",
                                     "args 150 6 8 2 3", "list 60 100 0 200", "flush"]),
        # triplets, a silence of more than eight bars, a long bar of long notes
        "far-apart": ([120, 4, 4], ["list 60 100 0 150", "list 62 100 167 150",
                                    "list 64 100 333 150", "list 65 100 500 450",
                                    "list 67 100 30000 450", "meter 32 1", "tempo 1000",
                                    "list 60 100 30500 20000", "list 64 100 30510 20000",
                                    "list 67 100 30520 20000", "list 72 100 30530 20000",
                                    "flush", "wait 600000"]),
        # values no performance has
        "hostile": ([], ["list 60 100 inf 450", "list nan 100 0 450", "list 60 1e30 0 450",
                         "list 60 100 0 -0", "list 60 100 0 3e38", "list 64 100 2^24 1",
                         "list 3e38 -inf", "tempo 1e30", "meter 2^31 4", "meter 4 4 0 0",
                         "pickup -1 4", "start -nan", "plimit 1e-45", "dlimit 2.5",
                         "chordwin inf", "restmin -0", "args inf nan 2^31 -2^31 1e-38",
                         "float 1", "unknown 1 2", "flush"]),
    },
    "quirnel_engrave": {
        # a bar of 4/4: a chord, a note tied over the bar line, marks, a write
        "phrase": ([4, 4], ["n_obj 0", "denom 4", "numer 4", "pitch 60", "n_obj 1",
                            "tuple 0", "artic 1", "bm 0", "tie 0", "dur 1", "rhy 4", "off 0",
                            "pitch 64", "artic 0", "n_obj 2", "slave", "n_obj 3",
                            "bpm 0 96 4", "n_obj 4", "dyn 0 3 2.5 6 1", "key -3",
                            "pitch 67", "n_obj 5", "tuple 3", "bm 1", "tie 1", "dur 2",
                            "rhy 8", "off 1.5", "n_obj 6", "bar 2", "clef sym:x",
                            "write sym:note"]),
        # values no score has
        "hostile": ([], ["rhy nan", "dur inf", "tuple 2^31", "artic -1", "off 3e38",
                         "pitch 1e30", "key 1e-45", "numer 2^24", "dyn -inf 1",
                         "bpm 1 2", "slave 1", "write sym:", "write sym:4/4", "reset"]),
        # pages: a view's arguments, a smaller view, a page turned back, the end
        "pages": ([4, 4], ["args sym:bar 4 4 sym:- 3", "size 100 100", "staff 4", "scale 16",
                           "n_obj 1", "rhy 16", "dur 1", "bm 0", "off 0", "bar 1", "wait 1",
                           "n_obj 2", "rhy 16", "dur 1", "bm 1", "off 1", "page 1", "page sym:x",
                           "clear", "end", "bang", "wait 1"]),
    },
}

here = os.path.dirname(os.path.abspath(__file__))
for cls, seeds in SEEDS.items():
    folder = os.path.join(here, "corpus", cls)
    os.makedirs(folder, exist_ok=True)
    for name, (args, messages) in seeds.items():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(seed(cls, args, messages))
