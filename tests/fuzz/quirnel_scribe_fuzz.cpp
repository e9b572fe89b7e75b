// Fuzz target: hostile notes (sequencer lists of 4 floats, keyboard lists
// of 2), settings, pickups, starts, flushes, resets and args for
// quirnel_scribe, with logical time moving on between them, so that its
// clock writes the silences.
#include "quirnel_scribe.cpp"

#include "fuzz_driver.h"

#include <cmath>
#include <map>
#include <string>

namespace {

namespace sc = quirnel::scribe;

// The longest wait of one message: a bar of 32 whole notes at 10 quarter
// notes a minute lasts 768 s; 10 minutes reach past the clock of any
// tempo and past a silence of eight bars of 4/4 at any tempo.
constexpr double kMaxWaitMs = 600000;

// The most an object's message may send: every onset heard and waiting
// (kMaxPending, the one that comes and the last placed) ends in a note and
// a rest, and a bar's closing rest; each of those spans is at most
// kMaxBars bars (and the bar it ends in) long, of at most 2 * kMaxNumer
// beats, cut into at most 6 pieces a beat; a piece sends a bar line (or a
// meter), the tempo marks waiting, a group, a step and a pitch with a bang
// or chord for each key; and every span its lists. Far above what music
// sends: a bound on the work, not a musical limit.
constexpr size_t kMaxSpansPerMessage = 2 * (sc::kMaxPending + 2) + 1;
constexpr size_t kMaxPiecesPerSpan = (sc::kMaxBars + 1) * 2 * sc::kMaxNumer * 6;
constexpr size_t kMaxEventsPerPiece = 3 + sc::kMaxMarks + 2 + 2 * sc::kMaxPitches;
constexpr size_t kMaxEventsPerMessage =
    kMaxSpansPerMessage * (kMaxPiecesPerSpan * kMaxEventsPerPiece + sc::kMaxPitches);

// The pen's place when the last message ended, per object: it never moves
// back but on a new score (the score's "reset").
std::map<const t_object *, long long> pen;

void scribe_created(const t_object *obj) {
    pen[obj] = reinterpret_cast<const t_quirnel_scribe *>(obj)->core.written;
}

bool whole(double v) { return std::isfinite(v) && v == std::floor(v); }

bool power_of_two(double d) { return whole(d) && d >= 1 && d <= 32 && sc::power_of_two(static_cast<int>(d)); }

bool settings_ok(const sc::Settings &s) {
    return s.bpm >= sc::kMinBpm && s.bpm <= sc::kMaxBpm && s.numer >= 1 && s.numer <= sc::kMaxNumer &&
           sc::power_of_two(s.denom) && s.denom <= 32 && s.plimit >= 1 && s.plimit <= 18 && s.dlimit >= 0 &&
           s.dlimit <= 8 && s.chordwin >= 0 && s.chordwin <= sc::kMaxChordwin && s.restmin >= 0 &&
           s.restmin <= sc::kMaxRestmin && s.pickup >= 0 && s.pickup < s.numer * (sc::kWhole / s.denom) &&
           s.nlayout >= 0 && s.nlayout <= sc::kMaxNumer;
}

// The record holds together: every count within its table, the beats in
// order within the ring, the settings within their ranges, the followed
// beat within its reach of the tempo set.
const char *record_ok(const t_quirnel_scribe *x) {
    const sc::Core &c = x->core;
    if (!x->wait)
        return "the clock is gone";
    if (c.npend < 0 || c.npend > sc::kMaxPending || c.hasprev < 0 || c.hasprev > 1)
        return "the onsets waiting are out of their table";
    if (c.nspans < 0 || c.nspans > sc::kMaxSpans || c.spanhead < 0 || c.spanhead >= sc::kMaxSpans)
        return "the decided spans are out of their table";
    if (c.nmarks < 0 || c.nmarks > sc::kMaxMarks)
        return "the tempo marks are out of their table";
    if (!(c.first <= c.open && c.open <= c.last && c.last - c.first < sc::kRing))
        return "the beats are out of order or overrun the ring";
    for (int i = 0; i < c.npend; ++i) {
        if (c.pend[i].npitch < 1 || c.pend[i].npitch > sc::kMaxPitches)
            return "an onset waiting has no key or too many";
        if (i > 0 && c.pend[i].t < c.pend[i - 1].t)
            return "the onsets waiting are out of time order";
    }
    if (c.hasprev && (c.prev.npitch < 1 || c.prev.npitch > sc::kMaxPitches))
        return "the last note has no key or too many";
    if (!settings_ok(c.set) || !settings_ok(c.init))
        return "a setting is out of its range";
    if (!(std::isfinite(c.mpt) && c.mpt >= c.mptset * sc::kTempoLow * (1 - 1e-9) &&
          c.mpt <= c.mptset * sc::kTempoHigh * (1 + 1e-9)))
        return "the followed beat left the reach of the tempo set";
    if (c.written < 0)
        return "the pen stands before the score";
    return nullptr;
}

// What one message sent is what [quirnel_counter] reads, in its ranges.
const char *score_ok(const rhost::Event &e) {
    const std::vector<t_float> &v = e.values;
    if (e.kind == rhost::Kind::Bang)
        return nullptr;
    if (e.kind != rhost::Kind::Anything)
        return "the score outlet sent no message of the counter";
    const std::string &s = e.selector;
    if (s == "reset" || s == "chord")
        return v.empty() ? nullptr : "a reset or chord with numbers";
    if (s == "bar") {
        if (v.empty())
            return nullptr;
        return v.size() == 4 && whole(v[0]) && v[0] >= 1 && v[0] <= sc::kMaxNumer && power_of_two(v[1]) &&
                       v[2] == 4 && v[3] == 16
                   ? nullptr
                   : "a bar out of the counter's meters";
    }
    if (s == "group") {
        const bool div = v.size() == 2 && (v[1] == 1 || v[1] == 2 || v[1] == 4 || v[1] == 8 || v[1] == 16 ||
                                           v[1] == 32 || v[1] == 6 || v[1] == 12 || v[1] == 24);
        return div && whole(v[0]) && v[0] >= 1 && v[0] * (sc::kWhole / v[1]) <= sc::kMaxNumer * sc::kWhole
                   ? nullptr
                   : "a group out of the counter's grids";
    }
    if (s == "step")
        return v.size() == 1 && v[0] > 0 && whole(2 * v[0]) ? nullptr : "a step that is no whole or tied value";
    if (s == "rest")
        return v.size() == 1 && whole(v[0]) && v[0] >= 1 ? nullptr : "a rest of no whole steps";
    if (s == "tempo")
        return v.size() == 1 && v[0] >= sc::kMinBpm && v[0] <= sc::kMaxBpm ? nullptr : "a tempo out of range";
    return "the score outlet sent a message the counter does not know";
}

// A written note or rest: its bar, a place within the longest bar, a value
// of at most the longest note, a pitch and a velocity in MIDI's range.
const char *written_ok(const rhost::Event &e) {
    const std::vector<t_float> &v = e.values;
    const bool note = e.selector == "note" && v.size() == 7;
    const bool rest = e.selector == "rest" && v.size() == 5;
    if (e.kind != rhost::Kind::Anything || !(note || rest))
        return "the notes outlet sent no note or rest list";
    for (t_float f : v)
        if (!whole(f))
            return "a written note with a number that is not whole";
    if (v[0] < 0 || v[1] < 0 || v[2] < 1 || v[3] < 1 || v[4] < 1)
        return "a written note out of its bar";
    if (v[1] / v[2] >= sc::kMaxNumer || v[3] / v[4] > (sc::kMaxBars + 1) * sc::kMaxNumer)
        return "a written note placed or lasting past the longest bar";
    if (note && (v[5] < 0 || v[5] > 127 || v[6] < 1 || v[6] > 127))
        return "a written note's pitch or velocity out of MIDI's range";
    return nullptr;
}

const char *scribe_limits(const t_object *obj, const std::vector<rhost::Event> &sent) {
    const auto *x = reinterpret_cast<const t_quirnel_scribe *>(obj);
    const std::vector<t_outlet *> outlets = rhost::outlets(obj);
    if (outlets.size() != 4 || outlets[0] != x->score || outlets[1] != x->pitch || outlets[2] != x->bars ||
        outlets[3] != x->notes)
        return "the outlets are not score, pitch, bars and notes";
    if (const char *why = record_ok(x))
        return why;
    if (sent.size() > kMaxEventsPerMessage)
        return "more sent than kMaxEventsPerMessage";
    size_t errors = 0;
    bool reset = false, pitch = false;
    for (const rhost::Event &e : sent) {
        if (e.kind == rhost::Kind::Post)
            return "a console line that is no error";
        if (e.kind == rhost::Kind::Error) {
            // the class's own lines name it; the host's own line for a
            // method given a symbol where it takes a number names it last
            if (e.text.rfind("error: quirnel_scribe: ", 0) != 0 &&
                e.text.rfind("error: bad arguments for message '", 0) != 0)
                return "an error line that does not name the class";
            ++errors;
            continue;
        }
        // each pitch goes out just before its note's bang or chord
        const bool sounds = e.outlet == 0 && (e.kind == rhost::Kind::Bang || e.selector == "chord");
        if (pitch != sounds)
            return sounds ? "a note or chord key without its pitch" : "a pitch not followed by its note";
        pitch = false;
        if (e.outlet == 0) {
            if (const char *why = score_ok(e))
                return why;
            reset = reset || e.selector == "reset";
        } else if (e.outlet == 1) {
            if (e.kind != rhost::Kind::Float || !whole(e.values[0]) || e.values[0] < 0 || e.values[0] > 127)
                return "a pitch out of MIDI's range";
            pitch = true;
        } else if (e.outlet == 2) {
            if (e.kind != rhost::Kind::Float || !whole(e.values[0]) || e.values[0] < 0)
                return "a bar number below 0 or not whole";
        } else if (const char *why = written_ok(e)) {
            return why;
        }
    }
    if (pitch)
        return "a pitch not followed by its note";
    // one line for a refused message; "args" may refuse each setting it
    // reads (tempo, meter, plimit, dlimit, pairs, pickup) and then begins
    // a score
    if (errors > (reset ? 6u : 1u))
        return "more console lines than the message has settings";
    long long &before = pen[obj];
    if (!reset && x->core.written < before)
        return "the pen moved back without a new score";
    before = x->core.written;
    return nullptr;
}

}  // namespace

QUIRNEL_FUZZ_TARGET_TIMED(quirnel_scribe, t_quirnel_scribe, scribe_limits, kMaxWaitMs, scribe_created)
