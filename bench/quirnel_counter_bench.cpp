// How long the counter's messages take on the recording host with the
// sends dropped: everyday notes, and the longest messages it accepts.
#include "quirnel_counter.cpp"

#include "recording_host.h"

#include <benchmark/benchmark.h>

namespace {

t_quirnel_counter *make(const char *args) {
    static bool provided = false;
    if (!provided) {
        rhost::provide("quirnel_counter", quirnel_counter_setup);
        provided = true;
    }
    rhost::record_sends(false);
    return reinterpret_cast<t_quirnel_counter *>(rhost::create(args));
}

// One sixteenth by bang, bar after bar.
void BM_BangSixteenth(benchmark::State &state) {
    t_quirnel_counter *x = make("quirnel_counter 4 4");
    for (auto _ : state) {
        quirnel_counter_bang(x);
        benchmark::DoNotOptimize(x->objects);
    }
}
BENCHMARK(BM_BangSixteenth);

// Eighth triplets by onset, with a rest before every other one.
void BM_FloatTriplets(benchmark::State &state) {
    t_quirnel_counter *x = make("quirnel_counter 4 4");
    t_atom layout[10];
    for (int i = 0; i < 10; i++)
        SETFLOAT(&layout[i], i < 2 ? 4 : (i % 2 ? 12 : 3));
    quirnel_counter_bar(x, nullptr, 10, layout);
    t_float onset = 0;
    for (auto _ : state) {
        quirnel_counter_float(x, onset);
        onset = onset < 10 ? onset + 2 : 0;
        benchmark::DoNotOptimize(x->objects);
    }
}
BENCHMARK(BM_FloatTriplets);

// The longest note a message may place: 1024 passes, 256 bars of 4/4.
void BM_LongestNote(benchmark::State &state) {
    t_quirnel_counter *x = make("quirnel_counter 4 4");
    quirnel_counter_step(x, 4096);
    for (auto _ : state) {
        quirnel_counter_bang(x);
        benchmark::DoNotOptimize(x->objects);
    }
}
BENCHMARK(BM_LongestNote);

// The longest rest, in passes of 32 steps with five pieces each at most.
void BM_LongestRest(benchmark::State &state) {
    t_quirnel_counter *x = make("quirnel_counter 4 4");
    t_atom a[1];
    SETFLOAT(&a[0], 32 * 1024);
    quirnel_counter_group(x, 1e9f, 64);
    for (auto _ : state) {
        quirnel_counter_rest(x, nullptr, 1, a);
        quirnel_counter_group(x, 1e9f, 64);
        benchmark::DoNotOptimize(x->objects);
    }
}
BENCHMARK(BM_LongestRest);

}  // namespace

BENCHMARK_MAIN();
