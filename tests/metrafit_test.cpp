// metrafit on the recording host: the record after creation and settings,
// the grid tables, and the scenarios shared with the real host.
#include "metrafit.cpp"

#include "recording_host.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every call starts from a restarted host. The cast from the object pointer holds only while x_obj
// is the first member of t_metrafit.
t_metrafit *make(const std::string &args = "") {
    rhost::restart();
    return reinterpret_cast<t_metrafit *>(rhost::create("metrafit" + (args.empty() ? "" : " " + args)));
}

struct Creation {
    const char *args;
    t_float bpm, plimit;
};

TEST(metrafit_creation, TempoAndPrimeLimitFromTheArguments) {
    // A tempo that is zero, negative or NaN falls back to 120, and the prime limit is held within
    // 1 to 18 with fractions kept.
    const Creation cases[] = {
        {"", 120, 1},        {"90 3", 90, 3},      {"-5 40", 120, 18},
        {"0 0.5", 120, 1},   {"60 2.5", 60, 2.5f}, {"nan nan", 120, 1},
        {"inf -inf", rhost::inf(), 1},
    };
    for (const Creation &c : cases) {
        t_metrafit *x = make(c.args);
        // Asserted, not expected, because the lines below read through the pointer.
        ASSERT_NE(nullptr, x) << c.args;
        EXPECT_EQ(c.bpm, x->bpm) << c.args;
        // Milliseconds per quarter: 120 gives 500, and a whole note of 2000. An infinite tempo
        // gives 0 for both, so these equalities hold there as well.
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
    // Each start is 1 or an odd prime times the power of two that brings it above 128 and up to
    // 256: 3 * 64 = 192, 5 * 32 = 160, 61 * 4 = 244.
    const t_float starts[kRows] = {256, 192, 160, 224, 176, 208, 136, 152, 184,
                                   232, 248, 148, 164, 172, 188, 212, 236, 244};
    for (int i = 0; i < kRows; i++) {
        EXPECT_EQ(starts[i], x->dmatrix[i][0]) << "row " << i;
        // Halving a float of this size is exact, so plain equality is right here.
        for (int j = 1; j < kColumns; j++)
            EXPECT_EQ(x->dmatrix[i][j - 1] / 2, x->dmatrix[i][j]);
    }
    EXPECT_EQ(16, x->dmatrix[0][4]);
    EXPECT_EQ(12, x->dmatrix[1][4]);
    EXPECT_EQ(10, x->dmatrix[2][4]);
    EXPECT_EQ(0.75f, x->dmatrix[1][8]);
    EXPECT_EQ(244.0f / 256, x->dmatrix[17][8]);
}

// An entry is the whole note divided by the division, times the step counted from 1: 2000 / 16 * 4
// = 500 at [0][4][3], and 2000 / 1 * 64 = 128000 at [0][8][63].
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
    // A refused tempo goes back to 120, not to the 60 set before, and the grid must follow.
    rhost::send(&x->x_obj, "bpm -3");
    EXPECT_EQ(120, x->bpm);
    EXPECT_EQ(500, x->tmatrix[0][4][3]);
}

TEST(metrafit_settings, AreLimitedSilently) {
    struct Case {
        const char *message;
        // A member pointer lets one table check a different field in each row.
        t_float t_metrafit::*field;
        t_float expected;
    };
    // NaN ends at the lower limit for plimit, dlimit and mode, but win goes back to 10 for NaN as
    // for zero and below.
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
        // Drops what creation recorded, so that the events checked below can only come from the
        // message.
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
        // Prime limit 3 admits rows 0 to 2 and the default dlimit of 4 starts at column 4; the
        // loops below walk the same part of the grid.
        t_metrafit *x = make("120 3");
        rhost::send(&x->x_obj, win);
        for (t_float f : {130.0f, 310.0f, 590.0f, 777.0f}) {
            rhost::send(&x->x_obj, gensym("float"), 1, rhost::atoms(std::to_string(f)).data());
            t_float best = x->besttime;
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
    // 500 lies exactly on the grid, so the similarity is 1. It also leaves an answer behind, which
    // the search without candidate must not replace.
    rhost::send(&x->x_obj, "500");
    EXPECT_EQ(1, x->bestsim);
    rhost::send(&x->x_obj, "mode 0.5");
    rhost::send(&x->x_obj, "130");
    EXPECT_EQ(0, x->bestsim);
    EXPECT_EQ(500, x->besttime);
    // the working fields hold the last candidate examined: row 0, column 8, step 64
    EXPECT_EQ(-1, x->sim_sign);
    // With the default window of 10 this is 1 / (127870 / 10 + 1) = 1 / 12788.
    EXPECT_EQ(1 / (std::fabs(130.0f - 128000.0f) / 10 + 1), x->simile);
}

// Any message with any value, in any order: the object stays whole and
// every answer is a time of its own grid (or the previous answer).
TEST(metrafit_robustness, NastyValuesInAnyOrder) {
    const t_float nasty[] = {0, -0.0f, 1, -1, 0.5f, 2.5f, 7.9f, 18, 25, 120, 500, 1e-38f,
                             1e30f, -1e30f, 3.4e38f, rhost::inf(), -rhost::inf(), rhost::nan()};
    const char *selectors[] = {"float", "bang", "bpm", "plimit", "dlimit", "mode", "win"};
    t_metrafit *x = make();
    // A fixed seed gives the same sequence on every run, so a failure can be repeated.
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        // Uses the upper bits, as the low bits of such a generator repeat after short periods.
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 3000; round++) {
        t_atom a;
        SETFLOAT(&a, nasty[next(sizeof nasty / sizeof nasty[0])]);
        // The 7 is the number of selectors and must change with that list.
        rhost::send(&x->x_obj, gensym(selectors[next(7)]), 1, &a);
        // NaN fails every comparison, so these limits also catch a NaN that got into a setting.
        ASSERT_GE(x->plimit, 1);
        ASSERT_LE(x->plimit, 18);
        ASSERT_GE(x->dlimit, 0);
        ASSERT_LE(x->dlimit, 8);
        ASSERT_TRUE(x->mode >= 0 && x->mode <= 2);
        ASSERT_GT(x->sim_win, 0);
        // Zero means that no search has found an answer yet, so there is nothing to check.
        if (x->bestnum != 0) {
            ASSERT_GE(x->bestnum, 1);
            ASSERT_LE(x->bestnum, 64);
            ASSERT_TRUE(x->bestsign == 1 || x->bestsign == -1);
        }
        rhost::clear();
    }
}

}  // namespace

// The class must be provided before any test creates it, and the scenarios registered before
// RUN_ALL_TESTS, which runs only tests known by then.
int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    rhost::provide("metrafit", metrafit_setup);
    scenario::register_class("metrafit");
    scenario::register_unflushed("metrafit_subnormal.scn");
    return RUN_ALL_TESTS();
}
