// quirnel_counter on the recording host: the record after creation and
// after the worked examples, the layout operations, the bounds that keep
// every message short, and the scenarios shared with the real host.
#include "quirnel_counter.cpp"

#include "recording_host.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

t_quirnel_counter *make(const std::string &args = "") {
    rhost::restart();
    return reinterpret_cast<t_quirnel_counter *>(
        rhost::create("quirnel_counter" + (args.empty() ? "" : " " + args)));
}

void send(t_quirnel_counter *x, const std::string &msg) { rhost::send(&x->x_obj, msg); }

// Events of one kind on one outlet since the last clear.
size_t count_on(int outlet) {
    size_t n = 0;
    for (const rhost::Event &e : rhost::events())
        n += e.outlet == outlet;
    return n;
}

size_t errors() {
    size_t n = 0;
    for (const rhost::Event &e : rhost::events())
        n += e.kind == rhost::Kind::Error;
    return n;
}

// An outlet's number, left to right, by its name in the class's table.
constexpr int outlet(std::string_view name) {
    for (int i = 0; i < kOutletCount; i++)
        if (name == kOutlets[i].name)
            return i;
    return -1;
}

constexpr int kOff = outlet("off"), kDur = outlet("dur"), kBar = outlet("bar"),
              kNumer = outlet("numer"), kDenom = outlet("denom"), kTail = outlet("tail"),
              kNobj = outlet("n_obj"), kDebugger = outlet("debugger");
static_assert(kOff >= 0 && kDur >= 0 && kBar >= 0 && kNumer >= 0 && kDenom >= 0 && kTail >= 0 &&
                  kNobj >= 0 && kDebugger >= 0,
              "outlets the counter has");

std::vector<std::string> outlet_names() {
    std::vector<std::string> names;
    for (const OutletSpec &o : kOutlets)
        names.push_back(o.name);
    return names;
}

// The box's outlets are the table's, each held by its record field: the
// outlet numbers that patches, the scenarios and the tests use are the
// table's places.
TEST(quirnel_counter_creation, OutletsStandInTheTablesOrder) {
    t_quirnel_counter *x = make("4 4");
    const std::vector<t_outlet *> made = rhost::outlets(&x->x_obj);
    ASSERT_EQ(static_cast<size_t>(kOutletCount), made.size());
    for (int i = 0; i < kOutletCount; i++)
        EXPECT_EQ(made[i], x->*kOutlets[i].member) << kOutlets[i].name;
    // the record keeps the order of its design, which is not the box's
    EXPECT_LT(offsetof(t_quirnel_counter, g_obj), offsetof(t_quirnel_counter, tail));
    EXPECT_LT(outlet("tail"), outlet("g_obj"));
}

struct Creation {
    const char *args;
    t_float32 numerator, denominator, barlen, objects, offset;
};

TEST(quirnel_counter_creation, MeterNumbersAndOffsetFromTheArguments) {
    const Creation cases[] = {
        {"", 3, 4, 48, 0, 0},          {"7", 7, 4, 112, 0, 0},
        {"4 4", 4, 4, 64, 0, 0},       {"5 8 100 2.5", 5, 8, 40, 100, 2.5f},
        {"6 8 3 1 900 7", 6, 8, 48, 3, 1},
        // a meter without a bar length of its own keeps the bar of 3/4
        {"4 0", 4, 0, 48, 0, 0},       {"0 4", 0, 4, 48, 0, 0},
        {"-3 4", -3, 4, 48, 0, 0},     {"foo bar 9", 0, 0, 48, 9, 0},
    };
    for (const Creation &c : cases) {
        t_quirnel_counter *x = make(c.args);
        ASSERT_NE(nullptr, x) << c.args;
        EXPECT_EQ(c.numerator, x->numerator) << c.args;
        EXPECT_EQ(c.denominator, x->denominator) << c.args;
        EXPECT_EQ(c.barlen, x->barlen) << c.args;
        EXPECT_EQ(c.barlen, x->barrem) << c.args;
        EXPECT_EQ(c.objects, x->objects) << c.args;
        EXPECT_EQ(c.objects, x->initobjects) << c.args;
        EXPECT_EQ(c.offset, x->offset) << c.args;
        EXPECT_EQ(c.offset, x->initoffset) << c.args;
        EXPECT_EQ(0, x->nextnumer + x->nextdenom) << c.args;
    }
}

TEST(quirnel_counter_layout, TupletNumbersOfDivisions) {
    struct Case {
        t_float32 div, tuplet;
    };
    // halves below 1 are no tuplet number: 12 keeps the 3 that 24 has
    const Case cases[] = {{24, 3}, {48, 3}, {20, 5}, {40, 5}, {14, 7},  {28, 7},  {18, 9},
                          {36, 9}, {100, 25}, {128, 1}, {13, 0}, {15, 0}, {12, 3},  {6, 3},
                          {10, 5}, {3, 0},  {5, 0},  {16, 0}, {8, 0},  {1, 0},   {64, 0},
                          // a quotient within a tenth of a whole number counts, one a
                          // quarter away does not
                          {12.1f, 12.1f / 4}, {20.3f, 20.3f / 4}, {12.5f, 0}};
    t_quirnel_counter *x = make();
    Sink sent = Sink::live(x);
    for (const Case &c : cases) {
        x->groupdiv = c.div;
        x->polyrhythm = 99;
        quirnel_counter_findtuplet(x, Trace::Off, sent);
        EXPECT_EQ(c.tuplet, x->polyrhythm) << "division " << c.div;
    }
    // the trace prints whole parts: under the sanitizers no division may
    // reach an integer conversion out of range
    const t_float32 odd[] = {rhost::nan(), rhost::inf(), -rhost::inf(), 1e30f, -7};
    for (t_float32 f : odd) {
        x->groupdiv = f;
        rhost::clear();
        quirnel_counter_findtuplet(x, Trace::On, sent);
        EXPECT_EQ(7u, rhost::lines().size()) << f;
    }
}

TEST(quirnel_counter_layout, PairsOfABarMessageAndTheirCycle) {
    t_quirnel_counter *x = make();
    Sink sent = Sink::live(x);
    std::vector<t_atom> a = rhost::atoms("4 4 4 16 4 16 2 8 2 8");
    quirnel_counter_setlayout(x, static_cast<int>(a.size()), a.data());
    EXPECT_EQ(4, x->numgroups);
    const t_float32 want[] = {4, 16, 4, 16, 2, 8, 2, 8};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(want[i], atom_getfloat(&x->groups[i])) << i;
    // a shorter layout with a trailing odd atom keeps the atoms past it
    a = rhost::atoms("3 4 4 16 4 16 2 8 5");
    quirnel_counter_setlayout(x, static_cast<int>(a.size()), a.data());
    EXPECT_EQ(3, x->numgroups);
    EXPECT_EQ(2, atom_getfloat(&x->groups[6]));
    EXPECT_EQ(8, atom_getfloat(&x->groups[7]));
    quirnel_counter_firstgroup(x);
    int seen[3] = {};
    for (int i = 0; i < 3; i++) {
        seen[i] = x->nowgroup;
        quirnel_counter_advancegroup(x, Announce::No, sent);
    }
    EXPECT_EQ(0, x->nowgroup);
    EXPECT_EQ(1, seen[1]);
    EXPECT_EQ(2, seen[2]);
    EXPECT_EQ(16, x->grouplen);
}

TEST(quirnel_counter_layout, AtMostSixtyFourPairsAreKept) {
    t_quirnel_counter *x = make();
    std::string text = "4 4";
    for (int i = 0; i < 70; i++)
        text += " " + std::to_string(i + 1) + " 16";
    std::vector<t_atom> a = rhost::atoms(text);
    rhost::clear();
    quirnel_counter_setlayout(x, static_cast<int>(a.size()), a.data());
    EXPECT_EQ(64, x->numgroups);
    EXPECT_EQ(64, atom_getfloat(&x->groups[126]));
    EXPECT_EQ(16, atom_getfloat(&x->groups[127]));
    ASSERT_EQ(1u, rhost::lines().size());
    EXPECT_EQ("error: quirnel_counter: a bar holds at most 64 beam groups, 6 more ignored",
              rhost::lines()[0]);
}

TEST(quirnel_counter_layout, AnEmptyLayoutKeepsItsFirstGroup) {
    t_quirnel_counter *x = make();
    Sink sent = Sink::live(x);
    std::vector<t_atom> a = rhost::atoms("2 4");
    quirnel_counter_setlayout(x, static_cast<int>(a.size()), a.data());
    EXPECT_EQ(0, x->numgroups);
    quirnel_counter_firstgroup(x);
    quirnel_counter_advancegroup(x, Announce::Yes, sent);
    EXPECT_EQ(0, x->nowgroup);
    EXPECT_EQ(16, x->grouprem);
    EXPECT_EQ(4, x->groupnum);
}

TEST(quirnel_counter_layout, GroupAndResetFields) {
    t_quirnel_counter *x = make();
    send(x, "group 5 20");
    EXPECT_EQ(3.2f, x->stepdiv);
    EXPECT_EQ(16, x->grouplen);
    EXPECT_EQ(16, x->grouprem);
    EXPECT_EQ(16, x->rhythm);
    EXPECT_EQ(5, x->polyrhythm);
    EXPECT_EQ(1, x->group_id);
    send(x, "group 5 16");
    EXPECT_EQ(4, x->stepdiv);
    EXPECT_EQ(20, x->grouplen);
    EXPECT_EQ(0, x->polyrhythm);
    send(x, "step 3");
    send(x, "bang");
    send(x, "articulation 4");
    send(x, "reset");
    EXPECT_EQ(0, x->group_id);
    EXPECT_EQ(0, x->allcount);
    EXPECT_EQ(0, x->barcount);
    EXPECT_EQ(16, x->grouprem);
    EXPECT_EQ(3, x->step);                // kept
    EXPECT_EQ(4, x->articulation);        // kept
    EXPECT_EQ(1, x->groupnotes);          // kept
}

TEST(quirnel_counter_setters, HdsqMakesThePositionReachedTheNewOffset) {
    t_quirnel_counter *x = make("4 4");
    for (int i = 0; i < 10; i++)
        send(x, "bang");
    ASSERT_EQ(40, x->allcount);
    const t_float32 before = position(x);
    send(x, "hdsq 0.2");
    EXPECT_EQ(40 * 0.15f, x->offset);
    EXPECT_EQ(0, x->allcount);
    EXPECT_EQ(0.2f, x->allstep);
    EXPECT_EQ(before, position(x));
}

// The worked examples leave the counter where the next onset is measured.
TEST(quirnel_counter_notes, CountsAfterTheWorkedExamples) {
    t_quirnel_counter *x = make("4 4");
    send(x, "0");
    EXPECT_EQ(4, x->barcount);
    EXPECT_EQ(1, x->groupcount);
    EXPECT_EQ(12, x->grouprem);
    EXPECT_EQ(2, x->lastdur);   // t x restlen after a note by onset
    send(x, "4");
    send(x, "8");
    send(x, "12");
    EXPECT_EQ(52, x->barcount);
    EXPECT_EQ(34, x->allcount);
    EXPECT_EQ(7, x->objects);
    EXPECT_EQ(3, x->group_id);
    send(x, "4");
    EXPECT_EQ(20, x->barcount);
    EXPECT_EQ(3, x->gnoterem);   // taken once, when the float came
    EXPECT_EQ(12, x->objects);

    x = make("4 4");
    send(x, "20");
    EXPECT_EQ(0, x->barcount);
    EXPECT_EQ(64, x->barrem);
    EXPECT_EQ(1, x->barlast);

    x = make();
    send(x, "bang");
    EXPECT_EQ(4, x->lastdur);   // t after a step note
    for (int i = 1; i < 12; i++)
        send(x, "bang");
    EXPECT_EQ(0, x->barcount);
    EXPECT_EQ(48, x->barrem);
    EXPECT_EQ(11, x->lastnoteobj);
    EXPECT_EQ(13, x->objects);   // twelve notes and the bar line
}

TEST(quirnel_counter_notes, WholeStepsWithinAHair) {
    EXPECT_EQ(1, wholesteps(0.9999998f));
    EXPECT_EQ(3, wholesteps(2.9999995f));
    EXPECT_EQ(2, wholesteps(2.0000002f));
    EXPECT_EQ(0, wholesteps(-9.5e-7f));
    EXPECT_EQ(2.5f, wholesteps(2.5f));
    EXPECT_EQ(1.0f / 3, wholesteps(1.0f / 3));
    EXPECT_EQ(0.99f, wholesteps(0.99f));
    EXPECT_EQ(1e30f, wholesteps(1e30f));
    EXPECT_EQ(rhost::inf(), wholesteps(rhost::inf()));
    EXPECT_NE(wholesteps(rhost::nan()), wholesteps(rhost::nan()));
}

// Every note and rest message ends within its pass limit, and is refused
// before that when it would send too much: 4096 sixteenths in 4/4 are
// 1024 passes but 1280 objects, one sixteenth more is out of reach.
TEST(quirnel_counter_hazards, LongNotesAndRestsAreRefusedByTheirLimits) {
    struct Case {
        const char *setup, *message;
        const char *refusal;
    };
    const Case cases[] = {
        {"step 4096", "bang", "this note would send 1280 score objects"},
        {"step 4097", "bang", "a note of 4097 steps is too long to place"},
        {"", "rest 4096", "this rest would send 1280 score objects"},
        {"", "rest 4097", "a rest of 4097 steps is too long to place"},
    };
    for (const Case &c : cases) {
        t_quirnel_counter *x = make("4 4");
        send(x, c.setup);
        rhost::clear();
        send(x, c.message);
        ASSERT_EQ(1u, errors()) << c.message;
        EXPECT_NE(std::string::npos, rhost::lines()[0].find(c.refusal)) << rhost::lines()[0];
        EXPECT_EQ(0u, count_on(kNobj));
        EXPECT_EQ(0, x->objects);
    }
}

TEST(quirnel_counter_hazards, RefusedMessagesLeaveTheCountsAlone) {
    const char *messages[] = {"1e+30", "inf", "-inf", "nan", "5000"};
    for (const char *m : messages) {
        t_quirnel_counter *x = make("4 4");
        send(x, "0");
        const t_float32 before[] = {x->barcount, x->barrem, x->groupcount, x->grouprem,
                                  x->allcount, x->objects, x->group_id};
        rhost::clear();
        send(x, m);
        const t_float32 after[] = {x->barcount, x->barrem, x->groupcount, x->grouprem,
                                 x->allcount, x->objects, x->group_id};
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(before[i], after[i]) << m << " field " << i;
        EXPECT_EQ(1u, errors()) << m;
        EXPECT_EQ(2u, rhost::events().size()) << m << ": only the error and the position";
    }
    // a hugely long group still bounds every pass by 32 steps
    t_quirnel_counter *x = make("4 4");
    send(x, "group 1e+09 16");
    send(x, "step 4096");
    rhost::clear();
    send(x, "bang");
    EXPECT_EQ(128u, count_on(kBar));   // every pass of 32 sixteenths fills two bars at once
    EXPECT_EQ(512u + 128u, count_on(kNobj));
    send(x, "step 1e+06");
    rhost::clear();
    send(x, "bang");
    EXPECT_EQ(1u, errors());
}

TEST(quirnel_counter_hazards, GroupsOfNoLengthRefuseNotesAndOthersStayBounded) {
    struct Case {
        const char *group;
        bool refused;
    };
    const Case cases[] = {
        {"group -4 16", true},   {"group 4 -16", true},   {"group -4 -16", true},
        {"group 4 inf", true},   {"group 1e-30 16", true}, {"group inf 16", false},
        {"group 4 1e+30", false}, {"group 1.5 16", false},
    };
    for (const Case &c : cases) {
        t_quirnel_counter *x = make("4 4");
        send(x, c.group);
        send(x, "step 3");
        rhost::clear();
        send(x, "bang");
        send(x, "2");
        EXPECT_EQ(c.refused ? 2u : 0u, errors()) << c.group;
        EXPECT_EQ(c.refused, count_on(kNobj) == 0) << c.group;
        EXPECT_EQ(2u, count_on(kDebugger)) << c.group;
    }
}

size_t traces() {
    size_t n = 0;
    for (const std::string &l : rhost::lines())
        n += l.rfind("ipoly = ", 0) == 0;
    return n / kTupletHalvings;
}

// No message sends more than kMaxScoreObjectsPerMessage score objects or
// prints more than kMaxTupletTracesPerMessage tuplet searches: at a limit
// it is placed in full, one past it is refused whole, with one line and
// the position, and the counter is as before.
TEST(quirnel_counter_limits, AtTheLimitPlacedOnePastRefusedWhole) {
    struct Case {
        const char *layout, *setup, *at, *past;
        size_t objects, searches;   // sent and printed by the message at the limit
        const char *refusal;
    };
    const Case cases[] = {
        // a bar is one group: 256 bars of two pieces and a bar line, then
        // half a bar more
        {"bar 4 4 16 16", "step 4096", "bang", "step 4104", 768, 0,
         "this note would send 769 score objects, more than the 768 one message may send"},
        {"bar 4 4 16 16", "", "rest 4096", "rest 4104", 768, 0,
         "this rest would send 769 score objects, more than the 768 one message may send"},
        // rests up to an onset later in the bar never close it: 383 passes
        // of two rests, the note, its bar line; half a pass more is too much
        {"bar 4 4 16 16", "", "6128", "6136", 768, 0,
         "this onset with its note would send 769 score objects, more than the 768 one "
         "message may send"},
        // groups of three triplet eighths: every pass ends a group and
        // prints a search; 192 of them are 48 bars
        {"bar 4 4 3 12", "step 576", "bang", "step 579", 192 + 48, 192,
         "this note would print 193 tuplet searches, more than the 192 one message may print"},
        // both limits at once: 24 sixteenth triplets fill a bar, three
        // pieces, a bar line and a search a pass
        {"bar 4 4 24 24", "step 4608", "bang", "step 4609", 768, 192,
         "this note would send 769 score objects, more than the 768 one message may send"},
    };
    for (const Case &c : cases) {
        t_quirnel_counter *x = make("4 4");
        send(x, c.layout);
        send(x, c.setup);
        rhost::clear();
        send(x, c.at);
        EXPECT_EQ(0u, errors()) << c.at;
        EXPECT_EQ(c.objects, count_on(kNobj)) << c.at;
        EXPECT_EQ(c.searches, traces()) << c.at;

        x = make("4 4");
        send(x, c.layout);
        const std::string past = c.past;
        const bool twomessages = past.rfind("step", 0) == 0;
        if (twomessages)
            send(x, past);
        t_quirnel_counter before;
        std::memcpy(&before, x, sizeof before);
        rhost::clear();
        send(x, twomessages ? c.at : past);
        before.gnoterem = x->gnoterem;   // taken by every note and rest message
        EXPECT_EQ(0, std::memcmp(&before, x, sizeof before)) << past;
        ASSERT_EQ(2u, rhost::lines().size()) << past;
        EXPECT_EQ("error: quirnel_counter: " + std::string(c.refusal) + "; nothing placed",
                  rhost::lines()[0]);
        EXPECT_EQ(1u, count_on(kDebugger)) << past;
    }
}

// The rehearsal of a long message: a dry sink sends no value and prints no
// tuplet search, yet counts the searches, and the record moves on as the
// message itself moves it.
TEST(quirnel_counter_limits, ARehearsalSendsAndPrintsNothing) {
    t_quirnel_counter *live = make("4 4");
    send(live, "bar 4 4 3 12");
    send(live, "step 24");   // two bars of triplet eighths
    send(live, "bang");
    t_quirnel_counter *x = make("4 4");
    send(x, "bar 4 4 3 12");
    send(x, "step 24");
    x->gnoterem = wholesteps(x->grouprem / x->stepdiv);   // as "bang" takes it
    rhost::clear();
    Sink dry = Sink::dry();
    quirnel_counter_place<kStepNote>(x, x->step, dry);
    EXPECT_EQ(0u, rhost::events().size());
    EXPECT_EQ(8, dry.tuplet_searches());   // one a group
    const size_t from = offsetof(t_quirnel_counter, groups);
    const size_t to = offsetof(t_quirnel_counter, off);   // the outlets are the objects' own
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const char *>(live) + from,
                             reinterpret_cast<const char *>(x) + from, to - from));
    EXPECT_EQ(11, x->objects);   // the time signature, eight note pieces, two bar lines
}

// Long music passes as before: a note of 32 bars of 4/4 that starts on
// the last sixteenth of a group, so that every piece is one sixteenth; a
// pause of a minute at 40 beats a minute in single 64ths; a rest across
// two bars of the longest layout, 64 groups of triplets each.
TEST(quirnel_counter_limits, LongMusicPasses) {
    std::string longest = "bar 64 4";
    for (int i = 0; i < kMaxPairs; i++)
        longest += " 3 12";
    struct Case {
        std::vector<std::string> messages;
        size_t objects, searches;   // of the last message
    };
    const Case cases[] = {
        {{"step 3", "0", "step 512", "3"}, 512 + 32, 0},
        {{"bar 4 4 4 64", "rest 3", "rest 640"}, 640 + 10, 0},
        {{longest, "rest 384"}, 128 + 2, 128},
    };
    for (const Case &c : cases) {
        t_quirnel_counter *x = make("4 4");
        for (const std::string &m : c.messages) {
            rhost::clear();
            send(x, m);
        }
        EXPECT_EQ(0u, errors()) << c.messages.back();
        EXPECT_EQ(c.objects, count_on(kNobj)) << c.messages.back();
        EXPECT_EQ(c.searches, traces()) << c.messages.back();
    }
}

TEST(quirnel_counter_rests, APieceCountsItsStepsInTheGroupLikeAGapRest) {
    t_quirnel_counter *x = make();
    send(x, "bang");
    send(x, "rest 2");
    EXPECT_EQ(3, x->groupcount);   // the next note's place in the group
    EXPECT_EQ(4, x->groupnum);     // the group still holds four notes
    EXPECT_EQ(4, x->grouprem);
    EXPECT_EQ(1, x->groupnotes);   // rests are no note pieces
    EXPECT_EQ(4, x->lastdur);
    EXPECT_EQ(0, x->barlast);
    // the same music by onset leaves the same counts
    t_quirnel_counter *y = make();
    send(y, "bang");
    send(y, "3");
    t_quirnel_counter *z = make();
    send(z, "bang");
    send(z, "rest 2");
    send(z, "3");
    EXPECT_EQ(y->groupcount, z->groupcount);
    EXPECT_EQ(y->barcount, z->barcount);
    EXPECT_EQ(y->allcount, z->allcount);
}

TEST(quirnel_counter_bars, MeterAndLayoutFromABarMessage) {
    t_quirnel_counter *x = make();
    send(x, "bar 4 4 2 8 2 8");
    EXPECT_EQ(2, x->numgroups);
    EXPECT_EQ(64, x->barlen);
    EXPECT_EQ(64, x->barrem);
    EXPECT_EQ(8, x->groupdiv);
    EXPECT_EQ(8, x->stepdiv);
    EXPECT_EQ(16, x->grouplen);
    EXPECT_EQ(0, x->barlast);   // no bar line at the start of the score
    send(x, "bang");
    send(x, "bar 4 4 4 16 4 16 2 8 2 8");
    EXPECT_EQ(4, x->numgroups);
    EXPECT_EQ(1, x->barlast);
    EXPECT_EQ(0, x->barcount);
    EXPECT_EQ(16, x->groupdiv);
    EXPECT_EQ(1, atom_getfloat(&x->revision[0]));   // the lone note cut off
    EXPECT_EQ(3, atom_getfloat(&x->revision[1]));
    EXPECT_EQ(1, atom_getfloat(&x->revision[2]));
    send(x, "bar 3");   // no denominator: meter only, layout untouched
    EXPECT_EQ(4, x->numgroups);
    EXPECT_EQ(48, x->barlen);
}

TEST(quirnel_counter_bars, PendingMeterAtTheCountedBarEnd) {
    t_quirnel_counter *x = make("4 4");
    Sink sent = Sink::live(x);
    send(x, "nextbar 5");
    EXPECT_EQ(5, x->nextnumer);
    EXPECT_EQ(4, x->nextdenom);
    send(x, "bar");
    EXPECT_EQ(5, x->nextnumer);   // a bar message leaves it pending
    x->objects = 12;
    x->nextdenom = 0;
    rhost::clear();
    quirnel_counter_closebar(x, sent);
    EXPECT_EQ(std::vector<t_float>({12, 13}), rhost::on(kNobj));
    EXPECT_EQ(std::vector<t_float>({4}), rhost::on(kDenom));
    EXPECT_EQ(std::vector<t_float>({5}), rhost::on(kNumer));
    EXPECT_EQ(14, x->objects);
    EXPECT_EQ(80, x->barlen);
    EXPECT_EQ(80, x->barrem);
    // the same meter again: no time signature, but the pending fields clear
    x->nextnumer = 5;
    x->nextdenom = 4;
    x->barlen = 1;
    rhost::clear();
    quirnel_counter_closebar(x, sent);
    EXPECT_EQ(1u, count_on(kNobj));
    EXPECT_EQ(0, x->nextnumer + x->nextdenom);
    EXPECT_EQ(80, x->barlen);
    // a denominator alone is no change
    x->nextdenom = 8;
    quirnel_counter_closebar(x, sent);
    EXPECT_EQ(4, x->denominator);
    send(x, "nextbar 7 8 9");
    EXPECT_EQ(7, x->nextnumer);
    EXPECT_EQ(8, x->nextdenom);
    send(x, "nextbar");
    EXPECT_EQ(7, x->nextnumer);
}

TEST(quirnel_counter_marks, MarksMoveNothingButTheObjectNumber) {
    t_quirnel_counter *x = make("3 4 0 2");
    // the tempo mark's atoms hold 120 to the quarter before any is sent
    EXPECT_EQ(0, atom_getfloat(&x->temposign[0]));
    EXPECT_EQ(120, atom_getfloat(&x->temposign[1]));
    EXPECT_EQ(4, atom_getfloat(&x->temposign[2]));
    send(x, "rest 1 2.5");
    const t_float32 counts[] = {x->allcount, x->barcount, x->groupcount, x->grouprem};
    send(x, "tempo 60 8");
    send(x, "dyn 3");
    send(x, "dyn 2 4 5");
    EXPECT_EQ(1.5f, atom_getfloat(&x->temposign[0]));
    EXPECT_EQ(60, atom_getfloat(&x->temposign[1]));
    EXPECT_EQ(8, atom_getfloat(&x->temposign[2]));
    EXPECT_EQ(3.5f, atom_getfloat(&x->terrace[0]));
    EXPECT_EQ(3, atom_getfloat(&x->terrace[1]));
    EXPECT_EQ(4 * 4 * 0.15f, atom_getfloat(&x->dynamics[2]));
    EXPECT_EQ(1, atom_getfloat(&x->dynamics[4]));
    EXPECT_EQ(4, x->objects);
    const t_float32 after[] = {x->allcount, x->barcount, x->groupcount, x->grouprem};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(counts[i], after[i]) << i;
    send(x, "dyn nan 4 1");   // not a number is no fall
    EXPECT_EQ(1, atom_getfloat(&x->dynamics[4]));
}

// Values that are not numbers or are infinite, in every message, mixed
// with notes and rests: each message ends, nothing reaches an integer
// conversion out of range (the sanitizers watch), and a reset with a new
// layout brings the counter back.
TEST(quirnel_counter_hazards, NotANumberAndInfinityInEveryMessage) {
    const char *odd[] = {"nan", "inf", "-inf", "1e+30", "-1e+30", "0"};
    const char *forms[] = {"step %", "offset %", "hdsq %", "articulation %", "group % 16",
                           "group 4 %", "debug %", "rest %", "rest 2 %", "bar %", "bar 4 %",
                           "bar 4 4 % 16", "bar 4 4 4 %", "abruptbar % %", "nextbar %",
                           "nextbar 4 %", "tempo % %", "dyn %", "dyn % % %", "%", "chord %",
                           "reset %"};
    for (const char *v : odd) {
        t_quirnel_counter *x = make("4 4");
        for (const char *f : forms) {
            std::string m = f;
            m.replace(m.find('%'), 1, v);
            if (m.find('%') != std::string::npos)
                m.replace(m.find('%'), 1, v);
            send(x, m);
            send(x, "bang");
            send(x, "3");
            send(x, "rest 3");
            EXPECT_GE(x->nowgroup, 0) << m;
            EXPECT_LT(x->nowgroup, kMaxPairs) << m;
            EXPECT_LE(x->numgroups, kMaxPairs) << m;
        }
        EXPECT_EQ(0u, count_on(kTail)) << v << ": tail never sends";
        send(x, "bar 4 4 4 16");
        send(x, "reset");
        send(x, "offset");
        send(x, "hdsq");
        send(x, "step 1");
        send(x, "rest 0 0.5");
        rhost::clear();
        send(x, "bang");
        EXPECT_EQ(0, rhost::on(kOff).at(0)) << v;
        EXPECT_EQ(1, rhost::on(kDur).at(0)) << v;
    }
}

// The scenario files: a mistyped keyword or outlet name is refused, not
// taken for an expected line, the class's header is stated once, and an
// outlets line that is not the class's own fails.
TEST(quirnel_counter_scenarios, MistypedLinesAndASecondBannerAreRefused) {
    char dir[] = "/tmp/quirnel-scn-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string folder = dir;
    auto write = [&](const std::string &name, const std::string &text) {
        std::ofstream(folder + "/" + name) << text;
        return folder + "/" + name;
    };
    const std::string main = write("quirnel_counter.scn",
        "class quirnel_counter\noutlets off rhy\nbanner\nhello\nend\nconsole ipoly\n"
        "trace tuplets 6\nipoly = 3, zpoly = 3.000000\nend\n"
        "case fine\n> bang\noff: 0 | trace tuplets 6\nipoly = 1, zpoly = 1.5\nend\n");
    scenario::File f = scenario::parse(main);
    EXPECT_EQ("", f.error);
    EXPECT_EQ("", scenario::check_outlets(f, {"off", "rhy"}));
    EXPECT_NE(std::string::npos, scenario::check_outlets(f, outlet_names()).find("says 'off rhy'"))
        << scenario::check_outlets(f, outlet_names());
    ASSERT_EQ(1u, f.cases.size());
    EXPECT_EQ(std::vector<std::string>({"off: 0", "ipoly = 3, zpoly = 3.000000",
                                        "ipoly = 1, zpoly = 1.5"}),
              f.cases[0].expected);
    const char *wrong[] = {"creat 4 4", "of: 0", "rhy: 1 | dbugger: 0", "trace tuplets 7",
                           "post this"};
    for (const char *w : wrong) {
        f = scenario::parse(write("quirnel_counter_x.scn", std::string("class quirnel_counter\n"
                                  "case c\n> bang\n") + w + "\nend\n"));
        EXPECT_NE(std::string::npos, f.error.find("quirnel_counter_x.scn:4")) << w << f.error;
    }
    f = scenario::parse(
        write("quirnel_counter_x.scn", "class quirnel_counter\ncase c\nrhy: 1\nend\n"));
    EXPECT_EQ("", f.error);
    EXPECT_EQ(std::vector<std::string>({"hello"}), f.banner);   // taken from the class's file
    f = scenario::parse(write("quirnel_counter_x.scn",
                              "class quirnel_counter\nbanner\nhello\nend\ncase c\nend\n"));
    EXPECT_NE(std::string::npos, f.error.find("stated in quirnel_counter.scn only")) << f.error;
    EXPECT_EQ(std::vector<std::string>({"quirnel_counter.scn", "quirnel_counter_x.scn"}),
              scenario::class_files(folder, "quirnel_counter"));
    std::remove((folder + "/quirnel_counter_x.scn").c_str());
    std::remove(main.c_str());
    rmdir(dir);
}

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    rhost::provide("quirnel_counter", quirnel_counter_setup);
    scenario::register_class("quirnel_counter", outlet_names());
    scenario::register_unflushed("quirnel_counter_subnormal.scn");
    return RUN_ALL_TESTS();
}
