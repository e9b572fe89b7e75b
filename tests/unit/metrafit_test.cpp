// metrafit on the recording host: the record after creation and settings,
// the grid tables, the quick search held against the full scan, and the
// scenarios shared with the real host.
//
// The comparison with the full scan runs on 10^5 inputs in the normal test
// run. The long comparison, on ten million (a few minutes):
//
//   build/linux/tests/unit/metrafit_test --gtest_filter='metrafit_fullscan.*' --fullscan-inputs=10000000
//
// It prints how many inputs it compared and every difference it found;
// --fullscan-seed=N draws other inputs.
#include "metrafit_fullscan.h"

#include "recording_host.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

t_metrafit *make(const std::string &args = "") {
    rhost::restart();
    return reinterpret_cast<t_metrafit *>(rhost::create("metrafit" + (args.empty() ? "" : " " + args)));
}

struct Creation {
    const char *args;
    t_float32 bpm, plimit;
};

TEST(metrafit_creation, TempoAndPrimeLimitFromTheArguments) {
    const Creation cases[] = {
        {"", 120, 1},        {"90 3", 90, 3},      {"-5 40", 120, 18},
        {"0 0.5", 120, 1},   {"60 2.5", 60, 2.5f}, {"nan nan", 120, 1},
        {"inf -inf", rhost::inf(), 1},
    };
    for (const Creation &c : cases) {
        t_metrafit *x = make(c.args);
        ASSERT_NE(nullptr, x) << c.args;
        EXPECT_EQ(c.bpm, x->bpm) << c.args;
        EXPECT_EQ(60000 / c.bpm, x->qtime) << c.args;
        EXPECT_EQ(x->qtime * 4, x->wtime) << c.args;
        EXPECT_EQ(c.plimit, x->plimit) << c.args;
        EXPECT_EQ(4, x->dlimit) << c.args;
        EXPECT_EQ(0, x->mode) << c.args;
        EXPECT_EQ(10, x->sim_win) << c.args;
        EXPECT_EQ(0, x->besttime + x->bestdiv + x->bestnum + x->bestsign) << c.args;
    }
}

TEST(metrafit_creation, DivisionTable) {
    t_metrafit *x = make();
    const t_float32 starts[kRows] = {256, 192, 160, 224, 176, 208, 136, 152, 184,
                                   232, 248, 148, 164, 172, 188, 212, 236, 244};
    for (int i = 0; i < kRows; i++) {
        EXPECT_EQ(starts[i], x->dmatrix[i][0]) << "row " << i;
        for (int j = 1; j < kColumns; j++)
            EXPECT_EQ(x->dmatrix[i][j - 1] / 2, x->dmatrix[i][j]);
    }
    EXPECT_EQ(16, x->dmatrix[0][4]);
    EXPECT_EQ(12, x->dmatrix[1][4]);
    EXPECT_EQ(10, x->dmatrix[2][4]);
    EXPECT_EQ(0.75f, x->dmatrix[1][8]);
    EXPECT_EQ(244.0f / 256, x->dmatrix[17][8]);
}

TEST(metrafit_creation, TimeGridAndItsRebuildOnANewTempo) {
    t_metrafit *x = make();
    EXPECT_EQ(125, x->tmatrix[0][4][0]);
    EXPECT_EQ(500, x->tmatrix[0][4][3]);
    EXPECT_EQ(500, x->tmatrix[1][4][2]);
    EXPECT_EQ(2000.0f / 12, x->tmatrix[1][4][0]);
    EXPECT_EQ(128000, x->tmatrix[0][8][63]);
    rhost::send(&x->x_obj, "bpm 60");
    EXPECT_EQ(60, x->bpm);
    EXPECT_EQ(4000, x->wtime);
    EXPECT_EQ(1000, x->tmatrix[0][4][3]);
    EXPECT_EQ(1000, x->tmatrix[1][4][2]);
    EXPECT_EQ(16, x->dmatrix[0][4]);   // the divisions do not depend on the tempo
    rhost::send(&x->x_obj, "bpm -3");
    EXPECT_EQ(120, x->bpm);
    EXPECT_EQ(500, x->tmatrix[0][4][3]);
}

TEST(metrafit_settings, AreLimitedSilently) {
    struct Case {
        const char *message;
        t_float32 t_metrafit::*field;
        t_float32 expected;
    };
    const Case cases[] = {
        {"plimit 0.5", &t_metrafit::plimit, 1},   {"plimit 25", &t_metrafit::plimit, 18},
        {"plimit 2.5", &t_metrafit::plimit, 2.5f}, {"plimit", &t_metrafit::plimit, 1},
        {"plimit nan", &t_metrafit::plimit, 1},   {"plimit inf", &t_metrafit::plimit, 18},
        {"dlimit 9", &t_metrafit::dlimit, 8},     {"dlimit -1", &t_metrafit::dlimit, 0},
        {"dlimit 7.9", &t_metrafit::dlimit, 7.9f}, {"dlimit nan", &t_metrafit::dlimit, 0},
        {"dlimit -inf", &t_metrafit::dlimit, 0},  {"mode 3", &t_metrafit::mode, 2},
        {"mode 0.5", &t_metrafit::mode, 0.5f},    {"mode -1", &t_metrafit::mode, 0},
        {"mode nan", &t_metrafit::mode, 0},       {"win 0", &t_metrafit::sim_win, 10},
        {"win -3", &t_metrafit::sim_win, 10},     {"win 25", &t_metrafit::sim_win, 25},
        {"win nan", &t_metrafit::sim_win, 10},
    };
    for (const Case &c : cases) {
        t_metrafit *x = make();
        rhost::clear();
        rhost::send(&x->x_obj, c.message);
        EXPECT_EQ(c.expected, x->*c.field) << c.message;
        EXPECT_TRUE(rhost::events().empty()) << c.message << " sent or printed something";
    }
}

// The nearest time wins whatever the window: the window only scales the
// similarity, which is never sent.
TEST(metrafit_search, TheWindowDoesNotChangeTheNearestTime) {
    for (const char *win : {"win 0.01", "win 10", "win 1000"}) {
        t_metrafit *x = make("120 3");
        rhost::send(&x->x_obj, win);
        for (t_float32 f : {130.0f, 310.0f, 590.0f, 777.0f}) {
            rhost::send(&x->x_obj, gensym("float"), 1, rhost::atoms(std::to_string(f)).data());
            t_float32 best = x->besttime;
            for (int i = 0; i < 3; i++)
                for (int j = 4; j < kColumns; j++)
                    for (int k = 0; k < kSteps; k++)
                        EXPECT_LE(std::fabs(f - best), std::fabs(f - x->tmatrix[i][j][k]))
                            << win << " at " << f;
        }
    }
}

TEST(metrafit_search, ASearchWithoutCandidateLeavesTheSimilarityAtZero) {
    t_metrafit *x = make();
    rhost::send(&x->x_obj, "500");
    EXPECT_EQ(1, x->bestsim);
    rhost::send(&x->x_obj, "mode 0.5");
    rhost::send(&x->x_obj, "130");
    EXPECT_EQ(0, x->bestsim);
    EXPECT_EQ(500, x->besttime);
    // the working fields hold the last candidate examined: row 0, column 8, step 64
    EXPECT_EQ(-1, x->sim_sign);
    EXPECT_EQ(1 / (std::fabs(130.0f - 128000.0f) / 10 + 1), x->simile);
}

// Any message with any value, in any order: the object stays whole and
// every answer is a time of its own grid (or the previous answer).
TEST(metrafit_robustness, NastyValuesInAnyOrder) {
    const t_float32 nasty[] = {0, -0.0f, 1, -1, 0.5f, 2.5f, 7.9f, 18, 25, 120, 500, 1e-38f,
                             1e30f, -1e30f, 3.4e38f, rhost::inf(), -rhost::inf(), rhost::nan()};
    const char *selectors[] = {"float", "bang", "bpm", "plimit", "dlimit", "mode", "win"};
    t_metrafit *x = make();
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 3000; round++) {
        t_atom a;
        SETFLOAT(&a, nasty[next(sizeof nasty / sizeof nasty[0])]);
        rhost::send(&x->x_obj, gensym(selectors[next(7)]), 1, &a);
        ASSERT_GE(x->plimit, 1);
        ASSERT_LE(x->plimit, 18);
        ASSERT_GE(x->dlimit, 0);
        ASSERT_LE(x->dlimit, 8);
        ASSERT_TRUE(x->mode >= 0 && x->mode <= 2);
        ASSERT_GT(x->sim_win, 0);
        if (x->bestnum != 0) {
            ASSERT_GE(x->bestnum, 1);
            ASSERT_LE(x->bestnum, 64);
            ASSERT_TRUE(x->bestsign == 1 || x->bestsign == -1);
        }
        rhost::clear();
    }
}

// ---- the quick search against the full scan ----

long fullscan_inputs = 100000;       // --fullscan-inputs=N
unsigned long fullscan_seed = 20261224;   // --fullscan-seed=N

// Pd may run with subnormal floats flushed to zero (results) and read as
// zero (operands); the search must agree with the scan either way, also when
// the tables were built in the other mode.
class FloatMode {
public:
    explicit FloatMode(bool flush) : saved_(rhost::flushes_subnormals()) {
        rhost::use_host_float_mode(flush);
    }
    ~FloatMode() { rhost::use_host_float_mode(saved_); }
    FloatMode(const FloatMode &) = delete;
    FloatMode &operator=(const FloatMode &) = delete;

private:
    bool saved_;
};

bool same_bits(t_float32 a, t_float32 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same(const fullscan::Answer &a, const fullscan::Answer &b) {
    return same_bits(a.bestsim, b.bestsim) && same_bits(a.besttime, b.besttime) &&
           same_bits(a.bestdiv, b.bestdiv) && same_bits(a.bestnum, b.bestnum) &&
           same_bits(a.bestsign, b.bestsign) && same_bits(a.sim_sign, b.sim_sign) &&
           same_bits(a.simile, b.simile);
}

std::string hex(t_float32 f) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(f));
    return text;
}

std::string show(const fullscan::Answer &a) {
    char text[256];
    std::snprintf(text, sizeof text, "sim %a time %a div %g num %g sign %g | last %g %a",
                  static_cast<double>(a.bestsim), static_cast<double>(a.besttime),
                  static_cast<double>(a.bestdiv), static_cast<double>(a.bestnum),
                  static_cast<double>(a.bestsign), static_cast<double>(a.sim_sign),
                  static_cast<double>(a.simile));
    return text;
}

// Seeded inputs, the same on every machine: the generator's bits are made
// into floats here, not by the library's distributions.
class Draw {
public:
    explicit Draw(uint32_t seed) : rng_(seed) {}
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
    t_float32 unit() { return static_cast<t_float32>(rng_() >> 8) * 0x1p-24f; }
    template <typename T, size_t N> T pick(const T (&a)[N]) { return a[below(N)]; }
    t_float32 bits() {
        uint32_t b = static_cast<uint32_t>(rng_());
        t_float32 f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    }

private:
    std::mt19937 rng_;
};

t_float32 ulps(t_float32 t, int n) {
    for (; n > 0; n--)
        t = std::nextafter(t, rhost::inf());
    for (; n < 0; n++)
        t = std::nextafter(t, -rhost::inf());
    return t;
}

// A grid time that the limits allow.
t_float32 allowed_time(const t_metrafit &x, Draw &d) {
    const int rows = rows_below(x.plimit);
    const int first = static_cast<int>(x.dlimit);
    return x.tmatrix[d.below(rows)][first + d.below(kColumns - first)][d.below(kSteps)];
}

// Intervals where the answer is hard to get right: on grid times, a few
// units in the last place off them, halfway between two (of the sorted
// table, so neighbours), a little off, anywhere, at any magnitude, and the
// values that are not ordinary numbers.
t_float32 interval(const t_metrafit &x, Draw &d) {
    const t_float32 odd[] = {0, -0.0f, 1e-45f, -1e-45f, 1e-40f, -1e-40f, FLT_MIN, -FLT_MIN,
                           FLT_MAX, -FLT_MAX, rhost::inf(), -rhost::inf(), rhost::nan()};
    const int n = x.ntimes;
    switch (d.below(9)) {
    case 0:
        return allowed_time(x, d);
    case 1:
        return ulps(allowed_time(x, d), static_cast<int>(d.below(9)) - 4);
    case 2:
        return allowed_time(x, d) + (d.unit() - 0.5f) * 10;
    case 3: {
        const int q = static_cast<int>(d.below(static_cast<uint32_t>(n)));
        const int r = q + 1 < n ? q + 1 : q;
        return ulps(x.times[q] / 2 + x.times[r] / 2, static_cast<int>(d.below(5)) - 2);
    }
    case 4:
        return (allowed_time(x, d) + allowed_time(x, d)) / 2;
    case 5:
        return d.unit() * 4000 - 100;
    case 6:
        return d.unit() * allowed_time(x, d) * 1.25f;
    case 7:
        return d.bits();
    default:
        return d.pick(odd);
    }
}

struct Settings {
    t_float32 bpm, plimit, dlimit, mode, win;
};

Settings settings(Draw &d) {
    const t_float32 bpm[] = {120, 120, 60, 90, 133.7f, 200, 37, 1e-3f, 1e-20f, 1e-33f, 5e-34f,
                           1e-40f, 1e30f, FLT_MAX, rhost::inf(), 0};
    const t_float32 mode[] = {0, 0, 0, 1, 1, 2, 2, 0.5f, 1.5f, -0.0f, 1e-40f};
    const t_float32 win[] = {10,    10,    10,    0.01f, 1,     25,     1000,    1e4f,
                           1e6f,  1e8f,  1e10f, 1e12f, 1e20f, 1e30f,  FLT_MAX, rhost::inf(),
                           1e-3f, 1e-30f, 1e-40f, 1e-45f};
    const t_float32 odd_limit[] = {0.5f, 1.5f, 2.5f, 17.01f, 25, 7.9f, -1, rhost::nan(), rhost::inf()};
    Settings s;
    s.bpm = d.below(4) == 0 ? d.pick(bpm) : 30 + d.unit() * 200;
    s.plimit = d.below(4) == 0 ? d.pick(odd_limit) : static_cast<t_float32>(1 + d.below(18));
    s.dlimit = d.below(4) == 0 ? d.pick(odd_limit) : static_cast<t_float32>(d.below(9));
    s.mode = d.pick(mode);
    s.win = d.below(3) == 0 ? d.pick(win) : 1 + d.unit() * 50;
    return s;
}

void apply(t_metrafit *x, const Settings &s) {
    t_atom a;
    const std::pair<const char *, t_float32> messages[] = {
        {"bpm", s.bpm}, {"plimit", s.plimit}, {"dlimit", s.dlimit}, {"mode", s.mode}, {"win", s.win}};
    for (const auto &m : messages) {
        SETFLOAT(&a, m.second);
        rhost::send(&x->x_obj, gensym(m.first), 1, &a);
    }
}

// Compares the two on `inputs` intervals in rounds of new settings; every
// difference is printed. Returns how many differed.
long compare(long inputs, uint32_t seed) {
    t_metrafit *x = make();
    rhost::record_sends(false);
    Draw d(seed);
    long differences = 0;
    for (long done = 0; done < inputs;) {
        const Settings s = settings(d);
        // the table is built in one float mode and searched in either
        const bool flush_building = d.below(2) == 0;
        const bool flush_searching = d.below(4) == 0 ? !flush_building : flush_building;
        {
            FloatMode mode(flush_building);
            apply(x, s);
        }
        FloatMode mode(flush_searching);
        for (int i = 0; i < 64 && done < inputs; i++, done++) {
            const t_float32 f = interval(*x, d);
            const fullscan::Answer expected = fullscan::search(*x, f);
            metrafit_float(x, f);
            const fullscan::Answer got = fullscan::of(*x);
            if (!same(expected, got)) {
                if (++differences <= 20)
                    ADD_FAILURE() << "bpm " << s.bpm << " plimit " << s.plimit << " dlimit " << s.dlimit
                                  << " mode " << s.mode << " win " << s.win << " flush "
                                  << flush_building << "/" << flush_searching << " input "
                                  << hex(f) << "\n  scan:   "
                                  << show(expected) << "\n  search: " << show(got);
                // go on from the full scan's answer, as the object should have
                x->bestsim = expected.bestsim;
                x->besttime = expected.besttime;
                x->bestdiv = expected.bestdiv;
                x->bestnum = expected.bestnum;
                x->bestsign = expected.bestsign;
            }
        }
    }
    rhost::record_sends(true);
    return differences;
}

TEST(metrafit_fullscan, TheSearchGivesTheFullScansAnswer) {
    const long differences = compare(fullscan_inputs, static_cast<uint32_t>(fullscan_seed));
    std::printf("metrafit: %ld inputs (seed %lu) compared with the full scan, %ld differences\n",
                fullscan_inputs, fullscan_seed, differences);
    EXPECT_EQ(0, differences);
}

// Each way in which many times tie, on one setting each, also with the
// float modes switched: every candidate ties (an infinite or a huge
// window, infinite intervals), some do (a window so wide that neighbouring
// times give the same 32-bit similarity), none has a similarity (an infinite
// window on an infinite grid, an infinite interval on an infinite time, an
// interval that is not a number).
TEST(metrafit_fullscan, TiesOfEveryKind) {
    struct Case {
        const char *settings;
        t_float32 input;
    };
    const Case cases[] = {
        {"win inf", 700},          {"win 1e30", 700},           {"win 1e12", 700},
        {"win 1e10", 3000},        {"win 3e9", 25000},          {"win inf", rhost::inf()},
        {"win 10", rhost::inf()},  {"win 10", -rhost::inf()},   {"win 10", rhost::nan()},
        {"bpm 5e-34", 500},        {"bpm 5e-34", rhost::inf()}, {"bpm inf", 0},
        {"bpm inf", 1e-40f},       {"bpm 1e-33", 1e38f},        {"bpm 1e-33", rhost::inf()},
        {"mode 1", 1e38f},         {"mode 2", -1},              {"win 1e-30", 500},
        {"win 1e-30", 500.00003f},
    };
    for (bool flush : {false, true})
        for (int wide = 0; wide < 2; wide++)
            for (const Case &c : cases) {
                t_metrafit *x = make(wide ? "120 18" : "120 1");
                if (wide)
                    rhost::send(&x->x_obj, "dlimit 0");
                rhost::send(&x->x_obj, c.settings);
                FloatMode mode(flush);
                const fullscan::Answer expected = fullscan::search(*x, c.input);
                metrafit_float(x, c.input);
                EXPECT_TRUE(same(expected, fullscan::of(*x)))
                    << c.settings << " at " << c.input << (flush ? " flushed" : "") << (wide ? " widest" : "")
                    << "\n  scan:   " << show(expected) << "\n  search: " << show(fullscan::of(*x));
            }
}

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--fullscan-inputs=", 18) == 0)
            fullscan_inputs = std::strtol(argv[i] + 18, nullptr, 10);
        else if (std::strncmp(argv[i], "--fullscan-seed=", 16) == 0)
            fullscan_seed = std::strtoul(argv[i] + 16, nullptr, 10);
    rhost::provide("metrafit", metrafit_setup);
    scenario::register_class("metrafit");
    scenario::register_unflushed("metrafit_subnormal.scn");
    return RUN_ALL_TESTS();
}
