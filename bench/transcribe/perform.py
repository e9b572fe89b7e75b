"""A player performs a tune: onsets off the beat by Gaussian noise, the
tempo drifting slowly by a few percent, a chord's keys spread over some
milliseconds, each key held a share of its note's written value that
depends on the phrase's articulation (legato, normal, staccato, a new
draw every few bars). The meter changes come from a foot switch a little
off the bar line, the score's start (and its pickup) from the player's
setup. Gives what [quirnel_transcribe] hears and what a sequencer
records."""
import math, random
from fractions import Fraction

FIRST_BAR_MS = 1000   # where the score begins in a performance
DRIFT_BEATS = 48      # one period of the slow drift, in quarter notes

STYLES = {"legato": (0.9, 1.0), "normal": (0.7, 0.9), "staccato": (0.5, 0.65)}


class Condition:
    """how a performance is played"""

    def __init__(self, label, sigma=0.0, drift=0.03, spread=30.0, meter_error=30.0,
                 styles=("legato", "normal", "staccato")):
        self.label, self.sigma, self.drift = label, sigma, drift
        self.spread, self.meter_error, self.styles = spread, meter_error, tuple(styles)


def exact(styles=("legato", "normal")):
    """played exactly in time: what a correct transcriber must write as written"""
    return Condition("exact", 0, 0, 0, 0, styles)


def pickup_message(length, den):
    """'pickup N D' for a first bar `length` long in a meter of 1/den"""
    d = max(den, length.denominator)
    return f"pickup {int(length * d)} {d}"


class Performance:
    def __init__(self, tune, tempo, cond, seed):
        self.tune, self.tempo, self.cond = tune, tempo, cond
        rnd = random.Random(seed)
        beat = 60000.0 / tempo
        self.beat = beat

        def at(whole):
            b = float(whole) * 4
            lag = cond.drift * DRIFT_BEATS / (2 * math.pi) * (1 - math.cos(2 * math.pi * b / DRIFT_BEATS))
            return FIRST_BAR_MS + beat * (b + lag)

        self.at = at
        bars = tune.bars
        # phrases of two to four bars, each with its articulation
        style_of_bar, k = [], 0
        while k < len(bars):
            n = rnd.randint(2, 4)
            style_of_bar += [rnd.choice(cond.styles)] * n
            k += n
        groups = {}
        for i, n in enumerate(tune.notes):
            groups.setdefault(n.onset, []).append(i)
        presses = []          # (ms, note index)
        for onset in sorted(groups):
            t0 = at(onset) + rnd.gauss(0, cond.sigma) if cond.sigma else at(onset)
            idx = list(groups[onset])
            rnd.shuffle(idx)
            for j, i in enumerate(idx):
                presses.append((t0 + (rnd.uniform(0, cond.spread) if j and cond.spread else 0), i))
        presses.sort()
        keys = []             # (ms, note index, the next press of its pitch)
        nxt = {}              # a key is let go before it is pressed again
        for t, i in reversed(presses):
            p = tune.notes[i].pitch
            keys.append((t, i, nxt.get(p)))
            nxt[p] = t
        keys.reverse()
        self.played = [i for _, i in presses]
        ev = []
        last = tune.notes[-1].onset
        for t, i, again in keys:
            n = tune.notes[i]
            lo, hi = STYLES[style_of_bar[tune.bar_index(n.onset)]]
            if n.onset == last:
                # the last note is held out: nothing after it tells its length
                lo, hi = (1.0, 1.0) if cond.sigma == 0 and cond.drift == 0 else STYLES["legato"]
            length = at(n.onset + n.value) - at(n.onset)
            end = t + length * rnd.uniform(lo, hi)
            if again is not None:
                end = min(end, again - 1)
            end = max(end, t + 10)
            bar = bars[tune.bar_index(n.onset)]
            on_beat = (n.onset - bar.start) % Fraction(1, bar.den) == 0
            vel = rnd.randint(84, 100) if on_beat else rnd.randint(64, 80)
            ev.append((t, n.pitch, vel))
            ev.append((end, n.pitch, 0))
        # at one time a release goes before a press; presses in the order played
        ev.sort(key=lambda e: (e[0], e[2] != 0))
        self.keys = ev
        # the player's messages: the pickup and the start, then a meter
        # message at each change, off the bar line by the foot's error
        first = bars[0]
        msgs = []
        if tune.pickup:
            msgs.append((FIRST_BAR_MS - 500, pickup_message(tune.pickup, first.den)))
        msgs.append((FIRST_BAR_MS, "start"))
        for i in tune.meter_changes():
            b = bars[i]
            err = rnd.uniform(-cond.meter_error, cond.meter_error) if cond.meter_error else 0
            msgs.append((at(b.start) + err, f"meter {b.num} {b.den}"))
        self.messages = msgs

    def qlist(self):
        """the performance for [qlist]: 'wait transcribe-in message;' lines;
        at one time the player's messages come before the keys"""
        timed = [(t, 0, m) for t, m in self.messages] + \
                [(t, 1, f"{p} {v}") for t, p, v in self.keys]
        timed.sort(key=lambda e: (e[0], e[1]))
        lines, now = [], 0.0
        for t, _, m in timed:
            lines.append(f"{t - now:.3f} transcribe-in {m};")
            now = t
        lines.append("0 transcribe-in flush;")
        return "\n".join(lines) + "\n"

    def midi(self):
        """what a sequencer at the tune's tempo writes: (events in ms from
        the file's start, time signatures (whole notes from the file's
        start, n, d), the length in whole notes of the empty first part
        of bar 0 before a pickup)"""
        bars = self.tune.bars
        lead = bars[0].full - self.tune.pickup if self.tune.pickup else Fraction(0)
        zero = FIRST_BAR_MS - float(lead) * 4 * self.beat
        events = [(t - zero, p, v) for t, p, v in self.keys]
        meters = [(Fraction(0), bars[0].num, bars[0].den)]
        for i in self.tune.meter_changes():
            meters.append((lead + bars[i].start, bars[i].num, bars[i].den))
        return events, meters, lead
