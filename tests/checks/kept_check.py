#!/usr/bin/python3
"""The score that [quirnel_score] and [quirnel_transcribe] keep, written by
their own "write FILE" in the real Pd host:
- a phrase played into [quirnel_transcribe] in D major is written beside
  the patch that holds it, valid against the MusicXML 4.0 schema, with the
  phrase's notes: pitch, bar, place, value and tied pieces;
- [quirnel_score] inside a patch of a folder of its own writes a relative
  name beside that patch (not where Pd runs, nor beside the abstraction),
  an absolute name where it says; "clear" cleans the page and keeps the
  score, "reset" forgets it; a clef given as its argument is the kept
  score's.

usage: kept_check.py BUILD SCHEMA WORKDIR
Exit 77 (skipped) only when xmllint or the schema is not there."""
import os
import shutil
import subprocess
import sys
from fractions import Fraction as F

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# the schema check, and the readers of the stream and of MusicXML
from musicxml_check import SKIP, valid, score_stream, musicxml, played_canvas  # noqa: E402

# D major at 120 (a quarter 500 ms): D F# over a chord A+D, a B tied over
# the bar line, C# and A# (written as sharps in a sharp key), a D held for
# a half note over the next bar line
PHRASE = [(0, 62, 450), (500, 66, 450), (1000, 69, 450), (1005, 74, 450), (1500, 71, 950),
          (2500, 73, 450), (3000, 70, 450), (3500, 62, 950)]
# (pitch, bar, place, value, tied pieces) as musicxml.read gives them
WRITTEN = [
    (62, 1, F(0), F(1, 4), (F(1, 4),)),
    (66, 1, F(1, 4), F(1, 4), (F(1, 4),)),
    (69, 1, F(1, 2), F(1, 4), (F(1, 4),)),
    (74, 1, F(1, 2), F(1, 4), (F(1, 4),)),
    (71, 1, F(3, 4), F(1, 2), (F(1, 4), F(1, 4))),
    (73, 2, F(1, 4), F(1, 4), (F(1, 4),)),
    (70, 2, F(1, 2), F(1, 4), (F(1, 4),)),
    (62, 2, F(3, 4), F(1, 2), (F(1, 4), F(1, 4))),
]


def run(build, folder, obj, lines, with_pitch=False):
    """plays the qlist lines into [OBJ] of a patch in FOLDER; the console's
    error lines"""
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "play.txt"), "w").write("\n".join(lines) + "\n0;\n")
    patch = os.path.join(folder, "harness.pd")
    # fed by "kept-in" (its first inlet) and "kept-pitch" (the second)
    top = played_canvas()
    top.obj(obj, top.obj("r kept-in"), top.obj("r kept-pitch") if with_pitch else None)
    top.layout().save(patch)
    # Pd runs in another folder than the patch's, so a file named from
    # where Pd runs lands elsewhere
    p = subprocess.run(["pd", "-nogui", "-batch", "-noprefs", "-stderr", "-path", build, "-open", patch],
                       capture_output=True, text=True, timeout=120, cwd=os.path.dirname(folder))
    return [l for l in p.stderr.splitlines() if any(w in l.lower() for w in score_stream.ERROR_WORDS)]


def transcribed(build, schema, tmp):
    folder = os.path.join(tmp, "transcribe")
    lines, now = ["0 kept-in key 2;"], 0
    for t, pitch, length in PHRASE:
        lines.append(f"{t - now} kept-in {pitch} 100 {t} {length};")
        now = t
    lines += ["0 kept-in flush;", "0 kept-in write phrase.musicxml;"]
    fails = [f"transcribe: {e}" for e in run(build, folder, "quirnel_transcribe 120 4 4 2", lines)]
    path = os.path.join(folder, "phrase.musicxml")
    if not os.path.exists(path):
        return fails + ["transcribe: write phrase.musicxml wrote nothing beside the patch"]
    fails += valid(path, schema)
    got = musicxml.notes(path)
    if got != WRITTEN:
        fails.append("transcribe: the phrase's notes differ\n  want " + "\n       ".join(map(str, WRITTEN))
                     + "\n  got  " + "\n       ".join(map(str, got)))
    text = open(path).read()
    # one key, D major, from the start; A# keeps its sharp, C# and F# none
    if text.count("<key>") != 1 or "<fifths>2</fifths>" not in text:
        fails.append("transcribe: the key of D major does not open the score alone")
    if text.count("<accidental>") != 1 or "<accidental>sharp</accidental>" not in text:
        fails.append("transcribe: the accidentals are not those of D major (one sharp, on A#)")
    return fails


def score_view(build, schema, tmp):
    """[quirnel_score 4 4] in a patch of its own folder: four quarters, a
    write, one to an absolute name, a clear (the page only), a write, a
    reset, a write"""
    folder = os.path.join(tmp, "view", "patch")
    elsewhere = os.path.join(tmp, "view", "abs.musicxml")
    bar = []
    for k, pitch in enumerate((60, 64, 67, 72)):
        bar += [f"0 kept-pitch {pitch};", f"0 kept-in {'0' if k == 0 else 'bang'};"]
    lines = ["0 kept-in bar 4 4 4 4;"] + bar + [
        "0 kept-in write one.musicxml;", f"0 kept-in write {elsewhere};", "0 kept-in clear;",
        "0 kept-in write cleared.musicxml;", "0 kept-in reset;", "0 kept-in write reset.musicxml;"]
    fails = [f"view: {e}" for e in run(build, folder, "quirnel_score 4 4", lines, with_pitch=True)]
    quarters = [(p, 1, F(k, 4), F(1, 4), (F(1, 4),)) for k, p in enumerate((60, 64, 67, 72))]
    want = {"one.musicxml": quarters, "cleared.musicxml": quarters, "reset.musicxml": []}
    for name, notes in want.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            where = [d for d in (os.path.dirname(folder), os.path.join(build, "quirnel"), build)
                     if os.path.exists(os.path.join(d, name))]
            fails.append(f"view: write {name} did not land beside the patch"
                         + (f" but in {where[0]}" if where else ""))
            continue
        fails += valid(path, schema)
        if musicxml.notes(path) != notes:
            fails.append(f"view: {name} holds {musicxml.notes(path)}, not {notes}")
    if not os.path.exists(elsewhere) or musicxml.notes(elsewhere) != quarters:
        fails.append("view: a write to an absolute name did not land there with the bar")
    # a clef given as the view's argument is the kept score's too
    folder = os.path.join(tmp, "view", "bass")
    lines = ["0 kept-pitch 48;", "0 kept-in 0;", "0 kept-in write bass.musicxml;"]
    fails += [f"view: {e}" for e in run(build, folder, "quirnel_score bass 4 4", lines, with_pitch=True)]
    path = os.path.join(folder, "bass.musicxml")
    if not os.path.exists(path) or "<clef><sign>F</sign><line>4</line></clef>" not in open(path).read() \
            or "<sign>G</sign>" in open(path).read():
        fails.append("view: [quirnel_score bass 4 4] kept no score in the bass clef alone")
    return fails


def main():
    build, schema, tmp = (os.path.abspath(a) for a in sys.argv[1:4])
    if shutil.which("xmllint") is None:
        print("skipped: xmllint is not installed (tools/deps.sh installs it)")
        return SKIP
    if not os.path.exists(schema):
        print(f"skipped: the MusicXML schema {schema} is not there")
        return SKIP
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    results = {"transcribe": transcribed(build, schema, tmp), "view": score_view(build, schema, tmp)}
    for name, fails in results.items():
        print(f"{name}: {'FAILED' if fails else 'ok'}")
        for f in fails:
            print("  " + f)
    bad = sum(1 for f in results.values() if f)
    print(f"{len(results) - bad} passed, {bad} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
