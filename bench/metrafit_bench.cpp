// How long one interval takes to quantize, and a tempo change to rebuild
// the grid, on the recording host with the sends dropped.
#include "metrafit.cpp"

#include "recording_host.h"

#include <benchmark/benchmark.h>

namespace {

t_metrafit *make(const char *args) {
    static bool provided = false;
    if (!provided) {
        rhost::provide("metrafit", metrafit_setup);
        provided = true;
    }
    rhost::record_sends(false);
    return reinterpret_cast<t_metrafit *>(rhost::create(args));
}

// The creation settings: one row, columns 4 to 8, 320 candidates.
void BM_FloatCreationSettings(benchmark::State &state) {
    t_metrafit *x = make("metrafit 120 1");
    t_float f = 100;
    for (auto _ : state) {
        metrafit_float(x, f);
        f = f < 3000 ? f + 7.3f : 100;
        benchmark::DoNotOptimize(x->besttime);
    }
    state.SetItemsProcessed(state.iterations() * 320);
}
BENCHMARK(BM_FloatCreationSettings);

// The widest search: all 18 rows and all 9 columns, 10368 candidates.
void BM_FloatWidest(benchmark::State &state) {
    t_metrafit *x = make("metrafit 120 18");
    metrafit_dlimit(x, 0);
    t_float f = 100;
    for (auto _ : state) {
        metrafit_float(x, f);
        f = f < 3000 ? f + 7.3f : 100;
        benchmark::DoNotOptimize(x->besttime);
    }
    state.SetItemsProcessed(state.iterations() * 10368);
}
BENCHMARK(BM_FloatWidest);

void BM_TempoRebuild(benchmark::State &state) {
    t_metrafit *x = make("metrafit 120 1");
    t_float bpm = 60;
    for (auto _ : state) {
        metrafit_bpm(x, bpm);
        bpm = bpm < 200 ? bpm + 1 : 60;
        benchmark::DoNotOptimize(x->tmatrix[17][8][63]);
    }
}
BENCHMARK(BM_TempoRebuild);

// The costliest float found: the widest search at the fastest tempo, with
// a window so wide that every distance divided by it would be subnormal
// (slow where subnormals are kept; Pd's float mode flushes them), and the
// four results recorded as a patch would receive them.
void BM_FloatWorstRecorded(benchmark::State &state) {
    t_metrafit *x = make("metrafit 120 18");
    rhost::record_sends(true);
    metrafit_dlimit(x, 0);
    metrafit_win(x, 3e38f);
    metrafit_bpm(x, 3e38f);
    for (auto _ : state) {
        metrafit_float(x, 1e-45f);
        rhost::clear();
    }
    rhost::record_sends(false);
}
BENCHMARK(BM_FloatWorstRecorded);

}  // namespace

BENCHMARK_MAIN();
