#!/usr/bin/python3
"""Plays every example of the scribe's help patches in Pd (pd -batch) and
compares what is written with what the example's comment says it writes:
the rule subpatches' examples and the top-level ones of both help patches.
[quirnel_transcribe]'s examples are read twice: from its written-notes
outlet and from the score view's stream, which must agree.
  help_examples.py BUILDDIR"""
import os, subprocess, sys, tempfile
from fractions import Fraction
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "patches"))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tools", "pdplay"))
import pdpatch  # noqa: E402
import scribe_rules as R  # noqa: E402
import score_stream  # noqa: E402


def example_patch(obj, notes_outlet, msg):
    """the example's message into OBJ at load, its written notes and the
    score view's stream printed"""
    top = pdpatch.Canvas((0, 0, 400, 300))
    played = top.obj(obj, top.msg(msg, top.obj("loadbang"), width=60))
    top.obj("print notes", played[notes_outlet])
    top.obj("print score", played)
    return top.layout()


def play(build, obj, notes_outlet, msg, tmp):
    patch = os.path.join(tmp, "example.pd")
    example_patch(obj, notes_outlet, msg).save(patch)
    p = subprocess.run(["pd", "-nogui", "-batch", "-noprefs", "-stderr", "-path", build, "-open", patch,
                        "-send", "pd quit"], capture_output=True, text=True, timeout=60)
    out = p.stderr.splitlines()
    written = []
    for line in out:
        if line.startswith("notes: "):
            a = line.split()[1:]
            v = [int(float(n)) for n in a[1:]]
            w = f"{a[0]} {v[0]} {Fraction(v[1], v[2])} {Fraction(v[3], v[4])}"
            written.append(w + (f" {v[5]}" if a[0] == "note" else ""))
    errors = [l for l in out if any(w in l.lower() for w in score_stream.ERROR_WORDS)]
    stream = [l[len("score: "):] for l in out if l.startswith("score: ")]
    return written, errors, stream


def as_stream_text(expect):
    """the expected notes as score_stream.text gives them: a key on the
    place of the note before is a chord note"""
    out, last = [], None
    # the view counts a pickup as its first bar and its places from 0
    rows = [e.split() for e in expect if not e.startswith("console")]
    pickup = [Fraction(a[2]) for a in rows if a[1] == "0"]
    for a in rows:
        kind, bar, place, value = a[0], a[1], a[2], a[3]
        if pickup:
            if bar == "0":
                place = str(Fraction(place) - pickup[0])
            bar = str(int(bar) + 1)
        if kind == "note" and last == (bar, place):
            kind = "chord"
        last = (bar, place) if a[0] == "note" else None
        out.append(f"{bar} {place} {kind} {value}")
    return out


def main():
    build = sys.argv[1]
    cases = []
    for g in R.GROUPS:
        for msg, says, expect in g["examples"]:
            cases.append((f"[pd {g['name']}]", f"quirnel_scribe {g['args']}", 3, msg, expect))
    for msg, says, expect in R.SCRIBE_HELP["examples"]:
        cases.append(("quirnel_scribe-help", f"quirnel_scribe {R.SCRIBE_HELP['args']}", 3, msg, expect))
    for msg, says, expect in R.TRANSCRIBE_HELP["examples"]:
        cases.append(("quirnel_transcribe-help", f"quirnel_transcribe {R.TRANSCRIBE_HELP['args']}", 2, msg, expect))
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        for where, obj, outlet, msg, expect in cases:
            written, errors, stream = play(build, obj, outlet, msg, tmp)
            want = [e for e in expect if not e.startswith("console")]
            nerr = sum(int(e.split()[1]) for e in expect if e.startswith("console"))
            faults = []
            if written != want:
                faults.append("writes otherwise")
            if len(errors) != nerr:
                faults.append(f"{len(errors)} console error lines, {nerr} expected")
            if outlet == 2 and score_stream.notes(stream) and \
                    [repr(e) for e in score_stream.notes(stream)] != as_stream_text(expect):
                faults.append("the score view draws otherwise than the written notes say")
            if faults:
                bad += 1
                print(f"{where}: {msg[:70]}...: " + ", ".join(faults))
                for a, b in zip(want + [""] * len(written), written + [""] * len(want)):
                    if a or b:
                        print(f"   {'  ' if a == b else '!!'} {a:<24} {b}")
                for e in errors:
                    print("   console:", e)
                if outlet == 2:
                    print("   drawn:", [repr(e) for e in score_stream.notes(stream)])
    print(f"{len(cases)} examples, {bad} writing otherwise than they say")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
