#!/usr/bin/python3
"""Transcription benchmark. Tunes are performed as a player would (timing
noise, a slow tempo drift, chords spread by the hand, articulation by
phrases, meter changes from a foot switch off the bar line), written down
by [quirnel_transcribe] in pd -batch (logical time) and, from the same
performance as a sequencer's MIDI file, by MuseScore 3's MIDI import; both
are scored against the tunes as written. Both are read from MusicXML with
one parser (musicxml.py): ours is the file [quirnel_transcribe] writes on
"write FILE" after the performance; its outlet stream is read as well and
must say the same music (--reading stream scores the stream instead).

Sets of tunes (--set, reported apart):
  abc       abcmidi's example tunes (the ABC text read by abc2midi)
  gen       seeded generated tunes with exact truth (--gen N, --gen-seed K)
  heldback  abcm2ps's example tunes, measured the same way; rules are
            never tuned on them
Conditions (--sigmas): 'exact' (no noise, no drift, no chord spread, the
meter message on the bar line, articulation --check-articulation) and
sigma N: onset noise of N ms (Gaussian) with a +-3 % drift, chords spread
up to 30 ms, meter messages +-30 ms off, articulation --articulation.
Each tune is played --draws times at each tempo and condition: one bar
lost early puts all of a tune's later places wrong, so a single draw
swings the place and bar figures by many points.

--check: play every chosen tune exactly (the 'exact' condition) and exit
1 unless [quirnel_transcribe] writes every note, its tied pieces and every
bar as the tune does, in its file and its stream alike.
"""
import argparse, os, shutil, subprocess, sys, tempfile, time, zlib
from concurrent.futures import ThreadPoolExecutor
from difflib import SequenceMatcher

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "pdplay"))
import score_stream  # noqa: E402
import midifile      # noqa: E402
import musicxml      # noqa: E402
import abctunes      # noqa: E402
import gentunes      # noqa: E402
from perform import Condition, Performance, exact, STYLES  # noqa: E402
from tunes import FAMILIES  # noqa: E402

ABC_EXAMPLES = "/usr/share/doc/abcmidi/examples"
HELD_BACK = "/usr/share/doc/abcm2ps/examples"
SET_NAMES = {"abc": "abcmidi's example tunes", "gen": "generated tunes",
             "heldback": "held back: abcm2ps's example tunes"}
MEASURES = ("value", "pieces", "place", "bars")


# ---------------------------------------------------------------- tunes
def load(args, tmp):
    """the chosen tunes, and (name, set, why) for those left out"""
    only = set(args.only.split(",")) if args.only else None
    sets = ["abc", "gen", "heldback"] if args.set == "all" else args.set.split(",")
    chosen, left = [], []
    for s in sets:
        if s == "gen":
            for t in gentunes.tunes(args.gen, args.gen_seed):
                if not only or t.name in only:
                    chosen.append(t)
            continue
        folder = ABC_EXAMPLES if s == "abc" else HELD_BACK
        prefix = None if s == "abc" else "held"
        if not os.path.isdir(folder):
            left.append((folder, s, "not installed"))
            continue
        for name, text in abctunes.collection(folder, prefix):
            if only and name not in only:
                continue
            tune, why = abctunes.truth(name, text, tmp, s)
            if tune is None:
                left.append((name, s, why))
            else:
                chosen.append(tune)
    return chosen, left


def truth_rows(tune):
    fams = tune.families()
    rows = []
    for n, f in zip(tune.notes, fams):
        bar, place = tune.where(n)
        rows.append((n.pitch, bar, place, n.value, n.pieces, f))
    rows.sort(key=lambda r: (r[1], r[2], r[0]))
    return rows


# ---------------------------------------------------------------- the systems
def ours(build, perf, tmp):
    """what [quirnel_transcribe] wrote: (pitch, bar, place, value, pieces)
    of each note as its own MusicXML file says (read as MuseScore's is),
    the same as its outlet stream says, and the console's errors"""
    tune = perf.tune
    first = tune.bars[0]
    dlimit = max(4, (tune.finest().denominator - 1).bit_length())
    args = f"{perf.tempo} {first.num} {first.den} 2 {dlimit}"
    xml = os.path.join(tmp, "ours.musicxml")
    try:
        stream, errors, written = score_stream.play_full(
            build, args, perf.qlist() + f"0 transcribe-in write {xml};\n", tmp, 300)
    except subprocess.TimeoutExpired:
        return [], [], ["pd did not finish"]
    got = []
    if os.path.exists(xml):
        got = sorted(musicxml.notes(xml), key=lambda g: (g[1], g[2], g[0]))
    else:
        errors = errors + ["no MusicXML written"]
    return got, stream_reading(stream, written), errors


def stream_reading(stream, written):
    """the notes as the outlet stream says them, each with the pitch of the
    scribe's written note of the same rank (a chord's keys may come in
    another order: they share the place, value and pieces). Not the k-th
    key pressed: a key the scribe does not write (pressed again while
    still held) would shift every pitch after it."""
    notes = [e for e in score_stream.notes(stream) if e.kind in ("note", "chord")]
    pitches = [int(w.split()[6]) for w in written if w.startswith("note ")]
    pitches += [-1] * (len(notes) - len(pitches))
    got = [(p, e.bar, e.place, e.value, tuple(e.pieces)) for p, e in zip(pitches, notes)]
    got.sort(key=lambda g: (g[1], g[2], g[0]))
    return got


def peer(perf, tmp):
    """MuseScore 3's reading of the sequencer's file, in the tune's bars:
    with a pickup the file begins a bar earlier, so its first bar's places
    are moved back by what stands before the pickup; None when it failed"""
    events, meters, lead = perf.midi()
    mid = os.path.join(tmp, "perf.mid")
    midifile.write(mid, events, perf.tempo, meters)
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
    score = musicxml.read(xml)
    shift = 0
    if perf.tune.pickup and score["bars"]:
        shift = score["bars"][0][3] - perf.tune.pickup
    got = [(m, b, p - shift if b == 1 else p, v, ps) for m, b, p, v, ps in score["notes"]]
    got.sort(key=lambda g: (g[1], g[2], g[0]))
    return got


# ---------------------------------------------------------------- scoring
def score(truth, got):
    """counts: notes; notes with the right value, the right tied pieces, the
    right place (bar and place in it); bars holding exactly the right
    notes; for each family its notes and those with value and place right.
    Written notes are matched to the tune's by pitch, in written order."""
    sm = SequenceMatcher(None, [t[0] for t in truth], [g[0] for g in got], autojunk=False)
    c = {"notes": len(truth), "value": 0, "pieces": 0, "place": 0, "bars": 0, "bars_n": 0,
         "written": len(got), "wrong": []}
    for f in FAMILIES:
        c[f] = [0, 0]
    matched = {}
    for blk in sm.get_matching_blocks():
        for k in range(blk.size):
            matched[blk.a + k] = got[blk.b + k]
    for i, t in enumerate(truth):
        g = matched.get(i)
        v = g is not None and g[3] == t[3]
        pc = g is not None and tuple(g[4]) == tuple(t[4])
        pl = g is not None and (g[1], g[2]) == (t[1], t[2])
        c["value"] += v
        c["pieces"] += pc
        c["place"] += pl
        for f in t[5]:
            c[f][0] += 1
            c[f][1] += v and pl
        if not (v and pc and pl):
            c["wrong"].append((t, g))
    by_bar_t, by_bar_g = {}, {}
    for t in truth:
        by_bar_t.setdefault(t[1], []).append((t[0], t[2], t[3]))
    for g in got:
        by_bar_g.setdefault(g[1], []).append((g[0], g[2], g[3]))
    c["bars_n"] = len(by_bar_t)
    c["bars"] = sum(sorted(v) == sorted(by_bar_g.get(b, [])) for b, v in by_bar_t.items())
    return c


def add(total, c):
    for k, v in c.items():
        if k in ("wrong", "readings"):
            continue
        if isinstance(v, list):
            total.setdefault(k, [0, 0])
            total[k] = [a + b for a, b in zip(total[k], v)]
        else:
            total[k] = total.get(k, 0) + v


def run_one(args, tune, tempo, cond, draw, do_peer):
    seed = zlib.crc32(f"{tune.name}|{tempo}|{cond.label}|{args.seed}|{draw}".encode())
    perf = Performance(tune, tempo, cond, seed)
    truth = truth_rows(tune)
    with tempfile.TemporaryDirectory() as tmp:
        got, streamed, errors = ours(args.build, perf, tmp)
        mine = score(truth, streamed if args.reading == "stream" else got)
        mine["readings"] = (got, streamed)
        theirs = None
        if do_peer:
            pg = peer(perf, tmp)
            theirs = score(truth, pg or [])
            theirs["failed"] = pg is None
    return tune, tempo, cond, mine, theirs, errors


# ---------------------------------------------------------------- report
def pct(a, b):
    return f"{100.0 * a / b:5.1f}" if b else "    -"


def cols(t):
    if not t or not t.get("notes"):
        return "   (not run)            "
    return " ".join([pct(t["value"], t["notes"]), pct(t["pieces"], t["notes"]),
                     pct(t["place"], t["notes"]), pct(t["bars"], t["bars_n"])])


def report(set_name, tunes, results, conds, tempi, do_peer):
    notes = sum(len(t.notes) for t in tunes)
    draws = len(results) // max(1, len(tunes) * len(tempi) * len(conds))
    print(f"== {SET_NAMES[set_name]}: {len(tunes)} tunes, {notes} notes a performance; "
          f"tempi {', '.join(map(str, tempi))}; {draws} performance(s) of each at each")
    tot = {}
    for tune, tempo, cond, mine, theirs, _ in results:
        tot.setdefault(cond.label, ({}, {}))
        add(tot[cond.label][0], mine)
        if theirs is not None:
            add(tot[cond.label][1], theirs)
    print("% of notes with the right value, the right tied pieces, the right place (bar and")
    print("place in it), and % of bars holding exactly the right notes")
    print(f"{'condition':10s} {'notes':>6s} | quirnel_transcribe        | MuseScore 3")
    print(f"{'':10s} {'':>6s} | value pieces place  bars  | value pieces place  bars")
    for c in conds:
        if c.label not in tot:
            continue
        m, p = tot[c.label]
        print(f"{c.label:10s} {m['notes']:6d} | {cols(m)}  | {cols(p) if do_peer else '   (not run)'}")
    print("by family: % of notes with the right value and place, ours / MuseScore's")
    head = f"{'family':19s} {'notes':>6s} |" + "|".join(f" {c.label:^13s}" for c in conds if c.label in tot)
    print(head)
    for f in FAMILIES:
        first = tot[conds[0].label][0] if conds[0].label in tot else {}
        n = first.get(f, [0, 0])[0]
        if not n:
            continue
        line = f"{f:19s} {n:6d} |"
        for c in conds:
            if c.label not in tot:
                continue
            m, p = tot[c.label]
            mp = pct(m[f][1], m[f][0])
            pp = pct(p[f][1], p[f][0]) if do_peer and f in p else "    -"
            line += f" {mp} / {pp} |"
        print(line.rstrip("|"))
    if do_peer:
        failed = sum(1 for r in results if r[4] and r[4].get("failed"))
        if failed:
            print(f"MuseScore wrote nothing for {failed} performances (scored as all wrong)")
        wins = {"quirnel_transcribe": [], "MuseScore 3": [], "even": []}
        for meas in MEASURES:
            side = {"quirnel_transcribe": [], "MuseScore 3": [], "even": []}
            for c in conds:
                if c.label not in tot:
                    continue
                m, p = tot[c.label]
                den = "bars_n" if meas == "bars" else "notes"
                a = 100.0 * m[meas] / m[den] if m[den] else 0
                b = 100.0 * p[meas] / p[den] if p.get(den) else 0
                who = "even" if abs(a - b) < 0.5 else ("quirnel_transcribe" if a > b else "MuseScore 3")
                side[who].append(c.label)
            for who, labels in side.items():
                if labels:
                    wins[who].append(f"{meas} ({', '.join(labels)})")
        famwins = {"quirnel_transcribe": [], "MuseScore 3": []}
        for f in FAMILIES:
            a = sum(tot[c.label][0].get(f, [0, 0])[1] for c in conds if c.label in tot)
            n = sum(tot[c.label][0].get(f, [0, 0])[0] for c in conds if c.label in tot)
            b = sum(tot[c.label][1].get(f, [0, 0])[1] for c in conds if c.label in tot)
            if n and abs(a - b) / n >= 0.005:
                famwins["quirnel_transcribe" if a > b else "MuseScore 3"].append(f)
        print("where each wins (by half a point or more):")
        for who in ("quirnel_transcribe", "MuseScore 3"):
            print(f"  {who}: {'; '.join(wins[who]) or 'nowhere'}"
                  + (f"; families (all conditions): {', '.join(famwins[who])}" if famwins[who] else ""))
        if wins["even"]:
            print(f"  even: {'; '.join(wins['even'])}")
    print()


def main():
    ap = argparse.ArgumentParser(
        description=__doc__,
        epilog="Example: bench.py build --jobs 8   (all sets, every condition, with MuseScore)",
        formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build", help="the build folder (plug-ins and abstractions)")
    ap.add_argument("--set", default="all", help="abc, gen, heldback (comma list) or all")
    ap.add_argument("--sigmas", default="exact,0,5,10,20",
                    help="conditions: 'exact' and onset noise sigmas in ms (with drift)")
    ap.add_argument("--tempi", default="90,140", help="tempi in quarter notes a minute")
    ap.add_argument("--only", default="", help="only these tunes (comma list of names)")
    ap.add_argument("--gen", type=int, default=24, help="how many generated tunes")
    ap.add_argument("--gen-seed", type=int, default=1, help="another draw of generated tunes")
    ap.add_argument("--seed", type=int, default=0, help="another draw of the performances")
    ap.add_argument("--draws", type=int, default=None,
                    help="performances of each tune at each tempo and condition (default 5, "
                         "with --check 1): a bar lost early puts a whole tune's places wrong, "
                         "so more draws give steadier figures")
    ap.add_argument("--articulation", default="legato,normal,staccato",
                    help="the phrase styles drawn for noisy conditions (%s)" % ", ".join(
                        f"{k} {lo}-{hi}" for k, (lo, hi) in STYLES.items()))
    ap.add_argument("--check-articulation", default="legato,normal",
                    help="the phrase styles of the 'exact' condition and of --check")
    ap.add_argument("--no-peer", action="store_true", help="leave MuseScore out")
    ap.add_argument("--check", action="store_true",
                    help="play exactly; exit 1 unless every note, piece and bar is right")
    ap.add_argument("--reading", choices=("musicxml", "stream"), default="musicxml",
                    help="score our MusicXML file (read by the parser of MuseScore's) or the "
                         "outlet stream; both are read and compared on every performance")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--detail", action="store_true", help="a line per tune and condition")
    args = ap.parse_args()
    t_start = time.time()
    if args.draws is None:
        args.draws = 1 if args.check else 5
    tempi = [int(t) for t in args.tempi.split(",")]
    for s in args.articulation.split(",") + args.check_articulation.split(","):
        if s not in STYLES:
            ap.error(f"unknown articulation {s}")
    ex = exact(args.check_articulation.split(","))
    if args.check:
        if any(s not in ("0", "exact") for s in args.sigmas.split(",")):
            ap.error("--check plays exactly: --sigmas 0 (or exact) only")
        conds = [ex]
    else:
        conds = []
        for s in args.sigmas.split(","):
            if s == "exact":
                conds.append(ex)
            else:
                conds.append(Condition(f"sigma {s}", float(s),
                                       styles=args.articulation.split(",")))
    do_peer = not args.no_peer and not args.check
    if do_peer and shutil.which("mscore3") is None:
        print("# mscore3 not found: MuseScore left out")
        do_peer = False

    with tempfile.TemporaryDirectory() as tmp:
        chosen, left = load(args, tmp)
    for name, s, why in left:
        print(f"# {s} {name}: left out ({why})")
    if not chosen:
        print("no tune to play")
        sys.exit(1)
    print(f"# conditions: {', '.join(c.label for c in conds)}; drift +-3 % (not when exact); "
          f"articulation {args.articulation} ({args.check_articulation} when exact)")
    jobs = [(t, tempo, c, d) for t in chosen for tempo in tempi for c in conds
            for d in range(args.draws)]
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda j: run_one(args, j[0], j[1], j[2], j[3], do_peer), jobs))

    errors = {}
    for r in results:
        for e in r[5]:
            errors[e] = errors.get(e, 0) + 1
    for e, n in sorted(errors.items()):
        print(f"# console, {n} performance(s): {e}")
    # the file and the stream must say the same music
    differ = [r for r in results if r[3]["readings"][0] != r[3]["readings"][1]]
    print(f"# our MusicXML and our stream read alike in {len(results) - len(differ)} of "
          f"{len(results)} performances")
    for tune, tempo, cond, mine, _, _ in differ[:10]:
        xml, streamed = mine["readings"]
        first = next((k for k, (a, b) in enumerate(zip(xml, streamed)) if a != b), min(len(xml), len(streamed)))
        print(f"#   {tune.name} {tempo} {cond.label}: {len(xml)} notes in the file, {len(streamed)} in the "
              f"stream; first apart at {first}: "
              f"{xml[first] if first < len(xml) else '-'} / {streamed[first] if first < len(streamed) else '-'}")
    if args.detail:
        for tune, tempo, cond, mine, theirs, _ in results:
            print(f"   {tune.name:22s} {tempo:4d} {cond.label:9s} ours {cols(mine)}"
                  + (f"   peer {cols(theirs)}" if theirs else ""))
    print()
    for s in ["abc", "gen", "heldback"]:
        rs = [r for r in results if r[0].source == s]
        if rs:
            report(s, [t for t in chosen if t.source == s], rs, conds, tempi, do_peer)
    print(f"# {len(jobs)} performances in {time.time() - t_start:.0f} s")

    if args.check:
        bad = [r for r in results
               if r[3]["wrong"] or r[3]["bars"] != r[3]["bars_n"] or r[3]["written"] != r[3]["notes"]]
        for tune, tempo, cond, mine, _, _ in bad:
            print(f"{tune.name} at {tempo}: {mine['written']} notes written for {mine['notes']}")
            for t, g in mine["wrong"][:5]:
                print(f"   bar {t[1]} place {t[2]} value {t[3]} pieces {'+'.join(map(str, t[4]))}"
                      f" written: " + (f"bar {g[1]} place {g[2]} value {g[3]} pieces "
                                        f"{'+'.join(map(str, g[4]))}" if g else "nothing"))
        if bad:
            print("not every note came out right")
        if differ:
            print("our MusicXML and our stream say different music")
        if bad or differ:
            sys.exit(1)


if __name__ == "__main__":
    main()
