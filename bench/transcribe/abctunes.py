"""Tunes written in ABC, with their truth: abc2midi plays the tune's first
voice (repeats, parts and endings as written), with a controller mark
before every bar line of the text, so the bars are where the tune puts
them; the same tune with its ties taken out gives the tied pieces each
note is written in (A2-A: two pieces)."""
import glob, os, re, subprocess
from fractions import Fraction

from tunes import Bar, Note, Tune

MARK = "[I:MIDI= control 20 1]"
# a bar line of the text: |  ||  |]  [|  |:  :|  ::  :|:  (an ending's
# number after it stays where it is)
BAR = re.compile(r"(:*\[?\|+\]?:*|::)")
FIELD = re.compile(r"\[[A-Za-z]:[^\]]*\]")


def collection(folder, prefix=None):
    """(name, abc text) of every tune in the folder's .abc files"""
    out = []
    for path in sorted(glob.glob(os.path.join(folder, "*.abc"))):
        with open(path, errors="replace") as f:
            text = f.read()
        for p in re.split(r"(?m)^(?=X:)", text):
            m = re.match(r"X:\s*(\d+)", p)
            if m:
                stem = os.path.basename(path)[:-4]
                out.append((f"{prefix + '-' if prefix else ''}{stem}-{m.group(1)}", p))
    return out


def _music_line(s):
    return not re.match(r"\s*[A-Za-z+]:", s) and not s.startswith("%")


def one_voice(abc):
    """the tune's head and the music of its first voice, without other
    voices, lyrics, chord symbols, grace notes, decorations or MIDI
    directives: the written melody (or the first voice's chords).
    None for the body when the first voice overlays a second line (&)."""
    head, body, in_body, voice, keep = [], [], False, None, True
    for line in abc.splitlines():
        s = line.strip()
        if s.startswith("%%MIDI") or (s.startswith("%") and not s.startswith("%%")):
            continue
        s = re.sub(r"(?<!\\)%.*", "", s).rstrip()
        if not s:       # an empty line would end the tune
            continue
        # [V:x] at a line's start is a voice line too
        m = re.match(r"\[V:\s*([^\]\s]+)[^\]]*\]\s*(.*)", s)
        if m and in_body:
            s = f"V:{m.group(1)}"
            rest = m.group(2)
        else:
            rest = None
        m = re.match(r"V:\s*(\S+)", s)
        if m:
            if voice is None:
                voice = m.group(1)
            keep = m.group(1) == voice
            if rest and keep:
                s = rest
            else:
                continue
        if re.match(r"[wWR]:", s):   # lyrics; a rhythm name makes abc2midi swing
            continue
        if not in_body:
            if s.startswith("K:"):
                in_body, keep = True, True
                head.append("%%MIDI chordattack 0")   # a chord's keys together
            head.append(s)
            continue
        if not keep:
            continue
        if _music_line(s):
            s = re.sub(r'"[^"]*"', "", s)            # chord symbols, annotations
            s = re.sub(r"\{[^}]*\}", "", s)          # grace notes
            s = re.sub(r"![^!]*!|\+[^+\s]*\+", "", s)  # decorations
            s = re.sub(r"[~.TuvHLMOPS](?=[_^=]*[A-Ga-g\[])", "", s)
            s = s.replace("y", "")                   # spacers
            if "&" in s:
                return head, None
        body.append(s)
    return head, body


def _meter(text):
    v = text.strip()
    if v in ("C", ""):
        return 4, 4
    if v == "C|":
        return 2, 2
    m = re.match(r"(\d+)/(\d+)$", v)
    return (int(m.group(1)), int(m.group(2))) if m else None


def _with_marks(body):
    """every bar line of the music given a controller mark just before it"""
    out = []
    for s in body:
        if _music_line(s):
            # inline fields hold no bar lines: keep them whole
            parts = re.split(f"({FIELD.pattern})", s)
            s = "".join(p if FIELD.fullmatch(p) else BAR.sub(lambda m: MARK + m.group(1), p)
                        for p in parts)
        out.append(s)
    return out


def _untied(body, sounding_rests=False):
    """the music without ties; with sounding_rests every rest a note far
    below the tune (abc2midi writes a mark after a rest at the rest's
    start, but after a note at the note's end)"""
    out = []
    for s in body:
        if _music_line(s):
            parts = re.split(f"({FIELD.pattern})", s)
            s = "".join(p if FIELD.fullmatch(p) else p.replace("-", "") for p in parts)
            if sounding_rests:
                parts = re.split(f"({FIELD.pattern})", s)
                s = "".join(p if FIELD.fullmatch(p) else re.sub(r"[zx]", "C,,,,", p)
                            for p in parts)
        out.append(s)
    return out


def _play(head, body, path):
    """abc2midi's reading of the tune, or None"""
    with open(path + ".abc", "w") as f:
        f.write("\n".join(head + body) + "\n")
    if os.path.exists(path + ".mid"):
        os.remove(path + ".mid")
    subprocess.run(["abc2midi", path + ".abc", "-o", path + ".mid", "-silent", "-NGRA", "-NFER"],
                   capture_output=True, timeout=60)
    if not os.path.exists(path + ".mid"):
        return None
    import midifile
    return midifile.read(path + ".mid")


def truth(name, abc, tmp, source):
    """(Tune, None), or (None, why the tune does not suit)"""
    head, body = one_voice(abc)
    if body is None:
        return None, "its first voice overlays a second line of music (&)"
    meters = [_meter(l[2:]) for l in head if l.startswith("M:")]
    if any(re.search(r"(?<![A-Za-z])Z", l) for l in body if _music_line(l)):
        return None, "a rest of several bars (Z)"
    if any(m is None for m in meters) or any(
            l.startswith("M:") and _meter(l[2:]) is None for l in body) \
            or any(_meter(f[3:-1]) is None for l in body for f in re.findall(r"\[M:[^\]]*\]", l)):
        return None, "free meter (M:none or no number)"
    base = os.path.join(tmp, re.sub(r"[^\w-]", "_", name))
    # a mark between a tied note and its bar line would move: the bars are
    # taken from the tune without ties, which keeps every time the same
    marked = _play(head, body, base)
    plain = _play(head, _untied(body), base + "-untied")
    barred = _play(head, _with_marks(_untied(body, True)), base + "-bars")
    if marked is None or plain is None or barred is None:
        return None, "abc2midi wrote nothing"
    division = marked["division"]
    notes = marked["notes"]
    if len(notes) < 8:
        return None, "fewer than 8 notes in its first voice"
    # abc2midi starts a note a tick late and ends it a tick early: the
    # written times lie on a grid of 1/192 of a whole note (64ths, triplets)
    grid = Fraction(4 * division, 192)

    def written(t):
        g = round(Fraction(t) / grid)
        return g * grid / (4 * division), abs(Fraction(t) - g * grid)

    worst = Fraction(0)

    def w(t):
        nonlocal worst
        v, e = written(t)
        worst = max(worst, e)
        return v

    tied = [(w(on), w(off) - w(on), p) for on, off, p in notes]
    pieces = [(w(on), w(off) - w(on), p) for on, off, p in plain["notes"]]
    marks = sorted({w(t) for t, c, v in barred["controls"] if c == 20 and v == 1})
    meters_at = [(w(t), n, d) for t, n, d in marked["meters"]]
    if worst > 3:
        return None, "notes off the grid of 64ths and triplets"
    end = max(on + v for on, v, _ in tied)
    first = min(on for on, _, _ in tied)

    def meter_at(t):
        m = (4, 4)
        for at, n, d in meters_at:
            if at <= t:
                m = (n, d)
        return m

    # the bars of the text; two short bars that make one (a section's last
    # bar and the next one's upbeat, around a repeat) are one bar played
    lines = sorted({Fraction(0)} | {m for m in marks if 0 < m < end})
    spans = [(a, b) for a, b in zip(lines, lines[1:] + [end])]
    bars, i = [], 0
    while i < len(spans):
        a, b = spans[i]
        n, d = meter_at(a)
        full = Fraction(n, d)
        if 0 < i < len(spans) - 1 and b - a < full and meter_at(spans[i + 1][0]) == (n, d) \
                and (spans[i + 1][1] - a == full
                     or (i + 1 == len(spans) - 1 and spans[i + 1][1] - a < full)):
            b = spans[i + 1][1]
            i += 1
        bars.append(Bar(a, b - a, n, d))
        i += 1
    for k, b in enumerate(bars):
        if b.length > b.full or (0 < k < len(bars) - 1 and b.length != b.full):
            return None, (f"its bars do not keep to its meter (bar {k + 1} is "
                          f"{b.length} long in {b.num}/{b.den})")
    for at, n, d in meters_at:
        if 0 < at < end and at not in {b.start for b in bars}:
            return None, f"a meter change ({n}/{d}) off the bar lines"
    if first >= bars[0].start + bars[0].length:
        return None, "its first bar holds no note"
    out = []
    for on, v, p in tied:
        ps = [pv for pon, pv, pp in pieces if pp == p and on <= pon < on + v]
        if sum(ps) != v:
            ps = [v]
        out.append(Note(on, v, p, ps))
    tune = Tune(name, source, bars, out)
    why = tune.check()
    if why:
        return None, why
    return tune, None
