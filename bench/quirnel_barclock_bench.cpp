// How long the bar clock's costliest notes take on the recording host with
// every send recorded, as a patch below the outlets would receive them.
// Each iteration sets the clock up, then times one note; "max_ms" is the
// slowest of them.
#include "quirnel_barclock.cpp"

#include "recording_host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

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

// Times the last note of a performance: setup(x) plays up to it and
// returns the onset of the note to time, with length 4.
void time_note(benchmark::State &state, const std::function<t_float(Bc *)> &setup) {
    Bc *x = make();
    double slowest = 0;
    size_t bars = 0;
    for (auto _ : state) {
        quirnel_barclock_reset(x, 0);
        const t_float onset = setup(x);
        rhost::clear();
        const auto began = std::chrono::steady_clock::now();
        note(x, 4, onset);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        state.SetIterationTime(took.count());
        slowest = std::max(slowest, took.count() * 1e3);
        benchmark::DoNotOptimize(x->nbars);
        bars = rhost::on(1).size();
    }
    state.counters["max_ms"] = slowest;
    state.counters["bars"] = static_cast<double>(bars);
    rhost::clear();
    rhost::destroy(&x->x_obj);
}

// 4/4 from place 15: the longest rest counted, 65536 divisions taken off,
// and 4097 bar numbers, the most one note may send.
void BM_LongestRestIn44(benchmark::State &state) {
    time_note(state, [](Bc *x) {
        rhost::send(&x->x_obj, "bar 4 4 16");
        note(x, 15, 0);
        note(x, 0, x->notedur);
        return x->start + 65536 * x->divtime;
    });
}
BENCHMARK(BM_LongestRestIn44)->UseManualTime()->Unit(benchmark::kMillisecond);

// Bars of one division: 4097 bar numbers from a rest of 4096 divisions.
void BM_MostBarsInBarsOfOneDivision(benchmark::State &state) {
    time_note(state, [](Bc *x) {
        rhost::send(&x->x_obj, "bar 1 16 16");
        note(x, 0, 0);
        return 4096 * x->divtime;
    });
}
BENCHMARK(BM_MostBarsInBarsOfOneDivision)->UseManualTime()->Unit(benchmark::kMillisecond);

// Bars of one division, a rest of 65536 divisions: all taken off, then
// refused for its bar lines.
void BM_RefusedForItsBarLines(benchmark::State &state) {
    time_note(state, [](Bc *x) {
        rhost::send(&x->x_obj, "bar 1 16 16");
        note(x, 0, 0);
        return 65536 * x->divtime;
    });
}
BENCHMARK(BM_RefusedForItsBarLines)->UseManualTime()->Unit(benchmark::kMillisecond);

// A rest one division too long to count.
void BM_RefusedAsTooLong(benchmark::State &state) {
    time_note(state, [](Bc *x) {
        rhost::send(&x->x_obj, "bar 4 4 16");
        note(x, 0, 0);
        return 65537 * x->divtime + 2;
    });
}
BENCHMARK(BM_RefusedAsTooLong)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
