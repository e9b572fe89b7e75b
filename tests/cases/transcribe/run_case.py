#!/usr/bin/python3
"""Plays one transcription case through [quirnel_transcribe] in the real Pd
host, in logical time, and compares the written music with the case's
expected lines.

A case file:
    # what the case shows
    args 120 4 4            creation arguments of [quirnel_transcribe]
    at 0 60 100 0 450       at logical time 0 ms, send '60 100 0 450'
    at 500 tempo 90         ... any message
    expect                  then the expected lines, as score_stream.text gives
    meter 4/4
    1 0 note 1/4
    console TEXT            an error line the console must print (in order,
                            without its "error: "); any other error fails
    view pieces             (before expect) compare every drawn piece instead:
                            "BAR PLACE note VALUE [xN chord notes] [~ tied on]"
    view written            (before expect) compare the written notes of the
                            right outlet: "note BAR PN PD VN VD PITCH VEL"
"""
from fractions import Fraction
import os, sys, tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "pdplay"))
import score_stream


def qlist_text(timed):
    """absolute times into qlist waits; equal times keep their order"""
    out, now = [], 0.0
    for t, msg in sorted(timed, key=lambda e: e[0]):   # stable
        out.append(f"{t - now:g} transcribe-in {msg};")
        now = t
    out.append("0 transcribe-in flush;")
    return "\n".join(out) + "\n"


def read_case(path):
    args, timed, expect, in_expect = "", [], [], False
    consoles, view = [], "music"
    for line in open(path):
        line = line.rstrip("\n")
        if in_expect:
            if line.startswith("console "):
                consoles.append(line[len("console "):].strip())
            elif line.strip() and not line.startswith("#"):
                expect.append(line.strip())
            continue
        s = line.strip()
        if not s or s.startswith("#"):
            continue
        if s == "expect":
            in_expect = True
        elif s.startswith("view "):
            view = s.split()[1]
        elif s.startswith("args"):
            args = s[4:].strip()
        elif s.startswith("at "):
            _, t, msg = s.split(" ", 2)
            timed.append((float(t), msg))
    return args, timed, expect, consoles, view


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
    build, case = sys.argv[1], sys.argv[2]
    args, timed, expect, consoles, view = read_case(case)
    with tempfile.TemporaryDirectory() as tmp:
        stream, errors, written = score_stream.play_full(build, args, qlist_text(timed), tmp, 120)
    got = {"music": score_stream.text, "pieces": pieces, "written": lambda _: written}[view](stream)
    said = [e[len("error: "):] if e.startswith("error: ") else e for e in errors]
    ok = got == expect and said == consoles
    if said != consoles:
        errors = [f"expected {c!r}" for c in consoles] + [f"printed  {e!r}" for e in said]
    if not ok:
        print(f"case {os.path.basename(case)}:")
        for e in errors:
            print("  console:", e)
        w = max([len(x) for x in expect] + [8])
        for i in range(max(len(got), len(expect))):
            a = expect[i] if i < len(expect) else ""
            b = got[i] if i < len(got) else ""
            print(f"  {'  ' if a == b else '!!'} {a:<{w}}   {b}")
        print("  (expected left, written right)")
        sys.exit(1)
    print(f"case {os.path.basename(case)}: {len(got)} lines as expected")


if __name__ == "__main__":
    main()
