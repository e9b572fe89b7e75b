#!/usr/bin/python3
"""The engraved score's MusicXML, checked by outside readers: a phrase
with every kind of score object, and one tune transcribed by
[quirnel_scribe], are played into [quirnel_score] in the real Pd host; the
stream it passes on (with the pitches) is read into the engraved score and
written as MusicXML, which must
- validate against the MusicXML 4.0 schema (xmllint),
- hold the notes, values, tied pieces and bars that the stream itself
  says (score_stream's reading, the pitches beside it),
- and be opened by MuseScore 3 without a complaint, written as PDF and PNG,
  and its own MusicXML export must hold the same notes, values, ties and
  bars (both read by the same parser).

usage: musicxml_check.py BUILD STREAM_TOOL SCHEMA WORKDIR
Exit 77 (skipped) only when xmllint or mscore3 is not installed."""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "pdplay"))
sys.path.insert(0, os.path.join(ROOT, "bench", "transcribe"))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import pdpatch       # noqa: E402
import score_stream  # noqa: E402
import musicxml      # noqa: E402

SKIP = 77

def played_canvas():
    """a patch that plays its folder's play.txt from a [qlist] once it
    opens, Pd quitting at the qlist's end"""
    top = pdpatch.Canvas((0, 0, 600, 400))
    top.msg("; pd quit", top.obj("qlist", top.msg("read play.txt, bang", top.obj("loadbang")))[1])
    return top


def pitch_split(top, source):
    """each pitch from `source` on to where it goes (outlet 0 of the
    first box given back) and, as "pitch N", to the stream's print (the
    second): the pitches stand in the stream beside the notes they sound"""
    split = top.obj("t f f", source)
    return split, top.obj("list trim", top.obj("list prepend pitch", split[1]))


def phrase_patch():
    """[quirnel_score] fed by a qlist: "phrase-in" to its left inlet,
    "phrase-pitch" to its right inlet (and printed, in order),
    "phrase-meta" only printed (the key and clef lines are the engraved
    score's, not the view's); the same stream goes into
    [quirnel_engrave 4 4], each value before it is printed, and
    "phrase-engrave" tells it to write its file at the end"""
    top = played_canvas()
    score = top.obj("quirnel_score 4 4", top.obj("r phrase-in"))
    split, said = pitch_split(top, top.obj("r phrase-pitch"))
    meta = top.obj("r phrase-meta")
    top.obj("quirnel_engrave 4 4", [score, meta, top.obj("r phrase-engrave")], split[0])
    top.connect(split, score, 1)
    top.obj("print score", [score, said, meta])
    return top.layout().dumps()


def tune_patch(args):
    """[quirnel_scribe] playing into [quirnel_score] as [quirnel_transcribe]
    does, the pitches printed in the stream"""
    top = played_canvas()
    scribe = top.obj("quirnel_scribe " + args, top.obj("r transcribe-in"))
    split, said = pitch_split(top, scribe[1])
    top.obj("print score", [said, top.obj("quirnel_score", scribe, split)])
    return top.layout().dumps()


# Every kind of score object: 4/4 in D major, sixteenths under beams with
# accidentals, a chord, a hairpin and a terraced mark, a tempo, the four
# articulations, a note tied over the bar line, eighth triplets, a rest, a
# meter change to 3/4 in eighths, a note tied over its beam groups, the bass
# clef and a bar of rests.
PHRASE = """
meta key 2
in bar 4 4 4 16 4 16 4 16 4 16
in tempo 96
in dyn 3 8 6
in articulation 1
pitch 62
in 0
pitch 66
in bang
in articulation 2
pitch 70
in bang
pitch 65
in bang
in step 2
pitch 67
in bang
pitch 71
in chord
pitch 69
in bang
in step 4
pitch 70
in bang
in articulation 3
in step 8
pitch 74
in bang
in group 3 12
in step 1
pitch 73
in bang
pitch 72
in bang
pitch 71
in bang
in rest 4
in articulation 4
in step 4
pitch 67
in bang
in bar 3 4 2 8 2 8 2 8
in dyn 7
in step 1
pitch 64
in 0
pitch 66
in bang
in step 2
pitch 67
in bang
in rest 2
meta clef bass
in clef bass
in step 6
pitch 45
in bang
in rest 6
"""


def phrase_qlist():
    lines = []
    for line in PHRASE.strip().splitlines():
        where, msg = line.split(" ", 1)
        lines.append(f"0 phrase-{where} {msg};")
    lines.append("0 phrase-engrave write class.musicxml;")
    return "\n".join(lines) + "\n0;\n"


def run_pd(build, patch_text, qlist, tmp, name):
    folder = os.path.join(tmp, name)
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "play.txt"), "w").write(qlist)
    patch = os.path.join(folder, "harness.pd")
    open(patch, "w").write(patch_text)
    p = subprocess.run(["pd", "-nogui", "-batch", "-noprefs", "-stderr", "-path", build,
                        "-open", patch], capture_output=True, text=True, timeout=120)
    out = p.stderr.splitlines()
    errors = [l for l in out if any(w in l.lower() for w in score_stream.ERROR_WORDS)]
    if errors:
        raise SystemExit(f"{name}: pd printed errors:\n" + "\n".join(errors))
    return [l[len("score: "):] for l in out if l.startswith("score: ")]


def tune_qlist(tmp):
    """boys-3 of abcmidi's examples, played exactly in time"""
    import bench
    import perform

    class Args:
        only = "boys-3"
        set = "abc"
        gen, gen_seed = 0, 0
    tunes, _ = bench.load(Args, tmp)
    if not tunes:
        raise SystemExit("boys-3 of abcmidi's examples is not installed (tools/deps.sh)")
    tune = tunes[0]
    perf = perform.Performance(tune, 120, perform.exact(), 1)
    first = tune.bars[0]
    args = f"120 {first.num} {first.den} 2 4"
    # as [quirnel_transcribe] does at load: the scribe's settings again,
    # now that its outlets reach the score view
    return args, f"0 transcribe-in args {args};\n" + perf.qlist()


def objects_with_pitch(lines):
    """the stream's score objects (score_stream.objects) with the pitch sent
    last before each"""
    pitch, plain, at = None, [], []
    for line in lines:
        if line.startswith("pitch "):
            pitch = int(round(float(line.split()[1])))
            continue
        plain.append(line)
        if line.split()[0] in score_stream.ENDS:
            at.append(pitch)
    return plain, list(zip(score_stream.objects(plain), at))


def stream_notes(lines):
    """(pitch, bar, place, value, pieces) of every written note and chord
    note the stream holds, as score_stream reads them"""
    plain, objs = objects_with_pitch(lines)
    # the pitch of each written note, in the order score_stream writes
    # them: a note's is that of its first piece; a chord note's is kept
    # once per note, not again on its tied pieces
    pitches, open_note, continued = [], False, False
    for (kind, f), pitch in objs:
        if kind == "note":
            continued = open_note
            if not continued:
                pitches.append(pitch)
            open_note = f.get("tie", ["0"])[0] == "1"
        elif kind == "rest":
            open_note = continued = False
        elif kind == "chord" and not continued:
            pitches.append(pitch)
    written = [e for e in score_stream.notes(plain) if e.kind in ("note", "chord")]
    assert len(written) == len(pitches), (len(written), len(pitches))
    return sorted((p, e.bar, e.place, e.value, tuple(e.pieces)) for p, e in zip(pitches, written))


def compare(name, a, b, what):
    if a == b:
        return []
    out = [f"{name}: {what} differ"]
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            out.append(f"  first at {i}: {x} != {y}")
            break
    if len(a) != len(b):
        out.append(f"  {len(a)} against {len(b)}")
    return out


def valid(path, schema):
    """[] when the file validates against the schema, else what xmllint says"""
    v = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", schema, path],
                       capture_output=True, text=True)
    return [] if v.returncode == 0 else [f"{path}: not valid MusicXML 4.0:\n{v.stderr}"]


def check(name, lines, tool, schema, tmp):
    folder = os.path.join(tmp, name)
    stream = os.path.join(folder, "stream.txt")
    open(stream, "w").write("\n".join(lines) + "\n")
    ours = os.path.join(folder, "ours.musicxml")
    p = subprocess.run([tool, stream, ours], capture_output=True, text=True)
    fails = []
    if p.returncode != 0:
        fails.append(f"{name}: the engraved score refused lines:\n{p.stderr}")
    fails += [f"{name}: {f}" for f in valid(ours, schema)]
    written = os.path.join(folder, "class.musicxml")
    if os.path.exists(written) and open(written).read() != open(ours).read():
        fails.append(f"{name}: [quirnel_engrave] in Pd wrote otherwise than its core")
    mine = musicxml.read(ours)
    # the stream's own music: every note and chord note, its pitch, place
    # and pieces
    told = stream_notes(lines)
    held = sorted(mine["notes"])
    fails += compare(name, held, told, "our notes and the stream's")
    theirs = os.path.join(folder, "mscore.musicxml")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for out in (theirs, os.path.join(folder, "mscore.pdf"), os.path.join(folder, "mscore.png")):
        m = subprocess.run(["mscore3", "-o", out, ours], capture_output=True, text=True,
                           env=env, timeout=180)
        said = [l for l in (m.stdout + m.stderr).splitlines() if re.search(r"error|warning", l, re.I)]
        if m.returncode != 0 or said:
            fails.append(f"{name}: mscore3 complained writing {os.path.basename(out)}:\n"
                         + "\n".join(said or [m.stderr[-2000:]]))
    if os.path.exists(theirs):
        back = musicxml.read(theirs)
        fails += compare(name, back["notes"], mine["notes"], "MuseScore's notes and ours")
        fails += compare(name, back["bars"], mine["bars"], "MuseScore's bars and ours")
    print(f"{name}: {len(mine['notes'])} notes in {len(mine['bars'])} bars"
          f", {'FAILED' if fails else 'ok'}")
    return fails


def main():
    build, tool, schema, tmp = sys.argv[1:5]
    for prog in ("xmllint", "mscore3"):
        if shutil.which(prog) is None:
            print(f"skipped: {prog} is not installed (tools/deps.sh installs it)")
            return SKIP
    if not os.path.exists(schema):
        print(f"skipped: the MusicXML schema {schema} is not there")
        return SKIP
    os.makedirs(tmp, exist_ok=True)
    fails = []
    lines = run_pd(build, phrase_patch(), phrase_qlist(), tmp, "phrase")
    fails += check("phrase", lines, tool, schema, tmp)
    if not os.path.exists(os.path.join(tmp, "phrase", "class.musicxml")):
        fails.append("phrase: [quirnel_engrave] in Pd wrote no file")
    args, ql = tune_qlist(tmp)
    lines = run_pd(build, tune_patch(args), ql, tmp, "tune")
    fails += check("tune", lines, tool, schema, tmp)
    for f in fails:
        print(f)
    print(f"{2 - len({f.split(':')[0] for f in fails})} passed, "
          f"{len({f.split(':')[0] for f in fails})} failed")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
