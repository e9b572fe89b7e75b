#!/usr/bin/python3
"""Transcription benchmark: abcmidi's example tunes, performed with timing
noise and a slow tempo drift, written down by [quirnel_transcribe] in
pd -batch (logical time) and, from the same performances as MIDI files, by
MuseScore 3's MIDI import. Both are scored against the tunes themselves.

    bench.py BUILD_DIR [--sigmas 0,5,10,20] [--tempi 90,140] [--tunes N]
             [--only NAME] [--no-peer] [--check] [--jobs J] [--seed K]

--check: exit 1 unless every note of every performance comes out right
(the normal test run plays one tune at sigma 0 this way).
"""
import argparse, glob, math, os, random, re, shutil, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "transcribe"))
import score_stream  # noqa: E402
import midifile      # noqa: E402
import musicxml      # noqa: E402

EXAMPLES = "/usr/share/doc/abcmidi/examples"
DRIFT = 0.03          # slow tempo drift, +-3 %
DRIFT_BEATS = 48      # one period of the drift, in quarter notes
CHORD_SPREAD = 20     # a hand spreads a chord's keys over up to 20 ms
FIRST_BAR_MS = 1000   # where the first bar line lies in a performance


# ---------------------------------------------------------------- tunes
def tunes():
    """(name, abc text) for every tune of the examples, one voice each"""
    out = []
    for path in sorted(glob.glob(os.path.join(EXAMPLES, "*.abc"))):
        text = open(path, errors="replace").read()
        parts = re.split(r"(?m)^(?=X:)", text)
        for p in parts:
            m = re.match(r"X:\s*(\d+)", p)
            if m:
                out.append((f"{os.path.basename(path)[:-4]}-{m.group(1)}", p))
    return out


def one_voice(abc):
    """the tune with its first voice only, without accompaniment, grace
    notes, decorations or MIDI directives: the written melody"""
    head, body, in_body, voice, keep = [], [], False, None, True
    for line in abc.splitlines():
        s = line.strip()
        if s.startswith("%%MIDI") or (s.startswith("%") and not s.startswith("%%")):
            continue
        m = re.match(r"V:\s*(\S+)", s)
        if m:
            if voice is None:
                voice = m.group(1)
            keep = m.group(1) == voice
            continue
        if not in_body:
            if s.startswith("K:"):
                # a broken rhythm (>) is written as a dotted note and its half
                head.append("%%MIDI ratio 3 1")
                in_body = True
            head.append(line)
            continue
        if not keep:
            continue
        line = re.sub(r'"[^"]*"', "", line)          # chord symbols
        line = re.sub(r"\{[^}]*\}", "", line)        # grace notes
        line = re.sub(r"![^!]*!", "", line)          # decorations
        line = re.sub(r"[~TuvHLMOPS](?=[_^=]*[A-Ga-g])", "", line)
        body.append(line)
    return head, body


def meter_of(head):
    for line in head:
        m = re.match(r"\s*M:\s*(\S+)", line)
        if m:
            v = m.group(1)
            if v == "C":
                return 4, 4
            if v == "C|":
                return 2, 2
            m2 = re.match(r"(\d+)/(\d+)$", v)
            return (int(m2.group(1)), int(m2.group(2))) if m2 else None
    return 4, 4


def unit_of(head):
    for line in head:
        m = re.match(r"\s*L:\s*(\d+)/(\d+)", line)
        if m:
            return Fraction(int(m.group(1)), int(m.group(2)))
    return Fraction(1, 8)


NOTE = re.compile(r"\((\d)|(\[[^\]]*\]|[_^=]*[A-Ga-gz][,']*)(\d*)(/*)(\d*)")


def upbeat(body, unit):
    """the length of what stands before the first bar line (an upbeat)"""
    text = " ".join(l for l in body if not re.match(r"\s*[A-Za-z]:", l)).strip()
    text = re.sub(r"^\|*:?", "", text)
    first = text.split("|")[0]
    total, tup, left = Fraction(0), Fraction(1), 0
    for m in NOTE.finditer(first):
        if m.group(1):                      # (p: p notes in the time of 2 (3) or 3 (2, 4)
            p = int(m.group(1))
            tup, left = Fraction({2: 3, 3: 2, 4: 3, 6: 2}.get(p, 2), p), p
            continue
        num = int(m.group(3)) if m.group(3) else 1
        den = int(m.group(5)) if m.group(5) else 2 ** len(m.group(4))
        total += unit * num / den * (tup if left > 0 else 1)
        left -= 1
    return total


def ground_truth(name, abc, tmp):
    """notes (onset, value, pitch) in whole notes from the first bar line,
    the meter, or None with a reason when the tune does not suit"""
    if re.search(r"(?m)^%%temperament", abc):
        return None, "a tuning demonstration (chords only, each key a little apart)"
    head, body = one_voice(abc)
    if any(re.match(r"\s*M:", l) for l in body) or any("[M:" in l for l in body):
        return None, "meter changes"
    if meter_of(head) is None:
        return None, "no meter"
    num, den = meter_of(head)
    unit = unit_of(head)
    up = upbeat(body, unit)
    if up is None:
        return None, "upbeat with a tuplet"
    src = os.path.join(tmp, name + ".abc")
    open(src, "w").write("\n".join(head + body) + "\n")
    mid = os.path.join(tmp, name + ".mid")
    subprocess.run(["abc2midi", src, "-o", mid, "-silent"], capture_output=True, timeout=60)
    if not os.path.exists(mid):
        return None, "abc2midi wrote nothing"
    notes, division = midifile.melody(mid)
    if len(notes) < 8:
        return None, "fewer than 8 notes"
    barlen = Fraction(num, den)
    up = up % barlen
    shift = (barlen - up) % barlen
    # abc2midi starts each note a tick late and ends it a tick early: the
    # written times are on a grid of 1/96 of a whole note (32nds and triplets)
    grid = 4 * division // 96

    def written(t):
        return Fraction(int(round(t / grid)) * grid, 4 * division)

    out = []
    for on, off, pitch in notes:
        onset = written(on) + shift
        out.append((onset, written(off) - written(on), pitch))
    return (out, num, den), None


def truth_events(notes, num, den):
    barlen = Fraction(num, den)
    ev = []
    for onset, value, pitch in notes:
        bar = int(onset // barlen) + 1
        ev.append((pitch, bar, onset - (bar - 1) * barlen, value))
    return ev


# ---------------------------------------------------------------- performance
def perform(notes, tempo, sigma, seed):
    """performed key presses and releases in ms: (time, pitch, velocity)"""
    rnd = random.Random(seed)
    beat = 60000.0 / tempo

    def at(whole):
        b = float(whole) * 4
        drift = DRIFT * DRIFT_BEATS / (2 * math.pi) * (1 - math.cos(2 * math.pi * b / DRIFT_BEATS))
        return FIRST_BAR_MS + beat * (b + drift)

    played, ev = [], []
    by_onset = {}
    for onset, value, pitch in notes:
        by_onset.setdefault(onset, []).append((value, pitch))
    for onset in sorted(by_onset):
        t0 = at(onset) + rnd.gauss(0, sigma)
        for k, (value, pitch) in enumerate(sorted(by_onset[onset], key=lambda v: v[1])):
            t = t0 + (rnd.uniform(0, CHORD_SPREAD) if k else 0)
            length = at(onset + value) - at(onset)
            end = t + length - min(rnd.uniform(15, 40), 0.3 * length)
            vel = 90 if onset % Fraction(1, 4) == 0 else 75
            played.append((t, pitch, onset, value))
            ev.append((t, pitch, vel))
            ev.append((end, pitch, 0))
    played.sort()
    # at equal times a release goes before a press
    ev.sort(key=lambda e: (e[0], e[2] != 0))
    return played, ev


# ---------------------------------------------------------------- ours
def ours(build, ev, tempo, num, den, tmp):
    lines, now = [f"{FIRST_BAR_MS} transcribe-in start;"], float(FIRST_BAR_MS)
    for t, pitch, vel in ev:
        lines.append(f"{t - now:.3f} transcribe-in {pitch} {vel};")
        now = t
    lines.append("0 transcribe-in flush;")
    stream, _ = score_stream.play(build, f"{tempo} {num} {den} 2 4", "\n".join(lines) + "\n",
                                  tmp, 300)
    return score_stream.notes(stream)


def ours_events(written, played):
    """each written note is one played note, in the order played"""
    notes = [e for e in written if e.kind in ("note", "chord")]
    out = []
    for e, p in zip(notes, played):
        out.append((p[1], e.bar, e.place, e.value))
    return out


# ---------------------------------------------------------------- peer
def peer(ev, tempo, num, den, tmp):
    mid = os.path.join(tmp, "perf.mid")
    # the file's time 0 is the first bar line
    midifile.write(mid, [(t - FIRST_BAR_MS, p, v) for t, p, v in ev], tempo, num, den)
    xml = os.path.join(tmp, "perf.musicxml")
    run = os.path.join(tmp, "run")
    os.makedirs(run, mode=0o700, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=run, HOME=tmp)
    try:
        subprocess.run(["mscore3", "-o", xml, mid], capture_output=True, timeout=180, env=env)
    except subprocess.TimeoutExpired:
        return None
    if not os.path.exists(xml):
        return None
    return musicxml.notes(xml)


# ---------------------------------------------------------------- scoring
def score(truth, got):
    """shares of notes with the right value, the right place (bar and place
    in it), and of bars holding exactly the right notes"""
    import difflib
    a = [t[0] for t in truth]
    b = [g[0] for g in got]
    sm = difflib.SequenceMatcher(None, a, b, autojunk=False)
    value = place = 0
    got_by_bar, truth_by_bar = {}, {}
    for t in truth:
        truth_by_bar.setdefault(t[1], []).append(t)
    for g in got:
        got_by_bar.setdefault(g[1], []).append(g)
    for blk in sm.get_matching_blocks():
        for k in range(blk.size):
            t, g = truth[blk.a + k], got[blk.b + k]
            value += t[3] == g[3]
            place += (t[1], t[2]) == (g[1], g[2])
    bars = sum(sorted(truth_by_bar[n]) == sorted(got_by_bar.get(n, [])) for n in truth_by_bar)
    return value, place, bars, len(truth), len(truth_by_bar)


def run_one(args, build, name, gt, tempo, sigma, do_peer):
    notes, num, den = gt
    truth = truth_events(notes, num, den)
    seed = sum(ord(c) for c in name) * 1000 + tempo * 10 + sigma + 7919 * args.seed
    played, ev = perform(notes, tempo, sigma, seed)
    with tempfile.TemporaryDirectory() as tmp:
        mine = score(truth, ours_events(ours(build, ev, tempo, num, den, tmp), played))
        theirs = fair = None
        if do_peer:
            got = peer(ev, tempo, num, den, tmp)
            if got is not None:
                theirs = score(truth, [g[:4] for g in got])
                # read at the tempo it chose: the best of half, same, twice
                first = min(n[0] for n in notes)
                fair = max((score(truth, musicxml.rescaled(got, f, num, den, first))
                            for f in (Fraction(1, 2), Fraction(1), Fraction(2))),
                           key=lambda r: r[0] + r[1])
    return name, tempo, sigma, mine, theirs, fair


def pct(a, b):
    return f"{100.0 * a / b:6.1f}" if b else "     -"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--sigmas", default="0,5,10,20")
    ap.add_argument("--tempi", default="90,140")
    ap.add_argument("--only", default="")
    ap.add_argument("--no-peer", action="store_true")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--detail", action="store_true")
    ap.add_argument("--seed", type=int, default=0,
                    help="another draw of the timing noise (0: the usual one)")
    args = ap.parse_args()
    sigmas = [int(s) for s in args.sigmas.split(",")]
    tempi = [int(t) for t in args.tempi.split(",")]
    do_peer = not args.no_peer and shutil.which("mscore3") is not None

    chosen = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, abc in tunes():
            if args.only and name != args.only:
                continue
            gt, why = ground_truth(name, abc, tmp)
            if gt is None:
                print(f"# {name}: left out ({why})")
                continue
            chosen.append((name, gt))
    print(f"# {len(chosen)} tunes, {sum(len(g[0]) for _, g in chosen)} notes each performance set; "
          f"tempi {tempi}; drift +-{int(DRIFT * 100)} %")
    if args.check and not chosen:
        print("no tune to check")
        sys.exit(1)
    jobs = [(name, gt, t, s) for name, gt in chosen for t in tempi for s in sigmas]
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda j: run_one(args, args.build, j[0], j[1], j[2], j[3], do_peer), jobs))

    ok = True
    print()
    print("Share of notes with the right written value, the right place (bar and place in it),")
    print("and of bars holding exactly the right notes, in %. MuseScore 'rescaled': its score read")
    print("at half, the same or twice its own tempo, whichever fits best, in the tune's meter,")
    print("its first note moved to where the tune's first note stands.")
    print()
    print("sigma | notes | quirnel_transcribe     | MuseScore 3 as written | MuseScore 3 rescaled")
    print("  ms  |       | value  place   bars   | value  place   bars    | value  place   bars")
    for s in sigmas:
        tot = [0] * 5
        ptot = [0] * 5
        ftot = [0] * 5
        for name, tempo, sigma, mine, theirs, fair in results:
            if sigma != s:
                continue
            tot = [a + b for a, b in zip(tot, mine)]
            if theirs:
                ptot = [a + b for a, b in zip(ptot, theirs)]
                ftot = [a + b for a, b in zip(ftot, fair)]
            if args.detail:
                print(f"   {name:22s} {tempo:4d} {sigma:3d}  ours {pct(mine[0], mine[3])} {pct(mine[1], mine[3])} {pct(mine[2], mine[4])}"
                      + (f"  peer {pct(theirs[0], theirs[3])} {pct(theirs[1], theirs[3])} {pct(theirs[2], theirs[4])}"
                         f"  rescaled {pct(fair[0], fair[3])} {pct(fair[1], fair[3])} {pct(fair[2], fair[4])}" if theirs else ""))
            if mine[0] != mine[3] or mine[1] != mine[3] or mine[2] != mine[4]:
                ok = False
        def cols(t):
            return f"{pct(t[0], t[3])} {pct(t[1], t[3])} {pct(t[2], t[4])}" if t[3] else "   (not run)        "
        print(f"{s:5d} | {tot[3]:5d} |{cols(tot)}  |{cols(ptot)}   |{cols(ftot)}")
    if args.check and not ok:
        print("not every note came out right")
        sys.exit(1)


if __name__ == "__main__":
    main()
