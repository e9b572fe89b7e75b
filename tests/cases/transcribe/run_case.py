#!/usr/bin/python3
"""Plays one transcription case through [quirnel_transcribe] in the real Pd
host, in logical time, and compares the written music with the case's
expected lines.

    run_case.py BUILD_DIR CASE.case

The case file is tests/cases/case_file.py's ("at MS MESSAGE", a note as
"PITCH VELOCITY" or "PITCH VELOCITY ONSET LENGTH"); its sections:
    expect music     the music as score_stream.text gives it:
                     "meter 4/4", "1 0 note 1/4" (bar, place, value)
    expect pieces    every drawn piece:
                     "BAR PLACE note VALUE [xN chord notes] [~ tied on]"
    expect written   the written notes of the right outlet:
                     "note BAR PN PD VN VD PITCH VEL"
    expect console   the error lines the console prints, in order
"""
from fractions import Fraction
import os
import sys
import tempfile


# the shared case parser lies in tests/cases/, above this runner's folder
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import case_file  # noqa: E402
from pdplay import score_stream  # noqa: E402

KINDS = ("music", "pieces", "written", "console")


def qlist_text(case):
    """absolute times into qlist waits; equal times keep their order"""
    out, now = [], 0.0
    for t, _, msg in sorted(case.events, key=lambda e: e[0]):   # stable
        out.append(f"{t - now:g} transcribe-in {msg};")
        now = t
    out.append("0 transcribe-in flush;")
    return "\n".join(out) + "\n"


def pieces(lines):
    """every piece as drawn, with the chord notes that follow it"""
    out, bar, place = [], 1, Fraction(0)
    for kind, f in score_stream.objects(lines):
        if kind == "bar":
            bar, place = bar + 1, Fraction(0)
        elif kind == "meter":
            out.append(f"meter {f['numer'][0]}/{f['denom'][0]}")
        elif kind == "tempo":
            out.append(f"tempo {f['bpm'][1]}")
        elif kind in ("note", "rest"):
            rhy = int(float(f["rhy" if kind == "note" else "rhyrest"][0]))
            tup = int(float(f.get("tuple", ["0"])[0]))
            length = Fraction(f["dur"][0]) * score_stream.step_length(rhy, tup)
            tied = kind == "note" and f.get("tie", ["0"])[0] == "1"
            out.append([f"{bar} {place} {kind} {length}", 1, tied])
            place += length
        elif kind == "chord" and out and isinstance(out[-1], list):
            out[-1][1] += 1
    text = []
    for o in out:
        if isinstance(o, str):
            text.append(o)
        else:
            t = o[0] + (f" x{o[1]}" if o[1] > 1 else "") + (" ~" if o[2] else "")
            text.append(t)
    return text


def main():
    build, path = sys.argv[1], sys.argv[2]
    case = case_file.read(path, (), KINDS)
    with tempfile.TemporaryDirectory() as tmp:
        stream, errors, written = score_stream.play_full(build, case.args, qlist_text(case), tmp, 120)
    got = {"music": score_stream.text(stream), "pieces": pieces(stream), "written": written}
    if not case_file.compare(case, got, errors):
        sys.exit(1)
    counts = ", ".join(f"{len(v)} {k}" for k, v in case.expect.items())
    print(f"case {case.name}: as expected ({counts})")


if __name__ == "__main__":
    main()
