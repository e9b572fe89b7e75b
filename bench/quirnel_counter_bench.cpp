// How long the counter's messages take on the recording host: everyday
// notes and the longest messages it accepts with the sends dropped, and
// the costliest messages it accepts with every send and console line
// recorded, as a patch with [print] objects would see them.
#include "quirnel_counter.cpp"

#include "recording_host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

t_quirnel_counter *make(const char *args, bool record = false) {
    static bool provided = false;
    if (!provided) {
        rhost::provide("quirnel_counter", quirnel_counter_setup);
        provided = true;
    }
    rhost::record_sends(record);
    rhost::restart();
    return reinterpret_cast<t_quirnel_counter *>(rhost::create(args));
}

void message(t_quirnel_counter *x, const std::string &text) { rhost::send(&x->x_obj, text); }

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

// A long note: 153 bars of 4/4 in groups of four sixteenths, 765 score
// objects, counted on a copy first.
void BM_LongestNote(benchmark::State &state) {
    t_quirnel_counter *x = make("quirnel_counter 4 4");
    quirnel_counter_step(x, 2448);
    for (auto _ : state) {
        quirnel_counter_bang(x);
        benchmark::DoNotOptimize(x->objects);
    }
}
BENCHMARK(BM_LongestNote);

// A long rest: 256 bars of one group each, 768 score objects.
void BM_LongestRest(benchmark::State &state) {
    t_quirnel_counter *x = make("quirnel_counter 4 4");
    message(x, "bar 4 4 16 16");
    t_atom a[1];
    SETFLOAT(&a[0], 4096);
    for (auto _ : state) {
        quirnel_counter_rest(x, nullptr, 1, a);
        benchmark::DoNotOptimize(x->objects);
    }
}
BENCHMARK(BM_LongestRest);

// A message past the limits is refused after counting on a copy.
void BM_RefusedNote(benchmark::State &state) {
    t_quirnel_counter *x = make("quirnel_counter 31 96");
    message(x, "bar 31 96 31 96");
    message(x, "step 31744");
    for (auto _ : state) {
        quirnel_counter_float(x, 31743);
        benchmark::DoNotOptimize(x->objects);
    }
}
BENCHMARK(BM_RefusedNote);

// The costliest messages accepted, with every send recorded. Each runs on
// the same counter again and again: every message ends on a bar close, so
// each time finds the counter where the first found it.
struct Costly {
    const char *name;
    const char *setup[3];
    const char *message;
};

const Costly costly[] = {
    // 24 sixteenth triplets to the bar: three pieces, a bar line and a
    // tuplet search every pass, both limits reached at once
    {"triplet bars by bang", {"bar 4 4 24 24", "step 4608", ""}, "bang"},
    {"triplet bars by onset", {"bar 4 4 24 24", "step 4608", ""}, "0"},
    // five pieces a pass, a bar line and a search: 128 bars of 31/96
    {"bars of 31/96 by bang", {"bar 31 96 31 96", "step 3968", ""}, "bang"},
    {"bars of 31/64 by bang", {"bar 31 64 31 64", "step 3968", ""}, "bang"},
    // rests up to an onset and the note, bars of one group of sixteenths
    {"rests before an onset", {"bar 4 4 16 16", "", ""}, "6128"},
    // a note of single sixteenths, a group change after every one
    {"one sixteenth a group", {"bar 4 4 1 16", "step 720", ""}, "bang"},
    // single triplet eighths, a search after every one
    {"one triplet a group", {"bar 4 4 1 12", "step 192", ""}, "bang"},
    // single notes, a group change after every one and a search after
    // every fourth
    {"one note a group, tuplets among them",
     {"bar 4 4 1 16 1 16 1 16 1 48", "step 680", ""}, "bang"},
    {"a long rest", {"bar 4 4 16 16", "", ""}, "rest 4096"},
    // far past both limits: counted on the copy, then refused
    {"refused: 31743 after bar 31 96 31 96, step 31744",
     {"bar 31 96 31 96", "step 31744", ""}, "31743"},
};

void BM_Recorded(benchmark::State &state) {
    const Costly &c = costly[state.range(0)];
    t_quirnel_counter *x = make("quirnel_counter 4 4", true);
    for (const char *m : c.setup)
        if (*m)
            message(x, m);
    size_t least = SIZE_MAX, most = 0;   // values and console lines of one message
    for (auto _ : state) {
        state.PauseTiming();
        rhost::clear();
        state.ResumeTiming();
        message(x, c.message);
        least = std::min(least, rhost::events().size());
        most = std::max(most, rhost::events().size());
    }
    state.SetLabel(std::string(c.name) + ", " + std::to_string(least) + " to " +
                   std::to_string(most) + " values and lines");
}
BENCHMARK(BM_Recorded)->DenseRange(0, sizeof costly / sizeof costly[0] - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
