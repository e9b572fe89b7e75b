// quirnel_barclock on the recording host: the record after creation, the
// settings and each kind of note, the guards that keep a note's work
// bounded, and the scenarios shared with the real host.
#include "quirnel_barclock.cpp"

#include "recording_host.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bc = t_quirnel_barclock;

// A fresh host with the class loaded and its banner out of the way, so
// that the events start with what the creation itself printed.
Bc *make(const std::string &args = "") {
    rhost::restart();
    rhost::create("quirnel_barclock");
    rhost::clear();
    return reinterpret_cast<Bc *>(
        rhost::create("quirnel_barclock" + (args.empty() ? "" : " " + args)));
}

// A note with exact float values (an onset computed by the test, say).
void note(Bc *x, t_float32 pitch, t_float32 length, t_float32 onset) {
    t_atom a[5];
    SETFLOAT(&a[0], pitch);
    SETFLOAT(&a[1], 0);
    SETFLOAT(&a[2], length);
    SETFLOAT(&a[3], 100);
    SETFLOAT(&a[4], onset);
    rhost::send(&x->x_obj, gensym("note"), 5, a);
}

size_t count(rhost::Kind kind) {
    size_t n = 0;
    for (const rhost::Event &e : rhost::events())
        n += e.kind == kind;
    return n;
}

std::vector<uint8_t> bytes(const Bc *x) {
    const auto *p = reinterpret_cast<const uint8_t *>(x);
    return std::vector<uint8_t>(p, p + sizeof *x);
}

TEST(quirnel_barclock_creation, ArgumentsDefaultsAndFallbacks) {
    struct Case {
        const char *args;
        t_float32 bpm, qtime, divtime, numer, denom, bardiv, barlen;
        size_t errors;
    };
    const Case cases[] = {
        {"", 120, 500, 125, 4, 4, 16, 16, 0},
        {"60", 60, 1000, 250, 4, 4, 16, 16, 0},
        {"60 3", 60, 1000, 250, 3, 4, 16, 12, 0},
        // a beat is a note of the denominator's value: 500 ms per eighth
        {"120 6 8", 120, 500, 250, 6, 8, 16, 12, 0},
        {"120 6 8 16", 120, 500, 250, 6, 8, 16, 12, 0},
        {"120 3 8 32", 120, 500, 125, 3, 8, 32, 12, 0},
        {"60 7.9 8 16 99", 60, 1000, 500, 7.9f, 8, 16, 15.8f, 0},
        // settings that could not time a note fall back, with one line each
        {"0", 120, 500, 125, 4, 4, 16, 16, 1},
        {"-5 3", 120, 500, 125, 3, 4, 16, 12, 1},
        {"nan", 120, 500, 125, 4, 4, 16, 16, 1},
        {"inf", 120, 500, 125, 4, 4, 16, 16, 1},
        {"1e-40", 120, 500, 125, 4, 4, 16, 16, 1},   // subnormal: reads as 0, as in Pd
        {"fast 3", 120, 500, 125, 3, 4, 16, 12, 1},
        {"120 0", 120, 500, 125, 4, 4, 16, 16, 1},
        {"120 1 64", 120, 500, 125, 4, 4, 16, 16, 1},
        {"120 -3 -4", 120, 500, 125, 4, 4, 16, 16, 1},
        {"120 4 x", 120, 500, 125, 4, 4, 16, 16, 1},
        {"120 4 4 inf", 120, 500, 125, 4, 4, 16, 16, 1},
        {"120 4 4 nan", 120, 500, 125, 4, 4, 16, 16, 1},
        {"0 0", 120, 500, 125, 4, 4, 16, 16, 2},
    };
    for (const Case &c : cases) {
        Bc *x = make(c.args);
        ASSERT_NE(nullptr, x) << c.args;
        EXPECT_EQ(c.bpm, x->bpm) << c.args;
        EXPECT_EQ(c.qtime, x->qtime) << c.args;
        EXPECT_EQ(c.divtime, x->divtime) << c.args;
        EXPECT_EQ(c.numer, x->numer) << c.args;
        EXPECT_EQ(c.denom, x->denom) << c.args;
        EXPECT_EQ(c.bardiv, x->bardiv) << c.args;
        EXPECT_EQ(c.barlen, x->barlen) << c.args;
        EXPECT_EQ(1, x->nbars) << c.args;
        EXPECT_EQ(0, x->allcount + x->barcount + x->previot + x->notedur) << c.args;
        EXPECT_EQ(0, x->debug) << c.args;
        for (const t_atom &a : x->outlist) {
            EXPECT_EQ(A_FLOAT, a.a_type) << c.args;
            EXPECT_EQ(0, a.a_w.w_float) << c.args;
        }
        EXPECT_EQ(c.errors, count(rhost::Kind::Error)) << c.args;
        EXPECT_EQ(c.errors, rhost::events().size()) << c.args << ": nothing else is printed";
    }
}

TEST(quirnel_barclock_creation, ADivisionTooShortForAFloatFallsBackTo44) {
    // the fastest tempo a float holds, with as many divisions: a division
    // would last less than the smallest float
    Bc *x = make("3e+38 4 4 3e+38");
    EXPECT_EQ(3e38f, x->bpm);
    EXPECT_EQ(16, x->bardiv);
    EXPECT_EQ(x->qtime / 4, x->divtime);
    EXPECT_GT(x->divtime, 0);
    EXPECT_EQ(1u, count(rhost::Kind::Error));
}

// Messages that must leave the record exactly as it was.
TEST(quirnel_barclock_messages, RefusedAndIgnoredMessagesChangeNothing) {
    struct Case {
        const char *message;
        size_t errors;
    };
    const Case cases[] = {
        {"bpm 120", 0},   {"bpm 0", 0},        {"bpm -60", 0},   {"bpm", 0},
        {"bpm nan", 0},   {"bpm -inf", 0},     {"bpm inf", 1},   {"bpm 1e-40", 0},
        {"bar", 0},       {"bar 0", 1},        {"bar 1 64", 1},  {"bar nan", 1},
        {"bar 4 4 0", 1}, {"bar 1e30 1e-30", 1}, {"bar x y z", 1},
        {"note", 0},      {"note 1 2 3 4", 0}, {"note 1 2 3 4 5 6", 0},
        {"note 60 0 4 100 nan", 1},
    };
    for (const Case &c : cases) {
        Bc *x = make();
        note(x, 60, 4, 1000);
        note(x, 62, 4, 1500);
        rhost::clear();
        const std::vector<uint8_t> before = bytes(x);
        rhost::send(&x->x_obj, c.message);
        EXPECT_TRUE(before == bytes(x)) << c.message << " changed the record";
        EXPECT_EQ(c.errors, count(rhost::Kind::Error)) << c.message;
        EXPECT_EQ(c.errors, rhost::events().size()) << c.message << " sent or printed more";
    }
}

TEST(quirnel_barclock_messages, ANewTempoRetimesTheLastNoteOnly) {
    Bc *x = make();
    note(x, 60, 4, 1000);
    rhost::clear();
    rhost::send(&x->x_obj, "bpm 60");
    EXPECT_EQ(60, x->bpm);
    EXPECT_EQ(1000, x->qtime);
    EXPECT_EQ(250, x->divtime);
    EXPECT_EQ(1000, x->notedur);
    EXPECT_EQ(1, x->allcount);
    EXPECT_EQ(1, x->nbars);
    EXPECT_EQ(0, x->barcount);
    EXPECT_EQ(std::vector<std::string>{"Tempo = 60.000000 Beats Per-Minute"}, rhost::lines());
    // after "bpm" a beat is a quarter note, whatever the meter
    Bc *y = make("120 6 8 16");
    rhost::send(&y->x_obj, "bpm 60");
    EXPECT_EQ(250, y->divtime);
}

TEST(quirnel_barclock_messages, ABarSetsTheMeterAndRestartsThePlaceButNotTheNumber) {
    struct Case {
        const char *create, *message;
        t_float32 numer, denom, bardiv, barlen, divtime;
        const char *line;
    };
    const Case cases[] = {
        {"", "bar 3", 3, 4, 16, 12, 125, "Bar of 3/4, divisions: 16"},
        {"", "bar 7.9 8", 7.9f, 8, 16, 15.8f, 125, "Bar of 7/8, divisions: 16"},
        {"", "bar 6 8 16 99", 6, 8, 16, 12, 125, "Bar of 6/8, divisions: 16"},
        {"", "bar 5 4 8", 5, 4, 8, 10, 250, "Bar of 5/4, divisions: 8"},
        {"120 6 8 16", "bar 6 8 16", 6, 8, 16, 12, 125, "Bar of 6/8, divisions: 16"},
        {"60", "bar 2 2 32.5", 2, 2, 32.5f, 32.5f, 1000 / (32.5f * 0.25f),
         "Bar of 2/2, divisions: 32"},
    };
    for (const Case &c : cases) {
        Bc *x = make(c.create);
        note(x, 60, 4, 0);
        note(x, 62, 14, x->notedur);                  // follows on: place 4
        note(x, 64, 4, x->start + x->notedur);        // 4 + 14 crosses the bar line
        ASSERT_NE(0, x->barcount) << c.message;
        ASSERT_EQ(2, x->nbars) << c.message;
        const t_float32 notedur = x->notedur;
        rhost::clear();
        rhost::send(&x->x_obj, c.message);
        EXPECT_EQ(c.numer, x->numer) << c.message;
        EXPECT_EQ(c.denom, x->denom) << c.message;
        EXPECT_EQ(c.bardiv, x->bardiv) << c.message;
        EXPECT_EQ(c.barlen, x->barlen) << c.message;
        EXPECT_EQ(c.divtime, x->divtime) << c.message;
        EXPECT_EQ(0, x->barcount) << c.message;
        EXPECT_EQ(2, x->nbars) << c.message;
        EXPECT_EQ(3, x->allcount) << c.message;
        EXPECT_EQ(notedur, x->notedur) << c.message << ": bar does not re-time the last note";
        EXPECT_EQ(std::vector<std::string>{c.line}, rhost::lines()) << c.message;
    }
}

TEST(quirnel_barclock_messages, ResetAndDebug) {
    Bc *x = make();
    note(x, 60, 4, 1000);
    note(x, 62, 4, 1500);
    note(x, 64, 4, 3000);
    const t_float32 start = x->start, notedur = x->notedur, iot = x->iot;
    rhost::send(&x->x_obj, "reset 9");
    EXPECT_EQ(0, x->barcount);
    EXPECT_EQ(0, x->allcount);
    EXPECT_EQ(1, x->nbars);
    EXPECT_EQ(start, x->start);
    EXPECT_EQ(notedur, x->notedur);
    EXPECT_EQ(iot, x->iot);

    struct Case {
        const char *message;
        int debug;
    };
    const Case cases[] = {{"debug 1.7", 1}, {"debug 2", 2},   {"debug -0.5", 0},
                          {"debug -1", -1}, {"debug nan", 0}, {"debug inf", INT_MAX},
                          {"debug -inf", INT_MIN}, {"debug", 0}};
    for (const Case &c : cases) {
        rhost::send(&x->x_obj, "debug 5");
        rhost::send(&x->x_obj, c.message);
        EXPECT_EQ(c.debug, x->debug) << c.message;
    }
}

TEST(quirnel_barclock_notes, TheFirstNoteSendsBarOneThenStartThenItsList) {
    Bc *x = make();
    rhost::send(&x->x_obj, "note 60 7 4 100 1000");
    const std::vector<rhost::Event> &e = rhost::events();
    ASSERT_EQ(3u, e.size());
    EXPECT_EQ(rhost::Kind::Float, e[0].kind);
    EXPECT_EQ(1, e[0].outlet);
    EXPECT_EQ(std::vector<t_float>{1}, e[0].values);
    EXPECT_EQ(rhost::Kind::Post, e[1].kind);
    EXPECT_EQ("start", e[1].text);
    EXPECT_EQ(rhost::Kind::List, e[2].kind);
    EXPECT_EQ(0, e[2].outlet);
    EXPECT_EQ((std::vector<t_float>{0, 60, 4, 0, 100}), e[2].values);
    EXPECT_EQ(7, x->rhythm);
    EXPECT_EQ(1000, x->start);
    EXPECT_EQ(1000, x->iot);
    EXPECT_EQ(1000, x->tdiff);
    EXPECT_EQ(500, x->notedur);
    EXPECT_EQ(1, x->allcount);
    EXPECT_EQ(1, x->nbars);
    EXPECT_EQ(0, x->barcount);
}

TEST(quirnel_barclock_notes, TheWorkedExamplesOfEachKindOfNote) {
    Bc *x = make();
    note(x, 60, 4, 1000);
    note(x, 62, 4, 1500);   // follow-on
    EXPECT_EQ(-1, x->outstart);
    EXPECT_EQ(4, x->barcount);
    EXPECT_EQ(2, x->allcount);
    EXPECT_EQ(0, x->tdiff);
    EXPECT_EQ(4, x->polydiff);
    EXPECT_EQ(4, x->polycompare);
    EXPECT_EQ(1000, x->prevstart);
    EXPECT_EQ(500, x->prevdurt);
    EXPECT_EQ(1000, x->previot);

    note(x, 64, 4, 1501);   // chord: nothing counts
    EXPECT_EQ(-2, x->outstart);
    EXPECT_EQ(-499, x->tdiff);
    EXPECT_EQ(4, x->barcount);
    EXPECT_EQ(2, x->allcount);
    EXPECT_EQ(1, x->nbars);

    // a rest of four divisions: 375, 250, 125, 0 taken off, ndurs 5
    Bc *y = make();
    note(y, 60, 4, 1000);
    note(y, 62, 4, 2000);
    EXPECT_EQ(5, y->ndurs);
    EXPECT_EQ(0, y->tdiff);
    EXPECT_EQ(6, y->allcount);
    EXPECT_EQ(5, y->barcount);
    EXPECT_EQ(5, y->outstart);

    // 2 ms after the end: one division taken off leaves -123
    Bc *z = make();
    note(z, 60, 4, 0);
    note(z, 62, 4, 502);
    EXPECT_EQ(2, z->ndurs);
    EXPECT_EQ(-123, z->tdiff);
    EXPECT_EQ(2, z->barcount);

    // place 12, a rest of exactly twenty divisions: bars 2 and 3
    Bc *w = make();
    note(w, 60, 4, 0);
    note(w, 62, 4, 500);
    note(w, 64, 4, 1000);
    note(w, 65, 4, 1500);
    rhost::clear();
    note(w, 67, 4, 2000 + 20 * 125);
    EXPECT_EQ(21, w->ndurs);
    EXPECT_EQ(0, w->tdiff);
    EXPECT_EQ(1, w->barcount);
    EXPECT_EQ(3, w->nbars);
    EXPECT_EQ(4 + 21, w->allcount);
    EXPECT_EQ((std::vector<t_float>{2, 3}), rhost::on(1));
}

TEST(quirnel_barclock_notes, AFollowOnNoteWithANegativeLengthKeepsTheSignOfTheCount) {
    // a length of -4 reaches back 4 divisions: place 4 - 4 - 4 = -4
    Bc *x = make();
    note(x, 60, 4, 0);
    note(x, 62, -4, 500);
    EXPECT_EQ(4, x->barcount);
    note(x, 64, -4, 0);   // 500 - 500: straight on from the end of the note before
    EXPECT_EQ(-1, x->outstart);
    EXPECT_EQ(0, x->barcount);
    note(x, 65, 4, -500);
    EXPECT_EQ(-1, x->outstart);
    EXPECT_EQ(-4, x->barcount);
}

// Counts and settings are truncated like a cast, but saturate at the ends
// of the int range instead of reaching an undefined conversion.
TEST(quirnel_barclock_guards, TruncationSaturates) {
    const struct {
        t_float32 f;
        int i;
    } cases[] = {
        {1.7f, 1},        {-1.7f, -1},           {-0.5f, 0},
        {2147483520.0f, 2147483520},             {2147483648.0f, INT_MAX},
        {-2147483648.0f, INT_MIN},               {1e30f, INT_MAX},
        {-1e30f, INT_MIN}, {rhost::inf(), INT_MAX}, {-rhost::inf(), INT_MIN},
        {rhost::nan(), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.i, toint(c.f)) << c.f;
}

// A number from the host is read as Pd reads it, in Pd64 too: rounded to
// 32 bits, beyond the 32-bit range infinite, below it 0 with its sign. In
// Pd the host's float is taken as it is (its subnormals are read as 0 by
// the methods, which the subnormal scenarios hold).
TEST(quirnel_barclock_guards, NumbersComeInAsPdReadsThem) {
    const float inf = rhost::inf();
    const struct {
        double pd64;     // what Pd64 may send
        float pd;        // what Pd reads for the same text
    } cases[] = {
        {0.1, 0.1f},
        {16777217.0, 16777216.0f},
        {-16777219.0, -16777220.0f},
        {1e39, inf},
        {-1e39, -inf},
        {1.7976931348623157e308, inf},
        {3.40282356e38, FLT_MAX},            // rounds down to the largest float
        {3.4028235677973366e38, inf},        // half a step past it: infinity
        {-3.40282356e38, -FLT_MAX},
        {1e-39, 0.0f},
        {-1e-39, -0.0f},
        {4.9e-324, 0.0f},
        {1.1754943508222875e-38, FLT_MIN},
    };
    for (const auto &c : cases) {
        if (sizeof(t_float) == sizeof(float) && !(std::fabs(c.pd64) >= FLT_MIN && std::fabs(c.pd64) <= FLT_MAX))
            continue;   // Pd itself has made such a number infinite or 0 before we see it
        const t_float32 got = quirnel::in(static_cast<t_float>(c.pd64));
        EXPECT_EQ(c.pd, got) << c.pd64;
        EXPECT_EQ(std::signbit(c.pd), std::signbit(got)) << c.pd64;
    }
    EXPECT_TRUE(std::isnan(quirnel::in(rhost::nan())));
}

TEST(quirnel_barclock_guards, TheLongestRestThatIsStillCounted) {
    // 65536 divisions of 125 ms after a note of no length
    Bc *x = make();
    note(x, 60, 0, 0);
    rhost::clear();
    note(x, 62, 4, 65536 * 125);
    EXPECT_EQ(0u, count(rhost::Kind::Error));
    EXPECT_EQ(65537, x->ndurs);
    EXPECT_EQ(0, x->tdiff);
    EXPECT_EQ(1 + 65537, x->allcount);
    EXPECT_EQ(4096u, rhost::on(1).size());   // 65537 = 4096 bars of 16 and 1
    EXPECT_EQ(4097, x->nbars);
    EXPECT_EQ(1, x->barcount);
    EXPECT_EQ(1, x->outstart);
}

TEST(quirnel_barclock_guards, ARestPastTheLimitStartsTheCountAgainAndTheNextNoteFollowsOn) {
    Bc *x = make();
    note(x, 60, 4, 0);
    note(x, 62, 4, 500);   // follows on: place 4
    rhost::clear();
    note(x, 64, 4, 1000 + 65536 * 125 + 2);   // 2 ms more than 65536 divisions
    ASSERT_EQ(1u, count(rhost::Kind::Error));
    EXPECT_EQ("error: quirnel_barclock: rest of 8.192e+06 ms too long to count, counting starts again",
              rhost::lines()[0]);
    EXPECT_EQ(0, x->outstart);
    EXPECT_EQ(1, x->allcount);
    EXPECT_EQ(1, x->nbars);
    EXPECT_EQ(0, x->barcount);
    EXPECT_EQ(0, x->ndurs);
    EXPECT_EQ((std::vector<t_float>{1}), rhost::on(1));
    note(x, 65, 4, 1000 + 65536 * 125 + 2 + 500);
    EXPECT_EQ(-1, x->outstart);
    EXPECT_EQ(4, x->barcount);
    EXPECT_EQ(2, x->allcount);
}

TEST(quirnel_barclock_guards, TheLongestRestIn44FromTheEndOfABarStillCounts) {
    // place 15, then 65536 divisions of rest: 4096 whole bars and the one
    // the rest completes, the most bar numbers one note may send
    Bc *x = make();
    note(x, 60, 15, 0);
    note(x, 62, 0, x->notedur);   // follows on: place 15
    ASSERT_EQ(15, x->barcount);
    rhost::clear();
    note(x, 64, 4, x->start + 65536 * 125);
    EXPECT_EQ(0u, count(rhost::Kind::Error));
    EXPECT_EQ(65537, x->ndurs);
    ASSERT_EQ(static_cast<size_t>(kMaxBarsPerMessage), rhost::on(1).size());
    EXPECT_EQ(2, rhost::on(1).front());
    EXPECT_EQ(1 + kMaxBarsPerMessage, rhost::on(1).back());
    EXPECT_EQ(1 + kMaxBarsPerMessage, x->nbars);
    EXPECT_EQ((15 + 65537) % 16, x->barcount);
}

// In bars of one division every division of rest is a bar number: the
// limit on bar numbers comes long before the limit on divisions.
TEST(quirnel_barclock_guards, BarNumbersPastTheLimitAreRefusedBeforeAnyIsSent) {
    struct Case {
        t_float32 divisions;   // of rest after a note of no length
        size_t bars, errors;
    };
    const Case cases[] = {
        {kMaxBarsPerMessage - 1, kMaxBarsPerMessage, 0},   // ndurs is one more than the rest
        {kMaxBarsPerMessage, kMaxBarsPerMessage + 1u, 1},
        {65536, 1, 1},
    };
    for (const Case &c : cases) {
        Bc *x = make();
        rhost::send(&x->x_obj, "bar 1 16 16");
        ASSERT_EQ(1, x->barlen);
        note(x, 60, 0, 0);
        rhost::clear();
        note(x, 62, 4, c.divisions * 125);
        EXPECT_EQ(c.errors, count(rhost::Kind::Error)) << c.divisions;
        if (c.errors == 0) {
            EXPECT_EQ(c.bars, rhost::on(1).size()) << c.divisions;
            EXPECT_EQ(1 + c.bars, x->nbars) << c.divisions;
            EXPECT_EQ(0, x->barcount) << c.divisions;
            continue;
        }
        // one error line first, then the note as the first of a new count
        const std::vector<std::string> lines = rhost::lines();
        ASSERT_EQ(4u, lines.size()) << c.divisions;
        char want[200];
        std::snprintf(want, sizeof want,
                      "error: quirnel_barclock: rest of %g ms crosses more than 4097 bar lines, "
                      "counting starts again",
                      static_cast<double>(c.divisions * 125));
        EXPECT_EQ(want, lines[0]);
        EXPECT_EQ((std::vector<std::string>{"out1: 1", "start", "out0: 0 62 4 0 100"}),
                  std::vector<std::string>(lines.begin() + 1, lines.end()));
        EXPECT_EQ(1, x->nbars);
        EXPECT_EQ(1, x->allcount);
        EXPECT_EQ(0, x->barcount);
        EXPECT_EQ(0, x->ndurs);
        // and the count goes on from there
        note(x, 64, 4, x->start + 500);
        EXPECT_EQ(-1, x->outstart);
        EXPECT_EQ(2, x->nbars);
        EXPECT_EQ(0, x->barcount);
    }
}

TEST(quirnel_barclock_guards, ExtremeTimesAndLengthsStayWithinTheCounts) {
    // 1e12 ms: the distance in divisions is far beyond an int
    Bc *x = make();
    note(x, 60, 4, 0);
    note(x, 62, 4, 1e12f);
    EXPECT_EQ(INT_MAX, x->polycompare);
    EXPECT_EQ(1, x->allcount);
    note(x, 64, 4, -rhost::inf());
    EXPECT_EQ(INT_MIN, x->polycompare);
    EXPECT_EQ(-2, x->outstart);
    note(x, 65, 4, -rhost::inf());   // -inf after -inf: not a number apart
    EXPECT_EQ(0, x->polycompare);
    EXPECT_EQ(0, x->outstart);

    // a note longer than an int can count, followed on exactly at its end:
    // the count saturates at the largest int, 2147483647, and 2147483647
    // remainder 16 is 15
    Bc *y = make();
    note(y, 60, 1e30f, 0);
    note(y, 62, 4, y->notedur);
    EXPECT_EQ(-1, y->outstart);
    EXPECT_EQ(2, y->nbars);
    EXPECT_EQ(15, y->barcount);

    // a length that is not a number: the next note cannot be placed, the
    // one after follows on as usual
    Bc *z = make();
    note(z, 60, rhost::nan(), 0);
    note(z, 62, 4, 500);
    EXPECT_EQ(0, z->outstart);
    note(z, 64, 4, 1000);
    EXPECT_EQ(-1, z->outstart);
    EXPECT_EQ(4, z->barcount);

    // the fastest tempo a float holds: divisions too short to take off a
    // rest, which is then too long to count
    Bc *v = make();
    rhost::send(&v->x_obj, "bpm 3e+38");
    EXPECT_EQ(3e38f, v->bpm);
    EXPECT_GT(v->divtime, 0);
    note(v, 60, 4, 0);
    rhost::clear();
    note(v, 62, 4, 1000);
    EXPECT_EQ(1u, count(rhost::Kind::Error));
    EXPECT_EQ(1, v->allcount);
    // and at that tempo a bar of 3e38 divisions would last no time at all
    rhost::clear();
    rhost::send(&v->x_obj, "bar 4 4 3e+38");
    EXPECT_EQ(1u, count(rhost::Kind::Error));
    EXPECT_EQ(16, v->bardiv);
}

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    rhost::provide("quirnel_barclock", quirnel_barclock_setup);
    scenario::register_class("quirnel_barclock");
    scenario::register_unflushed("quirnel_barclock_subnormal.scn");
    return RUN_ALL_TESTS();
}
