// How long one interval takes to quantize, by the object's search and by
// the full scan over every candidate, side by side on the same seeded
// intervals, and what the tempo and limit messages cost; on the recording
// host with the sends dropped. At the end a table gives, per setting and
// kind of interval, the two times and their ratio.
//
//   build/linux/bench/metrafit_bench --benchmark_repetitions=5
//   build/linux/bench/metrafit_bench --sweep      every plimit and dlimit, every kind
#include "metrafit_fullscan.h"

#include "recording_host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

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

struct Setting {
    const char *name;
    t_float plimit, dlimit;
};

// The creation settings: one row, columns 4 to 8, 320 candidates; the
// widest search: all 18 rows and 9 columns, 10368 candidates; the smallest:
// one grid of 64.
const Setting kSettings[] = {
    {"creation", 1, 4}, {"widest", 18, 0}, {"smallest", 1, 8}, {"triplets", 2, 4}, {"middle", 7, 2}};

// Kinds of intervals, each 4096 of them drawn from one seed.
enum class Kind { Played, NearGrid, Halfway, EveryTie, BroadTies, NoCandidate, NotANumber };
struct KindName {
    Kind kind;
    const char *name;
};
const KindName kKinds[] = {{Kind::Played, "played"},         {Kind::NearGrid, "near-grid"},
                           {Kind::Halfway, "halfway"},       {Kind::EveryTie, "every-tie"},
                           {Kind::BroadTies, "broad-ties"},  {Kind::NoCandidate, "no-candidate"},
                           {Kind::NotANumber, "not-a-number"}};

constexpr int kInputs = 4096;

struct Load {
    t_metrafit *x;
    std::vector<t_float> inputs;
    std::vector<t_float> wins;   // one window per input, for the broad ties
};

// An object at the setting, and the intervals of the kind: played intervals
// anywhere from 50 ms to 3 s; within 3 ms of a grid time; halfway between two
// neighbouring grid times; with an infinite window (every candidate ties);
// with windows so wide that stretches of neighbouring times tie; in mode 1
// past the last grid time; not a number.
Load load(const Setting &s, Kind kind) {
    Load l;
    l.x = make("metrafit 120 1");
    metrafit_plimit(l.x, s.plimit);
    metrafit_dlimit(l.x, s.dlimit);
    std::mt19937 rng(20261224);
    auto unit = [&rng] { return static_cast<t_float>(rng() >> 8) * 0x1p-24f; };
    const int rows = rows_below(l.x->plimit);
    const int first = static_cast<int>(l.x->dlimit);
    auto grid_time = [&] {
        return l.x->tmatrix[rng() % rows][first + rng() % (kColumns - first)][rng() % kSteps];
    };
    for (int i = 0; i < kInputs; i++) {
        t_float f = 50 + unit() * 2950;
        t_float win = 10;
        switch (kind) {
        case Kind::Played:
            break;
        case Kind::NearGrid:
            f = grid_time() + (unit() - 0.5f) * 6;
            break;
        case Kind::Halfway: {
            const int q = static_cast<int>(rng() % static_cast<unsigned>(l.x->ntimes - 1));
            f = l.x->times[q] / 2 + l.x->times[q + 1] / 2;
            break;
        }
        case Kind::EveryTie:
            win = rhost::inf();
            break;
        case Kind::BroadTies:
            win = std::pow(10.0f, 8 + unit() * 5);
            break;
        case Kind::NoCandidate:
            f = 300000 + unit() * 1000;
            break;
        case Kind::NotANumber:
            f = rhost::nan();
            break;
        }
        l.inputs.push_back(f);
        l.wins.push_back(win);
    }
    if (kind == Kind::NoCandidate)
        metrafit_mode(l.x, 1);
    return l;
}

using Method = void (*)(t_metrafit *, t_float);

void run(benchmark::State &state, const Setting &s, Kind kind, Method method) {
    Load l = load(s, kind);
    size_t i = 0;
    for (auto _ : state) {
        l.x->sim_win = l.wins[i];
        method(l.x, l.inputs[i]);
        benchmark::DoNotOptimize(l.x->besttime);
        i = (i + 1) % kInputs;
    }
}

void search(t_metrafit *x, t_float f) { metrafit_float(x, f); }

// The messages that make the table again, alternating between two values
// so that each one changes what the search covers.
void BM_Message(benchmark::State &state, const char *args, Method method, t_float a, t_float b, t_float dlimit) {
    t_metrafit *x = make(args);
    metrafit_dlimit(x, dlimit);
    bool flip = false;
    for (auto _ : state) {
        method(x, flip ? a : b);
        flip = !flip;
        benchmark::DoNotOptimize(x->times[0]);
    }
}

void bpm(t_metrafit *x, t_float f) { metrafit_bpm(x, f); }
void plimit(t_metrafit *x, t_float f) { metrafit_plimit(x, f); }
void dlimit(t_metrafit *x, t_float f) { metrafit_dlimit(x, f); }

// Collects each benchmark's time (the median when repeated) and prints the
// ratio of search to full scan per setting and kind after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            std::string name = r.run_name.function_name;
            times_[name] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %-13s %12s %12s %10s  %s\n", "setting", "intervals", "search ns", "scan ns",
                    "ratio", "bound");
        bool all = true;
        for (const Setting &s : kSettings)
            for (const KindName &k : kKinds) {
                const std::string tail = std::string("/") + s.name + "/" + k.name;
                auto a = times_.find("search" + tail);
                auto b = times_.find("fullscan" + tail);
                if (a == times_.end() || b == times_.end())
                    continue;
                const double ratio = a->second / b->second;
                double bound = 1;
                if (std::strcmp(s.name, "widest") == 0 && k.kind == Kind::Played)
                    bound = 1.0 / 50;
                if (std::strcmp(s.name, "creation") == 0 && k.kind == Kind::Played)
                    bound = 1.0 / 5;
                const bool ok = ratio <= bound;
                all = all && ok;
                std::printf("%-10s %-13s %12.1f %12.1f %10.4f  1/%-6.0f %s\n", s.name, k.name, a->second,
                            b->second, ratio, 1 / bound, ok ? "met" : "NOT MET");
            }
        std::printf("%s\n", all ? "every bound met" : "a bound is NOT met");
    }

private:
    std::map<std::string, double> times_;
};

// --sweep: every plimit 1..18 and dlimit 0..8, every kind, timed plainly
// (the median of five rounds over the first 1024 intervals of each kind).
constexpr int kSweepInputs = 1024;

double round_ns(Load &l, Method method) {
    std::vector<double> rounds;
    for (int r = 0; r < 5; r++) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kSweepInputs; i++) {
            l.x->sim_win = l.wins[i];
            method(l.x, l.inputs[i]);
            benchmark::DoNotOptimize(l.x->besttime);
        }
        const auto t1 = std::chrono::steady_clock::now();
        rounds.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kSweepInputs);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[2];
}

int sweep() {
    double worst_ratio = 0, worst_ns = 0;
    std::string worst_ratio_at, worst_ns_at;
    int slower = 0;
    for (int p = 1; p <= kRows; p++)
        for (int d = 0; d < kColumns; d++)
            for (const KindName &k : kKinds) {
                const Setting s = {"", static_cast<t_float>(p), static_cast<t_float>(d)};
                Load l = load(s, k.kind);
                const double a = round_ns(l, search);
                const double b = round_ns(l, fullscan::float_method);
                char at[96];
                std::snprintf(at, sizeof at, "plimit %d dlimit %d %s (%.1f ns, scan %.1f ns)", p, d, k.name, a,
                              b);
                if (a / b > worst_ratio) {
                    worst_ratio = a / b;
                    worst_ratio_at = at;
                }
                if (a > worst_ns) {
                    worst_ns = a;
                    worst_ns_at = at;
                }
                slower += a > b;
            }
    std::printf("sweep of %d settings x %zu kinds of intervals:\n", kRows * kColumns,
                sizeof kKinds / sizeof kKinds[0]);
    std::printf("  highest ratio search/scan: %.4f at %s\n", worst_ratio, worst_ratio_at.c_str());
    std::printf("  slowest search: %s\n", worst_ns_at.c_str());
    std::printf("  settings and kinds where the search is slower than the scan: %d\n", slower);
    return slower == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--sweep") == 0)
            return sweep();
    for (const Setting &s : kSettings)
        for (const KindName &k : kKinds) {
            const std::string tail = std::string("/") + s.name + "/" + k.name;
            benchmark::RegisterBenchmark(("search" + tail).c_str(), run, s, k.kind, search);
            benchmark::RegisterBenchmark(("fullscan" + tail).c_str(), run, s, k.kind, fullscan::float_method);
        }
    benchmark::RegisterBenchmark("bpm/creation", BM_Message, "metrafit 120 1", bpm, 90, 120, 4);
    benchmark::RegisterBenchmark("bpm/widest", BM_Message, "metrafit 120 18", bpm, 90, 120, 0);
    benchmark::RegisterBenchmark("plimit/creation-1-2", BM_Message, "metrafit 120 1", plimit, 1, 2, 4);
    benchmark::RegisterBenchmark("plimit/widest-17-18", BM_Message, "metrafit 120 18", plimit, 17, 18, 0);
    benchmark::RegisterBenchmark("plimit/same-rows", BM_Message, "metrafit 120 18", plimit, 17.5f, 18, 0);
    benchmark::RegisterBenchmark("dlimit/creation-4-5", BM_Message, "metrafit 120 1", dlimit, 4, 5, 4);
    benchmark::RegisterBenchmark("dlimit/widest-0-1", BM_Message, "metrafit 120 18", dlimit, 0, 1, 0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
