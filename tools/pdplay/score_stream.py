"""Reads what [quirnel_score] passes on, one 'NAME value...' a line, and
turns it back into music: the written notes and rests with their bar, their
place in the bar and their written value (tied pieces joined), as fractions
of a whole note; and plays a performance through [quirnel_transcribe] in
the real host to get that stream. Used by the transcription tests and the
benchmark."""
import os
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pdpatch  # noqa: E402


def harness(args):
    """[quirnel_transcribe ARGS] fed by a [qlist] of "wait transcribe-in
    message;" lines in logical time, every value printed as "score:
    NAME value...", the written notes as "written: ..."; the qlist's end
    quits Pd"""
    top = pdpatch.Canvas((0, 0, 400, 300))
    player = top.obj("qlist", top.msg("read play.txt, bang", top.obj("loadbang")))
    top.msg("; pd quit", player[1])
    transcribe = top.obj("quirnel_transcribe " + args, top.obj("r transcribe-in"))
    top.obj("print score", transcribe)
    top.obj("print written", transcribe[2])
    return top.layout()


ERROR_WORDS = ("error", "couldn't create", "bad arguments", "no method", "nomethod")


def play(build, args, qlist, tmp, timeout):
    """Plays the qlist text through [quirnel_transcribe ARGS] in pd -batch
    (plug-ins and abstractions from BUILD); gives the score stream and the
    console's error lines."""
    stream, errors, _ = play_full(build, args, qlist, tmp, timeout)
    return stream, errors


def play_full(build, args, qlist, tmp, timeout):
    """... and the written notes of the right outlet, one 'note ...' or
    'rest ...' a line"""
    open(os.path.join(tmp, "play.txt"), "w").write(qlist)
    patch = os.path.join(tmp, "harness.pd")
    harness(args).save(patch)
    p = subprocess.run(["pd", "-nogui", "-batch", "-noprefs", "-stderr", "-path", build,
                        "-open", patch], capture_output=True, text=True, timeout=timeout)
    out = p.stderr.splitlines()
    errors = [l for l in out if any(w in l.lower() for w in ERROR_WORDS)]
    stream = [l[len("score: "):] for l in out if l.startswith("score: ")]
    written = [l[len("written: "):] for l in out if l.startswith("written: ")]
    return stream, errors, written

# the values that end a score object, and the kind of object they end
ENDS = {"off": "note", "rest": "rest", "bar": "bar", "numer": "meter",
        "slave": "chord", "bpm": "tempo", "dyn": "dyn"}


def objects(lines):
    """score objects in the order sent: (kind, {name: [values]})"""
    cur = {}
    for line in lines:
        parts = line.split()
        if not parts:
            continue
        name, vals = parts[0], parts[1:]
        cur[name] = vals
        if name in ENDS:
            yield ENDS[name], cur
            cur = {}


def step_length(rhy, tuple_):
    """a step of a group drawn in `rhy` values, `tuple_` its tuplet number"""
    div = Fraction(rhy)
    if tuple_ > 0:
        p2 = 1
        while p2 * 2 <= tuple_:
            p2 *= 2
        div = div * Fraction(tuple_) / p2
    return 1 / div


class Event:
    def __init__(self, kind, bar, place, value):
        self.kind, self.bar, self.place, self.value = kind, bar, place, value
        self.pieces = [value]       # the tied pieces it is written in

    def __repr__(self):
        return f"{self.bar} {self.place} {self.kind} {self.value}"


class Mark:
    kind = "mark"

    def __init__(self, what):
        self.what = what

    def __repr__(self):
        return self.what


def music(lines):
    """the events in the order written: notes, chord notes, rests, and the
    meter and tempo marks (kind "mark")"""
    events, marks = [], []  # marks: where the marks stand
    bar, place = 1, Fraction(0)
    open_note = None          # a note whose last piece was tied on
    last_note = None
    continued = False         # the last piece went on with a tied note
    for kind, f in objects(lines):
        if kind == "bar":
            bar += 1
            place = Fraction(0)
        elif kind == "meter":
            marks.append(len(events))
            events.append(Mark(f"meter {f['numer'][0]}/{f['denom'][0]}"))
        elif kind == "tempo":
            marks.append(len(events))
            events.append(Mark(f"tempo {f['bpm'][1]}"))
        elif kind in ("note", "rest"):
            rhy = float(f["rhy" if kind == "note" else "rhyrest"][0])
            tup = float(f.get("tuple", ["0"])[0])
            length = Fraction(f["dur"][0]) * step_length(int(rhy), int(tup))
            if kind == "note":
                continued = open_note is not None
                if continued:
                    open_note.value += length
                    open_note.pieces.append(length)
                else:
                    open_note = Event("note", bar, place, length)
                    events.append(open_note)
                last_note = open_note
                if f.get("tie", ["0"])[0] != "1":
                    open_note = None
            else:
                open_note = None
                continued = False
                if events and events[-1].kind == "rest" and events[-1].bar == bar \
                        and events[-1].place + events[-1].value == place:
                    events[-1].value += length      # one rest, written in pieces
                    events[-1].pieces.append(length)
                else:
                    events.append(Event("rest", bar, place, length))
            place += length
        elif kind == "chord" and last_note is not None and not continued:
            # (a chord's notes come after each tied piece of it: those
            # after a piece that goes on with the note are counted already)
            c = Event("chord", last_note.bar, last_note.place, last_note.value)
            c.of = last_note
            events.append(c)
    # chord notes take the whole tied value of their note, and its pieces
    for e in events:
        if e.kind == "chord":
            e.value = e.of.value
            e.pieces = e.of.pieces
    return events


def notes(lines):
    """only the notes, chord notes and rests"""
    return [e for e in music(lines) if e.kind != "mark"]


def text(lines):
    return [repr(e) for e in music(lines)]
