// The scribe's core alone, with no host: a table of cases for each of its
// musical rules. Each case is a musical situation (tempo, meter, a
// performance of a few notes) and what a musician writes for it: the
// written notes (bar, place in the bar and value as fractions of a whole,
// pitch) and, where the rule is about ties, the tied pieces of each note as
// the counter is told them.
//
// Where the rule is about playing, the performance is played as a player
// plays: keys let go at 50 to 100 % of the interval, onsets a few ms off,
// a slow drift; where it is about writing, it is played exactly. Every
// case is played twice: as a sequencer's notes (onset and length known)
// and as a keyboard's keys (pressed, let go later, with the silence after
// the last key flushed as the Pd class's clock does).
//
#include "quirnel_scribe_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace sc = quirnel::scribe;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// pitches
constexpr int C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71, C5 = 72, D5 = 74, E5 = 76;

// ---------------------------------------------------------------- the record
// What the sink hears, in order: counter messages and pitches interleaved
// (a pitch comes just before the note or chord note it is for), bar
// numbers, written notes and console lines.
struct Event {
    enum Kind { Counter, Pitch, Bar } kind;
    sc::Msg msg;
    std::vector<double> args;
    int value;   // the pitch or the bar number
};

struct Record {
    std::vector<Event> stream;
    std::vector<sc::Written> written;
    std::vector<std::string> errors;

    void clear() {
        stream.clear();
        written.clear();
        errors.clear();
    }
};

void on_counter(void *ctx, sc::Msg m, int argc, const double *argv) {
    Event e{Event::Counter, m, {}, 0};
    for (int k = 0; k < argc; ++k)
        e.args.push_back(argv[k]);
    static_cast<Record *>(ctx)->stream.push_back(e);
}
void on_pitch(void *ctx, int p) { static_cast<Record *>(ctx)->stream.push_back({Event::Pitch, sc::Msg::bang, {}, p}); }
void on_bar(void *ctx, int b) { static_cast<Record *>(ctx)->stream.push_back({Event::Bar, sc::Msg::bar, {}, b}); }
void on_written(void *ctx, const sc::Written &w) { static_cast<Record *>(ctx)->written.push_back(w); }
void on_error(void *ctx, const char *text) { static_cast<Record *>(ctx)->errors.emplace_back(text); }

// ---------------------------------------------------------------- fractions
struct Frac {
    long long n, d;
};
Frac reduce(long long n, long long d) {
    const long long g = std::gcd(n < 0 ? -n : n, d);
    return g > 0 ? Frac{n / g, d / g} : Frac{0, 1};
}
std::string str(Frac f) {
    if (f.n == 0)
        return "0";
    if (f.d == 1)
        return std::to_string(f.n);
    return std::to_string(f.n) + "/" + std::to_string(f.d);
}
// a value in the counter's steps: `steps` of 1/div
std::string steps_str(double steps, int div) {
    const long long s = std::llround(steps * 2);   // halves of a step, to see an odd count
    if (s % 2 != 0)
        return "?" + std::to_string(steps) + "/" + std::to_string(div);
    return str(reduce(s / 2, div));
}

// One written note or rest as the cases read it: "BAR PLACE VALUE PITCH",
// PITCH "r" for a rest.
std::string str(const sc::Written &w) {
    std::ostringstream s;
    s << w.bar << ' ' << str(reduce(w.placenum, w.placeden)) << ' ' << str(reduce(w.valuenum, w.valueden)) << ' ';
    if (w.rest)
        s << 'r';
    else
        s << w.pitch;
    return s.str();
}

// The written notes in time order; the keys of one chord by pitch.
std::vector<std::string> written(const Record &r) {
    std::vector<sc::Written> w = r.written;
    std::stable_sort(w.begin(), w.end(), [](const sc::Written &a, const sc::Written &b) {
        const long long pa = static_cast<long long>(a.placenum) * b.placeden;
        const long long pb = static_cast<long long>(b.placenum) * a.placeden;
        if (a.bar != b.bar || pa != pb)
            return false;   // keep time order
        return a.pitch < b.pitch;
    });
    std::vector<std::string> out;
    for (const sc::Written &x : w)
        out.push_back(str(x));
    return out;
}

// The counter messages turned back into notes: each note as its pitches
// (a chord's joined by commas, in the order sent) and the values of its
// tied pieces, "60 1/4~1/4"; a rest "r 1/4" a piece. When a tied piece has
// other pitches than the first, each piece shows its own; a tie that no
// piece takes up ends in "~".
std::vector<std::string> pieces(const Record &r) {
    struct Piece {
        std::string value;
        std::vector<int> pitches;
    };
    struct Note {
        bool rest;
        std::vector<Piece> p;
        bool open;
    };
    std::vector<Note> notes;
    int div = 16;
    double step = 1;
    int pitch = -1;
    bool tieopen = false;
    for (const Event &e : r.stream) {
        if (e.kind == Event::Pitch) {
            pitch = e.value;
            continue;
        }
        if (e.kind != Event::Counter)
            continue;
        switch (e.msg) {
        case sc::Msg::reset:
            tieopen = false;
            break;
        case sc::Msg::group:
            if (e.args.size() >= 2)
                div = static_cast<int>(e.args[1]);
            break;
        case sc::Msg::step:
            if (!e.args.empty())
                step = e.args[0];
            break;
        case sc::Msg::bang: {
            const double whole = std::floor(step);
            const bool tie = step - whole > 0.25;
            Piece pc{steps_str(whole, div), {pitch}};
            if (tieopen && !notes.empty() && !notes.back().rest)
                notes.back().p.push_back(pc);
            else
                notes.push_back({false, {pc}, false});
            tieopen = tie;
            notes.back().open = tie;
            break;
        }
        case sc::Msg::chord:
            if (!notes.empty() && !notes.back().rest)
                notes.back().p.back().pitches.push_back(pitch);
            break;
        case sc::Msg::rest:
            tieopen = false;
            notes.push_back({true, {{steps_str(e.args.empty() ? 0 : e.args[0], div), {}}}, false});
            break;
        default:
            break;
        }
    }
    auto pstr = [](const std::vector<int> &p) {
        std::string s;
        for (size_t k = 0; k < p.size(); ++k)
            s += (k ? "," : "") + std::to_string(p[k]);
        return s;
    };
    std::vector<std::string> out;
    for (const Note &n : notes) {
        if (n.rest) {
            out.push_back("r " + n.p[0].value);
            continue;
        }
        bool same = true;
        for (const Piece &pc : n.p)
            same = same && pc.pitches == n.p[0].pitches;
        std::string s = same ? pstr(n.p[0].pitches) + " " : "";
        for (size_t k = 0; k < n.p.size(); ++k) {
            if (k)
                s += "~";
            if (!same)
                s += pstr(n.p[k].pitches) + " ";
            s += n.p[k].value;
        }
        if (n.open)
            s += "~";
        out.push_back(s);
    }
    return out;
}

// Meters and tempo marks with the bar they stand in: "bar 2: meter 3/4",
// "bar 2: tempo 150". A mark belongs to the bar the pen enters next when
// no note stands between them, else to the bar it is in.
std::vector<std::string> marks(const Record &r) {
    std::vector<std::string> out;
    int bar = 1;
    for (size_t i = 0; i < r.stream.size(); ++i) {
        const Event &e = r.stream[i];
        if (e.kind == Event::Bar) {
            bar = e.value;
            continue;
        }
        if (e.kind != Event::Counter)
            continue;
        const bool meter = e.msg == sc::Msg::bar && e.args.size() >= 2;
        const bool tempo = e.msg == sc::Msg::tempo && !e.args.empty();
        if (!meter && !tempo)
            continue;
        int at = bar;
        for (size_t j = i + 1; j < r.stream.size(); ++j) {
            const Event &f = r.stream[j];
            if (f.kind == Event::Bar) {
                at = f.value;
                break;
            }
            if (f.kind == Event::Counter && (f.msg == sc::Msg::bang || f.msg == sc::Msg::rest))
                break;
        }
        std::ostringstream s;
        s << "bar " << at << ": ";
        if (meter)
            s << "meter " << e.args[0] << "/" << e.args[1];
        else
            s << "tempo " << e.args[0];
        out.push_back(s.str());
    }
    return out;
}

// What the counter is told must add up: every piece longer than nothing,
// and every bar the pen has left filled exactly (a pickup bar with the
// pickup; the bar the score stops in may be short). Each fault a line.
std::vector<std::string> faults(const Record &r) {
    std::vector<std::string> out;
    long long barlen = 0, fill = 0;   // ticks of 1/192
    int bar = -1, div = 16;
    long long pending = -1;           // a meter sent for the bar entered next
    double step = 1;
    auto close = [&](bool last) {
        if (bar < 0)
            return;
        if (fill > barlen || (!last && fill != barlen && bar != 0))
            out.push_back("bar " + std::to_string(bar) + " holds " + str(reduce(fill, 192)) + " of " +
                          str(reduce(barlen, 192)));
    };
    for (const Event &e : r.stream) {
        if (e.kind == Event::Bar) {
            close(false);
            bar = e.value;
            fill = 0;
            if (pending > 0)
                barlen = pending;
            pending = -1;
            continue;
        }
        if (e.kind != Event::Counter)
            continue;
        if (e.msg == sc::Msg::reset) {
            close(true);
            bar = -1;
            fill = 0;
        } else if (e.msg == sc::Msg::bar && e.args.size() >= 2 && e.args[1] > 0) {
            pending = std::llround(e.args[0] * 192 / e.args[1]);
            if (bar < 0)
                barlen = pending;
        } else if (e.msg == sc::Msg::group && e.args.size() >= 2) {
            div = static_cast<int>(e.args[1]);
            if (!(e.args[0] >= 1) || div < 1 || 192 % div != 0) {
                std::ostringstream o;
                o << "bar " << bar << ": group " << e.args[0] << " " << e.args[1];
                out.push_back(o.str());
            }
        } else if (e.msg == sc::Msg::step && !e.args.empty()) {
            step = e.args[0];
        } else if (e.msg == sc::Msg::bang || e.msg == sc::Msg::rest) {
            const double n = e.msg == sc::Msg::rest ? (e.args.empty() ? 0 : e.args[0]) : std::floor(step);
            if (!(n >= 1)) {
                std::ostringstream o;
                o << "bar " << bar << ": a piece of " << n << " steps";
                out.push_back(o.str());
            }
            if (div >= 1 && 192 % div == 0)
                fill += std::llround(n) * (192 / div);
        }
    }
    close(true);
    return out;
}

std::string lines(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &l : v)
        s += "    " + l + "\n";
    return s.empty() ? "    (nothing)\n" : s;
}

::testing::AssertionResult same(const char *what, const std::vector<std::string> &want,
                                const std::vector<std::string> &got) {
    if (want == got)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " expected:\n" << lines(want) << "  written:\n" << lines(got);
}

// ---------------------------------------------------------------- the scribe
// A core on the heap (it is large), value-initialised as the host's record
// is zero-filled, with the sink recording.
struct Scribe {
    std::unique_ptr<sc::Core> core{new sc::Core{}};
    Record rec;

    Scribe() {
        core->sink = sc::Sink{&rec, on_counter, on_pitch, on_bar, on_written, on_error};
    }
    sc::Scribe s() { return sc::Scribe(*core); }

    // creation arguments as numbers; "pickup N D" after them when given
    void create(std::vector<double> args, double pickn = 0, double pickd = 0) {
        std::vector<int> sym(args.size(), 0);
        int at = -1;
        if (pickn > 0) {
            at = static_cast<int>(args.size());
            args.push_back(0);
            sym.push_back(1);
            args.push_back(pickn);
            args.push_back(pickd);
            sym.push_back(0);
            sym.push_back(0);
        }
        s().create(static_cast<int>(args.size()), args.data(), sym.data(), at);
    }
};

// ---------------------------------------------------------------- playing
// One key of a performance: its onset in quarter notes from the start, the
// value it is meant as (quarter notes), the share of that value the key is
// held down, and how many ms the player is off.
struct Key {
    double beat, value;
    int pitch;
    double held = 0.9;
    double off = 0;
};

// A message sent during the performance, at a beat (plus ms).
struct Control {
    double beat, off;
    std::function<void(sc::Scribe &, double now)> send;
};

enum class Mode { sequencer, keyboard };

// The player's clock: the ms of a beat.
using Clock = std::function<double(double beat)>;

Clock steady(double bpm, double t0 = 1000) {
    return [=](double b) { return t0 + b * 60000.0 / bpm; };
}
// a tempo that drifts by +-`share` in one slow wave over `beats`
Clock wave(double bpm, double share, double beats, double t0 = 1000) {
    const double q = 60000.0 / bpm, w = 2 * M_PI / beats;
    return [=](double b) { return t0 + q * (b + share / w * std::sin(w * b)); };
}
// a tempo that slows (share > 0) or hurries steadily, by `share` at `beats`
Clock ramp(double bpm, double share, double beats, double t0 = 1000) {
    const double q = 60000.0 / bpm;
    return [=](double b) { return t0 + q * (b + share * b * b / (2 * beats)); };
}

struct Performance {
    Clock clock;
    std::vector<Key> keys;
    std::vector<Control> controls = {};
};

// Plays a performance into the scribe as a sequencer or a keyboard would;
// the keyboard's silence after its last key is flushed two beats on, as
// the class's clock does, and both end with the silence flushed.
void play(Scribe &x, const Performance &p, Mode mode) {
    struct Ev {
        double t;
        int kind;   // 0 release, 1 control, 2 onset (so at one ms: releases first)
        size_t i;
        double end;
    };
    std::vector<Ev> ev;
    for (size_t i = 0; i < p.keys.size(); ++i) {
        const Key &k = p.keys[i];
        const double t = p.clock(k.beat) + k.off;
        double end = t + (p.clock(k.beat + k.value) - p.clock(k.beat)) * k.held;
        // a key is let go before it is pressed again
        for (size_t j = i + 1; j < p.keys.size(); ++j)
            if (p.keys[j].pitch == k.pitch) {
                const double tj = p.clock(p.keys[j].beat) + p.keys[j].off;
                if (tj > t && end > tj - 1)
                    end = tj - 1;
                break;
            }
        ev.push_back({t, 2, i, end});
        if (mode == Mode::keyboard)
            ev.push_back({end, 0, i, end});
    }
    for (size_t i = 0; i < p.controls.size(); ++i)
        ev.push_back({p.clock(p.controls[i].beat) + p.controls[i].off, 1, i, 0});
    std::stable_sort(ev.begin(), ev.end(), [](const Ev &a, const Ev &b) {
        return a.t < b.t || (a.t == b.t && a.kind < b.kind);
    });
    sc::Scribe s = x.s();
    double wait = -1;   // the keyboard's silence clock, when set
    double last = 0;
    for (const Ev &e : ev) {
        if (wait >= 0 && e.t > wait) {
            if (s.held_keys() == 0)
                s.flush(wait);
            wait = -1;
        }
        last = std::max(last, e.t);
        if (e.kind == 1) {
            p.controls[e.i].send(s, e.t);
        } else if (e.kind == 2) {
            const Key &k = p.keys[e.i];
            if (mode == Mode::keyboard) {
                wait = -1;
                s.onset(k.pitch, 100, e.t, -1);
            } else {
                s.onset(k.pitch, 100, e.t, e.end);
            }
        } else {
            if (s.release(p.keys[e.i].pitch, e.t) && s.pending())
                wait = e.t + s.wait_ms();
        }
        last = std::max(last, e.end);
    }
    if (wait >= 0 && s.held_keys() == 0)
        s.flush(wait);
    else
        s.flush(last + s.wait_ms());
}

const char *name_of(Mode m) { return m == Mode::keyboard ? "keyboard" : "sequencer"; }

// ---------------------------------------------------------------- cases
struct Case {
    std::string name;
    double bpm;
    int numer, denom;
    Performance perf;
    std::vector<std::string> want;            // written notes
    std::vector<std::string> want_pieces = {};  // the notes' tied pieces, where the rule is about ties
    std::vector<std::string> want_marks = {};   // meters and tempo marks, where the rule is about them
    std::function<void(Scribe &)> setup = nullptr;   // before the music (creation arguments are bpm numer denom)
};

class CaseTest : public ::testing::Test {
public:
    CaseTest(const Case &c, Mode m) : c_(c), m_(m) {}
    void TestBody() override {
        Scribe x;
        if (c_.setup)
            c_.setup(x);
        else
            x.create({c_.bpm, static_cast<double>(c_.numer), static_cast<double>(c_.denom)});
        play(x, c_.perf, m_);
        SCOPED_TRACE(std::string("played by a ") + name_of(m_));
        EXPECT_TRUE(x.rec.errors.empty()) << "console: " << (x.rec.errors.empty() ? "" : x.rec.errors[0]);
        EXPECT_TRUE(same("written notes", c_.want, written(x.rec)));
        EXPECT_TRUE(same("faults in the counter's messages", {}, faults(x.rec)));
        if (!c_.want_pieces.empty()) {
            EXPECT_TRUE(same("pieces", c_.want_pieces, pieces(x.rec)));
        }
        if (!c_.want_marks.empty()) {
            EXPECT_TRUE(same("marks", c_.want_marks, marks(x.rec)));
        }
    }

private:
    Case c_;
    Mode m_;
};

void add(const char *rule, const std::vector<Case> &cases) {
    for (const Case &c : cases)
        for (Mode m : {Mode::sequencer, Mode::keyboard}) {
            const std::string name = c.name + (m == Mode::keyboard ? "_keys" : "_seq");
            ::testing::RegisterTest(rule, name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                    [c, m]() -> ::testing::Test * { return new CaseTest(c, m); });
        }
}

// A run of notes, one after another, each held `held` of its value: from a
// list of (value, pitch) in quarter notes, starting at `from`.
std::vector<Key> run(double from, std::vector<std::pair<double, int>> notes, double held = 0.9,
                     std::vector<double> offs = {}) {
    std::vector<Key> k;
    double b = from;
    for (size_t i = 0; i < notes.size(); ++i) {
        k.push_back({b, notes[i].first, notes[i].second, held, i < offs.size() ? offs[i] : 0});
        b += notes[i].first;
    }
    return k;
}
std::vector<Key> cat(std::vector<Key> a, const std::vector<Key> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ================================================================ the rules

// ---- A key let go early is articulation, not a rest: a player holds keys
// from half to all of the interval.
std::vector<Case> articulation() {
    auto dotted = [](const std::string &name, double held) {
        // | q. e q. e | w |, each dotted quarter let go at `held`
        return Case{name, 100, 4, 4,
                    {steady(100),
                     {{0, 1.5, C4, held, 0}, {1.5, .5, D4, .85, 6}, {2, 1.5, E4, held, -4}, {3.5, .5, F4, .8, 3},
                      {4, 4, G4, .9, -5}}},
                    {"1 0 3/8 60", "1 3/8 1/8 62", "1 1/2 3/8 64", "1 7/8 1/8 65", "2 0 1 67"}};
    };
    return {
        dotted("dotted_quarter_let_go_at_60_percent", .60),
        dotted("dotted_quarter_let_go_at_75_percent", .75),
        dotted("dotted_quarter_let_go_at_95_percent", .95),
        // four staccato quarters (held half their length) and a whole note
        {"staccato_quarters_held_half",
         100,
         4,
         4,
         {steady(100), cat(run(0, {{1, C4}, {1, D4}, {1, E4}, {1, F4}}, .5, {3, -5, 6, -2}), run(4, {{4, G4}}))},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "1 3/4 1/4 65", "2 0 1 67"}},
        // eight staccato eighths at 120, held 50 to 60 %
        {"staccato_eighths",
         120,
         4,
         4,
         {steady(120),
          {{0, .5, C4, .5, 2},
           {.5, .5, D4, .55, -4},
           {1, .5, E4, .5, 5},
           {1.5, .5, F4, .6, -3},
           {2, .5, G4, .5, 4},
           {2.5, .5, F4, .55, -2},
           {3, .5, E4, .5, 3},
           {3.5, .5, D4, .6, -5},
           {4, 4, C4, .9, 0}}},
         {"1 0 1/8 60", "1 1/8 1/8 62", "1 1/4 1/8 64", "1 3/8 1/8 65", "1 1/2 1/8 67", "1 5/8 1/8 65",
          "1 3/4 1/8 64", "1 7/8 1/8 62", "2 0 1 60"}},
        // a melody in 3/4 whose touch goes from legato to staccato and back
        {"legato_to_staccato_in_3_4",
         90,
         3,
         4,
         {steady(90),
          {{0, 1, E4, 1.0, 0},
           {1, 1, D4, .9, -6},
           {2, 1, C4, .8, 4},
           {3, 2, D4, .7, -3},
           {5, 1, E4, .6, 5},
           {6, .5, F4, .55, -4},
           {6.5, .5, E4, .5, 3},
           {7, 1, D4, .5, -5},
           {8, 1, C4, .65, 2},
           {9, 3, C4, .9, 0}}},
         {"1 0 1/4 64", "1 1/4 1/4 62", "1 1/2 1/4 60", "2 0 1/2 62", "2 1/2 1/4 64", "3 0 1/8 65", "3 1/8 1/8 64",
          "3 1/4 1/4 62", "3 1/2 1/4 60", "4 0 3/4 60"}},
        // half notes let go at 70 %, the last a whole
        {"half_notes_let_go_at_70_percent",
         100,
         4,
         4,
         {steady(100), cat(run(0, {{2, E4}, {2, D4}, {2, C4}, {2, D4}}, .7, {0, 5, -4, 3}), run(8, {{4, C4}}, .9))},
         {"1 0 1/2 64", "1 1/2 1/2 62", "2 0 1/2 60", "2 1/2 1/2 62", "3 0 1 60"}},
        // a whole note let go a tenth early, and a note after it
        {"whole_note_let_go_10_percent_early_then_a_note",
         100,
         4,
         4,
         {steady(100), {{0, 4, C4, .9, 0}, {4, 1, D4, .9, 4}, {5, 1, E4, .9, -3}, {6, 2, F4, .9, 2}}},
         {"1 0 1 60", "2 0 1/4 62", "2 1/4 1/4 64", "2 1/2 1/2 65"}},
    };
}

// ---- The last note ends at the bar line or beat it nearly reaches.
std::vector<Case> last_note() {
    return {
        {"whole_note_let_go_10_percent_early_at_the_end",
         100,
         4,
         4,
         {steady(100), cat(run(0, {{1, C4}, {1, D4}, {1, E4}, {1, F4}}, .9, {0, 4, -3, 5}), {{4, 4, G4, .9, -2}})},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "1 3/4 1/4 65", "2 0 1 67"}},
        {"half_note_let_go_at_85_percent_at_the_end",
         100,
         4,
         4,
         {steady(100), cat(run(0, {{1, C4}, {1, D4}}, .9, {3, -4}), {{2, 2, E4, .85, 2}})},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/2 64"}},
        {"half_note_let_go_at_95_percent_at_the_end",
         100,
         4,
         4,
         {steady(100), cat(run(0, {{1, C4}, {1, D4}}, .9, {3, -4}), {{2, 2, E4, .95, 2}})},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/2 64"}},
        // a key held six bars: a note of six tied wholes
        {"last_note_held_six_bars",
         100,
         4,
         4,
         {steady(100), cat(run(0, {{1, C4}, {1, D4}, {2, E4}}, .9, {3, -4, 2}), {{4, 24, C5, .97, 0}})},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/2 64", "2 0 6 72"},
         {"60 1/4", "62 1/4", "64 1/2", "72 1~1~1~1~1~1"}},
        // a key held ten bars, as a last chord under a fermata: no note is
        // written longer than eight bars, the most one message writes
        {"last_note_held_ten_bars_is_written_for_eight",
         100,
         4,
         4,
         {steady(100), cat(run(0, {{1, C4}, {1, D4}, {2, E4}}, .9, {3, -4, 2}), {{4, 40, C5, .98, 0}})},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/2 64", "2 0 8 72"},
         {"60 1/4", "62 1/4", "64 1/2", "72 1~1~1~1~1~1~1~1"}},
        {"dotted_half_let_go_at_90_percent_at_the_end_of_3_4",
         100,
         3,
         4,
         {steady(100), cat(run(0, {{1, C4}, {1, D4}, {1, E4}}, .9, {2, -4, 3}), {{3, 3, C4, .9, -3}})},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "2 0 3/4 60"}},
        {"quarter_let_go_at_85_percent_at_the_end",
         100,
         4,
         4,
         {steady(100), run(0, {{1, C4}, {1, D4}, {1, E4}}, .85, {2, -4, 3})},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64"}},
    };
}

// ---- Values are cut into tied pieces as an engraver cuts them: never over
// a bar line, and the beats show. Played exactly.
std::vector<Case> ties() {
    return {
        {"half_notes_on_beats_1_and_3_are_one_piece_each",
         100,
         4,
         4,
         {steady(100), run(0, {{2, C4}, {2, D4}, {4, E4}}, 1.0)},
         {"1 0 1/2 60", "1 1/2 1/2 62", "2 0 1 64"},
         {"60 1/2", "62 1/2", "64 1"}},
        {"whole_note_is_one_piece",
         100,
         4,
         4,
         {steady(100), run(0, {{4, C4}, {4, D4}}, 1.0)},
         {"1 0 1 60", "2 0 1 62"},
         {"60 1", "62 1"}},
        {"quarter_half_quarter_the_half_on_beat_2",
         100,
         4,
         4,
         {steady(100), run(0, {{1, C4}, {2, D4}, {1, E4}, {4, F4}}, 1.0)},
         {"1 0 1/4 60", "1 1/4 1/2 62", "1 3/4 1/4 64", "2 0 1 65"},
         {"60 1/4", "62 1/2", "64 1/4", "65 1"}},
        {"half_note_across_the_bar_line_is_two_tied_quarters",
         100,
         4,
         4,
         {steady(100), run(0, {{1, C4}, {1, D4}, {1, E4}, {2, F4}, {1, G4}, {2, A4}}, 1.0)},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "1 3/4 1/2 65", "2 1/4 1/4 67", "2 1/2 1/2 69"},
         {"60 1/4", "62 1/4", "64 1/4", "65 1/4~1/4", "67 1/4", "69 1/2"}},
        {"whole_note_from_beat_3_is_two_tied_halves",
         100,
         4,
         4,
         {steady(100), run(0, {{2, C4}, {4, D4}, {2, E4}}, 1.0)},
         {"1 0 1/2 60", "1 1/2 1 62", "2 1/2 1/2 64"},
         {"60 1/2", "62 1/2~1/2", "64 1/2"}},
        // C-E-G, the keys 0, 10 and 20 ms apart, on beat 4 for a half note
        {"c_e_g_half_note_chord_tied_over_the_bar",
         100,
         4,
         4,
         {steady(100),
          cat(run(0, {{1, C5}, {1, B4}, {1, A4}}, 1.0),
              {{3, 2, C4, 1.0, 0}, {3, 2, E4, 1.0, 10}, {3, 2, G4, 1.0, 20}, {5, 1, F4, 1.0, 0},
               {6, 2, E4, 1.0, 0}})},
         {"1 0 1/4 72", "1 1/4 1/4 71", "1 1/2 1/4 69", "1 3/4 1/2 60", "1 3/4 1/2 64", "1 3/4 1/2 67",
          "2 1/4 1/4 65", "2 1/2 1/2 64"},
         {"72 1/4", "71 1/4", "69 1/4", "60,64,67 1/4~1/4", "65 1/4", "64 1/2"}},
        // in 3/4 a half note on beat 2 is one piece
        {"quarter_half_in_3_4",
         100,
         3,
         4,
         {steady(100), run(0, {{1, C4}, {2, D4}, {3, E4}}, 1.0)},
         {"1 0 1/4 60", "1 1/4 1/2 62", "2 0 3/4 64"},
         {"60 1/4", "62 1/2", "64 3/4"}},
        // a dotted half from beat 2 of 3/4 reaches over the bar line
        {"dotted_half_from_beat_2_of_3_4_over_the_bar",
         100,
         3,
         4,
         {steady(100), run(0, {{1, C4}, {3, D4}, {2, E4}}, 1.0)},
         {"1 0 1/4 60", "1 1/4 3/4 62", "2 1/4 1/2 64"},
         {"60 1/4", "62 1/2~1/4", "64 1/2"}},
        {"dotted_quarter_and_eighth_on_beat_1",
         100,
         4,
         4,
         {steady(100), run(0, {{1.5, C4}, {.5, D4}, {2, E4}, {4, F4}}, 1.0)},
         {"1 0 3/8 60", "1 3/8 1/8 62", "1 1/2 1/2 64", "2 0 1 65"},
         {"60 3/8", "62 1/8", "64 1/2", "65 1"}},
        // a silence of beats 2 and 3 is two quarter rests: the middle of
        // the bar shows
        {"rest_over_the_middle_of_the_bar_is_two_quarter_rests",
         100,
         4,
         4,
         {steady(100), {{0, 1, C4, 1.0, 0}, {3, 1, D4, 1.0, 0}, {4, 4, E4, 1.0, 0}}},
         {"1 0 1/4 60", "1 1/4 1/2 r", "1 3/4 1/4 62", "2 0 1 64"},
         {"60 1/4", "r 1/4", "r 1/4", "62 1/4", "64 1"}},
        {"half_rest_on_beats_3_and_4",
         100,
         4,
         4,
         {steady(100), {{0, 2, C4, 1.0, 0}, {4, 4, D4, 1.0, 0}}},
         {"1 0 1/2 60", "1 1/2 1/2 r", "2 0 1 62"},
         {"60 1/2", "r 1/2", "62 1"}},
        // within the first half of the bar, eighth-quarter-eighth is the
        // syncopation every reader knows; the quarter needs no tie
        {"eighth_quarter_eighth_syncopation",
         100,
         4,
         4,
         {steady(100), run(0, {{.5, C4}, {1, D4}, {.5, E4}, {2, F4}, {4, G4}}, 1.0)},
         {"1 0 1/8 60", "1 1/8 1/4 62", "1 3/8 1/8 64", "1 1/2 1/2 65", "2 0 1 67"},
         {"60 1/8", "62 1/4", "64 1/8", "65 1/2", "67 1"}},
    };
}

// ---- A silence of a beat or more is always a rest.
std::vector<Case> rests() {
    return {
        {"quarter_then_a_beat_of_silence",
         100,
         4,
         4,
         {steady(100), {{0, 1, C4, .9, 0}, {2, 1, D4, .9, 4}, {3, 1, E4, .85, -3}, {4, 4, F4, .9, 2}}},
         {"1 0 1/4 60", "1 1/4 1/4 r", "1 1/2 1/4 62", "1 3/4 1/4 64", "2 0 1 65"}},
        // a half note let go at 45 %: a beat of silence after a quarter
        {"half_note_let_go_at_45_percent_is_a_quarter_and_a_rest",
         100,
         4,
         4,
         {steady(100), {{0, 2, C4, .45, 0}, {2, 2, D4, .9, -4}, {4, 4, E4, .9, 3}}},
         {"1 0 1/4 60", "1 1/4 1/4 r", "1 1/2 1/2 62", "2 0 1 64"}},
        {"eighth_then_a_beat_and_a_half_of_silence",
         100,
         4,
         4,
         {steady(100), {{0, .5, C4, .85, 0}, {2, 1, D4, .9, 4}, {3, 1, E4, .9, -3}, {4, 4, F4, .9, 2}}},
         {"1 0 1/8 60", "1 1/8 3/8 r", "1 1/2 1/4 62", "1 3/4 1/4 64", "2 0 1 65"},
         {"60 1/8", "r 1/8", "r 1/4", "62 1/4", "64 1/4", "65 1"}},
        {"a_beat_of_silence_at_60_bpm",
         60,
         4,
         4,
         {steady(60), {{0, 1, C4, .9, 0}, {1, 1, D4, .9, 8}, {3, 1, E4, .9, -6}, {4, 4, F4, .9, 5}}},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 r", "1 3/4 1/4 64", "2 0 1 65"}},
        {"a_beat_of_silence_at_180_bpm",
         180,
         4,
         4,
         {steady(180),
          {{0, 1, C4, .9, 0}, {1, 1, D4, .9, 3}, {2, 1, E4, .8, -4}, {4, 1, F4, .9, 2}, {5, 3, G4, .9, -3}}},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "1 3/4 1/4 r", "2 0 1/4 65", "2 1/4 3/4 67"}},
        // among legato quarters, an eighth let go with an eighth of silence
        // after it: an eighth and an eighth rest
        {"eighth_rest_among_legato_quarters",
         100,
         4,
         4,
         {steady(100), {{0, 1, C4, .95, 0}, {1, 1, D4, .95, 4}, {2, .5, E4, .9, -3}, {3, 1, F4, .95, 3},
                        {4, 4, G4, .9, -2}}},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/8 64", "1 5/8 1/8 r", "1 3/4 1/4 65", "2 0 1 67"}},
        // a half note held as the phrase is played (four fifths of it), a
        // beat of silence after it: the silence is under half the interval,
        // but the key was let go well before the player's touch lets go
        {"half_note_then_a_quarter_rest_at_the_phrase_touch",
         100,
         4,
         4,
         {steady(100),
          cat(run(0, {{1, C4}, {1, D4}, {2, E4}, {2, F4}}, .8, {0, 4, -3, 2}), cat(run(7, {{1, G4}}, .8, {-3}), run(8, {{4, C4}}, .9, {2})))},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/2 64", "2 0 1/2 65", "2 1/2 1/4 r", "2 3/4 1/4 67", "3 0 1 60"}},
        // the same half note in a staccato phrase (every key held about
        // half its value): a staccato half note, no rest, where the silence
        // is no longer than the player's touch leaves
        {"staccato_half_note_before_a_quarter",
         100,
         4,
         4,
         {steady(100), cat(run(0, {{1, C4}, {1, D4}, {2, E4}, {2, F4}, {1, G4}, {1, A4}}, .55, {0, 4, -3, 2, -2, 3}),
                           run(8, {{4, C4}}, .9))},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/2 64", "2 0 1/2 65", "2 1/2 1/4 67", "2 3/4 1/4 69", "3 0 1 60"}},
        // a half note let go early, a rest, and a sixteenth on the last
        // sixteenth of the beat: the rest takes up the odd time, so the
        // sixteenth stays a sixteenth (not a triplet that would make the
        // note and its silence one value)
        {"rest_then_a_sixteenth_late_in_the_beat",
         90,
         3,
         4,
         {steady(90), {{0, 1, C4, .9, 0},
                       {1, 2, D4, .75, 3},
                       {3.75, .25, E4, .9, -2},
                       {4, 1, F4, .9, 2},
                       {5, 1, G4, .9, -3},
                       {6, 3, C4, .9, 0}}},
         {"1 0 1/4 60", "1 1/4 1/2 62", "2 0 3/16 r", "2 3/16 1/16 64", "2 1/4 1/4 65", "2 1/2 1/4 67", "3 0 3/4 60"}},
        // a bar of silence between two phrases is a whole bar's rest
        {"a_bar_of_silence_between_phrases",
         100,
         4,
         4,
         {steady(100), cat(run(0, {{1, C4}, {1, D4}, {2, E4}}, .9, {0, 4, -3}),
                           run(8, {{1, F4}, {1, G4}, {2, A4}}, .9, {3, -2, 4}))},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/2 64", "2 0 1 r", "3 0 1/4 65", "3 1/4 1/4 67", "3 1/2 1/2 69"},
         {"60 1/4", "62 1/4", "64 1/2", "r 1", "65 1/4", "67 1/4", "69 1/2"}},
        // the score started at a bar line: the first note on beat 2
        {"start_then_the_first_note_on_beat_2",
         100,
         4,
         4,
         {steady(100), run(1, {{1, C4}, {1, D4}, {1, E4}, {4, F4}}, .9, {4, -3, 2, 0}),
          {{0, 0, [](sc::Scribe &s, double now) { s.start(now); }}}},
         {"1 0 1/4 r", "1 1/4 1/4 60", "1 1/2 1/4 62", "1 3/4 1/4 64", "2 0 1 65"}},
    };
}

// ---- Fine values: 32nds, dotted sixteenths, sixteenths, played within a
// few ms.
std::vector<Case> fine_values() {
    auto thirtyseconds = [](const std::string &name, double bpm, double noise) {
        // | eight 32nds, a quarter, a half | w |
        std::vector<Key> k;
        const double off[] = {0, 3 * noise, -2 * noise, 2 * noise, -3 * noise, noise, 3 * noise, -2 * noise};
        const int up[] = {C4, D4, E4, F4, G4, F4, E4, D4};
        for (int i = 0; i < 8; ++i)
            k.push_back({i / 8.0, 1 / 8.0, up[i], .8, off[i]});
        k = cat(k, {{1, 1, C4, .9, 2}, {2, 2, E4, .9, -3}, {4, 4, C4, .9, 0}});
        return Case{name, bpm, 4, 4, {steady(bpm), k},
                    {"1 0 1/32 60", "1 1/32 1/32 62", "1 1/16 1/32 64", "1 3/32 1/32 65", "1 1/8 1/32 67",
                     "1 5/32 1/32 65", "1 3/16 1/32 64", "1 7/32 1/32 62", "1 1/4 1/4 60", "1 1/2 1/2 64",
                     "2 0 1 60"}};
    };
    return {
        // the last 32nd of the beat goes to the next beat, the rest of the bar behind it:
        thirtyseconds("thirty_seconds_at_90_bpm", 90, 1),
        thirtyseconds("thirty_seconds_at_140_bpm", 140, 1),
        thirtyseconds("thirty_seconds_played_exactly_at_90_bpm", 90, 0),
        // | dotted eighth + sixteenth twice, a quarter, a quarter | w | at 80
        {"dotted_eighth_and_sixteenth",
         80,
         4,
         4,
         {steady(80),
          {{0, .75, C4, .9, 0},
           {.75, .25, D4, .8, 3},
           {1, .75, E4, .9, -2},
           {1.75, .25, F4, .8, 2},
           {2, 1, G4, .9, -3},
           {3, 1, E4, .9, 2},
           {4, 4, C4, .9, 0}}},
         {"1 0 3/16 60", "1 3/16 1/16 62", "1 1/4 3/16 64", "1 7/16 1/16 65", "1 1/2 1/4 67", "1 3/4 1/4 64",
          "2 0 1 60"}},
        // | dotted 16th + 32nd twice, a quarter, the same, a quarter | w |
        {"dotted_sixteenth_and_32nd",
         80,
         4,
         4,
         {steady(80),
          {{0, .375, C4, .9, 0},
           {.375, .125, D4, .8, 3},
           {.5, .375, E4, .9, -2},
           {.875, .125, F4, .8, 2},
           {1, 1, G4, .9, -3},
           {2, .375, A4, .9, 2},
           {2.375, .125, G4, .8, -2},
           {2.5, .375, F4, .9, 3},
           {2.875, .125, E4, .8, -2},
           {3, 1, D4, .9, 1},
           {4, 4, C4, .9, 0}}},
         {"1 0 3/32 60", "1 3/32 1/32 62", "1 1/8 3/32 64", "1 7/32 1/32 65", "1 1/4 1/4 67", "1 1/2 3/32 69",
          "1 19/32 1/32 67", "1 5/8 3/32 65", "1 23/32 1/32 64", "1 3/4 1/4 62", "2 0 1 60"}},
        {"sixteenths_at_120_bpm",
         120,
         4,
         4,
         {steady(120),
          cat(run(0, {{.25, C4}, {.25, D4}, {.25, E4}, {.25, F4}, {.5, G4}, {.25, F4}, {.25, E4}, {1, D4}, {.75, C4},
                      {.25, D4}},
                  .8, {0, 4, -3, 5, -2, 3, -4, 2, 0, 3}),
              {{4, 4, E4, .9, -2}})},
         {"1 0 1/16 60", "1 1/16 1/16 62", "1 1/8 1/16 64", "1 3/16 1/16 65", "1 1/4 1/8 67", "1 3/8 1/16 65",
          "1 7/16 1/16 64", "1 1/2 1/4 62", "1 3/4 3/16 60", "1 15/16 1/16 62", "2 0 1 64"}},
    };
}

// ---- Triplets, played with 10 ms of noise.
std::vector<Case> triplets() {
    return {
        // | triplet, q, triplet, q | w | at 100
        {"eighth_triplets_10ms_noise",
         100,
         4,
         4,
         {steady(100),
          {{0, 1 / 3.0, C4, .85, 7},
           {1 / 3.0, 1 / 3.0, D4, .85, -9},
           {2 / 3.0, 1 / 3.0, E4, .85, 10},
           {1, 1, F4, .9, -6},
           {2, 1 / 3.0, G4, .85, 4},
           {7 / 3.0, 1 / 3.0, F4, .85, -10},
           {8 / 3.0, 1 / 3.0, E4, .85, 8},
           {3, 1, D4, .9, -5},
           {4, 4, C4, .9, 3}}},
         {"1 0 1/12 60", "1 1/12 1/12 62", "1 1/6 1/12 64", "1 1/4 1/4 65", "1 1/2 1/12 67", "1 7/12 1/12 65",
          "1 2/3 1/12 64", "1 3/4 1/4 62", "2 0 1 60"}},
        // a whole bar of eighth triplets
        {"a_bar_of_eighth_triplets_10ms_noise",
         90,
         4,
         4,
         [] {
             std::vector<Key> k;
             const double off[] = {0, 8, -7, 10, -4, 6, -10, 3, -6, 9, -8, 5};
             const int p[] = {C4, E4, G4, C5, G4, E4, D4, F4, A4, D5, A4, F4};
             for (int i = 0; i < 12; ++i)
                 k.push_back({i / 3.0, 1 / 3.0, p[i], .8, off[i]});
             k.push_back({4, 4, E4, .9, 2});
             return Performance{steady(90), k};
         }(),
         {"1 0 1/12 60", "1 1/12 1/12 64", "1 1/6 1/12 67", "1 1/4 1/12 72", "1 1/3 1/12 67", "1 5/12 1/12 64",
          "1 1/2 1/12 62", "1 7/12 1/12 65", "1 2/3 1/12 69", "1 3/4 1/12 74", "1 5/6 1/12 69", "1 11/12 1/12 65",
          "2 0 1 64"}},
        // | six 16th triplets, q, six, q | w | at 80
        {"sixteenth_triplets_10ms_noise",
         80,
         4,
         4,
         [] {
             std::vector<Key> k;
             const double off[] = {0, 7, -6, 9, -10, 5, -4, 10, -8, 6, -7, 4};
             const int p[] = {C4, D4, E4, F4, G4, A4, B4, A4, G4, F4, E4, D4};
             for (int i = 0; i < 6; ++i)
                 k.push_back({i / 6.0, 1 / 6.0, p[i], .8, off[i]});
             k.push_back({1, 1, C5, .9, -5});
             for (int i = 0; i < 6; ++i)
                 k.push_back({2 + i / 6.0, 1 / 6.0, p[6 + i], .8, off[6 + i]});
             k.push_back({3, 1, C4, .9, 6});
             k.push_back({4, 4, E4, .9, -3});
             return Performance{steady(80), k};
         }(),
         {"1 0 1/24 60", "1 1/24 1/24 62", "1 1/12 1/24 64", "1 1/8 1/24 65", "1 1/6 1/24 67", "1 5/24 1/24 69",
          "1 1/4 1/4 72", "1 1/2 1/24 71", "1 13/24 1/24 69", "1 7/12 1/24 67", "1 5/8 1/24 65", "1 2/3 1/24 64",
          "1 17/24 1/24 62", "1 3/4 1/4 60", "2 0 1 64"}},
        // an eighth and three sixteenth triplets at 140, played in time:
        // the even notes are a triplet, not a sixteenth and two 32nds
        {"eighth_and_sixteenth_triplets_at_140",
         140,
         2,
         4,
         {steady(140), cat(run(0, {{.5, C4}, {1 / 6.0, D4}, {1 / 6.0, E4}, {1 / 6.0, F4}}, .9),
                           run(1, {{1, G4}, {2, C4}}, .9))},
         {"1 0 1/8 60", "1 1/8 1/24 62", "1 1/6 1/24 64", "1 5/24 1/24 65", "1 1/4 1/4 67", "2 0 1/2 60"}},
        // 6/8: a quarter and three sixteenth triplets on the beat's last
        // eighth, a dotted quarter: the triplet is one eighth's group, the
        // rest of the beat straight
        {"sixteenth_triplet_on_an_eighth_of_6_8",
         90,
         6,
         8,
         {steady(90), cat(run(0, {{1, C4}, {1 / 6.0, D4}, {1 / 6.0, E4}, {1 / 6.0, F4}, {1.5, G4}}, .9, {2, -3, 3, -2, 1}),
                          run(3, {{3, C4}}, .9))},
         {"1 0 1/4 60", "1 1/4 1/24 62", "1 7/24 1/24 64", "1 1/3 1/24 65", "1 3/8 3/8 67", "2 0 3/4 60"}},
        // ... the triplet on the first eighth of the beat, in 3/8
        {"sixteenth_triplet_on_the_first_eighth_of_3_8",
         90,
         3,
         8,
         {steady(90), cat(run(0, {{1 / 6.0, C4}, {1 / 6.0, D4}, {1 / 6.0, E4}, {1, F4}}, .9, {-2, 3, -1, 2}),
                          run(1.5, {{1.5, G4}}, .9))},
         {"1 0 1/24 60", "1 1/24 1/24 62", "1 1/12 1/24 64", "1 1/8 1/4 65", "2 0 3/8 67"}},
        // ... but a dotted sixteenth and a 32nd on an eighth, two notes,
        // stay dotted
        {"dotted_sixteenth_and_32nd_on_an_eighth_of_6_8",
         90,
         6,
         8,
         {steady(90),
          cat(run(0, {{.5, C4}, {.375, D4}, {.125, E4}, {.5, F4}, {1.5, G4}}, .9, {2, -3, 2, -1, 1}), run(3, {{3, C4}}, .9))},
         {"1 0 1/8 60", "1 1/8 3/32 62", "1 7/32 1/32 64", "1 1/4 1/8 65", "1 3/8 3/8 67", "2 0 3/4 60"}},
        // ... and on the last eighth, where the 32nd is not carried onto the
        // next beat: the note heard nearer that beat plays it
        {"dotted_sixteenth_and_32nd_before_a_beat_of_6_8",
         90,
         6,
         8,
         {steady(90), cat(run(0, {{1, C4}, {.375, D4}, {.125, E4}, {1.5, F4}}, .9, {2, -3, 2, -1}), run(3, {{3, G4}}, .9))},
         {"1 0 1/4 60", "1 1/4 3/32 62", "1 11/32 1/32 64", "1 3/8 3/8 65", "2 0 3/4 67"}},
        // 2/2: eighth triplets in a beat of a half cost what they cost in a
        // beat of a quarter
        {"eighth_triplets_in_cut_time",
         90,
         2,
         2,
         {steady(90), cat(run(0, {{1 / 3.0, C4}, {1 / 3.0, D4}, {1 / 3.0, E4}, {1 / 3.0, F4}, {1 / 3.0, G4}, {1 / 3.0, A4},
                                  {2, G4}},
                              .9, {3, -2, 4, -3, 2, -4, 1}),
                          run(4, {{4, C4}}, .9))},
         {"1 0 1/12 60", "1 1/12 1/12 62", "1 1/6 1/12 64", "1 1/4 1/12 65", "1 1/3 1/12 67", "1 5/12 1/12 69",
          "1 1/2 1/2 67", "2 0 1 60"}},
        // triplets next to straight eighths: each beat on its own grid
        {"triplets_then_straight_eighths",
         100,
         4,
         4,
         {steady(100),
          {{0, 1 / 3.0, C4, .85, 6},
           {1 / 3.0, 1 / 3.0, D4, .85, -8},
           {2 / 3.0, 1 / 3.0, E4, .85, 9},
           {1, .5, F4, .8, -5},
           {1.5, .5, G4, .8, 7},
           {2, 1 / 3.0, A4, .85, -4},
           {7 / 3.0, 1 / 3.0, G4, .85, 10},
           {8 / 3.0, 1 / 3.0, F4, .85, -7},
           {3, .5, E4, .8, 5},
           {3.5, .5, D4, .8, -6},
           {4, 4, C4, .9, 0}}},
         {"1 0 1/12 60", "1 1/12 1/12 62", "1 1/6 1/12 64", "1 1/4 1/8 65", "1 3/8 1/8 67", "1 1/2 1/12 69",
          "1 7/12 1/12 67", "1 2/3 1/12 65", "1 3/4 1/8 64", "1 7/8 1/8 62", "2 0 1 60"}},
    };
}

// ---- Keys that sound together are a chord; keys a 32nd apart are notes.
std::vector<Case> chords() {
    // at 214 bpm a quarter is 280 ms and a 32nd 35 ms
    const double fast = 60000.0 / 280;
    return {
        {"two_onsets_35ms_apart_on_two_32nd_places",
         fast,
         4,
         4,
         {steady(fast),
          {{0, .125, C4, .8, 0},
           {.125, .125, D4, .8, 0},
           {.25, .75, E4, .9, 0},
           {1, 1, F4, .9, 0},
           {2, 2, G4, .9, 0},
           {4, 4, C4, .9, 0}}},
         {"1 0 1/32 60", "1 1/32 1/32 62", "1 1/16 3/16 64", "1 1/4 1/4 65", "1 1/2 1/2 67", "2 0 1 60"}},
        // C-E-G spread over 30 ms, then G-E-C spread the other way
        {"chord_spread_over_30ms_is_one_chord",
         100,
         4,
         4,
         {steady(100),
          {{0, 2, C4, .9, 0},
           {0, 2, E4, .85, 12},
           {0, 2, G4, .95, 30},
           {2, 2, G4, .9, -5},
           {2, 2, E4, .9, 10},
           {2, 2, C4, .8, 25},
           {4, 4, D4, .9, 0},
           {4, 4, F4, .9, 18},
           {4, 4, A4, .9, 30}}},
         {"1 0 1/2 60", "1 0 1/2 64", "1 0 1/2 67", "1 1/2 1/2 60", "1 1/2 1/2 64", "1 1/2 1/2 67", "2 0 1 62",
          "2 0 1 65", "2 0 1 69"},
         {"60,64,67 1/2", "67,64,60 1/2", "62,65,69 1"}},
        {"chord_spread_over_30ms_at_120_bpm",
         120,
         3,
         4,
         {steady(120),
          {{0, 1, C4, .9, 0},
           {0, 1, E4, .9, 15},
           {0, 1, G4, .9, 30},
           {1, 1, D4, .9, 3},
           {2, 1, E4, .9, -4},
           {3, 3, C4, .9, 0},
           {3, 3, E4, .9, 30},
           {3, 3, G4, .9, 20}}},
         {"1 0 1/4 60", "1 0 1/4 64", "1 0 1/4 67", "1 1/4 1/4 62", "1 1/2 1/4 64", "2 0 3/4 60", "2 0 3/4 64",
          "2 0 3/4 67"}},
        // a melody note over a held chord: only the keys pressed together
        {"a_melody_over_a_held_chord",
         100,
         4,
         4,
         {steady(100),
          {{0, 4, C4, .95, 0},
           {0, 4, E4, .95, 10},
           {0, 1, G4, .9, 20},
           {1, 1, A4, .9, 4},
           {2, 1, B4, .9, -3},
           {3, 1, C5, .9, 5},
           {4, 4, C4, .9, 0},
           {4, 4, C5, .9, 10}}},
         {"1 0 1/4 60", "1 0 1/4 64", "1 0 1/4 67", "1 1/4 1/4 69", "1 1/2 1/4 71", "1 3/4 1/4 72", "2 0 1 60",
          "2 0 1 72"}},
    };
}

// ---- A meter sent near a bar line takes effect at that bar line.
std::vector<Case> meters() {
    auto to34 = [](double off) {
        return std::vector<Control>{{4, off, [](sc::Scribe &s, double now) { s.meter(3, 4, 0, nullptr, now); }}};
    };
    const std::vector<std::string> four_then_three = {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "1 3/4 1/4 65",
                                                      "2 0 1/4 67", "2 1/4 1/4 69", "2 1/2 1/4 71", "3 0 3/4 72"};
    const std::vector<Key> four_then_three_keys =
        cat(run(0, {{1, C4}, {1, D4}, {1, E4}, {1, F4}, {1, G4}, {1, A4}, {1, B4}}, .9, {0, 4, -3, 5, -4, 3, -2}),
            {{7, 3, C5, .9, 2}});
    return {
        {"meter_3_4_sent_30ms_before_the_bar_line",
         120,
         4,
         4,
         {steady(120), four_then_three_keys, to34(-30)},
         four_then_three,
         {},
         {"bar 1: meter 4/4", "bar 1: tempo 120", "bar 2: meter 3/4"}},
        {"meter_3_4_sent_30ms_after_the_bar_line",
         120,
         4,
         4,
         {steady(120), four_then_three_keys, to34(30)},
         four_then_three,
         {},
         {"bar 1: meter 4/4", "bar 1: tempo 120", "bar 2: meter 3/4"}},
        // a half note on beat 4 tied into a bar of 3/4
        {"note_tied_into_the_new_meter",
         120,
         4,
         4,
         {steady(120),
          cat(run(0, {{1, C4}, {1, D4}, {1, E4}, {2, F4}, {1, G4}, {1, A4}}, .9, {0, 4, -3, 5, -4, 3}),
              {{7, 3, C5, .9, 2}}),
          to34(-30)},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "1 3/4 1/2 65", "2 1/4 1/4 67", "2 1/2 1/4 69",
          "3 0 3/4 72"},
         {},
         {"bar 1: meter 4/4", "bar 1: tempo 120", "bar 2: meter 3/4"}},
        {"note_tied_into_the_new_meter_pieces",
         120,
         4,
         4,
         {steady(120), cat(run(0, {{1, C4}, {1, D4}, {1, E4}, {2, F4}, {1, G4}, {1, A4}}, 1.0), {{7, 3, C5, 1.0, 0}}),
          to34(-30)},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "1 3/4 1/2 65", "2 1/4 1/4 67", "2 1/2 1/4 69",
          "3 0 3/4 72"},
         {"60 1/4", "62 1/4", "64 1/4", "65 1/4~1/4", "67 1/4", "69 1/4", "72 3/4"},
         {"bar 1: meter 4/4", "bar 1: tempo 120", "bar 2: meter 3/4"}},
        // 4/4 to 6/8 and back: a dotted quarter beats 6/8
        {"meter_6_8_sent_20ms_before_the_bar_line",
         100,
         4,
         4,
         {steady(100),
          cat(run(0, {{1, C4}, {1, D4}, {1, E4}, {1, F4}}, .9, {0, 3, -4, 2}),
              run(4, {{1, G4}, {.5, E4}, {1, F4}, {.5, D4}, {3, C4}}, .9, {-3, 4, -2, 3, 0})),
          {{4, -20, [](sc::Scribe &s, double now) { s.meter(6, 8, 0, nullptr, now); }}}},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "1 3/4 1/4 65", "2 0 1/4 67", "2 1/4 1/8 64",
          "2 3/8 1/4 65", "2 5/8 1/8 62", "3 0 3/4 60"},
         {},
         {"bar 1: meter 4/4", "bar 1: tempo 100", "bar 2: meter 6/8"}},
    };
}

// ---- A pickup is bar 0.
std::vector<Case> pickups() {
    const std::vector<Key> tune = cat(run(0, {{1, G4}, {1, C4}, {1, D4}, {1, E4}}, .9, {0, 4, -3, 5}),
                                      {{4, 3, F4, .9, -2}});
    const std::vector<std::string> want = {"0 1/2 1/4 67", "1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64",
                                           "2 0 3/4 65"};
    return {
        {"pickup_of_a_quarter_in_3_4_from_creation", 100, 3, 4, {steady(100), tune}, want, {}, {},
         [](Scribe &x) { x.create({100, 3, 4, 2, 4}, 1, 4); }},
        {"pickup_of_a_quarter_in_3_4_by_message", 100, 3, 4, {steady(100), tune}, want, {}, {},
         [](Scribe &x) {
             x.create({100, 3, 4});
             x.s().pickup(1, 4);
         }},
        // two eighths before a bar of 4/4
        {"pickup_of_two_eighths_in_4_4",
         100,
         4,
         4,
         {steady(100), cat(run(0, {{.5, G4}, {.5, A4}, {1, B4}, {1, C5}, {1, D5}, {1, C5}}, .85, {0, 4, -3, 5, -2, 3}),
                           {{5, 4, E5, .9, 0}})},
         {"0 3/4 1/8 67", "0 7/8 1/8 69", "1 0 1/4 71", "1 1/4 1/4 72", "1 1/2 1/4 74", "1 3/4 1/4 72",
          "2 0 1 76"},
         {},
         {},
         [](Scribe &x) { x.create({100, 4, 4, 2, 4}, 2, 8); }},
    };
}

// ---- A slow drift of the tempo does not shift the bars.
std::vector<Case> drift() {
    // twelve bars of 4/4: | q q h | q. e q q | e e e e h | w |, three times
    auto tune = [](const Clock &clock, double noise) {
        const std::vector<std::vector<double>> bars = {{1, 1, 2}, {1.5, .5, 1, 1}, {.5, .5, .5, .5, 2}, {4}};
        std::vector<Key> k;
        std::vector<std::string> want;
        double b = 0;
        int pitch = 0;
        unsigned seed = 12345;
        for (int bar = 0; bar < 12; ++bar) {
            double in = 0;
            for (double v : bars[bar % 4]) {
                seed = seed * 1103515245u + 12345u;
                const double off = noise * (static_cast<double>((seed >> 16) % 2001) / 1000.0 - 1.0);
                const int p = C4 + (pitch++ * 5) % 12;
                k.push_back({b, v, p, bar % 4 == 3 ? .9 : .8, off});
                want.push_back(std::to_string(bar + 1) + " " + str(reduce(std::llround(in * 8), 32)) + " " +
                               str(reduce(std::llround(v * 8), 32)) + " " + std::to_string(p));
                b += v;
                in += v;
            }
        }
        return std::make_pair(Performance{clock, k}, want);
    };
    const auto w = tune(wave(100, .03, 48), 5);
    const auto slow = tune(ramp(100, .03, 48), 5);
    const auto fast = tune(ramp(100, -.03, 48), 5);
    return {
        {"tempo_wave_of_3_percent_over_48_beats", 100, 4, 4, w.first, w.second},
        {"slowing_by_3_percent_over_48_beats", 100, 4, 4, slow.first, slow.second},
        {"hurrying_by_3_percent_over_48_beats", 100, 4, 4, fast.first, fast.second},
    };
}

// ---- One badly played onset does not shift the notes after it.
std::vector<Case> one_bad_onset() {
    auto quarters = [](double bad) {
        std::vector<double> offs(12, 0);
        const double small[] = {0, 3, -4, 2, -3, 0, 4, -2, 3, -4, 2, -3};
        for (int i = 0; i < 12; ++i)
            offs[i] = small[i];
        offs[5] = bad;
        std::vector<std::pair<double, int>> n;
        for (int i = 0; i < 12; ++i)
            n.push_back({1, C4 + (i * 2) % 12});
        return cat(run(0, n, .85, offs), {{12, 4, C4, .9, 0}});
    };
    std::vector<std::string> want;
    for (int i = 0; i < 12; ++i)
        want.push_back(std::to_string(i / 4 + 1) + " " + str(reduce(i % 4, 4)) + " 1/4 " +
                       std::to_string(C4 + (i * 2) % 12));
    want.push_back("4 0 1 60");
    return {
        {"one_quarter_45ms_late", 100, 4, 4, {steady(100), quarters(45)}, want},
        {"one_quarter_40ms_early", 100, 4, 4, {steady(100), quarters(-40)}, want},
        {"one_eighth_30ms_late_among_eighths",
         100,
         4,
         4,
         [] {
             std::vector<std::pair<double, int>> n;
             for (int i = 0; i < 8; ++i)
                 n.push_back({.5, C4 + i % 5});
             n.push_back({2, G4});
             n.push_back({2, E4});
             return Performance{steady(100), cat(run(0, n, .8, {0, 3, -2, 30, 2, -3, 1, -2, 3, 0}),
                                                 {{8, 4, C4, .9, 2}})};
         }(),
         {"1 0 1/8 60", "1 1/8 1/8 61", "1 1/4 1/8 62", "1 3/8 1/8 63", "1 1/2 1/8 64", "1 5/8 1/8 60",
          "1 3/4 1/8 61", "1 7/8 1/8 62", "2 0 1/2 67", "2 1/2 1/2 64", "3 0 1 60"}},
    };
}

// ---- A tempo sent near a bar line takes effect there.
std::vector<Case> tempi() {
    return {
        {"tempo_150_sent_20ms_before_the_bar_line",
         100,
         4,
         4,
         {[](double b) { return 1000 + (b <= 4 ? b * 600 : 2400 + (b - 4) * 400); },
          cat(run(0, {{1, C4}, {1, D4}, {1, E4}, {1, F4}, {1, G4}, {1, A4}, {2, B4}}, .85, {0, 4, -3, 2, -3, 3, -2}),
              {{8, 4, C5, .9, 0}}),
          {{4, -20, [](sc::Scribe &s, double now) { s.tempo(150, now); }}}},
         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "1 3/4 1/4 65", "2 0 1/4 67", "2 1/4 1/4 69",
          "2 1/2 1/2 71", "3 0 1 72"},
         {},
         {"bar 1: meter 4/4", "bar 1: tempo 100", "bar 2: tempo 150"}},
    };
}

void register_cases() {
    add("quirnel_scribe_core_articulation", articulation());
    add("quirnel_scribe_core_last_note", last_note());
    add("quirnel_scribe_core_ties", ties());
    add("quirnel_scribe_core_rests", rests());
    add("quirnel_scribe_core_fine_values", fine_values());
    add("quirnel_scribe_core_triplets", triplets());
    add("quirnel_scribe_core_chords", chords());
    add("quirnel_scribe_core_meter", meters());
    add("quirnel_scribe_core_pickup", pickups());
    add("quirnel_scribe_core_drift", drift());
    add("quirnel_scribe_core_one_bad_onset", one_bad_onset());
    add("quirnel_scribe_core_tempo", tempi());
}

// ================================================================ refused input
// Every refused input gives exactly one console line and changes nothing:
// the music after it is written exactly as without it, whether it comes
// before the music, between two notes or between two phrases.

// two phrases at 100 bpm in 4/4, the second after a flush
const std::vector<Key> kPhrase1 = cat(run(0, {{1, C4}, {1, D4}, {1.5, E4}, {.5, F4}}, .85, {0, 4, -3, 2}),
                                      {{4, 4, G4, .9, -2}});
const std::vector<Key> kPhrase2 = cat(run(12, {{.5, E4}, {.5, D4}, {1, C4}, {2, D4}}, .85, {3, -2, 4, 0}),
                                      {{16, 4, C4, .9, 0}});

struct Refused {
    std::string name;
    std::function<void(sc::Scribe &, double now)> send;
};

std::vector<Refused> refused_inputs() {
    using S = sc::Scribe;
    return {
        {"tempo_0", [](S &s, double now) { s.tempo(0, now); }},
        {"tempo_minus_5", [](S &s, double now) { s.tempo(-5, now); }},
        {"tempo_nan", [](S &s, double now) { s.tempo(kNaN, now); }},
        {"tempo_inf", [](S &s, double now) { s.tempo(kInf, now); }},
        {"tempo_1e38", [](S &s, double now) { s.tempo(1e38, now); }},
        {"meter_4_0", [](S &s, double now) { s.meter(4, 0, 0, nullptr, now); }},
        {"meter_0_4", [](S &s, double now) { s.meter(0, 4, 0, nullptr, now); }},
        {"meter_3_5", [](S &s, double now) { s.meter(3, 5, 0, nullptr, now); }},
        {"plimit_100", [](S &s, double) { s.plimit(100); }},
        {"dlimit_minus_3", [](S &s, double) { s.dlimit(-3); }},
        {"chordwin_minus_1", [](S &s, double) { s.chordwin(-1); }},
        {"restmin_minus_7", [](S &s, double) { s.restmin(-7); }},
        {"onset_nan", [](S &s, double) { s.onset(C5, 100, kNaN, 2000); }},
        {"onset_minus_1", [](S &s, double) { s.onset(C5, 100, -1, 200); }},
        {"onset_1e12", [](S &s, double) { s.onset(C5, 100, 1e12, 1e12 + 500); }},
        {"keyboard_onset_nan", [](S &s, double) { s.onset(C5, 100, kNaN, -1); }},
        // (at 500 ms or later: an end before 0 is a keyboard's key)
        {"length_minus_5", [](S &s, double now) { s.onset(C5, 100, std::max(now, 500.0), std::max(now, 500.0) - 5); }},
        {"length_0", [](S &s, double now) { s.onset(C5, 100, std::max(now, 500.0), std::max(now, 500.0)); }},
        {"start_nan", [](S &s, double) { s.start(kNaN); }},
        {"pickup_5_4_in_4_4", [](S &s, double) { s.pickup(5, 4); }},
        {"pickup_4_4_in_4_4", [](S &s, double) { s.pickup(4, 4); }},
    };
}

struct Outcome {
    std::vector<std::string> written, pieces, marks, errors;
};

// Plays the two phrases, with `extra` sent at beat `at` (plus 1 ms), or not.
Outcome two_phrases(const Refused *extra, double at, Mode mode) {
    Scribe x;
    x.create({100, 4, 4});
    Performance p{steady(100), cat(kPhrase1, kPhrase2)};
    if (extra) {
        if (at < 0) {
            sc::Scribe s = x.s();
            extra->send(s, 0);
        } else {
            const auto f = extra->send;
            p.controls.push_back({at, 1, f});
        }
    }
    play(x, p, mode);
    return {written(x.rec), pieces(x.rec), marks(x.rec), x.rec.errors};
}

class RefusedTest : public ::testing::Test {
public:
    RefusedTest(const Refused &r, double at, Mode m) : r_(r), at_(at), m_(m) {}
    void TestBody() override {
        SCOPED_TRACE(std::string("played by a ") + name_of(m_));
        const Outcome plain = two_phrases(nullptr, at_, m_);
        const Outcome with = two_phrases(&r_, at_, m_);
        ASSERT_TRUE(plain.errors.empty());
        EXPECT_EQ(1u, with.errors.size()) << "console lines:\n" << lines(with.errors);
        EXPECT_TRUE(same("written notes", plain.written, with.written));
        EXPECT_TRUE(same("pieces", plain.pieces, with.pieces));
        EXPECT_TRUE(same("marks", plain.marks, with.marks));
    }

private:
    Refused r_;
    double at_;
    Mode m_;
};

void register_refused() {
    // before the music, between two notes of the first phrase (beat 2.5),
    // between the phrases (beat 10, after the flush)
    const std::pair<const char *, double> places[] = {{"before_the_music", -1}, {"between_two_notes", 2.5},
                                                      {"between_phrases", 10}};
    for (const Refused &r : refused_inputs())
        for (const auto &pl : places)
            for (Mode m : {Mode::sequencer, Mode::keyboard}) {
                const std::string name = r.name + "_" + pl.first + (m == Mode::keyboard ? "_keys" : "_seq");
                const double at = pl.second;
                ::testing::RegisterTest("quirnel_scribe_core_refused", name.c_str(), nullptr, nullptr, __FILE__,
                                        __LINE__,
                                        [r, at, m]() -> ::testing::Test * { return new RefusedTest(r, at, m); });
            }
}

// The two phrases as a musician writes them (the flush between them ends
// the first phrase; the silence after is rests).
TEST(quirnel_scribe_core_refused_phrases, TheTwoPhrasesAsWritten) {
    for (Mode m : {Mode::sequencer, Mode::keyboard}) {
        SCOPED_TRACE(name_of(m));
        const Outcome o = two_phrases(nullptr, 0, m);
        EXPECT_TRUE(o.errors.empty());
        EXPECT_TRUE(same("written notes",
                         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 3/8 64", "1 7/8 1/8 65", "2 0 1 67", "3 0 1 r",
                          "4 0 1/8 64", "4 1/8 1/8 62", "4 1/4 1/4 60", "4 1/2 1/2 62", "5 0 1 60"},
                         o.written));
    }
}

// ================================================================ bounded work
double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The music written from the first note at or after bar `from`, with bars
// counted from there.
std::vector<std::string> from_bar(const Record &r, int from) {
    std::vector<std::string> out;
    for (const std::string &s : written(r)) {
        const int bar = std::stoi(s);
        if (bar >= from)
            out.push_back(std::to_string(bar - from + 1) + s.substr(s.find(' ')));
    }
    return out;
}

const std::vector<std::string> kPhraseWritten = {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 3/8 64", "1 7/8 1/8 65",
                                                 "2 0 1 67"};

// the first phrase, played from `t0` ms
Performance phrase_at(double t0) { return {steady(100, t0), kPhrase1}; }

std::vector<std::string> first_n(std::vector<std::string> v, size_t n) {
    v.resize(std::min(n, v.size()));
    return v;
}
std::vector<std::string> last_n(std::vector<std::string> v, size_t n) {
    v.erase(v.begin(), v.end() - static_cast<std::ptrdiff_t>(std::min(n, v.size())));
    return v;
}

int last_bar(const Record &r) {
    int b = 0;
    for (const sc::Written &w : r.written)
        b = std::max(b, w.bar);
    return b;
}

TEST(quirnel_scribe_core_bounded_work, ANoteAfterASilenceOf1e8ms) {
    for (Mode m : {Mode::sequencer, Mode::keyboard}) {
        SCOPED_TRACE(name_of(m));
        Scribe x;
        x.create({100, 4, 4});
        const auto t0 = std::chrono::steady_clock::now();
        play(x, phrase_at(1000), m);
        const std::vector<std::string> first = written(x.rec);
        const int b = last_bar(x.rec);
        play(x, phrase_at(1e8), m);
        EXPECT_LT(seconds_since(t0), 2.0);
        EXPECT_TRUE(x.rec.errors.empty());
        EXPECT_TRUE(same("first phrase", kPhraseWritten, first));
        // the music begins again at a bar line after the silence
        EXPECT_GT(last_bar(x.rec), b);
        EXPECT_TRUE(same("second phrase", kPhraseWritten, from_bar(x.rec, last_bar(x.rec) - 1)));
        EXPECT_TRUE(same("faults in the counter's messages", {}, faults(x.rec)));
    }
}

// Keys held across silences of 1e8 ms and more, from a keyboard.
TEST(quirnel_scribe_core_bounded_work, KeysHeldAcrossHugeSilences) {
    Scribe x;
    x.create({100, 4, 4});
    sc::Scribe s = x.s();
    const auto t0 = std::chrono::steady_clock::now();
    s.onset(C4, 100, 0, -1);
    s.onset(D4, 100, 1e8, -1);
    s.onset(E4, 100, 9e8, -1);
    s.release(C4, 9e8 + 1);
    s.release(D4, 9e8 + 2);
    s.release(E4, 9e8 + 600);
    s.flush(9e8 + 2000);
    // four bars after the last onset
    play(x, phrase_at(9e8 + 16 * 600), Mode::keyboard);
    EXPECT_LT(seconds_since(t0), 2.0);
    EXPECT_TRUE(same("the phrase after", kPhraseWritten, from_bar(x.rec, last_bar(x.rec) - 1)));
}

TEST(quirnel_scribe_core_bounded_work, AHundredThousandOnsetsInOneMs) {
    for (Mode m : {Mode::sequencer, Mode::keyboard}) {
        SCOPED_TRACE(name_of(m));
        Scribe x;
        x.create({100, 4, 4});
        sc::Scribe s = x.s();
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 100000; ++k)
            s.onset(k % 128, 100, 1000, m == Mode::keyboard ? -1 : 1500);
        if (m == Mode::keyboard)
            for (int k = 0; k < 128; ++k)
                s.release(k, 1500);
        s.flush(2600);
        // two bars after them
        play(x, phrase_at(1000 + 8 * 600), m);
        EXPECT_LT(seconds_since(t0), 5.0);
        EXPECT_TRUE(same("the phrase after", kPhraseWritten, from_bar(x.rec, last_bar(x.rec) - 1)));
        EXPECT_TRUE(same("faults in the counter's messages", {}, faults(x.rec)));
    }
}

// 10^5 onsets 1 ms apart: far more than a beat can hold.
TEST(quirnel_scribe_core_bounded_work, AHundredThousandOnsetsAMsApart) {
    Scribe x;
    x.create({100, 4, 4});
    sc::Scribe s = x.s();
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < 100000; ++k)
        s.onset(40 + k % 48, 100, 1000 + k, 1000 + k + 0.5);
    s.flush(200000);
    const int b = last_bar(x.rec);
    play(x, phrase_at(300000), Mode::sequencer);
    EXPECT_LT(seconds_since(t0), 10.0);
    EXPECT_GT(last_bar(x.rec), b);
    EXPECT_TRUE(same("the phrase after", kPhraseWritten, from_bar(x.rec, last_bar(x.rec) - 1)));
}

// Every message a patch can send with NaN, inf or -inf in each of its
// arguments in turn, between the notes and between the phrases: each is
// refused, and the music goes on and is written.
TEST(quirnel_scribe_core_bounded_work, EveryMessageWithNanAndInf) {
    const double bad[] = {kNaN, kInf, -kInf};
    for (Mode m : {Mode::sequencer, Mode::keyboard}) {
        SCOPED_TRACE(name_of(m));
        Scribe x;
        x.create({100, 4, 4});
        const auto t0 = std::chrono::steady_clock::now();
        Performance p = phrase_at(1000);
        int sent = 0;
        for (double at : {2.5, 6.0, 10.0}) {
            p.controls.push_back({at, 1, [&bad, &sent](sc::Scribe &s, double now) {
                                      for (double v : bad) {
                                          const double pairs[4] = {v, 4, 2, 4};
                                          const double pairs2[4] = {2, v, 2, 4};
                                          s.tempo(v, now);
                                          s.meter(v, 4, 0, nullptr, now);
                                          s.meter(4, v, 0, nullptr, now);
                                          s.meter(v, v, 0, nullptr, now);
                                          s.meter(4, 4, 4, pairs, now);
                                          s.meter(4, 4, 4, pairs2, now);
                                          s.plimit(v);
                                          s.dlimit(v);
                                          s.chordwin(v);
                                          s.restmin(v);
                                          s.pickup(v, 4);
                                          s.pickup(1, v);
                                          s.onset(v, 100, now, now + 100);
                                          s.onset(C5, v, now, now + 100);
                                          s.onset(C5, 100, v, now + 100);
                                          s.onset(C5, 100, v, -1);
                                          s.onset(C5, 100, now, v);
                                          s.start(v);
                                          sent += 18;
                                      }
                                  }});
        }
        play(x, p, m);
        // seven bars after the first phrase's last bar
        play(x, phrase_at(1000 + 36 * 600), m);
        EXPECT_LT(seconds_since(t0), 2.0);
        EXPECT_EQ(static_cast<size_t>(sent), x.rec.errors.size());
        EXPECT_TRUE(same("the first phrase", kPhraseWritten,
                         first_n(written(x.rec), 5)));
        EXPECT_TRUE(same("the phrase after", kPhraseWritten, from_bar(x.rec, last_bar(x.rec) - 1)));
        EXPECT_TRUE(same("faults in the counter's messages", {}, faults(x.rec)));
    }
}

// The times the class itself gives (the clock's now, a key's release) are
// finite and recent; given the core by another caller they may not be.
// Each of these, sent while the third note sounds, is done quickly and
// leaves the next phrase (four bars on) written as it is played.
struct ClockCase {
    const char *name;
    std::function<void(sc::Scribe &)> send;
};

class ClockTest : public ::testing::Test {
public:
    ClockTest(const ClockCase &c, Mode m) : c_(c), m_(m) {}
    void TestBody() override {
        Scribe x;
        x.create({100, 4, 4});
        const auto t0 = std::chrono::steady_clock::now();
        Performance p = phrase_at(1000);
        const auto f = c_.send;
        p.controls.push_back({2.5, 1, [f](sc::Scribe &s, double) { f(s); }});
        play(x, p, m_);
        play(x, phrase_at(1000 + 24 * 600), m_);
        EXPECT_LT(seconds_since(t0), 2.0);
        EXPECT_TRUE(same("the phrase after", kPhraseWritten, from_bar(x.rec, last_bar(x.rec) - 1)));
        EXPECT_TRUE(same("faults in the counter's messages", {}, faults(x.rec)));
    }

private:
    ClockCase c_;
    Mode m_;
};

void register_clock() {
    const ClockCase cases[] = {
        {"release_nan", [](sc::Scribe &s) { s.release(C5, kNaN); }},
        {"release_inf", [](sc::Scribe &s) { s.release(E4, kInf); }},
        {"release_of_a_pitch_nan", [](sc::Scribe &s) { s.release(kNaN, 2500); }},
        {"flush_nan", [](sc::Scribe &s) { s.flush(kNaN); }},
        {"meter_now_nan", [](sc::Scribe &s) { s.meter(4, 4, 0, nullptr, kNaN); }},
        {"meter_now_inf", [](sc::Scribe &s) { s.meter(4, 4, 0, nullptr, kInf); }},
        {"meter_now_1e300", [](sc::Scribe &s) { s.meter(4, 4, 0, nullptr, 1e300); }},
        {"meter_now_minus_1e300", [](sc::Scribe &s) { s.meter(4, 4, 0, nullptr, -1e300); }},
        {"tempo_now_nan", [](sc::Scribe &s) { s.tempo(100, kNaN); }},
        {"tempo_now_minus_inf", [](sc::Scribe &s) { s.tempo(100, -kInf); }},
        {"tempo_now_minus_1e300", [](sc::Scribe &s) { s.tempo(100, -1e300); }},
        {"tempo_now_inf", [](sc::Scribe &s) { s.tempo(100, kInf); }},
        {"tempo_now_1e15", [](sc::Scribe &s) { s.tempo(100, 1e15); }},
        // with the E still held (keyboard):
        {"flush_inf", [](sc::Scribe &s) { s.flush(kInf); }},
        {"flush_1e300", [](sc::Scribe &s) { s.flush(1e300); }},
    };
    for (const ClockCase &c : cases)
        for (Mode m : {Mode::sequencer, Mode::keyboard}) {
            std::string name = std::string(c.name) + (m == Mode::keyboard ? "_keys" : "_seq");
            ::testing::RegisterTest("quirnel_scribe_core_clock_times", name.c_str(), nullptr, nullptr, __FILE__,
                                    __LINE__, [c, m]() -> ::testing::Test * { return new ClockTest(c, m); });
        }
}

// ================================================================ reset and start
TEST(quirnel_scribe_core_reset_and_start, AfterAResetThePhraseIsWrittenAsByANewScribe) {
    for (Mode m : {Mode::sequencer, Mode::keyboard}) {
        SCOPED_TRACE(name_of(m));
        Scribe fresh;
        fresh.create({100, 4, 4});
        fresh.rec.clear();
        fresh.s().reset();
        play(fresh, phrase_at(500), m);

        Scribe x;
        x.create({100, 4, 4});
        // a tune in another meter and tempo, cut off in the middle
        sc::Scribe s = x.s();
        s.meter(3, 4, 0, nullptr, 0);
        s.tempo(80, 0);
        s.onset(C4, 100, 100, m == Mode::keyboard ? -1 : 500);
        s.onset(E4, 100, 850, m == Mode::keyboard ? -1 : 1200);
        s.onset(G4, 100, 1600, m == Mode::keyboard ? -1 : 1900);
        x.rec.clear();
        s.reset();
        play(x, phrase_at(500), m);
        EXPECT_TRUE(same("written notes", written(fresh.rec), written(x.rec)));
        EXPECT_TRUE(same("pieces", pieces(fresh.rec), pieces(x.rec)));
        EXPECT_TRUE(same("marks", marks(fresh.rec), marks(x.rec)));
        EXPECT_TRUE(same("as a musician writes it", kPhraseWritten, written(x.rec)));
        EXPECT_EQ(fresh.rec.stream.size(), x.rec.stream.size());
    }
}

// `start` during the music: the bar is finished with a rest and the music
// after it begins at a bar line.
TEST(quirnel_scribe_core_reset_and_start, StartInTheMiddleOfABarFinishesItWithARest) {
    for (Mode m : {Mode::sequencer, Mode::keyboard}) {
        SCOPED_TRACE(name_of(m));
        Scribe x;
        x.create({100, 4, 4});
        Performance p{steady(100), run(0, {{1, C4}, {1, D4}, {1, E4}}, .9, {0, 3, -4})};
        play(x, p, m);
        x.s().start(10000);
        play(x, {steady(100, 10000), run(0, {{1, F4}, {1, G4}, {2, A4}}, .9, {2, -3, 4})}, m);
        EXPECT_TRUE(same("written notes",
                         {"1 0 1/4 60", "1 1/4 1/4 62", "1 1/2 1/4 64", "1 3/4 1/4 r", "2 0 1/4 65", "2 1/4 1/4 67",
                          "2 1/2 1/2 69"},
                         written(x.rec)));
    }
}

// `start` before the music, the score begins with it, and a tempo and a
// meter sent after it still set the score's beginning.
TEST(quirnel_scribe_core_reset_and_start, StartBeforeTheMusicThenTempoAndMeter) {
    for (Mode m : {Mode::sequencer, Mode::keyboard}) {
        SCOPED_TRACE(name_of(m));
        Scribe x;
        x.create({100, 4, 4});
        x.s().start(1000);
        x.s().tempo(120, 1000);
        x.s().meter(3, 4, 0, nullptr, 1000);
        play(x, {steady(120, 1000), cat(run(1, {{1, C4}, {1, D4}}, .9, {3, -2}), {{3, 3, E4, .9, 0}})}, m);
        EXPECT_TRUE(same("written notes", {"1 0 1/4 r", "1 1/4 1/4 60", "1 1/2 1/4 62", "2 0 3/4 64"},
                         written(x.rec)));
        EXPECT_TRUE(same("marks", {"bar 1: meter 3/4", "bar 1: tempo 120"},
                         last_n(marks(x.rec), 2)));
    }
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    register_cases();
    register_refused();
    register_clock();
    return RUN_ALL_TESTS();
}

// The beat slips: after two bars of silence the player comes back 150 ms
// early and stays there, so the entry is placed an eighth before the bar
// line and every later note with it. Three half notes in a row that begin
// an eighth into their beats show it: the bars after are written in place
// again (those before stay as written).
TEST(quirnel_scribe_core_reanchor, LongNotesOffTheBeatBringTheBeatBack) {
    const double q = 500;
    Performance p;
    p.clock = [=](double b) { return 1000 + b * q - (b >= 11.5 ? 150 : 0); };
    p.keys = run(0, {{1, C4}, {1, D4}, {1, E4}, {1, F4}, {4, G4}}, .9);
    for (int bar = 3; bar < 9; ++bar)
        p.keys = cat(p.keys, run(4.0 * bar, {{2, C4}, {.5, D4}, {.5, E4}, {.5, F4}, {.5, G4}}, .9));
    p.keys = cat(p.keys, run(36, {{4, C4}}, .9));
    for (Mode m : {Mode::sequencer, Mode::keyboard}) {
        SCOPED_TRACE(name_of(m));
        Scribe x;
        x.create({120, 4, 4});
        play(x, p, m);
        const std::vector<std::string> w = written(x.rec);
        ASSERT_GE(w.size(), 11u);
        const std::vector<std::string> tail(w.end() - 11, w.end());
        EXPECT_TRUE(same("the last two bars and the whole note",
                         {"8 0 1/2 60", "8 1/2 1/8 62", "8 5/8 1/8 64", "8 3/4 1/8 65", "8 7/8 1/8 67", "9 0 1/2 60",
                          "9 1/2 1/8 62", "9 5/8 1/8 64", "9 3/4 1/8 65", "9 7/8 1/8 67", "10 0 1 60"},
                         tail));
    }
}

// Faults the fuzzer and the scenarios found: each case played as it was
// found, the score it writes checked for zero-length pieces and bars not
// filled, and its notes as a musician reads them.
TEST(quirnel_scribe_core_found, BeatsShorterThanTheFinestValueDoNotStallTheGrid) {
    // a meter of one 32nd with dlimit 0 (quarters): the grid must still
    // find places in a beat that no quarter divides
    struct M { double n, d, dlimit; };
    for (const M m : {M{1, 32, 0}, M{3, 16, 2}, M{3, 8, 1}}) {
        Scribe x;
        x.create({120, m.n, m.d});
        sc::Scribe s = x.s();
        s.dlimit(m.dlimit);
        s.note(60, 100, 0, 100);
        s.note(62, 100, 500, 100);
        s.flush(0);
        EXPECT_TRUE(x.rec.errors.empty());
        EXPECT_EQ(2u, std::count_if(x.rec.written.begin(), x.rec.written.end(),
                                    [](const sc::Written &w) { return !w.rest; }));
        EXPECT_TRUE(same("faults in the counter's messages", {}, faults(x.rec)));
    }
}

TEST(quirnel_scribe_core_found, ARunFasterThan32ndsLosesNoNote) {
    // ten keys a tenth of a second apart at 60: more notes than the beat
    // has 32nd places; none may be lost, and at most two share a place
    Scribe x;
    x.create({60, 4, 4});
    sc::Scribe s = x.s();
    for (int k = 0; k < 10; ++k)
        s.note(60 + k, 100, k * 100, 90);
    s.flush(0);
    EXPECT_EQ(10u, x.rec.written.size());
    std::vector<std::string> places;
    for (const sc::Written &w : x.rec.written)
        places.push_back(std::to_string(w.bar) + " " + std::to_string(w.placenum) + "/" + std::to_string(w.placeden));
    std::sort(places.begin(), places.end());
    EXPECT_GE(std::unique(places.begin(), places.end()) - places.begin(), 9);
}

TEST(quirnel_scribe_core_found, TheLongestNoteEndsOnABarLine) {
    // a note after two eighth triplets, held twenty seconds: cut at eight
    // bars, on a bar line, with no piece of no length
    Scribe x;
    x.create({120, 4, 4});
    sc::Scribe s = x.s();
    s.note(60, 100, 0, 150);
    s.note(62, 100, 167, 150);
    s.note(64, 100, 333, 20000);
    s.flush(0);
    EXPECT_TRUE(same("faults in the counter's messages", {}, faults(x.rec)));
    ASSERT_FALSE(x.rec.written.empty());
    const sc::Written &w = x.rec.written.back();
    EXPECT_EQ(64, w.pitch);
    EXPECT_EQ(1, w.bar);
    // from 1/6 to the bar line after eight bars
    EXPECT_EQ(47, w.valuenum);
    EXPECT_EQ(6, w.valueden);
}

// A note ended by 'flush' on a straight place, then more music in the same
// beat that a triplet grid would explain: the beat keeps a grid that holds
// the written end, so no rest of less than a 32nd (a group of 0 steps)
// reaches the counter and every bar is filled.
TEST(quirnel_scribe_core_found, MusicAfterAFlushInTheSameBeatKeepsItsGrid) {
    Scribe x;
    x.create({120, 4, 4});
    sc::Scribe s = x.s();
    s.note(60, 100, 0, 128.5);
    s.tempo(150, 0);
    s.dlimit(0);
    s.note(67, 100, 30000, 450);
    s.flush(30000);
    s.dlimit(0);
    s.note(72, 100, 30530, 15034.5);
    s.dlimit(3);
    s.flush(50000);
    EXPECT_TRUE(same("faults in the counter's messages", {}, faults(x.rec)));
}

TEST(quirnel_scribe_core_found, OnsetsGoingBackAfterAFlushAreRefused) {
    Scribe x;
    x.create({120, 4, 4});
    sc::Scribe s = x.s();
    s.note(60, 100, 0, 450);
    s.note(62, 100, 500, 450);
    s.flush(0);
    const size_t n = x.rec.written.size();
    s.note(64, 100, 0, 450);
    EXPECT_EQ(1u, x.rec.errors.size());
    EXPECT_EQ(n, x.rec.written.size());
}

TEST(quirnel_scribe_core_found, KeysAtTheSameInstantJoinAtChordwinZero) {
    Scribe x;
    x.create({120, 4, 4});
    sc::Scribe s = x.s();
    s.chordwin(0);
    s.note(60, 100, 0, 450);
    s.note(64, 100, 0, 450);
    s.note(67, 100, 500, 450);
    s.flush(0);
    EXPECT_TRUE(same("written notes", {"1 0 1/4 60", "1 0 1/4 64", "1 1/4 1/4 67"}, written(x.rec)));
}
