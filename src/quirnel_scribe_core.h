// The scribe's musical judgement, without the host: it hears the keys of a
// performance (onsets, releases, in ms) with the tempo, meter and pickup it
// is told, and decides what a musician would write: where each onset
// stands in the bar, whether a silence is a rest or only articulation, how
// long the last note is, which keys make a chord, and how every value is
// cut into tied pieces as an engraver ties them. It says so as messages
// for [quirnel_counter] (through the sink), with each note's pitch, the
// bar numbers and a list per written note.
//
// A plain type: the record of [quirnel_scribe] holds one, zero-filled by the
// host, and a command-line tool can hold one as well. No allocation, no
// exceptions, and every call does bounded work.
#pragma once

#include <cmath>
#include <cstdio>

namespace quirnel {
namespace scribe {

// ---------------------------------------------------------------- units
// Time in the score is counted in ticks of 1/192 of a whole note: the
// finest straight value (a 32nd, 6 ticks) and both triplet grids (eighth
// triplets 16, sixteenth triplets 8) are whole numbers of ticks.
constexpr int kWhole = 192;
constexpr int kQuarter = kWhole / 4;
constexpr int k32nd = kWhole / 32;
static_assert(kWhole % 32 == 0 && kWhole % 12 == 0 && kWhole % 24 == 0, "32nds and triplets are whole ticks");

// What one record holds at most; every loop is bounded by these.
constexpr int kMaxPitches = 16;        // keys of one chord
constexpr int kMaxPending = 48;        // onsets heard and not yet placed
constexpr int kMaxBeatOnsets = 24;     // onsets one beat can place
constexpr int kGridPlaces = 18;        // places on one beat's grid, the next beat's start among them
constexpr int kRing = 1024;            // beats kept between the pen and the ear
constexpr int kMaxSpans = 128;         // notes and rests decided, not yet written
constexpr int kMaxMarks = 8;           // tempo marks waiting for their place
constexpr int kMaxBars = 8;            // the longest note or silence, in bars

// Tempo in quarter notes a minute, meters, and the other settings: what a
// concert may send outside these is refused with a console line.
constexpr double kMinBpm = 10, kMaxBpm = 1000;
constexpr int kMaxNumer = 32;
constexpr double kMaxChordwin = 1000;
constexpr double kMaxRestmin = 60000;
// An onset or length beyond this (ms; about 11.5 days) is taken for a
// wrong number, not a performance.
constexpr double kMaxMs = 1e9;

// How far the followed tempo may move from the tempo set: a player drifts,
// but a jump beyond this is a new tempo, which is the user's to send.
constexpr double kTempoLow = 0.8, kTempoHigh = 1.25;
// The beat is followed as a player's band would: the tempo is the line
// through the placed onsets of the last few beats (the newest weigh most),
// and each onset pulls the beat half way to itself.
constexpr double kPhaseGain = 0.5;
constexpr int kHistory = 12;             // placed onsets remembered
constexpr int kHistoryBeats = 8;         // ... from so many quarter notes back
constexpr double kHistoryWeight = 0.75;  // each older one weighs this much less
constexpr double kTempoPrior = 4;        // the tempo so far weighs as this many beats' spread

// The silence after a key is let go is a rest when it is more than half of
// the onset-to-onset interval: a player holds keys from half to all of the
// interval, legato to staccato, and that is articulation. A silence of a
// beat or more that is half the interval or more (a hair less, for noise)
// is a rest even from a player whose touch is staccato (below).
constexpr double kRestBeat = 1.0, kRestBeatShare = 0.48;
constexpr double kRestShare = 0.5;
// A player who plays staccato leaves more than that silent: the share is
// raised to stand this far above the player's own articulation (followed
// from note to note, starting from a normal touch), up to a limit.
constexpr double kRestContext = 0.2, kRestShareMost = 0.65;
constexpr double kArticGain = 0.3, kArticStart = 0.25;
// A player's touch is the share of its value a key is held, followed over
// the last notes (their lower quarter, so that a change to staccato is
// taken up within two notes; a normal touch until there are three). A
// silence of a beat or more after a key let go clearly sooner than that
// (by this share, and by the timing tolerance against the interval) is a
// rest too: a half note held four fifths of its value and a beat of
// silence is a half note and a quarter rest, though the silence is less
// than half the interval.
constexpr int kTouch = 8;
constexpr double kTouchStart = 0.8, kTouchMargin = 0.15, kTouchBeat = 1.0;

// A rest or the end of the last note is placed where the music suggests:
// on the coarsest grid point from the release to half the sounded length
// later (keys are let go early, seldom late).
constexpr double kEndReach = 1.0, kEndPull = 2.5;
// The weakness of an end's place, by level (see level_of), and of a value
// no single head writes.
constexpr double kEndLevel[6] = {0, 1, 2, 3, 5, 7};
constexpr double kEndOdd = 2;
// The last note ends at the bar line or beat it nearly reaches: a fifth of
// its sounded length on (a key let go a tenth early still reaches it).
// Among places equally strong, a value one note head writes comes first.
constexpr double kLastReach = 0.2;
constexpr double kLastReachBeat = 0.22;     // ... and at least this share of a quarter

// The grid's prior, in units of squared timing error (the error measured in
// the tolerance below): a position on the beat costs nothing, an eighth
// little, a sixteenth more, a 32nd much; triplet places cost about as much
// as a sixteenth, and choosing a triplet beat at all costs a little more:
// a sixteenth-triplet beat less than two 32nds, so that three even notes in
// half a beat played in time are a triplet, more than the error a dotted
// sixteenth and a 32nd leave on it.
constexpr double kCostEighth = 0.3, kCostSixteenth = 1.0, kCost32nd = 2.5;
constexpr double kCostTriplet = 0.8, kCostTriplet16 = 1.8;
constexpr double kCostTripletBeat = 0.5, kCostTriplet16Beat = 2.0;
// A triplet on one third of a compound beat (three sixteenths on one eighth
// of 6/8): its middle note costs little and its last as a triplet place, so
// that the three notes played evenly are a triplet while a dotted sixteenth
// and a 32nd on that eighth, two notes, stay dotted.
constexpr double kCostPartTriplet = 1.0, kCostPartTripletBeat = 1.0;
// An onset just before a beat may be the beat played early: placing it
// there costs a little, so that a 32nd played in time stays a 32nd.
constexpr double kCostCarry = 0.3;
// A value that no single note head writes (five sixteenths, 31 32nds) is
// seldom what was meant: it costs as much as a sixteenth's place.
constexpr double kCostValue = 1.0;
// Two onsets apart in time on one place (more notes in a beat than its
// grid has places): they become one chord only when nothing else fits.
constexpr double kCostCrowd = 50;
// A chord rolled by hand: its keys may come this much (ms) later than half
// a 32nd and still sound as one.
constexpr double kRollMs = 8;
// The timing tolerance: a fixed part for the hand, a part of the beat, and
// a part of the time since the last placed onset (after a long note the
// followed tempo may be a few per cent off, so the grid's prior decides more).
constexpr double kTolMs = 15, kTolBeat = 0.04, kTolDrift = 0.03;

// ---------------------------------------------------------------- output
enum class Msg { reset, bar, group, step, bang, rest, chord, tempo };

// One written note (each key of a chord alone) or rest: its bar (0 is a
// pickup), its place in the bar and its value, as fractions of a whole.
struct Written {
    int rest;
    int bar;
    int placenum, placeden;
    int valuenum, valueden;
    int pitch;
    int velocity;
};

// Where the scribe's decisions go. Every pointer may be null.
struct Sink {
    void *ctx;
    void (*counter)(void *ctx, Msg m, int argc, const double *argv);
    void (*pitch)(void *ctx, int pitch);
    void (*barnum)(void *ctx, int bar);
    void (*written)(void *ctx, const Written &w);
    void (*error)(void *ctx, const char *text);
};

// ---------------------------------------------------------------- state
// The settings that creation gives and 'reset' restores.
struct Settings {
    double bpm;
    int numer, denom;
    int plimit, dlimit;
    double chordwin, restmin;
    int pickup;                          // ticks, 0: none
    int nlayout;                         // beats given as pairs, 0: the meter's own
    int layout[2 * kMaxNumer];
};

// One onset heard: a key, or the keys of a chord.
struct Onset {
    double t;                            // the first key, ms
    double rel;                          // the last release, ms; < 0 while a key is held
    double tt, trel;                     // the same on the followed beat's clock (a tempo change moves it)
    int held;                            // keys still held (from a keyboard)
    int npitch;
    int pitch[kMaxPitches];
    int vel[kMaxPitches];
    int pinned;                          // placed on the next beat's start by the beat before
    long long pos;                       // ticks, once placed
};

// One beat of the score, in order: where it stands, its bar, and the grid
// its onsets were placed on (16 or 32: straight sixteenths or 32nds; 12 or
// 24: eighth or sixteenth triplets; in a compound beat, straight values
// and a triplet on one of its thirds).
struct Beat {
    long long start;
    int len;
    long long barstart;                  // before 0 for a pickup bar
    int barlen;
    int numer, denom;
    int index;                           // beat number in the bar
    int nbeats;                          // beats in the bar
    int div;
    int tpart;                           // a compound beat: which third (1 to 3) holds a triplet, 0 none
    int barno;                           // 0 a pickup, then 1, 2, ...
};

// A decided note or rest, still to be written.
struct Span {
    long long start, end;
    int rest;
    int npitch;
    int pitch[kMaxPitches];
    int vel[kMaxPitches];
};

struct Mark {
    long long at;
    double bpm;
};

struct Core {
    Sink sink;
    Settings init, set;

    // the followed beat: time = reftime + (tick - reftick) * mpt
    double reftime, reftick, mpt, mptset;
    double artic;                        // the share of the interval the player leaves silent
    double touch[kTouch];                // the held share of the interval, the last notes'
    int ntouch, touchat;
    double histt[kHistory], histq[kHistory];
    int nhist;
    long long synoff;                    // where in its beat the last long notes began
    int syncount;                        // ... so many in a row, none on a beat between
    long long reanchor;                  // ticks the followed beat moves once the onset is placed
    int begun;                           // 1 once the score's start is known
    double lastonset;                    // the last onset heard, ms

    // onsets heard, not yet placed (in time order)
    Onset pend[kMaxPending];
    int npend;
    // the last placed onset, whose end waits for the next one
    Onset prev;
    int hasprev;
    long long restfrom;                  // a rest runs from here to the next onset (< 0: none)

    // beats: ring[k % kRing] for k from `first` (the pen's) to `open` (the ear's)
    Beat ring[kRing];
    long long first, open, last;         // `last`: the newest made
    // the bar being made
    long long genbar;
    int gennumer, gendenom, genbarlen, genbeat, gennbeats;
    int genlayout;                       // 1: the settings' pairs give the beats
    int genbarno;
    int pmnumer, pmdenom;                // a meter waiting for a bar line (0: none)
    long long pmat;                      // at this bar line, or the next one if < 0
    int pmlayout;

    // decided, to write
    Span spans[kMaxSpans];
    int nspans, spanhead;
    Mark marks[kMaxMarks];
    int nmarks;

    // the pen: what is written, and what the counter has been told
    long long written;
    long long cgend, cgpos;              // the counter's group: its end, the place reached (< 0: none of ours)
    int cgdiv;
    int cnumer, cdenom;                  // the counter's meter
    long long cbar;                      // the bar the counter stands in (its start)
    int cbarfill;                        // ticks written into it
    int barno;                           // bar number written last (-1: none yet)
    double cstep;                        // the counter's step
};

// ---------------------------------------------------------------- helpers
inline bool finite(double f) { return std::isfinite(f); }

// The plug-ins link against no maths library: a floor of our own, for
// values well inside the range of a long long (the callers clamp).
inline double floor_of(double v) {
    if (!(v > -9e15 && v < 9e15))
        return v;
    const double t = static_cast<double>(static_cast<long long>(v));
    return t > v ? t - 1 : t;
}

inline bool power_of_two(int d) { return d >= 1 && d <= 64 && (d & (d - 1)) == 0; }

inline long long floordiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

inline long long clampll(double v, double lo, double hi) {
    if (!(v >= lo))
        return static_cast<long long>(lo);
    if (!(v <= hi))
        return static_cast<long long>(hi);
    return static_cast<long long>(floor_of(v + 0.5));
}

inline int gcd(int a, int b) {
    if (a < 0)
        a = -a;
    if (b < 0)
        b = -b;
    for (int k = 0; b != 0 && k < 64; ++k) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a > 0 ? a : 1;
}

// Lengths one note head (plain or dotted) can write, in ticks.
inline bool writable(long long len) {
    for (int v = k32nd; v <= 2 * kWhole; v *= 2)
        if (len == v || (v >= 2 * k32nd && len == v + v / 2))
            return true;
    return false;
}

// Values the grid's prior accepts between two onsets: one head, plain or
// dotted, or one triplet head (two thirds of a plain or dotted one).
inline bool simple_value(long long len) { return writable(len) || (len % 2 == 0 && writable(len / 2 * 3)); }

inline bool plain(long long len) {
    for (int v = k32nd; v <= 2 * kWhole; v *= 2)
        if (len == v)
            return true;
    return false;
}

// The beats of a bar of numer/denom: a compound meter (6/8, 9/8, 12/8,
// 3/8) beats in dotted quarters (three of its notes); 5/8 and 7/8 beat in
// twos and a last three; other meters in their own note value.
inline int beats_in(int numer, int denom, int *lens, int max) {
    const int unit = kWhole / denom;
    int n = 0;
    if (denom >= 8 && numer % 3 == 0) {
        for (int k = 0; k < numer / 3 && n < max; ++k)
            lens[n++] = 3 * unit;
    } else if (denom >= 8 && numer >= 5) {
        int left = numer;
        while (left > 3 && n < max) {
            lens[n++] = 2 * unit;
            left -= 2;
        }
        if (left > 0 && n < max)
            lens[n++] = left * unit;
    } else {
        for (int k = 0; k < numer && n < max; ++k)
            lens[n++] = unit;
    }
    return n;
}

class Scribe {
public:
    explicit Scribe(Core &c) : x(c) {}

    // ------------------------------------------------------------ settings
    // Creation: tempo numerator denominator plimit dlimit, then pairs (notes
    // in a beat, their value) for beats of the user's own, and anywhere
    // after the meter "pickup N D". Wrong values get a console line and the
    // default.
    void create(int argc, const double *argv, const int *issym, int pickupat) {
        Settings &s = x.init;
        s.bpm = 120;
        s.numer = 4;
        s.denom = 4;
        s.plimit = 2;
        s.dlimit = 4;
        s.chordwin = 40;
        s.restmin = 0;
        s.pickup = 0;
        s.nlayout = 0;
        double a[5] = {0, 0, 0, 0, 0};
        const int nfixed = argc < 5 ? argc : 5;
        for (int k = 0; k < nfixed; ++k)
            a[k] = issym && issym[k] ? 0 : argv[k];
        if (nfixed > 0 && a[0] != 0) {
            if (tempo_ok(a[0]))
                s.bpm = a[0];
        }
        if (nfixed > 1 && (a[1] != 0 || (nfixed > 2 && a[2] != 0))) {
            const int n = a[1] != 0 ? toint(a[1]) : 4;
            const int d = nfixed > 2 && a[2] != 0 ? toint(a[2]) : 4;
            if (meter_ok(a[1] != 0 ? a[1] : 4, nfixed > 2 && a[2] != 0 ? a[2] : 4)) {
                s.numer = n;
                s.denom = d;
            }
        }
        if (nfixed > 3 && a[3] != 0 && plimit_ok(a[3]))
            s.plimit = toint(a[3]);
        if (nfixed > 4 && a[4] != 0 && dlimit_ok(a[4]))
            s.dlimit = toint(a[4]);
        // pairs after the fifth argument, up to a "pickup" word
        const int pairsend = pickupat >= 0 ? pickupat : argc;
        if (pairsend > 5)
            layout_from(s, pairsend - 5, argv + 5, issym ? issym + 5 : nullptr, s.numer, s.denom);
        if (pickupat >= 0) {
            const double n = pickupat + 1 < argc ? argv[pickupat + 1] : 0;
            const double d = pickupat + 2 < argc ? argv[pickupat + 2] : 0;
            int ticks = 0;
            if (pickup_ok(n, d, s.numer, s.denom, &ticks))
                s.pickup = ticks;
        }
        x.set = x.init;
        restart();
    }

    void reset() {
        x.set = x.init;
        restart();
    }

    // A tempo: before the music the score begins in it; during it, at the
    // bar line within half a beat, else from now.
    void tempo(double bpm, double now) {
        if (!tempo_ok(bpm))
            return;
        x.set.bpm = bpm;
        const double mpt = 60000.0 / bpm / kQuarter;
        if (before_music()) {
            x.mpt = x.mptset = mpt;
            announce();
            return;
        }
        now = heard_now(now);
        const double here = tick_of(now);
        const long long k = barline_near(here);
        long long at = k >= 0 ? beat(k).start : clampll(here, static_cast<double>(x.written), 9e15);
        if (at < x.written)
            at = x.written;
        // what was heard before the change keeps its place: its clock times
        // are read on the old beat and written back on the new one
        double tk[kMaxPending + 1], rk[kMaxPending + 1];
        for (int i = 0; i <= x.npend; ++i) {
            Onset &o = i < x.npend ? x.pend[i] : x.prev;
            tk[i] = tick_of(o.tt);
            rk[i] = o.trel >= 0 ? tick_of(o.trel) : -1;
        }
        const double t = time_of(static_cast<double>(at));
        x.reftime = t;
        x.reftick = static_cast<double>(at);
        x.mpt = x.mptset = mpt;
        x.nhist = 0;
        for (int i = 0; i <= x.npend; ++i) {
            Onset &o = i < x.npend ? x.pend[i] : x.prev;
            o.tt = time_of(tk[i]);
            if (o.trel >= 0)
                o.trel = time_of(rk[i]);
        }
        push_mark(at, bpm);
    }

    // A meter: before the music the score begins in it; during it, at the
    // bar line within half a beat, else at the next bar line.
    void meter(double n, double d, int npairs, const double *pairs, double now) {
        if (!meter_ok(n, d))
            return;
        Settings tmp = x.set;
        const int numer = toint(n), denom = toint(d);
        if (npairs > 0) {
            if (!layout_from(tmp, npairs, pairs, nullptr, numer, denom))
                return;
        } else {
            tmp.nlayout = 0;
        }
        tmp.numer = numer;
        tmp.denom = denom;
        if (tmp.pickup >= numer * (kWhole / denom))
            tmp.pickup = 0;
        x.set = tmp;
        if (before_music()) {
            announce();
            regen(x.open, 0, 1);
            return;
        }
        now = heard_now(now);
        const double here = tick_of(now);
        long long k = barline_near(here);
        if (k < 0)
            k = barline_after(here);
        if (k >= 0) {
            regen(k, beat(k).start, beat(k).barno);
        } else {
            // beyond the beats made: the generator takes it at its next bar line
            x.pmnumer = numer;
            x.pmdenom = denom;
            x.pmlayout = x.set.nlayout > 0;
        }
    }

    void plimit(double f) {
        if (plimit_ok(f))
            x.set.plimit = toint(f);
    }
    void dlimit(double f) {
        if (dlimit_ok(f))
            x.set.dlimit = toint(f);
    }
    void chordwin(double f) {
        if (!(finite(f) && f >= 0 && f <= kMaxChordwin)) {
            error("chordwin %g: needs 0 to %g ms", f, kMaxChordwin);
            return;
        }
        x.set.chordwin = f;
    }
    void restmin(double f) {
        if (!(finite(f) && f >= 0 && f <= kMaxRestmin)) {
            error("restmin %g: needs 0 to %g ms (0: no shortest rest)", f, kMaxRestmin);
            return;
        }
        x.set.restmin = f;
    }

    void pickup(double n, double d) {
        int ticks = 0;
        if (!pickup_ok(n, d, x.set.numer, x.set.denom, &ticks))
            return;
        if (!before_music()) {
            error("pickup %g %g: only before the music begins (send reset first)", n, d);
            return;
        }
        x.set.pickup = ticks;
        regen(x.open, 0, 1);
    }

    // ------------------------------------------------------------ playing
    // A sequencer's note: pressed at t ms and held len ms.
    void note(double pitch, double vel, double t, double len) {
        if (!(finite(len) && len > 0 && len <= kMaxMs)) {
            error("length %g: needs more than 0 and at most %g ms", len, kMaxMs);
            return;
        }
        onset(pitch, vel, t, t + len);
    }

    // A key pressed at t ms; `end` its release when a sequencer knows it
    // (< 0: a keyboard's key, released later).
    void onset(double pitch, double vel, double t, double end) {
        if (!finite(pitch) || !finite(vel) || !(vel > 0) || vel > 1e6) {
            error("note %g %g: pitch and velocity must be numbers, velocity above 0", pitch, vel);
            return;
        }
        if (!(finite(t) && t >= 0 && t <= kMaxMs)) {
            error("onset %g: needs 0 to %g ms", t, kMaxMs);
            return;
        }
        if (end >= 0 || !finite(end)) {
            if (!(finite(end) && end > t && end - t <= kMaxMs)) {
                error("length %g: needs more than 0 and at most %g ms", end - t, kMaxMs);
                return;
            }
        }
        if (t < x.lastonset - (x.npend + x.hasprev > 0 || x.barno >= 0 ? 1e-6 : 0.5 * kQuarter * x.mpt)) {
            error("onset %g: before the onset heard last (%g ms): onsets come in time order", t, x.lastonset);
            return;
        }
        const int p = pitch < 0 ? 0 : (pitch > 127 ? 127 : toint(pitch));
        const int v = vel > 127 ? 127 : (vel < 1 ? 1 : toint(vel));
        if (!x.begun)
            begin_at(t, 0, false);
        x.lastonset = t;
        // a key within the chord window of the newest onset, and nearer it
        // than half a 32nd, sounds with it
        if (x.npend > 0) {
            Onset &o = x.pend[x.npend - 1];
            if (!o.pinned && together(t - o.t)) {
                add_key(o, p, v, end);
                return;
            }
        }
        // a silence of more than the longest note: the music begins again
        // at the next bar line
        if (tick_of(t) - static_cast<double>(beat(x.open).start) > kMaxBars * bar_ticks()) {
            close_all(x.lastonset);
            restart_at_bar(t);
        }
        if (x.npend >= kMaxPending)
            close_open();
        if (x.npend >= kMaxPending) {
            error("note %g: too many onsets at once; this one is dropped", pitch);
            return;
        }
        Onset &o = x.pend[x.npend++];
        o = Onset{};
        o.t = o.tt = t;
        o.rel = o.trel = -1;
        o.held = 0;
        o.npitch = 0;
        add_key(o, p, v, end);
        // the beats this onset has left behind are complete (each placed
        // beat moves the followed beat, so its place is read again)
        for (int guard = 0; guard < kRing / 2; ++guard) {
            const Beat &b = beat(x.open);
            if (tick_of(o.tt) < static_cast<double>(b.start + b.len) - margin())
                break;
            close_open();
        }
    }

    // A keyboard's key let go at t ms: the onset holding it ends there.
    // Returns 1 when no key is held any more.
    int release(double pitch, double t) {
        if (!finite(pitch) || !finite(t))
            return 0;
        const int p = pitch < 0 ? 0 : (pitch > 127 ? 127 : toint(pitch));
        for (int k = x.npend - 1; k >= -1; --k) {
            Onset &o = k >= 0 ? x.pend[k] : x.prev;
            if (k < 0 && !x.hasprev)
                break;
            if (o.held <= 0)
                continue;
            for (int j = 0; j < o.npitch; ++j)
                if (o.pitch[j] == p) {
                    o.held -= 1;
                    o.rel = t > o.rel ? t : o.rel;
                    o.trel = o.tt + (o.rel - o.t);
                    return held_keys() == 0;
                }
        }
        return 0;
    }

    int held_keys() const {
        int n = x.hasprev ? x.prev.held : 0;
        for (int k = 0; k < x.npend; ++k)
            n += x.pend[k].held;
        return n;
    }

    // Whether anything waits to be written.
    int pending() const { return x.npend > 0 || x.hasprev; }

    // Two beats, in ms: how long a silence after the last key waits
    // before it is written.
    double wait_ms() const { return 2.0 * kQuarter * x.mpt; }

    // Everything heard is written now; the last note ends where the music
    // suggests.
    void flush(double now) {
        if (!x.begun)
            return;
        close_all(now);
    }

    // A bar line at t ms (the pickup's start when a pickup is set and
    // nothing is written yet): what is pending is written first.
    void start(double t) {
        if (!(finite(t) && t >= 0 && t <= kMaxMs)) {
            error("start %g: needs 0 to %g ms", t, kMaxMs);
            return;
        }
        if (!x.begun) {
            begin_at(t, 0, true);
            return;
        }
        // a player's first notes a little before the 'start' of the same
        // bar line (within half a beat): the score begins at the start, and
        // they are placed from there
        if (x.barno < 0 && !x.hasprev && x.npend > 0 && t - x.pend[0].t < 0.5 * kQuarter * x.mpt &&
            t >= x.pend[0].t) {
            begin_at(t, 0, true);
            x.lastonset = x.pend[x.npend - 1].t;
            return;
        }
        close_all(t > x.lastonset ? t : x.lastonset);
        end_bar_here();
        x.nhist = 0;
        x.reftime = t;
        x.reftick = static_cast<double>(x.written);
        x.restfrom = x.written;
        x.lastonset = t;
    }

    const Core &core() const { return x; }

private:
    Core &x;

    template <class... A>
    void error(const char *fmt, A... a) {
        char buf[200];
        std::snprintf(buf, sizeof buf, fmt, a...);
        if (x.sink.error)
            x.sink.error(x.sink.ctx, buf);
    }

    static int toint(double f) {
        if (!(f == f))
            return 0;
        if (f >= 2147483647.0)
            return 2147483647;
        if (f <= -2147483647.0)
            return -2147483647;
        return static_cast<int>(f);
    }

    bool tempo_ok(double bpm) {
        if (finite(bpm) && bpm >= kMinBpm && bpm <= kMaxBpm)
            return true;
        error("tempo %g: needs %g to %g quarter notes a minute", bpm, kMinBpm, kMaxBpm);
        return false;
    }
    bool meter_ok(double n, double d) {
        if (finite(n) && finite(d) && n >= 1 && n <= kMaxNumer && n == floor_of(n) &&
            d == floor_of(d) && d >= 1 && d <= 32 && power_of_two(toint(d)))
            return true;
        error("meter %g %g: needs a numerator of 1 to %d and a denominator of 1, 2, 4, 8, 16 or 32", n, d,
              kMaxNumer);
        return false;
    }
    bool plimit_ok(double f) {
        if (finite(f) && f >= 1 && f <= 18 && f == floor_of(f))
            return true;
        error("plimit %g: needs 1 to 18 (2 or more writes triplets)", f);
        return false;
    }
    bool dlimit_ok(double f) {
        if (finite(f) && f >= 0 && f <= 8 && f == floor_of(f))
            return true;
        error("dlimit %g: needs 0 to 8 (4: down to 32nds and sixteenth triplets)", f);
        return false;
    }
    bool pickup_ok(double n, double d, int numer, int denom, int *ticks) {
        if (finite(n) && finite(d) && n >= 1 && n == floor_of(n) && n <= 64 && d == floor_of(d) &&
            power_of_two(toint(d)) && d <= 32) {
            const long long t = static_cast<long long>(n) * (kWhole / toint(d));
            if (t < static_cast<long long>(numer) * (kWhole / denom)) {
                *ticks = static_cast<int>(t);
                return true;
            }
        }
        error("pickup %g %g: needs N notes of 1/D (D 1 to 32), shorter than a bar", n, d);
        return false;
    }

    // Beats of the user's own: pairs (notes, value) that fill the bar.
    bool layout_from(Settings &s, int n, const double *v, const int *issym, int numer, int denom) {
        int total = 0, k = 0;
        s.nlayout = 0;
        for (int i = 0; i + 1 < n && k < kMaxNumer; i += 2) {
            const double a = issym && issym[i] ? 0 : v[i];
            const double b = issym && issym[i + 1] ? 0 : v[i + 1];
            if (!(finite(a) && finite(b) && a >= 1 && a <= 64 && b >= 1 && b <= 64 && a == floor_of(a) &&
                  b == floor_of(b))) {
                error("beats %g %g: needs a count and a value of 1 to 64 for each beat", a, b);
                return false;
            }
            const int len = kWhole % toint(b) == 0 ? toint(a) * (kWhole / toint(b)) : -1;
            if (len <= 0) {
                error("beat %g %g: the value must be a whole number of 192nds", a, b);
                return false;
            }
            s.layout[k++] = len;
            total += len;
        }
        if (k > 0 && total == numer * (kWhole / denom)) {
            s.nlayout = k;
            return true;
        }
        // pairs that do not fill the bar are kept out (one line says so):
        // the meter's own beats serve, and the meter itself is taken
        if (k > 0)
            error("beats of %d/%d do not fill a bar of %d/%d: the meter's own beats are used", total / gcd(total, kWhole),
                  kWhole / gcd(total, kWhole), numer, denom);
        return true;
    }

    // Nothing heard or written yet ('start' may have marked where it begins).
    bool before_music() const { return x.barno < 0 && x.npend == 0 && !x.hasprev; }

    // ------------------------------------------------------------ time
    double tick_of(double t) const { return x.reftick + (t - x.reftime) / x.mpt; }
    double time_of(double tick) const { return x.reftime + (tick - x.reftick) * x.mpt; }
    // When a message arrives, on the performance's clock: the host's
    // clock, unless it is behind the last onset heard or further ahead of
    // it than the longest silence (a sequencer's notes on a timeline of
    // their own): then the message stands at the last onset.
    double heard_now(double now) const {
        const double most = x.lastonset + kMaxBars * bar_ticks() * x.mpt;
        if (!finite(now) || now < x.lastonset || now > most)
            return x.lastonset;
        return now;
    }
    double bar_ticks() const { return static_cast<double>(x.genbarlen > 0 ? x.genbarlen : kWhole); }
    int finest() const {
        const int d = x.set.dlimit;
        return d >= 4 ? k32nd : d == 3 ? 2 * k32nd : d == 2 ? 4 * k32nd : 8 * k32nd;
    }
    // an onset this near a beat's end belongs to the next beat
    double margin() const { return finest() / 2.0; }

    // ------------------------------------------------------------ beats
    Beat &beat(long long k) { return x.ring[static_cast<int>(((k % kRing) + kRing) % kRing)]; }

    // The beats from ring index k on are made anew from tick `from`, a bar
    // line, in the settings' meter (with the pickup when nothing is written
    // and from is 0); bar numbers go on from `barno`.
    void regen(long long k, long long from, int barno) {
        x.gennumer = x.set.numer;
        x.gendenom = x.set.denom;
        x.genlayout = x.set.nlayout > 0;
        x.genbarlen = x.set.numer * (kWhole / x.set.denom);
        x.genbar = from;
        x.genbeat = 0;
        x.genbarno = barno;
        x.pmnumer = 0;
        if (from == 0 && x.written == 0 && x.set.pickup > 0) {
            x.genbar = x.set.pickup - x.genbarlen;
            x.genbarno = 0;
        }
        x.last = k - 1;
        make_beat();
        for (int guard = 0; guard < 4 * kMaxNumer && beat(x.last).start + beat(x.last).len <= from; ++guard) {
            // a pickup bar's beats before the music: made and dropped
            x.last -= 1;
            make_beat();
        }
        if (x.open > x.last)
            x.open = x.last;
        if (x.first > x.open)
            x.first = x.open;
    }

    // The bar line among the beats from the ear's on within half a beat
    // of `here`: its ring index, or -1.
    long long barline_near(double here) {
        for (int guard = 0; guard < kRing / 2 && static_cast<double>(beat(x.last).start) < here + kWhole; ++guard)
            make_beat();
        for (long long k = x.open; k <= x.last; ++k) {
            const Beat &b = beat(k);
            if (b.index != 0 || b.start < x.written)
                continue;
            const double half = b.len / 2.0;
            if (std::fabs(static_cast<double>(b.start) - here) <= half)
                return k;
            if (static_cast<double>(b.start) > here + half)
                break;
        }
        return -1;
    }

    // The first bar line after `here` among the beats made, or -1.
    long long barline_after(double here) {
        for (long long k = x.open; k <= x.last; ++k) {
            const Beat &b = beat(k);
            if (b.index == 0 && static_cast<double>(b.start) > here && b.start >= x.written)
                return k;
        }
        return -1;
    }

    void make_beat() {
        int lens[2 * kMaxNumer];
        int n = 0;
        if (x.genlayout && x.set.nlayout > 0) {
            n = x.set.nlayout;
            for (int k = 0; k < n; ++k)
                lens[k] = x.set.layout[k];
        } else {
            n = beats_in(x.gennumer, x.gendenom, lens, 2 * kMaxNumer);
        }
        if (x.genbeat >= n) {
            // a bar line: a meter waiting for it takes effect
            x.genbar += x.genbarlen;
            x.genbeat = 0;
            x.genbarno += 1;
            if (x.pmnumer > 0) {
                x.gennumer = x.pmnumer;
                x.gendenom = x.pmdenom;
                x.genlayout = x.pmlayout && x.set.nlayout > 0;
                x.genbarlen = x.gennumer * (kWhole / x.gendenom);
                x.pmnumer = 0;
                if (x.genlayout) {
                    n = x.set.nlayout;
                    for (int k = 0; k < n; ++k)
                        lens[k] = x.set.layout[k];
                } else {
                    n = beats_in(x.gennumer, x.gendenom, lens, 2 * kMaxNumer);
                }
            }
        }
        long long s = x.genbar;
        for (int k = 0; k < x.genbeat; ++k)
            s += lens[k];
        x.last += 1;
        Beat &b = beat(x.last);
        b.start = s;
        b.len = lens[x.genbeat];
        b.barstart = x.genbar;
        b.barlen = x.genbarlen;
        b.numer = x.gennumer;
        b.denom = x.gendenom;
        b.index = x.genbeat;
        b.nbeats = n;
        b.div = 16;
        b.tpart = 0;
        b.barno = x.genbarno;
        x.genbeat += 1;
    }

    // The beat holding tick t, from the pen's beat on.
    long long beat_index(long long t) {
        long long k = x.first;
        for (int guard = 0; guard < kRing && k < x.last; ++guard) {
            const Beat &b = beat(k);
            if (t < b.start + b.len)
                break;
            ++k;
        }
        return k;
    }

    // ------------------------------------------------------------ onsets
    // Two keys sound together when they come within the chord window and
    // nearer each other than to the next 32nd place: half a 32nd, and a
    // hand's roll of a few ms more.
    bool together(double dt) const {
        return dt <= x.set.chordwin && dt < 0.5 * k32nd * x.mpt + kRollMs;
    }

    void add_key(Onset &o, int p, int v, double end) {
        for (int j = 0; j < o.npitch; ++j)
            if (o.pitch[j] == p) {
                if (end >= 0)
                    o.rel = end > o.rel ? end : o.rel;
                return;
            }
        if (o.npitch >= kMaxPitches)
            return;
        o.vel[o.npitch] = v;
        o.pitch[o.npitch++] = p;
        if (end >= 0)
            o.rel = end > o.rel ? end : o.rel;
        else
            o.held += 1;
        o.trel = o.rel < 0 ? -1 : o.tt + (o.rel - o.t);
    }

    void begin_at(double t, long long tick, bool withrest) {
        x.begun = 1;
        x.nhist = 0;
        x.reftime = t;
        x.reftick = static_cast<double>(tick);
        x.lastonset = t;
        x.restfrom = withrest ? tick : -1;
    }

    // ------------------------------------------------------------ placing
    // The open beat is complete: its onsets are placed on the grid that
    // explains them best, the beat is followed, and what is decided is
    // written.
    void close_open() {
        Beat &b = beat(x.open);
        const long long bend = b.start + b.len;
        const double lim = static_cast<double>(bend) - margin();
        int n = 0;
        while (n < x.npend && n < kMaxBeatOnsets &&
               (x.pend[n].pinned ? x.pend[n].pos < bend : tick_of(x.pend[n].tt) < lim))
            ++n;
        if (n > 0)
            place(b, n);
        write_all();
        x.open += 1;
        if (x.open > x.last)
            make_beat();
        // a ring never overruns: the oldest beats go first
        while (x.first < x.open && x.last - x.first >= kRing - 8)
            x.first += 1;
    }

    struct Grid {
        int npos;
        double pos[kGridPlaces];     // in beats, the last is 1: the next beat's start
        double cost[kGridPlaces];
        double beatcost;
        int div;
        int tpart;
    };

    // One grid: its places in the beat (in beats, 1 being the next
    // beat's start, which every grid has) and what each costs.
    static void make_grid(Grid &g, int div, double beatcost, int n, const double *pos, const double *cost) {
        g.div = div;
        g.tpart = 0;
        g.beatcost = beatcost;
        g.npos = 0;
        for (int k = 0; k < n && g.npos < kGridPlaces - 1; ++k) {
            g.pos[g.npos] = pos[k];
            g.cost[g.npos] = cost[k];
            g.npos++;
        }
        g.pos[g.npos] = 1;
        g.cost[g.npos] = kCostCarry;
        g.npos++;
    }

    // straight, two triplet grids of a simple beat, or three of a compound one
    static constexpr int kMaxGrids = 4;
    int grids(const Beat &b, Grid *g) {
        double pos[kGridPlaces], cost[kGridPlaces];
        // straight: every multiple of the finest value within the beat (a
        // long beat, of a half or a whole, in coarser values)
        int fin = finest();
        for (int guard = 0; guard < 8 && fin > k32nd && b.len % fin != 0; ++guard)
            fin /= 2;
        if (fin <= 0 || b.len % fin != 0)
            fin = b.len;                    // a beat shorter than any grid value: its start alone
        for (int guard = 0; guard < 16 && b.len / fin > kGridPlaces - 2 && b.len % (2 * fin) == 0; ++guard)
            fin *= 2;
        int n = 0;
        for (int o = 0; o < b.len && n < kGridPlaces - 1; o += fin, ++n) {
            pos[n] = static_cast<double>(o) / b.len;
            cost[n] = level_cost(o, b.len);
        }
        make_grid(g[0], 16, 0, n, pos, cost);
        int ng = 1;
        // triplets: only on beats of a plain value (a quarter, a half)
        const bool simple = plain(b.len) && b.len >= kQuarter && b.len <= kWhole / 2;
        if (x.set.plimit >= 2 && simple && x.set.dlimit >= 3) {
            for (int k = 0; k < 3; ++k) {
                pos[k] = k / 3.0;
                cost[k] = k == 0 ? 0 : kCostTriplet;
            }
            make_grid(g[ng++], 3 * kWhole / b.len, kCostTripletBeat, 3, pos, cost);
            // a triplet on each half of the beat: sixteenth triplets in a
            // quarter, eighth triplets in a half (as cheap as in a quarter:
            // a value's triplets cost the same whatever beat holds them)
            const bool eighths = 6 * kWhole / b.len <= 12;
            if (x.set.dlimit >= 4 || eighths) {
                for (int k = 0; k < 6; ++k) {
                    pos[k] = k / 6.0;
                    cost[k] = k == 0   ? 0
                              : k == 3 ? level_cost(b.len / 2, b.len)
                              : k % 2 == 0 || eighths ? kCostTriplet
                                                      : kCostTriplet16;
                }
                make_grid(g[ng++], 6 * kWhole / b.len, eighths ? kCostTripletBeat : kCostTriplet16Beat, 6, pos, cost);
            }
        }
        // a compound beat: a triplet on one of its thirds (three sixteenths
        // in the time of one eighth of 6/8, three eighths in one quarter of
        // a dotted half), straight values on the other two
        const int third = b.len / 3;
        const int straight = third / 2;
        const int tdiv = third > 0 ? 3 * kWhole / third : 0;
        // (only where the counter writes the triplet's value: quarter,
        // eighth or sixteenth triplets)
        if (x.set.plimit >= 2 && compound_beat(b) && third >= kWhole / 8 && third % 3 == 0 &&
            (tdiv == 6 || tdiv == 12 || tdiv == 24) && x.set.dlimit >= (tdiv > 12 ? 4 : 3) &&
            kWhole % straight == 0) {
            for (int part = 0; part < 3 && ng < kMaxGrids; ++part) {
                const int a = part * third;
                n = 0;
                for (int o = 0; o < b.len && n < kGridPlaces - 3; o += straight) {
                    if (o > a && o < a + third)
                        continue;
                    pos[n] = static_cast<double>(o) / b.len;
                    cost[n++] = level_cost(o, b.len);
                    if (o == a)
                        for (int k = 1; k < 3; ++k) {
                            pos[n] = static_cast<double>(a + k * third / 3) / b.len;
                            cost[n++] = k == 1 ? kCostPartTriplet : kCostTriplet16;
                        }
                }
                make_grid(g[ng], kWhole / straight, kCostPartTripletBeat, n, pos, cost);
                g[ng++].tpart = part + 1;
            }
        }
        return ng;
    }

    // a beat of three equal parts (a dotted quarter, a dotted half)
    static bool compound_beat(const Beat &b) { return b.len % 3 == 0 && !plain(b.len) && b.len >= 3 * (kWhole / 16); }

    // the third of a compound beat that holds a triplet: from pa to pe
    static long long part_start(const Beat &b) { return b.start + (b.tpart - 1) * (b.len / 3); }
    static long long part_end(const Beat &b) { return part_start(b) + b.len / 3; }
    static bool in_part(const Beat &b, long long c) {
        return b.tpart > 0 && c > part_start(b) && c < part_end(b);
    }

    // the prior of a straight place `o` ticks into a beat `len` long: the
    // quarters of a long beat are strong, the quarter in a dotted one is
    // only its third eighth
    static double level_cost(int o, int len) {
        if (o == 0 || (o % kQuarter == 0 && len % kQuarter == 0))
            return 0;
        if (o % (kWhole / 8) == 0)
            return kCostEighth;
        if (o % (kWhole / 16) == 0)
            return kCostSixteenth;
        return kCost32nd;
    }

    void place(Beat &b, int n) {
        if (n <= 0 || n > kMaxBeatOnsets)
            return;
        const double beatms = b.len * x.mpt;
        Grid g[kMaxGrids];
        const int ng = grids(b, g);
        double u[kMaxBeatOnsets];
        for (int i = 0; i < n; ++i)
            u[i] = x.pend[i].pinned ? static_cast<double>(x.pend[i].pos - b.start) / b.len
                                    : (tick_of(x.pend[i].tt) - static_cast<double>(b.start)) / b.len;
        // For each grid, the cheapest places in order (one place for two
        // onsets only for keys that sound together, or at a high price).
        // The first onset is measured on the followed beat with the
        // tolerance that has grown since the last placed onset; the later
        // ones against where the first was placed (the beat may have
        // drifted, the hand has not), with the tolerance of the time since
        // the onset before them.
        double local[kMaxBeatOnsets];
        for (int i = 0; i < n; ++i)
            local[i] = kTolMs + kTolBeat * beatms +
                       kTolDrift * std::fabs(x.pend[i].tt - (i > 0 ? x.pend[i - 1].tt : x.reftime));
        // the value from the note before counts only when the note runs up
        // to this onset: after a rest, or a silence of about half the
        // interval, the odd time is the silence's
        bool silent = false;
        if (x.hasprev && x.prev.rel >= 0 && x.prev.held <= 0) {
            const double ioi = x.pend[0].t - x.prev.t, gap = x.pend[0].t - x.prev.rel;
            silent = rest_after(x.prev, x.pend[0].t) || (gap >= k32nd * x.mpt && gap > kRestBeatShare * ioi);
        }
        // the next beat is played by the onset nearest it: one heard after
        // this beat that lies nearer its start leaves no room to carry an
        // earlier one there (a 32nd just before the beat stays a 32nd)
        double carry[kMaxBeatOnsets];
        {
            const bool heard = n < x.npend && !x.pend[n].pinned;
            const double nextd = heard ? std::fabs(tick_of(x.pend[n].tt) - static_cast<double>(b.start + b.len)) : 0;
            for (int i = 0; i < n; ++i)
                carry[i] = heard && !x.pend[i].pinned && (1 - u[i]) * b.len > nextd ? kCostCrowd : 0;
        }
        int best = -1;
        double bestcost = 1e300;
        int bestpick[kMaxBeatOnsets];
        static_assert(kMaxBeatOnsets * kGridPlaces * kGridPlaces <= 8192, "the placing table stays small");
        // a beat written into already (a note ended by 'flush', then more
        // music in the same beat) keeps a grid that holds what is written
        const long long bend = b.start + b.len;
        const long long fixedp = x.restfrom > b.start && x.restfrom < bend   ? x.restfrom
                                 : x.written > b.start && x.written < bend ? x.written
                                                                           : -1;
        bool allowed[kMaxGrids];
        bool anyallowed = false;
        for (int gi = 0; gi < ng; ++gi) {
            allowed[gi] = fixedp < 0;
            for (int j = 0; j < g[gi].npos && !allowed[gi]; ++j)
                allowed[gi] = b.start + static_cast<long long>(floor_of(g[gi].pos[j] * b.len + 0.5)) == fixedp;
            anyallowed = anyallowed || allowed[gi];
        }
        for (int gi = 0; gi < ng; ++gi) {
            const Grid &G = g[gi];
            if (G.beatcost >= bestcost || (anyallowed && !allowed[gi]))
                continue;                   // every cost is at least 0: it cannot win
            const int m = G.npos;
            long long pj[kGridPlaces];
            for (int j = 0; j < m; ++j)
                pj[j] = b.start + static_cast<long long>(floor_of(G.pos[j] * b.len + 0.5));
            // The cheapest places for each place j0 of the first onset, the
            // first onsets cheapest alone tried first: a j0 whose first
            // onset alone costs more than the best found cannot win (every
            // cost is at least 0), nor can a row once all of it does.
            signed char from[kMaxBeatOnsets][kGridPlaces][kGridPlaces];
            double first[kGridPlaces];
            int order[kGridPlaces];
            for (int j0 = 0; j0 < m; ++j0) {
                first[j0] = 1e250;
                order[j0] = j0;
                if (x.pend[0].pinned && j0 != 0)
                    continue;
                double c = 0;
                if (!x.pend[0].pinned) {
                    const double e = (u[0] - G.pos[j0]) * beatms / local[0];
                    c = e * e + G.cost[j0] + (j0 == m - 1 ? carry[0] : 0);
                }
                double vc = 0;
                if (x.hasprev && !x.pend[0].pinned && !silent && pj[j0] > x.prev.pos &&
                    !simple_value(pj[j0] - x.prev.pos))
                    vc = kCostValue;
                first[j0] = c + vc;
            }
            for (int a = 1; a < m; ++a)
                for (int q = a; q > 0 && first[order[q - 1]] > first[order[q]]; --q) {
                    const int t = order[q];
                    order[q] = order[q - 1];
                    order[q - 1] = t;
                }
            int bj = 0, b0 = 0;
            double least = 1e300;
            for (int oi = 0; oi < m; ++oi) {
                const int j0 = order[oi];
                if (first[j0] >= 1e250 || first[j0] > least || first[j0] + G.beatcost >= bestcost)
                    continue;
                double row[kGridPlaces], next[kGridPlaces];
                for (int j = 0; j < m; ++j) {
                    row[j] = j == j0 ? first[j0] : 1e250;
                    from[0][j][j0] = -1;
                }
                bool alive = true;
                for (int i = 1; i < n && alive; ++i) {
                    double low = 1e300;
                    for (int j = 0; j < m; ++j) {
                        next[j] = 1e250;
                        from[i][j][j0] = -1;
                        double c;
                        if (x.pend[i].pinned) {
                            if (j != 0)
                                continue;
                            c = 0;
                        } else {
                            const double shift = x.pend[0].pinned ? 0 : u[0] - G.pos[j0];
                            const double e = (u[i] - shift - G.pos[j]) * beatms / local[i];
                            c = e * e + G.cost[j] + (j == m - 1 ? carry[i] : 0);
                        }
                        for (int jj = 0; jj <= j; ++jj) {
                            const double crowd =
                                jj == j && !together(x.pend[i].t - x.pend[i - 1].t) ? kCostCrowd : 0;
                            const double vc =
                                (pj[j] > pj[jj] && !simple_value(pj[j] - pj[jj]) ? kCostValue : 0) + crowd;
                            const double t = row[jj] + vc + c;
                            if (t < next[j]) {
                                next[j] = t;
                                from[i][j][j0] = static_cast<signed char>(jj);
                            }
                        }
                        low = next[j] < low ? next[j] : low;
                    }
                    for (int j = 0; j < m; ++j)
                        row[j] = next[j];
                    alive = !(low > least || low + G.beatcost >= bestcost);
                }
                if (!alive)
                    continue;
                // the first cheapest in the order of (j, j0), as one table read row by row finds it
                for (int j = 0; j < m; ++j)
                    if (row[j] < least || (row[j] == least && (j < bj || (j == bj && j0 < b0)))) {
                        least = row[j];
                        bj = j;
                        b0 = j0;
                    }
            }
            if (least >= 1e300)
                continue;
            const double total = least + G.beatcost;
            if (total < bestcost) {
                bestcost = total;
                best = gi;
                int j = bj;
                for (int i = n - 1; i >= 0; --i) {
                    bestpick[i] = j;
                    j = i > 0 ? from[i][j][b0] : 0;
                    if (j < 0)
                        j = 0;
                }
            }
        }
        const Grid &G = g[best];
        // straight beats write in 32nds only when a place needs them
        // the beat's grid first: a rest or note end decided below lies on it
        int div = G.div;
        long long posof[kMaxBeatOnsets];
        for (int i = 0; i < n; ++i) {
            posof[i] = b.start + static_cast<long long>(floor_of(G.pos[bestpick[i]] * b.len + 0.5));
            if (best == 0 && posof[i] < b.start + b.len && (posof[i] - b.start) % (2 * k32nd) != 0)
                div = 32;
        }
        b.div = div;
        b.tpart = G.tpart;
        bool placed[kMaxBeatOnsets];
        for (int i = 0; i < n; ++i) {
            placed[i] = false;
            const long long pos = posof[i];
            if (pos >= b.start + b.len) {
                // on the next beat's start: it waits there, placed
                x.pend[i].pinned = 1;
                x.pend[i].pos = b.start + b.len;
                continue;
            }
            placed[i] = true;
            place_one(x.pend[i], pos);
        }
        // the onsets left wait for the next beat, in order
        int k = 0;
        for (int i = 0; i < x.npend; ++i)
            if (!(i < n && placed[i]))
                x.pend[k++] = x.pend[i];
        x.npend = k;
    }

    // An onset takes its place: the one before it now knows its end.
    void place_one(const Onset &o, long long pos) {
        if (x.hasprev && pos <= x.prev.pos) {
            // the same place: one chord
            for (int j = 0; j < o.npitch && x.prev.npitch < kMaxPitches; ++j) {
                bool have = false;
                for (int q = 0; q < x.prev.npitch; ++q)
                    have = have || x.prev.pitch[q] == o.pitch[j];
                if (!have) {
                    x.prev.vel[x.prev.npitch] = o.vel[j];
                    x.prev.pitch[x.prev.npitch++] = o.pitch[j];
                }
            }
            x.prev.held += o.held;
            x.prev.rel = o.rel > x.prev.rel && x.prev.rel >= 0 ? o.rel : x.prev.rel;
            return;
        }
        if (x.hasprev)
            end_prev(pos, o.t);
        else if (x.restfrom >= 0 && pos > x.restfrom)
            push_span(x.restfrom, pos, true, nullptr);
        x.restfrom = -1;
        follow(o.tt, pos);
        if (x.reanchor != 0) {
            // the followed beat moves by what the long notes showed; the
            // notes already written stay as they are
            x.reftick += static_cast<double>(x.reanchor);
            for (int k = 0; k < x.nhist; ++k)
                x.histq[k] += static_cast<double>(x.reanchor);
            x.reanchor = 0;
        }
        x.prev = o;
        x.prev.pos = pos;
        x.hasprev = 1;
    }

    // The followed beat moves toward a placed onset.
    void follow(double t, long long pos) {
        const double q = static_cast<double>(pos);
        // remember it, forgetting what is too old
        if (x.nhist >= kHistory) {
            for (int k = 1; k < kHistory; ++k) {
                x.histt[k - 1] = x.histt[k];
                x.histq[k - 1] = x.histq[k];
            }
            x.nhist = kHistory - 1;
        }
        x.histt[x.nhist] = t;
        x.histq[x.nhist] = q;
        x.nhist++;
        int from = 0;
        while (from < x.nhist - 1 && x.histq[from] < q - kHistoryBeats * kQuarter)
            ++from;
        // the tempo: a weighted line through them
        double sw = 0, sq = 0, st = 0, w = 1;
        for (int k = x.nhist - 1; k >= from; --k, w *= kHistoryWeight) {
            sw += w;
            sq += w * x.histq[k];
            st += w * x.histt[k];
        }
        const double mq = sq / sw, mt = st / sw;
        double sqq = 0, sqt = 0;
        w = 1;
        for (int k = x.nhist - 1; k >= from; --k, w *= kHistoryWeight) {
            sqq += w * (x.histq[k] - mq) * (x.histq[k] - mq);
            sqt += w * (x.histq[k] - mq) * (x.histt[k] - mt);
        }
        {
            // leaning on the tempo followed so far, as if two more onsets a
            // beat either side had confirmed it: a few close onsets cannot
            // swing it
            const double prior = kTempoPrior * kQuarter * kQuarter;
            const double m = (sqt + prior * x.mpt) / (sqq + prior);
            const double lo = x.mptset * kTempoLow, hi = x.mptset * kTempoHigh;
            x.mpt = m < lo ? lo : (m > hi ? hi : m);
        }
        const double pred = time_of(q);
        double e = t - pred;
        const double lim = kQuarter * x.mpt / 4;
        e = e > lim ? lim : (e < -lim ? -lim : e);
        // an onset far off its place was more likely placed wrong than
        // played so: it pulls the beat the less, the further off it is
        const double tol = kTolMs + kTolBeat * kQuarter * x.mpt;
        const double gain = std::fabs(e) > tol ? kPhaseGain * (tol / e) * (tol / e) : kPhaseGain;
        x.reftime = pred + gain * e;
        x.reftick = q;
    }

    // Where the longest note from s ends: the bar line eight bars after
    // the start of s's bar (a place every grid has).
    long long longest(long long s) {
        const Beat &b = beat(beat_index(s));
        return b.barstart + kMaxBars * static_cast<long long>(b.barlen);
    }

    // The previous note ends at the next onset (at `next`, heard at tn ms),
    // or earlier with a rest after it when the silence is one.
    void end_prev(long long next, double tn) {
        const Onset &p = x.prev;
        long long end = next;
        if (p.rel >= 0 && p.held <= 0) {
            const double ioi = tn - p.t;
            const double share = ioi > 0 ? (tn - p.rel) / ioi : 0;
            const double a = 1 - share;
            const bool rest = rest_after(p, tn);
            if (!rest)
                x.artic += kArticGain * ((share > 0 ? share : 0) - x.artic);
            double kept = a;
            if (rest) {
                const double r = tick_of(p.trel);
                const double held = r - static_cast<double>(p.pos);
                end = choose_end(p.pos, r, held, next, kEndReach, kEndPull);
                if (end > p.pos)
                    kept = held / static_cast<double>(end - p.pos);
            }
            // the touch is the held share of the value written
            x.touch[x.touchat] = kept < 0 ? 0 : (kept > 1 ? 1 : kept);
            x.touchat = (x.touchat + 1) % kTouch;
            if (x.ntouch < kTouch)
                x.ntouch++;
        }
        metre_check(p.pos, next);
        const long long cap = longest(p.pos);
        if (end > cap)
            end = cap;
        push_span(p.pos, end, false, &p);
        if (end < next)
            push_span(end, next, true, nullptr);
    }

    // Long notes begin on beats. Three in a row (from onset to onset two
    // beats or more) that begin at one place inside their beats, with no
    // long note on a beat between, show that the followed beat has slipped
    // (a silence under a drifting tempo, a figure misread): it moves to the
    // beat they began nearest, so the bars after are written in place.
    void metre_check(long long s, long long next) {
        const Beat &b = beat(beat_index(s));
        if (next - s < 2 * static_cast<long long>(b.len) || s < b.start || s >= b.start + b.len)
            return;
        const long long off = s - b.start;
        if (off == 0) {
            x.syncount = 0;
            return;
        }
        if (x.syncount > 0 && off == x.synoff) {
            x.syncount++;
        } else {
            x.synoff = off;
            x.syncount = 1;
        }
        if (x.syncount >= 3) {
            // back to the beat it began in or on to the next: the stronger
            // place (a bar line before a beat: long notes begin on strong
            // beats), else the nearer
            const long long back = b.start, on = b.start + b.len;
            const int lb = level_of(b, back), lo = level_of(beat(beat_index(on)), on);
            x.reanchor = lo < lb || (lo == lb && 2 * off >= b.len) ? on - s : back - s;
            x.syncount = 0;
        }
    }

    // Whether the silence from the release of p to an onset at tn is a rest:
    // more than half the interval (more for a staccato player), a beat or
    // more that is about half of it, or a beat or more after a key let go
    // clearly sooner than the player's touch lets go.
    bool rest_after(const Onset &p, double tn) {
        if (p.rel < 0 || p.held > 0)
            return false;
        const double gap = tn - p.rel, ioi = tn - p.t;
        const Beat &b = beat(beat_index(p.pos));
        const double beatms = b.len * x.mpt;
        const double share = ioi > 0 ? gap / ioi : 0;
        double limit = x.artic + kRestContext;
        limit = limit < kRestShare ? kRestShare : (limit > kRestShareMost ? kRestShareMost : limit);
        const double margin = kTouchMargin + kTolMs / (ioi > 1 ? ioi : 1);
        const bool felt = gap >= kTouchBeat * beatms && 1 - share < touch_of() - margin;
        return gap >= x.set.restmin && gap >= k32nd * x.mpt &&
               ((gap >= kRestBeat * beatms && share > kRestBeatShare) || share > limit || felt);
    }

    // the player's touch: the lower quarter of the last notes' held shares
    double touch_of() const {
        double v[kTouch + 3];
        int n = 0;
        for (int k = 0; k < x.ntouch && k < kTouch; ++k)
            v[n++] = x.touch[k];
        while (n < 3)
            v[n++] = kTouchStart;
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && v[j - 1] > v[j]; --j) {
                const double t = v[j];
                v[j] = v[j - 1];
                v[j - 1] = t;
            }
        return v[(n - 1) / 4];
    }

    // Where a note that sounded to tick r ends. Keys are held from half to
    // all of the value: the end lies from the release to the sounded length
    // again after it (`reach` of it). Among the grid points there the
    // strongest wins (bar line, half bar, beat, half beat, sixteenth, 32nd;
    // a value no single head writes counts as weaker), less so the further
    // it lies from the release (`pull`: what the whole reach costs).
    long long choose_end(long long s, double r, double held, long long limit, double reach, double pull) {
        if (held < 0)
            held = 0;
        // a key held a little past the end (seldom, but a last note may be)
        // is brought back: by a 32nd, a last note by a tenth of its length
        const double back = reach == kLastReach ? held * 0.1 : (held * 0.1 < k32nd ? held * 0.1 : k32nd);
        const double lo = r - back;
        double far = held * reach > k32nd ? held * reach : k32nd;
        if (reach == kLastReach && far < kLastReachBeat * kQuarter)
            far = kLastReachBeat * kQuarter;
        const double hi = r + far;
        const double span = held > k32nd ? held : k32nd;
        long long best = -1;
        double bestcost = 1e300;
        long long k = beat_index(s);
        for (int guard = 0; guard < kRing && k <= x.last; ++guard, ++k) {
            const Beat &b = beat(k);
            if (static_cast<double>(b.start) > hi)
                break;
            const int unit = step_of(b);
            for (long long p = b.start; p <= b.start + b.len; p += unit) {
                if (p <= s || p >= limit || !on_grid_of(b, p))
                    continue;
                const double pd = static_cast<double>(p);
                if (pd < lo || pd > hi)
                    continue;
                const bool barline = p == b.start + b.len;
                if (barline && b.index != b.nbeats - 1)
                    continue;               // the next beat's own start
                const double lev = barline ? 0 : kEndLevel[level_of(b, p)];
                const double d = pd >= r ? (pd - r) / span : 3 * (r - pd) / span;
                const double cost = lev + (writable(p - s) ? 0 : kEndOdd) + pull * d + 1e-6 * std::fabs(pd - r);
                if (cost < bestcost) {
                    best = p;
                    bestcost = cost;
                }
            }
        }
        if (best < 0) {
            // nothing in reach: the grid point nearest the release
            const long long rc = clampll(r, static_cast<double>(s), static_cast<double>(limit));
            long long kk = beat_index(rc);
            const Beat &b = beat(kk);
            best = snap(b, rc);
            if (best <= s)
                best = next_on_grid(s);
            if (best > limit)
                best = limit;
        }
        return best;
    }

    // whether a beat was placed on a triplet grid (its division a multiple of 3)
    static bool triplet_beat(const Beat &b) { return b.div % 3 == 0; }

    // the value a beat's grid writes in: a 16th, a 32nd or a triplet note
    // (outside the triplet third of a compound beat)
    static int unit_of(const Beat &b) { return b.div > 0 ? kWhole / b.div : 2 * k32nd; }

    // a step that reaches every place of a beat's grid, the triplet third's too
    static int step_of(const Beat &b) { return b.tpart > 0 ? gcd(unit_of(b), b.len / 9) : unit_of(b); }

    // whether tick c (inside or at the ends of beat b) is a place of its grid
    static bool on_grid_of(const Beat &b, long long c) {
        if (in_part(b, c))
            return (c - part_start(b)) % (b.len / 9) == 0;
        return (c - b.start) % unit_of(b) == 0;
    }

    // the place of beat b's grid nearest tick c
    static long long snap(const Beat &b, long long c) {
        const int unit = unit_of(b);
        long long best = b.start + floordiv(c - b.start + unit / 2, unit) * unit;
        if (in_part(b, best) || in_part(b, c)) {
            const long long pa = part_start(b), tu = b.len / 9;
            const long long cc = c < pa ? pa : (c > part_end(b) ? part_end(b) : c);
            best = pa + floordiv(cc - pa + tu / 2, tu) * tu;
        }
        return best;
    }

    // the first place after s on the grid of the beat that holds s
    long long next_on_grid(long long s) {
        const Beat &b = beat(beat_index(s));
        const int unit = step_of(b);
        long long p = s + unit;
        for (int guard = 0; guard < 64 && p < b.start + b.len && !on_grid_of(b, p); ++guard)
            p += unit;
        return p;
    }

    // how strong a place is: bar line, half bar, beat, half beat, finer
    static int level_of(const Beat &b, long long p) {
        const long long o = p - b.barstart;
        if (o % b.barlen == 0)
            return 0;
        if (b.nbeats % 2 == 0 && b.nbeats >= 4 && (o * 2) % b.barlen == 0)
            return 1;
        if (p == b.start)
            return 2;
        const long long w = p - b.start;
        if (w * 2 == b.len || w * 3 == b.len || w * 3 == 2 * b.len)
            return 3;
        if (w % (kWhole / 16) == 0)
            return 4;
        return 5;
    }

    // Everything heard is placed and written; the last note ends where
    // the music suggests.
    void close_all(double now) {
        for (int guard = 0; guard < kMaxPending + 4 && x.npend > 0; ++guard)
            close_open();
        if (x.hasprev) {
            Onset &p = x.prev;
            const double r =
                p.held > 0 || p.rel < 0 ? tick_of(p.tt + (heard_now(now) - p.t)) : tick_of(p.trel);
            const double held = r - static_cast<double>(p.pos);
            // the beats the last note may reach are made
            const double reach = r + held * kLastReach + kQuarter;
            for (int guard = 0; guard < kRing / 2 && static_cast<double>(beat(x.last).start) < reach; ++guard)
                make_beat();
            const long long cap = longest(p.pos);
            long long end = choose_end(p.pos, r, held, cap + 1, kLastReach, 0);
            if (end > cap)
                end = cap;
            push_span(p.pos, end, false, &p);
            x.hasprev = 0;
            x.restfrom = end;
            // the ear moves on to where the note ends
            for (int guard = 0; guard < kRing / 2 && beat(x.open).start + beat(x.open).len <= end; ++guard) {
                x.open += 1;
                if (x.open > x.last)
                    make_beat();
            }
        }
        write_ready();
        write_all();
    }

    // A new beginning at the next bar line after a silence too long to count.
    void restart_at_bar(double t) {
        end_bar_here();
        // after such a pause the player takes up the tempo set again
        x.nhist = 0;
        x.mpt = x.mptset;
        x.reftime = t;
        x.reftick = static_cast<double>(x.written);
        x.restfrom = -1;
    }

    // The pen finishes the bar it stands in (with a rest) so that the next
    // music begins at a bar line; the beat list begins again there.
    void end_bar_here() {
        const long long k = beat_index(x.written);
        const Beat &b = beat(k);
        const long long be = b.barstart + b.barlen;
        int barno = b.barno;
        if (x.barno >= 0 && x.written > b.barstart && x.written < be) {
            push_span(x.written, be, true, nullptr);
            write_all();
            barno += 1;
        } else if (x.barno >= 0 && x.written >= be) {
            barno += 1;
        }
        x.restfrom = -1;
        x.npend = 0;
        x.hasprev = 0;
        x.open = x.last + 1;
        x.first = x.open;
        const long long from = x.written;
        x.set.pickup = 0;
        regen(x.open, from, barno);
        x.first = x.open;
    }

    // ------------------------------------------------------------ writing
    void push_span(long long s, long long e, bool rest, const Onset *o) {
        if (e <= s)
            return;
        if (x.nspans >= kMaxSpans)
            write_ready();
        if (x.nspans >= kMaxSpans)
            return;
        Span &sp = x.spans[(x.spanhead + x.nspans) % kMaxSpans];
        x.nspans++;
        sp.start = s;
        sp.end = e;
        sp.rest = rest ? 1 : 0;
        sp.npitch = 0;
        if (o) {
            sp.npitch = o->npitch;
            for (int k = 0; k < o->npitch; ++k) {
                sp.pitch[k] = o->pitch[k];
                sp.vel[k] = o->vel[k];
            }
        }
    }

    void push_mark(long long at, double bpm) {
        if (x.nmarks >= kMaxMarks) {
            x.marks[x.nmarks - 1].at = at;
            x.marks[x.nmarks - 1].bpm = bpm;
            return;
        }
        x.marks[x.nmarks].at = at;
        x.marks[x.nmarks].bpm = bpm;
        x.nmarks++;
    }

    // Writes the decided spans whose beats are all placed.
    void write_ready() {
        while (x.nspans > 0) {
            const Span &sp = x.spans[x.spanhead];
            write_span(sp);
            x.spanhead = (x.spanhead + 1) % kMaxSpans;
            x.nspans--;
        }
    }
    void write_all() {
        write_ready();
        let_go();
    }

    // The pen's beats behind what is written are done with.
    void let_go() {
        long long keep = x.written;
        if (x.hasprev && x.prev.pos < keep)
            keep = x.prev.pos;
        if (x.restfrom >= 0 && x.restfrom < keep)
            keep = x.restfrom;
        for (int guard = 0; guard < kRing && x.first < x.open && beat(x.first).start + beat(x.first).len <= keep;
             ++guard)
            x.first += 1;
    }

    void send(Msg m, int argc = 0, double a = 0, double b = 0, double c = 0, double d = 0) {
        const double v[4] = {a, b, c, d};
        if (x.sink.counter)
            x.sink.counter(x.sink.ctx, m, argc, v);
    }

    void write_span(const Span &sp) {
        long long s = sp.start;
        if (s < x.written)
            s = x.written;
        for (int guard = 0; guard < 4096 && s < sp.end; ++guard) {
            const long long k = beat_index(s);
            if (beat(k).start > s || beat(k).start + beat(k).len <= s)
                break;                       // no beat there: nothing can be written
            enter(k, s);
            const long long c = piece_end(k, s, sp.end, sp.rest != 0);
            if (c <= s)
                break;
            write_piece(k, s, c, sp, c < sp.end);
            s = c;
        }
        if (!sp.rest && x.sink.written)
            for (int j = 0; j < sp.npitch; ++j)
                report(sp, j);
        if (sp.rest && x.sink.written)
            report(sp, -1);
    }

    void report(const Span &sp, int j) {
        const Beat &b = beat(beat_index(sp.start));
        Written w{};
        w.rest = j < 0;
        w.bar = b.barno;
        const int pl = static_cast<int>(sp.start - b.barstart);
        int g = gcd(pl, kWhole);
        w.placenum = pl / g;
        w.placeden = kWhole / g;
        const int v = static_cast<int>(sp.end - sp.start);
        g = gcd(v, kWhole);
        w.valuenum = v / g;
        w.valueden = kWhole / g;
        w.pitch = j >= 0 ? sp.pitch[j] : -1;
        w.velocity = j >= 0 ? sp.vel[j] : 0;
        x.sink.written(x.sink.ctx, w);
    }

    // The pen enters the beat k at s: bar lines, meters and tempo marks
    // that stand before it.
    void enter(long long k, long long s) {
        const Beat &b = beat(k);
        if (x.barno < 0 || b.barstart != x.cbar) {
            if (x.barno >= 0) {
                // a bar line: the counter closed its bar if it was full
                const int full = x.cnumer * (kWhole / (x.cdenom > 0 ? x.cdenom : 4));
                const bool closed = x.cbarfill >= full;
                if (b.numer != x.cnumer || b.denom != x.cdenom)
                    meter_to_counter(b);
                else if (!closed)
                    send(Msg::bar);
            } else if (b.numer != x.cnumer || b.denom != x.cdenom) {
                meter_to_counter(b);
            }
            x.cbar = b.barstart;
            x.cbarfill = 0;
            x.cgend = -1;
            x.barno = b.barno;
            if (x.sink.barnum)
                x.sink.barnum(x.sink.ctx, x.barno);
        }
        marks_before(s);
    }

    void meter_to_counter(const Beat &b) {
        send(Msg::bar, 4, b.numer, b.denom, 4, 16);
        x.cnumer = b.numer;
        x.cdenom = b.denom;
        x.cgend = -1;
    }

    void marks_before(long long s) {
        int k = 0;
        for (int i = 0; i < x.nmarks; ++i) {
            if (x.marks[i].at <= s)
                send(Msg::tempo, 1, x.marks[i].bpm);
            else
                x.marks[k++] = x.marks[i];
        }
        x.nmarks = k;
    }

    // Where the piece of a note or rest that begins at s ends, as an
    // engraver cuts it: never over a bar line; from a beat, one value as
    // long as one note head writes it and the beats still show; inside a
    // beat, one value when one head writes it, else the largest that fits
    // its place.
    long long piece_end(long long k, long long s, long long e, bool rest) {
        const Beat &b = beat(k);
        const long long barend = b.barstart + b.barlen;
        const long long lim = e < barend ? e : barend;
        const long long bend = b.start + b.len;
        const bool compound = compound_beat(b);
        if (s == b.start && lim >= bend && !triplet_beat(b) && b.tpart == 0) {
            const bool quad = b.nbeats >= 4 && b.nbeats % 2 == 0;
            const long long half = b.barstart + b.barlen / 2;
            // try the end of the note, then each beat line back to this beat's end
            long long cand[2 * kMaxNumer + 2];
            int nc = 0;
            cand[nc++] = lim;
            long long kk = k;
            for (int guard = 0; guard < 2 * kMaxNumer && kk <= x.last; ++guard, ++kk) {
                const long long be = beat(kk).start + beat(kk).len;
                if (be > lim)
                    break;
                if (be != lim && nc < 2 * kMaxNumer + 2)
                    cand[nc++] = be;
            }
            // longest first
            for (int i = 0; i < nc; ++i)
                for (int j = i + 1; j < nc; ++j)
                    if (cand[j] > cand[i]) {
                        const long long t = cand[i];
                        cand[i] = cand[j];
                        cand[j] = t;
                    }
            for (int i = 0; i < nc; ++i) {
                const long long c = cand[i];
                const long long len = c - s;
                if (!writable(len))
                    continue;
                const bool online = on_beat_line(k, c) || c == barend;
                if (rest) {
                    if (!plain(len) && !(compound && len % b.len == 0) && !(s == b.barstart && c == barend))
                        continue;
                    if (!online)
                        continue;
                    if (len > b.len && !(s == b.barstart || (quad && s == half)))
                        continue;
                    if (quad && s < half && c > half && !(s == b.barstart && c == barend))
                        continue;
                    return c;
                }
                // a note: the beats must still show
                if (!online && !(len * 2 == 3 * b.len && !compound))
                    continue;
                if (compound && len > b.len && len % b.len != 0)
                    continue;
                return c;
            }
        }
        // a note on the half beat may run over the next beat as one head
        // of a quarter or a dotted quarter (eighth, quarter, eighth), but
        // not over the middle of a bar of four
        if (!rest && !compound && plain(b.len) && (s - b.start) * 2 == b.len && lim > bend && !triplet_beat(b)) {
            const bool quad = b.nbeats >= 4 && b.nbeats % 2 == 0;
            const long long half = b.barstart + b.barlen / 2;
            const long long tries[3] = {lim - s, b.len + b.len / 2, b.len};
            for (long long v : tries) {
                const long long c = s + v;
                if (v > b.len + b.len / 2 || c > lim || !writable(v) || !on_grid(c))
                    continue;
                if (quad && s < half && c > half)
                    continue;
                return c;
            }
        }
        // inside the beat; the triplet third of a compound beat is a group
        // of its own, which no piece enters or leaves
        long long c0 = lim < bend ? lim : bend;
        if (b.tpart > 0) {
            const long long pa = part_start(b), pe = part_end(b);
            if (s >= pa && s < pe)
                return c0 < pe ? c0 : pe;
            if (s < pa && c0 > pa)
                c0 = pa;
        }
        const long long len = c0 - s;
        if (triplet_beat(b))
            return c0;
        const long long off = s - b.start;
        if (!rest && writable(len))
            return c0;
        if (rest && plain(len) && off % len == 0)
            return c0;
        for (long long v = kWhole; v >= k32nd; v /= 2) {
            if (v <= len && off % v == 0) {
                if (!rest && v + v / 2 <= len && writable(v + v / 2))
                    return s + v + v / 2;
                return s + v;
            }
        }
        return c0;
    }

    // whether tick c lies on the grid of the beat that holds it
    bool on_grid(long long c) {
        const long long k = beat_index(c);
        const Beat &b = beat(k);
        if (c < b.start || c > b.start + b.len)
            return false;
        return on_grid_of(b, c);
    }

    bool on_beat_line(long long k, long long c) {
        long long kk = k;
        for (int guard = 0; guard < 2 * kMaxNumer + 2 && kk <= x.last; ++guard, ++kk) {
            const Beat &b = beat(kk);
            if (b.start == c || b.start + b.len == c)
                return true;
            if (b.start > c)
                break;
        }
        return false;
    }

    // One piece to the counter: a group that holds it when the counter's
    // own does not, then the note (with its pitch, tied on when more of it
    // follows, and its chord) or the rest.
    void write_piece(long long k, long long s, long long e, const Span &sp, bool tie) {
        const Beat &b = beat(k);
        const long long len = e - s;
        const long long bend = b.start + b.len;
        int div = 0, steps = 0;
        if (x.cgend > s && e <= x.cgend && x.cgpos == s && len % (kWhole / x.cgdiv) == 0) {
            steps = static_cast<int>(len / (kWhole / x.cgdiv));
            div = x.cgdiv;
        }
        if (div == 0 || !(steps == 1 || steps == 2 || steps == 3 || steps == 4 || steps == 6 || steps == 8)) {
            div = 0;
            if (e <= bend) {
                int bd = b.div;
                long long ge = bend;
                if (b.tpart > 0 && s >= part_start(b) && s < part_end(b)) {
                    bd = 9 * kWhole / b.len;
                    ge = part_end(b);
                } else if (b.tpart > 0 && s < part_start(b)) {
                    ge = part_start(b);
                }
                const int unit = kWhole / bd;
                if (len % unit == 0 && (ge - s) % unit == 0 && e <= ge) {
                    const int n = static_cast<int>((ge - s) / unit);
                    send(Msg::group, 2, n, bd);
                    x.cgend = ge;
                    x.cgpos = s;
                    x.cgdiv = bd;
                    div = bd;
                    steps = static_cast<int>(len / unit);
                }
            }
            if (div == 0) {
                static const int divs[] = {16, 8, 4, 2, 1, 32};
                for (int d : divs) {
                    const int unit = kWhole / d;
                    if (len % unit != 0)
                        continue;
                    const long long st = len / unit;
                    if (st == 1 || st == 2 || st == 3 || st == 4 || st == 6 || st == 8) {
                        div = d;
                        steps = static_cast<int>(st);
                        break;
                    }
                }
                if (div == 0) {
                    // not one head: in 32nds, the counter cuts it
                    div = 32;
                    steps = static_cast<int>(len / k32nd);
                }
                send(Msg::group, 2, steps, div);
                x.cgend = e;
                x.cgpos = s;
                x.cgdiv = div;
            }
        }
        if (sp.rest) {
            send(Msg::rest, 1, steps);
        } else {
            const double st = steps + (tie ? 0.5 : 0);
            if (st != x.cstep) {
                send(Msg::step, 1, st);
                x.cstep = st;
            }
            if (x.sink.pitch && sp.npitch > 0)
                x.sink.pitch(x.sink.ctx, sp.pitch[0]);
            send(Msg::bang);
            for (int j = 1; j < sp.npitch; ++j) {
                if (x.sink.pitch)
                    x.sink.pitch(x.sink.ctx, sp.pitch[j]);
                send(Msg::chord);
            }
        }
        x.cgpos = e;
        if (e >= x.cgend)
            x.cgend = -1;
        x.cbarfill += static_cast<int>(len);
        x.written = e;
    }

    // ------------------------------------------------------------ (re)start
    void restart() {
        const Sink keep = x.sink;
        const Settings init = x.init, set = x.set;
        x = Core{};
        x.sink = keep;
        x.init = init;
        x.set = set;
        x.mpt = x.mptset = 60000.0 / x.set.bpm / kQuarter;
        x.artic = kArticStart;
        x.restfrom = -1;
        x.barno = -1;
        x.cgend = -1;
        x.cstep = -1;
        x.first = x.open = 0;
        x.last = -1;
        regen(0, 0, 1);
        x.first = x.open;
        announce();
    }

    // The counter begins a score: in the meter, with the tempo mark.
    void announce() {
        send(Msg::reset);
        send(Msg::bar, 4, x.set.numer, x.set.denom, 4, 16);
        x.cnumer = x.set.numer;
        x.cdenom = x.set.denom;
        send(Msg::tempo, 1, x.set.bpm);
        x.cstep = -1;
        x.cgend = -1;
    }
};

}  // namespace scribe
}  // namespace quirnel
