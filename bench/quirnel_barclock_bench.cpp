// How long the bar clock's costliest notes take on the recording host with
// every send recorded, as a patch below the outlets would receive them.
// Each iteration sets the clock up, then times one note: "median_ms" is
// what the note costs, "max_ms" the slowest run (on a busy machine that one
// includes time the thread was not running), "bars" the bar numbers sent.
#include "quirnel_barclock.cpp"

#include "recording_host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Bc = t_quirnel_barclock;

Bc *make() {
    static bool provided = false;
    if (!provided) {
        rhost::provide("quirnel_barclock", quirnel_barclock_setup);
        provided = true;
    }
    rhost::record_sends(true);
    return reinterpret_cast<Bc *>(rhost::create("quirnel_barclock"));
}

void note(Bc *x, t_float length, t_float onset) {
    t_atom a[5];
    SETFLOAT(&a[0], 60);
    SETFLOAT(&a[1], 0);
    SETFLOAT(&a[2], length);
    SETFLOAT(&a[3], 100);
    SETFLOAT(&a[4], onset);
    quirnel_barclock_note(x, gensym("note"), 5, a);
}

// Times one note after a rest: the meter is set, a note of length lead
// starts the count (and a follow-on note of no length puts the place at
// lead), then the timed note comes after a rest of divisions plus extra ms.
void BM_NoteAfterRest(benchmark::State &state, const char *meter, t_float lead,
                      t_float divisions, t_float extra) {
    Bc *x = make();
    std::vector<double> took_ms;
    size_t bars = 0;
    for (auto _ : state) {
        quirnel_barclock_reset(x, 0);
        rhost::send(&x->x_obj, meter);
        note(x, lead, 0);
        if (lead > 0)
            note(x, 0, x->notedur);
        const t_float onset = x->start + divisions * x->divtime + extra;
        rhost::clear();
        const auto began = std::chrono::steady_clock::now();
        note(x, 4, onset);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        state.SetIterationTime(took.count());
        took_ms.push_back(took.count() * 1e3);
        benchmark::DoNotOptimize(x->nbars);
        bars = rhost::on(1).size();
    }
    std::sort(took_ms.begin(), took_ms.end());
    state.counters["median_ms"] = took_ms[took_ms.size() / 2];
    state.counters["max_ms"] = took_ms.back();
    state.counters["bars"] = static_cast<double>(bars);
    rhost::clear();
    rhost::destroy(&x->x_obj);
}

// 4/4 from place 15: the longest rest counted, 65536 divisions taken off,
// and 4097 bar numbers, the most one note may send.
BENCHMARK_CAPTURE(BM_NoteAfterRest, longest_rest_in_4_4, "bar 4 4 16", 15, 65536, 0)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
// Bars of one division: 4097 bar numbers from a rest of 4096 divisions.
BENCHMARK_CAPTURE(BM_NoteAfterRest, most_bars_in_bars_of_1, "bar 1 16 16", 0, 4096, 0)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
// Bars of one division, 65536 divisions taken off, then refused for the
// bar lines they cross.
BENCHMARK_CAPTURE(BM_NoteAfterRest, refused_for_its_bar_lines, "bar 1 16 16", 0, 65536, 0)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
// A rest one division too long to count.
BENCHMARK_CAPTURE(BM_NoteAfterRest, refused_as_too_long, "bar 4 4 16", 0, 65537, 2)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
