// The engraved score, without the host: it reads the score objects of
// [quirnel_counter] as [quirnel_score] passes them on ("n_obj 3", "rhy 16",
// "off 1.5", in send order, a burst per object), with the pitch of the
// notes that follow, the clef and the key, and keeps the whole score: bars
// with their meter, notes and chords with pitch, ties, beams, tuplets,
// rests, tempo marks, dynamics, hairpins and articulations. It writes that
// score as MusicXML (partwise), a few bars a call, through a sink.
//
// How the counter's values are read:
//   rhy, rhyrest  the value a step of the piece's beam group is drawn with
//                 (16: a sixteenth);
//   tuple         the group's tuplet number t (0: none); the group's
//                 division is then rhy * t / p, p the power of two below t
//                 (eighth triplets: rhy 8, t 3, p 2, division 12), so a step
//                 lasts p / (rhy * t) of a whole note and a tuplet of t
//                 steps takes the time of p of them;
//   dur           the piece's length in steps, one of 1 2 3 4 6 8: it is
//                 written as the value rhy / 2^k (k the power of two below
//                 dur), dotted for 3 and 6;
//   tie           the piece is tied to the next note piece;
//   bm            the piece hangs on the beam of the note piece before it;
//   groupid       the beam group the pieces after it belong to; a beam or a
//                 tuplet never spans two groups;
//   gcount, grp, g_obj, revise, debugger, tail   kept by the drawing only:
//                 checked and not kept;
//   off, rest, bar  page places: kept only to find where a hairpin ends
//                 (at the first piece placed at or past its length);
//   numer, denom  the meter of the bar that begins (a meter in the middle of
//                 a bar begins a bar, as the counter does);
//   slave         a chord note at the current pitch on the last note piece;
//   artic         1 staccato, 2 accent, 3 tenuto, 4 marcato, for the piece
//                 or chord note of its burst (a chord note sends it first);
//   bpm           position, tempo, the note value counted (4: quarters);
//   dyn           position and level (terraced), or position, first level,
//                 page length, last level, rising (hairpin); levels 1 to 8
//                 are ppp to fff, larger ones MIDI velocities (as the view).
//
// Bars and time: a bar holds the pieces between two bar lines; a piece's
// place in its bar is the sum of the note and rest pieces before it there
// (chord notes take no time). A bar line that closes an empty bar draws
// nothing and is not kept. Writing, a first bar shorter than its meter is
// a pickup, and any later bar shorter than its meter is filled up with
// rests; a bar of rests only that fills its meter, or an empty one (of a
// score that holds nothing yet), is one whole-bar rest.
//
// Spelling: a key of N sharps (N > 0) or flats (N < 0) spells the notes of
// its scale as its scale does (F# major's E#), other white keys as
// naturals, other black keys as sharps in a sharp key and as flats in a
// flat key; C major spells them C# Eb F# G# Bb, as the live view does. An
// accidental holds to the bar line for its note in its octave; a note tied
// over from the one before shows none.
//
// A plain type, trivial, zero-filled: call init() once before use. It holds
// an hour of playing in fixed storage (kMaxPieces and the others below; at
// most sizeof(Score), 2.8 MiB); when full it says so once through the
// error sink and keeps the score it has. No allocation, no exceptions, and
// every call does bounded work.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace quirnel {
namespace engrave {

// ---------------------------------------------------------------- units
// Time is counted in ticks: a whole note is 64 * 45045 of them, so that
// every 64th and every step of a tuplet of 3 to 15 is a whole number.
constexpr int64_t kTupletLcm = 45045;   // 9 * 5 * 7 * 11 * 13
constexpr int64_t kWhole = 64 * kTupletLcm;
constexpr int64_t kQuarter = kWhole / 4;
constexpr int kMaxTuplet = 15;
static_assert(kTupletLcm % 3 == 0 && kTupletLcm % 9 == 0 && kTupletLcm % 15 == 0 &&
                  kTupletLcm % 7 == 0 && kTupletLcm % 11 == 0 && kTupletLcm % 13 == 0,
              "every tuplet number the score holds divides a whole note");

// What one score holds: an hour of sixteenths at 120 is 28800 note pieces,
// 1800 bars of 4/4.
constexpr int kMaxPieces = 65536;     // note and rest pieces
constexpr int kMaxChordNotes = 65536; // chord notes beside their piece
constexpr int kMaxChordSize = 15;     // chord notes on one piece
constexpr int kMaxBars = 8192;
constexpr int kMaxMarks = 16384;      // tempo, dynamics, hairpin, clef and key marks

// The values a burst may carry; outside these a value is no score.
constexpr int kMaxNumer = 99;
constexpr double kMaxPosition = 1e9;  // page places
constexpr double kMaxBpm = 10000;
constexpr double kMaxLevel = 127;     // a dynamics level (a MIDI velocity at most)
constexpr int kMaxArtic = 4;
constexpr double kMaxCount = 1e7;     // object and group numbers, counts in a group
// A page place this near the hairpin's end reaches it (the counter adds
// its places in 32-bit floats).
constexpr double kPlaceTolerance = 1e-3;

enum class Clef : uint8_t { treble, bass };
enum class Kind : uint8_t { note, rest };
enum class MarkKind : uint8_t { tempo, dynamic, wedge, wedge_stop, clef, key };
enum class Artic : uint8_t { none, staccato, accent, tenuto, marcato };

struct Piece {
    int32_t length;       // ticks
    int32_t group;        // beam group number
    int32_t chord_first;  // index of its first chord note
    Kind kind;
    uint8_t pitch;        // MIDI
    int8_t value;         // log2 of the written value: 0 whole, 2 quarter, 4 sixteenth, -1 breve
    uint8_t dots;
    uint8_t tie;          // tied to the next note piece
    uint8_t beam;         // hangs on the beam of the note before
    uint8_t tuplet;       // t, 0 for none
    uint8_t normal;       // p
    uint8_t rhy;          // the group's drawn step value
    uint8_t artic;
    uint8_t chord_count;
    int32_t obj;          // the counter's object number (n_obj), as the view's dump shows it
};

struct ChordNote {
    uint8_t pitch;
    uint8_t artic;
    int32_t obj;
};

struct Bar {
    int32_t first;     // its first piece
    int32_t count;     // its pieces
    int64_t length;    // ticks filled
    uint8_t numer, denom;
};

struct Mark {
    int32_t bar;
    int32_t before;    // the piece it stands before (the bar's end when none follows)
    MarkKind kind;
    int8_t a;          // key: fifths; clef; dynamics: level index 0..7 (ppp..fff)
    int8_t b;          // wedge: last level index
    uint8_t rising;
    double value;      // tempo: beats a minute; wedge: page place where it ends
    double unit;       // tempo: the note value counted
};

// Where errors go: one line each, naming what was refused.
struct Sink {
    void *ctx;
    void (*error)(void *ctx, const char *text);
};

// The values of the burst being read; a value arrives, it is checked, kept.
struct Burst {
    double rhy, dur, tie, bm, tuple, artic, denom;
    uint8_t has_rhy, has_dur, has_artic, has_denom;
};

struct Score {
    Sink sink;
    Piece pieces[kMaxPieces];
    ChordNote chords[kMaxChordNotes];
    Bar bars[kMaxBars];
    Mark marks[kMaxMarks];
    int npieces, nchords, nbars, nmarks;
    Burst burst;
    int pitch;             // of the notes that follow; -1 until told
    Clef clef;
    int key;
    Clef clef0;            // the clef and key the score begins with
    int key0;
    int group;             // beam group of the pieces that follow
    int64_t gcd;           // of every length and bar length, for <divisions>
    uint8_t numer, denom;  // the meter in force
    uint8_t full;          // the score is full and has said so
    int open_wedge;        // the mark of the hairpin not yet ended, or -1
    int32_t obj;           // the object number of the burst being read
};

static_assert(std::is_trivial_v<Score>, "a host may hold it zero-filled");
static_assert(sizeof(Score) < 3 * 1024 * 1024, "the stated memory bound: under 3 MiB");

// ---------------------------------------------------------------- helpers
namespace detail {

inline void error(Score &s, const char *text) {
    if (s.sink.error)
        s.sink.error(s.sink.ctx, text);
}

template <class... A>
void error(Score &s, const char *fmt, A... a) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a...);
    if (s.sink.error)
        s.sink.error(s.sink.ctx, buf);
}

// A whole number of a size a score uses (the plug-ins link no maths
// library, so no floor: a cast, on values the test keeps in range).
inline bool whole(double v) { return std::fabs(v) < 1e15 && double(int64_t(v)) == v; }

inline int64_t gcd(int64_t a, int64_t b) {
    while (b != 0) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    return a < 0 ? -a : a;
}

// log2 of a power of two from 1 to 64, or -1.
inline int power_of_two(double v) {
    for (int k = 0; k <= 6; k++)
        if (v == double(1 << k))
            return k;
    return -1;
}

// The largest power of two below t (t odd, 3 or more).
inline int normal_of(int t) {
    int p = 1;
    while (p * 2 < t)
        p *= 2;
    return p;
}

// A dynamics level as the live view reads it: 1 to 8 are ppp to fff, a
// larger one is a MIDI velocity in eight steps of 16.
inline int level_index(double lv) {
    const int r = int(lv + 0.5);   // 0 to 127: rounded to the nearest
    if (r <= 8)
        return (r < 1 ? 1 : r) - 1;
    const int v = int(lv / 16);
    return v < 7 ? v : 7;
}

inline bool level_ok(double lv) { return std::isfinite(lv) && lv >= 0 && lv <= kMaxLevel; }

inline bool place_ok(double p) { return std::isfinite(p) && std::fabs(p) <= kMaxPosition; }

inline Bar &open_bar(Score &s) { return s.bars[s.nbars - 1]; }

inline int64_t meter_length(int numer, int denom) { return int64_t(numer) * (kWhole / denom); }

inline void clear_burst(Score &s) { s.burst = Burst{}; }

// The score is full: said once, and nothing more is kept until reset.
inline bool say_full(Score &s) {
    if (!s.full)
        error(s, "the score is full (%d pieces, %d chord notes, %d marks, %d bars): "
                 "what follows is not kept", kMaxPieces, kMaxChordNotes, kMaxMarks, kMaxBars);
    s.full = 1;
    return false;
}

inline bool room(Score &s, int pieces, int chords, int marks) {
    if (!s.full && s.npieces + pieces <= kMaxPieces && s.nchords + chords <= kMaxChordNotes &&
        s.nmarks + marks <= kMaxMarks)
        return true;
    return say_full(s);
}

inline Mark *add_mark(Score &s, MarkKind kind) {
    if (!room(s, 0, 0, 1))
        return nullptr;
    Mark &m = s.marks[s.nmarks++];
    m = Mark{};
    m.bar = s.nbars - 1;
    m.before = s.npieces;
    m.kind = kind;
    return &m;
}

// A bar line: the open bar is closed when it holds something.
inline void close_bar(Score &s) {
    if (open_bar(s).count == 0 || s.full)
        return;
    if (s.nbars >= kMaxBars) {
        say_full(s);
        return;
    }
    Bar &b = s.bars[s.nbars++];
    b = Bar{};
    b.first = s.npieces;
    b.numer = s.numer;
    b.denom = s.denom;
}

// A hairpin ends at the first piece placed at or past its length.
inline void reach_wedge(Score &s, double place) {
    if (s.open_wedge < 0)
        return;
    const Mark &w = s.marks[s.open_wedge];
    if (place + kPlaceTolerance < w.value)
        return;
    const int8_t last = w.b;
    s.open_wedge = -1;
    if (Mark *m = add_mark(s, MarkKind::wedge_stop))
        m->a = last;
}

// The note or rest piece of a burst, checked whole before it is kept.
inline void add_piece(Score &s, Kind kind, double place) {
    Burst &b = s.burst;
    const char *what = kind == Kind::note ? "note" : "rest";
    if (!b.has_rhy || !b.has_dur) {
        error(s, "a %s piece without its %s and dur: not kept", what,
              kind == Kind::note ? "rhy" : "rhyrest");
        return;
    }
    if (!room(s, 1, 0, 0))
        return;
    const int t = int(b.tuple);
    const int p = t > 0 ? normal_of(t) : 1;
    const int rhy = int(b.rhy);
    const int dur = int(b.dur);
    // a step lasts p / (rhy * t) of a whole (1 / rhy when straight)
    const int64_t step = kWhole * p / (int64_t(rhy) * (t > 0 ? t : 1));
    const int64_t length = step * dur;
    Bar &bar = open_bar(s);
    if (bar.length + length > 64 * kWhole) {
        error(s, "a bar longer than 64 whole notes: the %s piece is not kept", what);
        return;
    }
    reach_wedge(s, place);
    if (!room(s, 1, 0, 0))
        return;   // the hairpin's end took the last room
    Piece &pc = s.pieces[s.npieces++];
    pc = Piece{};
    pc.kind = kind;
    pc.length = int32_t(length);
    pc.group = s.group;
    pc.chord_first = s.nchords;
    pc.pitch = uint8_t(s.pitch >= 0 ? s.pitch : (s.clef == Clef::bass ? 50 : 71));
    int k = 0;
    while ((2 << k) <= dur)
        k++;
    pc.value = int8_t(power_of_two(rhy) - k);
    pc.dots = dur == 3 || dur == 6 ? 1 : 0;
    pc.tie = kind == Kind::note && b.tie != 0 ? 1 : 0;
    pc.beam = kind == Kind::note && b.bm != 0 ? 1 : 0;
    pc.tuplet = uint8_t(t);
    pc.normal = uint8_t(t > 0 ? p : 0);
    pc.rhy = uint8_t(rhy);
    pc.artic = uint8_t(kind == Kind::note ? b.artic : 0);
    pc.obj = s.obj;
    bar.count++;
    bar.length += length;
    s.gcd = gcd(s.gcd, length);
}

}  // namespace detail

// ---------------------------------------------------------------- input

// The meter of a fresh [quirnel_counter]: its bars until a meter comes.
constexpr int kDefaultNumer = 3, kDefaultDenom = 4;

// The meter the counter was made with (it sends none for it): the bars
// from here on, when the score holds nothing yet.
inline bool meter(Score &s, double n, double d) {
    if (!(detail::whole(n) && n >= 1 && n <= kMaxNumer && detail::power_of_two(d) >= 0)) {
        detail::error(s, "meter %g %g: needs 1 to 99 beats of 1, 2, 4, 8, 16, 32 or 64", n, d);
        return false;
    }
    if (s.npieces > 0) {
        detail::error(s, "meter %g %g: only before the music begins (send reset first)", n, d);
        return false;
    }
    s.numer = s.bars[0].numer = uint8_t(n);
    s.denom = s.bars[0].denom = uint8_t(d);
    s.gcd = detail::gcd(s.gcd, detail::meter_length(s.numer, s.denom));
    return true;
}

// A fresh, empty score in the clef, key and meter it had (the counter
// keeps its meter on reset too); 3/4 in a new one, as a new counter's.
inline void reset(Score &s) {
    const Sink keep = s.sink;
    const Clef clef = s.clef;
    const int key = s.key;
    s.npieces = s.nchords = s.nmarks = 0;
    s.nbars = 1;
    if (s.numer == 0 || s.denom == 0) {
        s.numer = kDefaultNumer;
        s.denom = kDefaultDenom;
    }
    s.bars[0] = Bar{};
    s.bars[0].numer = s.numer;
    s.bars[0].denom = s.denom;
    s.pitch = -1;
    s.group = 0;
    s.gcd = detail::gcd(kQuarter, detail::meter_length(s.numer, s.denom));
    s.full = 0;
    s.open_wedge = -1;
    s.sink = keep;
    s.clef = s.clef0 = clef;
    s.key = s.key0 = key;
    detail::clear_burst(s);
}

inline void init(Score &s, Sink sink) {
    s.sink = sink;
    s.numer = s.denom = 0;
    s.clef = Clef::treble;
    s.key = 0;
    reset(s);
}

// The pitch of the notes that follow (and of a chord note, before slave).
inline bool pitch(Score &s, double p) {
    if (!(std::isfinite(p) && p >= -0.5 && p < 127.5)) {
        detail::error(s, "pitch %g: needs a MIDI note number, 0 to 127", p);
        return false;
    }
    s.pitch = int(p + 0.5);   // 0 to 127.99: rounded to the nearest
    return true;
}

inline void set_clef(Score &s, Clef c) {
    if (s.clef == c)
        return;
    s.clef = c;
    if (s.npieces == 0) {   // before the first note: the score's own clef
        s.clef0 = c;
        return;
    }
    if (Mark *m = detail::add_mark(s, MarkKind::clef))
        m->a = int8_t(c);
}

inline bool key(Score &s, double n) {
    if (!(detail::whole(n) && n >= -7 && n <= 7)) {
        detail::error(s, "key %g: needs the number of sharps (1 to 7) or flats (-1 to -7), 0 for none", n);
        return false;
    }
    if (s.key == int(n))
        return true;
    s.key = int(n);
    if (s.npieces == 0) {   // before the first note (after a tempo mark too): the score's own key
        s.key0 = s.key;
        return true;
    }
    if (Mark *m = detail::add_mark(s, MarkKind::key))
        m->a = int8_t(n);
    return true;
}

// One value of the counter's stream, by its outlet's name. False (with one
// error line) when it is refused; then nothing has changed.
inline bool value(Score &s, const char *name, int argc, const double *argv) {
    using namespace detail;
    Burst &b = s.burst;
    const double v = argc >= 1 ? argv[0] : 0;
    auto one = [&](bool ok, const char *need) {
        if (argc == 1 && ok)
            return true;
        if (argc != 1)
            error(s, "%s: needs one value, not %d", name, argc);
        else
            error(s, "%s %g: needs %s", name, v, need);
        return false;
    };
    auto list = [&](int n1, int n2) {
        if (argc == n1 || argc == n2) {
            for (int i = 0; i < argc; i++)
                if (!place_ok(argv[i])) {
                    error(s, "%s: value %g is not a place, tempo or level", name, argv[i]);
                    return false;
                }
            return true;
        }
        error(s, "%s: needs %d or %d values, not %d", name, n1, n2, argc);
        return false;
    };
    const bool count_ok = whole(v) && v >= 0 && v <= kMaxCount;
    if (!std::strcmp(name, "n_obj") || !std::strcmp(name, "g_obj") ||
        !std::strcmp(name, "gcount") || !std::strcmp(name, "grp")) {
        if (!one(count_ok, "a count, 0 or more"))
            return false;
        if (name[0] == 'n')
            s.obj = int32_t(v);
        return true;
    }
    if (!std::strcmp(name, "debugger") || !std::strcmp(name, "tail"))
        return one(place_ok(v), "a place on the page");
    if (!std::strcmp(name, "groupid")) {
        if (!one(count_ok, "a group number, 0 or more"))
            return false;
        s.group = int(v);
        return true;
    }
    if (!std::strcmp(name, "rhy") || !std::strcmp(name, "rhyrest")) {
        if (!one(power_of_two(v) >= 0, "a note value, 1 2 4 8 16 32 or 64"))
            return false;
        b.rhy = v;
        b.has_rhy = 1;
        return true;
    }
    if (!std::strcmp(name, "dur")) {
        if (!one(v == 1 || v == 2 || v == 3 || v == 4 || v == 6 || v == 8, "1 2 3 4 6 or 8 steps"))
            return false;
        b.dur = v;
        b.has_dur = 1;
        return true;
    }
    if (!std::strcmp(name, "tie") || !std::strcmp(name, "bm")) {
        if (!one(v == 0 || v == 1, "0 or 1"))
            return false;
        (name[0] == 't' ? b.tie : b.bm) = v;
        return true;
    }
    if (!std::strcmp(name, "tuple")) {
        const bool ok = v == 0 || (whole(v) && v >= 3 && v <= kMaxTuplet && int(v) % 2 == 1);
        if (!one(ok, "0 or an odd tuplet number, 3 to 15"))
            return false;
        b.tuple = v;
        return true;
    }
    if (!std::strcmp(name, "artic")) {
        if (!one(whole(v) && v >= 0 && v <= kMaxArtic,
                 "0 to 4 (staccato, accent, tenuto, marcato)"))
            return false;
        b.artic = v;
        b.has_artic = 1;
        return true;
    }
    if (!std::strcmp(name, "off") || !std::strcmp(name, "rest")) {
        if (!one(place_ok(v), "a place on the page"))
            return false;
        add_piece(s, name[0] == 'o' ? Kind::note : Kind::rest, v);
        clear_burst(s);
        return true;
    }
    if (!std::strcmp(name, "bar")) {
        if (!one(place_ok(v), "a place on the page"))
            return false;
        close_bar(s);
        clear_burst(s);
        return true;
    }
    if (!std::strcmp(name, "denom")) {
        if (!one(power_of_two(v) >= 0, "1 2 4 8 16 32 or 64"))
            return false;
        b.denom = v;   // kept until its numerator comes
        b.has_denom = 1;
        return true;
    }
    if (!std::strcmp(name, "numer")) {
        if (!one(whole(v) && v >= 1 && v <= kMaxNumer, "1 to 99"))
            return false;
        if (!b.has_denom) {
            error(s, "numer %g: a time signature without its denom, not kept", v);
            clear_burst(s);
            return false;
        }
        close_bar(s);   // a meter begins a bar
        s.numer = uint8_t(v);
        s.denom = uint8_t(b.denom);
        Bar &bar = open_bar(s);
        if (bar.count == 0) {
            bar.numer = s.numer;
            bar.denom = s.denom;
        }
        s.gcd = gcd(s.gcd, meter_length(s.numer, s.denom));
        clear_burst(s);
        return true;
    }
    if (!std::strcmp(name, "slave")) {
        if (s.full) {   // said once already
            clear_burst(s);
            return true;
        }
        const int last = s.npieces - 1;
        const int art = b.has_artic ? int(b.artic) : 0;
        // the counter sends the bar line that a note's end brings before
        // that note's chord notes: they are still the last note's
        if (last < 0 || s.pieces[last].kind != Kind::note) {
            error(s, "slave: a chord note with no note piece before it, not kept");
            return false;
        }
        Piece &pc = s.pieces[last];
        if (pc.chord_count >= kMaxChordSize) {
            error(s, "slave: a chord holds at most %d notes beside its own, not kept", kMaxChordSize);
            return false;
        }
        clear_burst(s);
        if (!room(s, 0, 1, 0))
            return false;
        ChordNote &c = s.chords[s.nchords++];
        c.pitch = uint8_t(s.pitch >= 0 ? s.pitch : pc.pitch);
        c.artic = uint8_t(art);
        c.obj = s.obj;
        pc.chord_count++;
        return true;
    }
    if (!std::strcmp(name, "bpm")) {
        if (!list(3, 3))
            return false;
        if (!(argv[1] > 0 && argv[1] <= kMaxBpm) || power_of_two(argv[2]) < 0) {
            error(s, "bpm %g %g %g: needs a tempo above 0 and the note value it counts (1 to 64)",
                  argv[0], argv[1], argv[2]);
            return false;
        }
        clear_burst(s);
        if (Mark *m = add_mark(s, MarkKind::tempo)) {
            m->value = argv[1];
            m->unit = argv[2];
        }
        return true;
    }
    if (!std::strcmp(name, "dyn")) {
        if (!list(2, 5))
            return false;
        const bool wedge = argc == 5;
        if (!level_ok(argv[1]) || (wedge && !level_ok(argv[3])) || (wedge && !(argv[2] >= 0))) {
            error(s, "dyn: levels need 0 to %g, a hairpin's length 0 or more", kMaxLevel);
            return false;
        }
        clear_burst(s);
        // a new mark ends the hairpin before it
        if (s.open_wedge >= 0)
            reach_wedge(s, s.marks[s.open_wedge].value);
        const int at = s.nmarks;
        if (Mark *m = add_mark(s, wedge ? MarkKind::wedge : MarkKind::dynamic)) {
            m->a = int8_t(level_index(argv[1]));
            if (wedge) {
                m->b = int8_t(level_index(argv[3]));
                m->rising = argv[4] != 0 ? 1 : 0;
                m->value = argv[0] + argv[2];
                s.open_wedge = at;
            }
        }
        return true;
    }
    if (!std::strcmp(name, "revise"))
        return list(3, 3);
    error(s, "%s: no such value of the counter", name);
    return false;
}

// ---------------------------------------------------------------- writing

// Spelling: the letter (0 C .. 6 B), its alteration and octave.
struct Spelled {
    int letter, alter, octave;
};

namespace detail {

constexpr int kLetterPc[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr const char kLetterName[8] = "CDEFGAB";
// Sharps come to F C G D A E B, flats to B E A D G C F.
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};
// In C major a black key is C# Eb F# G# Bb: the letter and alteration of
// each pitch class.
constexpr int kCLetter[12] = {0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6};
constexpr int kCAlter[12] = {0, 1, 0, -1, 0, 0, 1, 0, 1, 0, -1, 0};

// The alteration the key gives each letter.
inline void key_alters(int key, int alters[7]) {
    for (int l = 0; l < 7; l++)
        alters[l] = 0;
    for (int i = 0; i < (key > 0 ? key : -key); i++) {
        if (key > 0)
            alters[kSharpOrder[i]] = 1;
        else
            alters[kFlatOrder[i]] = -1;
    }
}

}  // namespace detail

inline Spelled spell(int midi, int key) {
    using namespace detail;
    int alters[7];
    key_alters(key, alters);
    const int pc = midi % 12;
    int letter = -1, alter = 0;
    for (int l = 0; l < 7 && letter < 0; l++)
        if ((kLetterPc[l] + alters[l] + 12) % 12 == pc) {
            letter = l;
            alter = alters[l];
        }
    if (letter < 0) {
        letter = kCLetter[pc];
        alter = kCAlter[pc];
        if (alter != 0 && key > 0 && alter < 0) {   // a black key in a sharp key: a sharp
            letter = (letter + 6) % 7;
            alter = 1;
        } else if (alter != 0 && key < 0 && alter > 0) {   // ... in a flat key: a flat
            letter = (letter + 1) % 7;
            alter = -1;
        }
    }
    // B# and Cb stand an octave off their pitch's own
    const int octave = (midi - kLetterPc[letter] - alter) / 12 - 1;
    return Spelled{letter, alter, octave};
}

// Where the text goes. write() hands it over in pieces of at most 512 bytes.
struct Out {
    void *ctx;
    void (*text)(void *ctx, const char *s, size_t n);
};

// Writing goes bar by bar: each call writes at most kBarsPerCall bars.
constexpr int kBarsPerCall = 16;

struct Writer {
    int bar;          // next bar to write; -1 before the header
    int mark;         // next mark
    int key;
    Clef clef;
    int numer, denom;
    int64_t unit;     // ticks per division
    uint8_t wedge_open;
    uint8_t done;
};

namespace detail {

struct Text {
    Out out;
    void put(const char *text) {
        if (out.text)
            out.text(out.ctx, text, std::strlen(text));
    }
    template <class... A>
    void put(const char *fmt, A... a) {
        char buf[512];
        const int n = std::snprintf(buf, sizeof buf, fmt, a...);
        if (n > 0 && out.text)
            out.text(out.ctx, buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
    }
};

inline const char *type_name(int value) {
    static const char *const names[] = {"breve", "whole", "half", "quarter", "eighth", "16th", "32nd", "64th"};
    return value >= -1 && value <= 6 ? names[value + 1] : "quarter";
}

constexpr const char *kLevels[8] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};
constexpr const char *kArtics[5] = {"", "staccato", "accent", "tenuto", "strong-accent"};

// The accidentals in force in a bar: the alteration of each letter in
// each octave, from the key until a note changes it.
struct Accidentals {
    int8_t alter[11][7];
    void from_key(int key) {
        int a[7];
        key_alters(key, a);
        for (auto &oct : alter)
            for (int l = 0; l < 7; l++)
                oct[l] = int8_t(a[l]);
    }
    // The accidental a note needs, or null; it then holds to the bar line.
    const char *needs(const Spelled &sp, bool tied_over) {
        if (sp.octave < -1 || sp.octave > 9)
            return nullptr;
        int8_t &now = alter[sp.octave + 1][sp.letter];
        if (tied_over || now == sp.alter)
            return nullptr;
        now = int8_t(sp.alter);
        return sp.alter > 0 ? "sharp" : sp.alter < 0 ? "flat" : "natural";
    }
};

inline void write_attributes(Text &t, const Writer &w, bool divisions, bool key, bool time, bool clef,
                             int64_t bar_divisions_unit) {
    if (!(divisions || key || time || clef))
        return;
    t.put("      <attributes>\n");
    if (divisions)
        t.put("        <divisions>%lld</divisions>\n", (long long)(kQuarter / bar_divisions_unit));
    if (key)
        t.put("        <key><fifths>%d</fifths></key>\n", w.key);
    if (time)
        t.put("        <time><beats>%d</beats><beat-type>%d</beat-type></time>\n", w.numer, w.denom);
    if (clef)
        t.put(w.clef == Clef::bass ? "        <clef><sign>F</sign><line>4</line></clef>\n"
                                   : "        <clef><sign>G</sign><line>2</line></clef>\n");
    t.put("      </attributes>\n");
}

inline void direction(Text &t, const char *placement, const char *type, const char *sound) {
    t.put("      <direction placement=\"%s\">\n        <direction-type>%s</direction-type>\n%s"
          "      </direction>\n", placement, type, sound);
}

inline void dynamic(Text &t, int level) {
    char type[64];
    std::snprintf(type, sizeof type, "<dynamics><%s/></dynamics>", kLevels[level & 7]);
    direction(t, "below", type, "");
}

// A key or clef mark taken into the writer: whether it changes either.
inline void take_key_clef(Writer &w, const Mark &m, bool &key, bool &clef) {
    if (m.kind == MarkKind::key && w.key != m.a) {
        w.key = m.a;
        key = true;
    } else if (m.kind == MarkKind::clef && int(w.clef) != m.a) {
        w.clef = Clef(m.a);
        clef = true;
    }
}

// The marks of bar b that stand before piece `before`; key and clef
// changes among them are gathered into one attributes element.
inline void write_marks(const Score &s, Writer &w, Text &t, int b, int before, Accidentals &acc) {
    bool key = false, clef = false;
    int from = w.mark;
    for (; w.mark < s.nmarks && s.marks[w.mark].bar == b && s.marks[w.mark].before <= before; w.mark++)
        take_key_clef(w, s.marks[w.mark], key, clef);
    if (key)
        acc.from_key(w.key);
    write_attributes(t, w, false, key, false, clef, 1);
    for (int i = from; i < w.mark; i++) {
        const Mark &m = s.marks[i];
        char type[160];
        char sound[64];
        switch (m.kind) {
        case MarkKind::tempo: {
            const int unit = power_of_two(m.unit);
            std::snprintf(type, sizeof type,
                          "<metronome><beat-unit>%s</beat-unit><per-minute>%g</per-minute></metronome>",
                          type_name(unit), m.value);
            std::snprintf(sound, sizeof sound, "        <sound tempo=\"%g\"/>\n", m.value * 4 / m.unit);
            direction(t, "above", type, sound);
            break;
        }
        case MarkKind::dynamic: dynamic(t, m.a); break;
        case MarkKind::wedge:
            if (w.wedge_open)
                direction(t, "below", "<wedge type=\"stop\" number=\"1\"/>", "");
            dynamic(t, m.a);
            direction(t, "below", m.rising ? "<wedge type=\"crescendo\" number=\"1\"/>"
                                           : "<wedge type=\"diminuendo\" number=\"1\"/>", "");
            w.wedge_open = 1;
            break;
        case MarkKind::wedge_stop:
            if (w.wedge_open) {
                direction(t, "below", "<wedge type=\"stop\" number=\"1\"/>", "");
                dynamic(t, m.a);
            }
            w.wedge_open = 0;
            break;
        case MarkKind::clef:
        case MarkKind::key: break;
        }
    }
}

// The beam of a note piece at one level: each note piece of a run beamed
// together, at each level its value has, begins, continues or ends the
// beam, or carries a hook.
inline int beam_levels(const Piece &p) { return p.value >= 3 ? p.value - 2 : 0; }

inline bool beamed(const Score &s, const Bar &bar, int i) {
    if (i <= bar.first || i >= bar.first + bar.count)
        return false;
    const Piece &p = s.pieces[i], &q = s.pieces[i - 1];
    return p.kind == Kind::note && q.kind == Kind::note && p.beam && p.group == q.group &&
           beam_levels(p) > 0 && beam_levels(q) > 0;
}

inline void write_beams(const Score &s, const Bar &bar, int i, Text &t) {
    const bool before = beamed(s, bar, i), after = beamed(s, bar, i + 1);
    if (!before && !after)
        return;
    const int n = beam_levels(s.pieces[i]);
    const int nb = before ? beam_levels(s.pieces[i - 1]) : 0;
    const int na = after ? beam_levels(s.pieces[i + 1]) : 0;
    for (int l = 1; l <= n; l++) {
        const char *what;
        if (l <= nb && l <= na)
            what = "continue";
        else if (l <= nb)
            what = "end";
        else if (l <= na)
            what = "begin";
        else
            what = before ? "backward hook" : "forward hook";
        t.put("        <beam number=\"%d\">%s</beam>\n", l, what);
    }
}

// Tuplets: a run of pieces of one group and tuplet number is cut into
// brackets of t steps each (the time of p steps); a piece that runs past
// a bracket's end closes it.
struct TupletState {
    int64_t filled;   // ticks in the bracket so far, 0 outside one
};

inline bool same_tuplet(const Piece &a, const Piece &b) {
    return a.tuplet != 0 && a.tuplet == b.tuplet && a.group == b.group && a.rhy == b.rhy;
}

// Whether piece i is a note sounding this pitch, itself or in its chord.
inline bool sounds(const Score &s, int i, int pitch) {
    if (i < 0 || i >= s.npieces || s.pieces[i].kind != Kind::note)
        return false;
    const Piece &p = s.pieces[i];
    if (p.pitch == pitch)
        return true;
    for (int c = 0; c < p.chord_count; c++)
        if (s.chords[p.chord_first + c].pitch == pitch)
            return true;
    return false;
}

// A tie joins a pitch of a tied piece to the same pitch of the next piece,
// across a bar line too; a pitch the next piece lacks is not tied.
inline bool tied_to(const Score &s, int i, int pitch) { return s.pieces[i].tie && sounds(s, i + 1, pitch); }

inline bool tied_from(const Score &s, int i, int pitch) {
    return i > 0 && s.pieces[i - 1].kind == Kind::note && s.pieces[i - 1].tie && sounds(s, i - 1, pitch);
}

inline void write_note(const Score &s, const Writer &w, const Bar &bar, int i, int chord, Text &t,
                       Accidentals &acc, bool tuplet_start, bool tuplet_stop) {
    const Piece &p = s.pieces[i];
    const int pitch = chord < 0 ? p.pitch : s.chords[p.chord_first + chord].pitch;
    const int artic = chord < 0 ? p.artic : s.chords[p.chord_first + chord].artic;
    const bool from = tied_from(s, i, pitch);
    const bool to = tied_to(s, i, pitch);
    const Spelled sp = spell(pitch, w.key);
    t.put("      <note>\n");
    if (chord >= 0)
        t.put("        <chord/>\n");
    t.put("        <pitch><step>%c</step>", kLetterName[sp.letter]);
    if (sp.alter != 0)
        t.put("<alter>%d</alter>", sp.alter);
    t.put("<octave>%d</octave></pitch>\n", sp.octave);
    t.put("        <duration>%lld</duration>\n", (long long)(p.length / w.unit));
    if (from)
        t.put("        <tie type=\"stop\"/>\n");
    if (to)
        t.put("        <tie type=\"start\"/>\n");
    t.put("        <voice>1</voice>\n        <type>%s</type>\n", type_name(p.value));
    if (p.dots)
        t.put("        <dot/>\n");
    if (const char *a = acc.needs(sp, from))
        t.put("        <accidental>%s</accidental>\n", a);
    if (p.tuplet)
        t.put("        <time-modification><actual-notes>%d</actual-notes><normal-notes>%d</normal-notes>"
              "</time-modification>\n", p.tuplet, p.normal);
    if (chord < 0)
        write_beams(s, bar, i, t);
    const bool notations = from || to || artic || (chord < 0 && (tuplet_start || tuplet_stop));
    if (notations) {
        t.put("        <notations>\n");
        if (from)
            t.put("          <tied type=\"stop\"/>\n");
        if (to)
            t.put("          <tied type=\"start\"/>\n");
        if (chord < 0 && tuplet_start)
            t.put("          <tuplet type=\"start\" number=\"1\"/>\n");
        if (chord < 0 && tuplet_stop)
            t.put("          <tuplet type=\"stop\" number=\"1\"/>\n");
        if (artic > 0 && artic <= kMaxArtic)
            t.put("          <articulations><%s/></articulations>\n", kArtics[artic]);
        t.put("        </notations>\n");
    }
    t.put("      </note>\n");
}

inline void write_rest(const Piece &p, const Writer &w, Text &t, bool tuplet_start, bool tuplet_stop) {
    t.put("      <note>\n        <rest/>\n        <duration>%lld</duration>\n        <voice>1</voice>\n"
          "        <type>%s</type>\n", (long long)(p.length / w.unit), type_name(p.value));
    if (p.dots)
        t.put("        <dot/>\n");
    if (p.tuplet)
        t.put("        <time-modification><actual-notes>%d</actual-notes><normal-notes>%d</normal-notes>"
              "</time-modification>\n", p.tuplet, p.normal);
    if (tuplet_start || tuplet_stop)
        t.put("        <notations>%s%s</notations>\n",
              tuplet_start ? "<tuplet type=\"start\" number=\"1\"/>" : "",
              tuplet_stop ? "<tuplet type=\"stop\" number=\"1\"/>" : "");
    t.put("      </note>\n");
}

// Rests that fill a bar up to its meter, longest first; what no value
// writes is skipped over.
inline void write_fill(int64_t left, const Writer &w, Text &t) {
    for (int v = 0; v <= 6 && left > 0; v++) {
        const int64_t len = kWhole >> v;
        while (left >= len && len % w.unit == 0) {
            t.put("      <note>\n        <rest/>\n        <duration>%lld</duration>\n"
                  "        <voice>1</voice>\n        <type>%s</type>\n      </note>\n",
                  (long long)(len / w.unit), type_name(v));
            left -= len;
        }
    }
    if (left > 0)
        t.put("      <forward><duration>%lld</duration></forward>\n", (long long)(left / w.unit));
}

// The bars written: all but the one the last bar line opened, while it
// is empty and nothing stands in it.
inline int written_bars(const Score &s) {
    const int open = s.nbars - 1;
    const bool marked = s.nmarks > 0 && s.marks[s.nmarks - 1].bar == open;
    return open > 0 && s.bars[open].count == 0 && !marked ? open : s.nbars;
}

inline void write_bar(const Score &s, Writer &w, Text &t, int b) {
    const Bar &bar = s.bars[b];
    const int64_t meter = meter_length(bar.numer, bar.denom);
    const bool pickup = b == 0 && bar.length < meter && bar.count > 0;
    const bool last = b == written_bars(s) - 1;
    const Bar &first = s.bars[0];
    const bool counted_from_0 = first.count > 0 && first.length < meter_length(first.numer, first.denom);
    t.put("    <measure number=\"%d\"%s>\n", counted_from_0 ? b : b + 1, pickup ? " implicit=\"yes\"" : "");
    const bool time = b == 0 || bar.numer != w.numer || bar.denom != w.denom;
    w.numer = bar.numer;
    w.denom = bar.denom;
    // the key and clef marks at the bar's start join its first attributes
    bool key = b == 0, clef = b == 0;
    while (w.mark < s.nmarks && s.marks[w.mark].bar == b && s.marks[w.mark].before <= bar.first &&
           (s.marks[w.mark].kind == MarkKind::key || s.marks[w.mark].kind == MarkKind::clef))
        take_key_clef(w, s.marks[w.mark++], key, clef);
    write_attributes(t, w, b == 0, key, time, clef, w.unit);
    Accidentals acc;
    acc.from_key(w.key);
    bool rests_only = true;
    for (int i = bar.first; i < bar.first + bar.count; i++)
        if (s.pieces[i].kind == Kind::note)
            rests_only = false;
    if (rests_only && (bar.length == meter || bar.count == 0)) {
        write_marks(s, w, t, b, bar.first + bar.count, acc);   // a silent bar: its marks stand first
        t.put("      <note>\n        <rest measure=\"yes\"/>\n        <duration>%lld</duration>\n"
              "        <voice>1</voice>\n      </note>\n", (long long)(meter / w.unit));
    } else {
        int64_t filled = 0;   // ticks in the open tuplet bracket
        for (int i = bar.first; i < bar.first + bar.count; i++) {
            write_marks(s, w, t, b, i, acc);
            const Piece &p = s.pieces[i];
            const Piece *next = i + 1 < bar.first + bar.count ? &s.pieces[i + 1] : nullptr;
            bool start = false, stop = false;
            if (p.tuplet) {
                const int64_t span = kWhole * p.normal / p.rhy;   // t steps
                start = filled == 0;
                filled += p.length;
                stop = filled >= span || !next || !same_tuplet(p, *next);
                if (stop)
                    filled = 0;
            }
            if (p.kind == Kind::rest) {
                write_rest(p, w, t, start, stop);
                continue;
            }
            write_note(s, w, bar, i, -1, t, acc, start, stop);
            for (int c = 0; c < p.chord_count; c++)
                write_note(s, w, bar, i, c, t, acc, false, false);
        }
        if (!pickup && bar.length < meter)
            write_fill(meter - bar.length, w, t);
    }
    write_marks(s, w, t, b, bar.first + bar.count, acc);
    if (last) {
        if (w.wedge_open)
            direction(t, "below", "<wedge type=\"stop\" number=\"1\"/>", "");
        w.wedge_open = 0;
        t.put("      <barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n");
    }
    t.put("    </measure>\n");
}

}  // namespace detail

inline void begin(const Score &s, Writer &w) {
    w = Writer{};
    w.bar = -1;
    w.key = s.key0;
    w.clef = s.clef0;
    w.unit = detail::gcd(kQuarter, s.gcd > 0 ? s.gcd : kQuarter);
}

// Writes the next few bars (the header first, the closing tags last);
// true once the whole score is written.
inline bool write_some(const Score &s, Writer &w, Out out) {
    using namespace detail;
    Text t{out};
    if (w.done)
        return true;
    if (w.bar < 0) {
        t.put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
              "<score-partwise version=\"4.0\">\n"
              "  <part-list>\n    <score-part id=\"P1\">\n      <part-name>Music</part-name>\n"
              "      <score-instrument id=\"P1-I1\"><instrument-name>Piano</instrument-name></score-instrument>\n"
              "    </score-part>\n"
              "  </part-list>\n  <part id=\"P1\">\n");
        w.bar = 0;
        return false;
    }
    const int bars = written_bars(s);
    for (int n = 0; n < kBarsPerCall && w.bar < bars; n++)
        write_bar(s, w, t, w.bar++);
    if (w.bar < bars)
        return false;
    t.put("  </part>\n</score-partwise>\n");
    w.done = 1;
    return true;
}

}  // namespace engrave
}  // namespace quirnel
