// How long the scribe takes: per note of a realistic stream (three bars
// of 4/4 from a sequencer: quarters, eighths, sixteenths, a rest, a chord
// of three keys, played a little off the beat), and the costliest single
// messages it accepts.
//
// Three ways: the core alone with a sink that only counts what it is told
// (the musical work and nothing else); the object on the recording host
// with the sends dropped (the object's own cost: atoms in, outlets out);
// and the object with every send recorded as a patch of [print]s would see
// it (the recording host's strings dominate that one).
#include "quirnel_scribe.cpp"

#include "recording_host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace sc = quirnel::scribe;

// One performance of the stream: pitch, velocity, onset and length in ms.
struct Note {
    double pitch, vel, onset, len;
};
const Note kStream[] = {
    // bar 1: two quarters, two eighths, a quarter
    {60, 100, 3, 450}, {62, 100, 498, 450}, {64, 90, 1004, 220}, {65, 90, 1247, 220}, {67, 100, 1503, 450},
    // bar 2: four sixteenths, a quarter, a quarter rest, a quarter
    {69, 100, 2000, 110}, {71, 80, 2127, 110}, {72, 80, 2248, 110}, {74, 80, 2376, 110},
    {72, 100, 2502, 450}, {67, 100, 3497, 450},
    // bar 3: a chord of three keys spread over 20 ms held a half, a half
    {60, 100, 4000, 950}, {64, 100, 4010, 940}, {67, 100, 4020, 930}, {65, 100, 4998, 950},
};
constexpr int kStreamNotes = sizeof kStream / sizeof kStream[0];
constexpr double kStreamMs = 6000;   // the stream again every three bars
// onsets stay below the core's limit of 1e9 ms: a new score now and then
constexpr double kRestartMs = 9e8;

// A sink that counts what it is told, as cheaply as a sink can.
struct Counts {
    long long messages = 0, pitches = 0, bars = 0, written = 0, errors = 0;
};

sc::Core &core_with_counting_sink(Counts &n) {
    static sc::Core *c = new sc::Core{};   // large: kept off the stack
    *c = sc::Core{};
    c->sink.ctx = &n;
    c->sink.counter = [](void *ctx, sc::Msg, int, const double *) { ++static_cast<Counts *>(ctx)->messages; };
    c->sink.pitch = [](void *ctx, int) { ++static_cast<Counts *>(ctx)->pitches; };
    c->sink.barnum = [](void *ctx, int) { ++static_cast<Counts *>(ctx)->bars; };
    c->sink.written = [](void *ctx, const sc::Written &) { ++static_cast<Counts *>(ctx)->written; };
    c->sink.error = [](void *ctx, const char *) { ++static_cast<Counts *>(ctx)->errors; };
    return *c;
}

// The core alone: each note as the object hands it on, the stream again
// and again, three bars later each time.
void BM_CorePerNote(benchmark::State &state) {
    Counts n;
    sc::Core &c = core_with_counting_sink(n);
    sc::Scribe s(c);
    s.create(0, nullptr, nullptr, -1);
    double base = 0;
    for (auto _ : state) {
        for (const Note &m : kStream)
            s.note(m.pitch, m.vel, base + m.onset, m.len);
        base += kStreamMs;
        if (base > kRestartMs) {
            s.flush(base);
            s.reset();
            base = 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStreamNotes);
    state.counters["us_per_note"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kStreamNotes),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    if (n.errors)
        state.SkipWithError("the stream was refused");
    state.SetLabel(std::to_string(n.messages) + " counter messages, " + std::to_string(n.written) +
                   " notes written");
}
BENCHMARK(BM_CorePerNote)->Unit(benchmark::kMicrosecond);

t_object *make(const std::string &args, bool record) {
    static bool provided = false;
    if (!provided) {
        rhost::provide("quirnel_scribe", quirnel_scribe_setup);
        provided = true;
    }
    rhost::record_sends(record);
    rhost::restart();
    rhost::name_outlets({"score", "pitch", "bars", "notes"});
    return rhost::create("quirnel_scribe" + (args.empty() ? "" : " " + args));
}

// The object: each note a list of four floats, as a sequencer sends it.
void object_per_note(benchmark::State &state, bool record, const std::string &args = "") {
    t_object *x = make(args, record);
    t_atom a[4];
    double base = 0;
    size_t sent = 0;
    for (auto _ : state) {
        for (const Note &m : kStream) {
            SETFLOAT(&a[0], static_cast<t_float>(m.pitch));
            SETFLOAT(&a[1], static_cast<t_float>(m.vel));
            SETFLOAT(&a[2], static_cast<t_float>(base + m.onset));
            SETFLOAT(&a[3], static_cast<t_float>(m.len));
            rhost::send(x, gensym("list"), 4, a);
        }
        base += kStreamMs;
        if (record) {
            sent += rhost::events().size();
            rhost::clear();
        }
        // a float holds whole ms exactly to 2^24: a new score before that
        if (base > 16e6) {
            rhost::send(x, "flush");
            rhost::send(x, "reset");
            base = 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * kStreamNotes);
    state.counters["us_per_note"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kStreamNotes),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    if (record)
        state.SetLabel(std::to_string(sent / std::max<size_t>(1, state.iterations())) +
                       " values and lines a stream");
}

void BM_ObjectPerNote(benchmark::State &state) { object_per_note(state, false); }
BENCHMARK(BM_ObjectPerNote)->Unit(benchmark::kMicrosecond);

// The same stream heard in 6/8: its beats of a dotted quarter try a triplet
// on each eighth as well.
void BM_ObjectPerNoteIn68(benchmark::State &state) { object_per_note(state, false, "120 6 8"); }
BENCHMARK(BM_ObjectPerNoteIn68)->Unit(benchmark::kMicrosecond);

void BM_ObjectPerNoteRecorded(benchmark::State &state) { object_per_note(state, true); }
BENCHMARK(BM_ObjectPerNoteRecorded)->Unit(benchmark::kMicrosecond);

// The costliest single messages: each case's setup is played afresh before
// every timed message (untimed), with the sends dropped or recorded.
struct Costly {
    const char *name;
    const char *args;
    std::vector<std::string> setup;
    const char *message;
};

// Sixteen keys of a chord, each held as long as the meter allows.
std::vector<std::string> chord_of_16(double onset, double len) {
    std::vector<std::string> out;
    for (int k = 0; k < 16; ++k)
        out.push_back(std::to_string(48 + 2 * k) + " 100 " + std::to_string(onset + k) + " " +
                      std::to_string(len));
    return out;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 48 onsets within one beat at the slowest tempo (a quarter lasts 6 s),
// none a chord key: the most the core keeps heard and not placed.
std::vector<std::string> onsets_waiting() {
    std::vector<std::string> out{"tempo 10", "chordwin 0"};
    for (int k = 0; k < 48; ++k)
        out.push_back(std::to_string(60 + k % 12) + " 100 " + std::to_string(k * 120) + " 100");
    return out;
}

// A meter with 32 beats of its own: 32 pairs of one 32nd.
std::string meter_of_32_beats() {
    std::string m = "meter 32 32";
    for (int k = 0; k < 32; ++k)
        m += " 1 32";
    return m;
}
const std::string kMeter32 = meter_of_32_beats();

const Costly costly[] = {
    // the longest note the core writes (eight bars) in bars of 32 whole
    // notes, a chord of 16 keys: every piece sends 16 pitches
    {"flush after eight bars of 32/1, a chord of 16 keys", "1000 32 1",
     joined({}, chord_of_16(0, 62000)), "flush"},
    {"flush after eight bars of 4/4, a chord of 16 keys", "120 4 4", joined({}, chord_of_16(0, 17000)),
     "flush"},
    // a note after a silence longer than eight bars: all is written, the
    // bar finished with a rest, the beats made anew
    {"a note after a long silence", "120 4 4",
     joined({"60 100 0 450", "62 100 500 450", "64 100 1000 450"}, chord_of_16(1500, 450)),
     "67 100 60000 450"},
    {"flush after 48 onsets waiting", "", onsets_waiting(), "flush"},
    // a meter change during the music: the beats after the bar line anew
    {"a meter of 32 beats of its own during the music", "120 4 4",
     {"60 100 0 450", "62 100 500 450", "64 100 1000 450"},
     kMeter32.c_str()},
    {"a tempo during the music", "120 4 4", {"60 100 0 450", "62 100 500 450", "64 100 1000 450"},
     "tempo 60"},
    // a reset: the record made anew
    {"reset", "", {"60 100 0 450", "62 100 500 450"}, "reset"},
    {"args with pairs and a pickup", "", {},
     "args 120 7 8 2 4 3 8 2 8 2 8 pickup 2 8"},
};
constexpr int kCostly = sizeof costly / sizeof costly[0];

void costly_message(benchmark::State &state, bool record) {
    const Costly &c = costly[state.range(0)];
    t_object *x = make(c.args, record);
    size_t least = SIZE_MAX, most = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rhost::send(x, "reset");
        for (const std::string &m : c.setup)
            rhost::send(x, m);
        rhost::clear();
        state.ResumeTiming();
        rhost::send(x, c.message);
        state.PauseTiming();
        least = std::min(least, rhost::events().size());
        most = std::max(most, rhost::events().size());
        state.ResumeTiming();
    }
    state.SetLabel(std::string(c.name) +
                   (record ? ", " + std::to_string(least) + " to " + std::to_string(most) + " values and lines"
                           : ""));
}

void BM_Costly(benchmark::State &state) { costly_message(state, false); }
BENCHMARK(BM_Costly)->DenseRange(0, kCostly - 1)->Unit(benchmark::kMicrosecond);

void BM_CostlyRecorded(benchmark::State &state) { costly_message(state, true); }
BENCHMARK(BM_CostlyRecorded)->DenseRange(0, kCostly - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
