// quirnel_scribe on the recording host: the host calls it is the first
// class to use (a list method, messages with their own selector, clocks in
// logical time, a free function), refused settings that leave the record
// as it was with one console line, the silence after the last key written
// by the clock, and the scenarios shared with the real host.
#include "quirnel_scribe.cpp"

#include "recording_host.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Sc = t_quirnel_scribe;

constexpr int kScore = 0, kPitch = 1, kBars = 2, kNotes = 3;

// A fresh host with the class loaded and its banner out of the way.
Sc *make(const std::string &args = "") {
    rhost::restart();
    rhost::name_outlets({"score", "pitch", "bars", "notes"});
    rhost::create("quirnel_scribe");
    rhost::clear();
    return reinterpret_cast<Sc *>(rhost::create("quirnel_scribe" + (args.empty() ? "" : " " + args)));
}

void send(Sc *x, const std::string &text) { rhost::send(&x->x_obj, text); }

size_t count(rhost::Kind kind, int outlet) {
    size_t n = 0;
    for (const rhost::Event &e : rhost::events())
        n += e.kind == kind && e.outlet == outlet;
    return n;
}

std::vector<uint8_t> bytes(const Sc *x) {
    const auto *p = reinterpret_cast<const uint8_t *>(x);
    return std::vector<uint8_t>(p, p + sizeof *x);
}

// ---------------------------------------------------------------- the host

// What the creator sends reaches nothing (no wire is connected yet); a
// reset tells the score its meter and tempo, each with its own selector.
TEST(quirnel_scribe_host, ResetAnnouncesTheScoreWithItsOwnSelectors) {
    Sc *x = make("90 3 4");
    EXPECT_TRUE(rhost::events().empty());
    send(x, "reset");
    const std::vector<rhost::Event> &e = rhost::events();
    ASSERT_EQ(3u, e.size());
    EXPECT_EQ(rhost::Kind::Anything, e[0].kind);
    EXPECT_EQ("reset", e[0].selector);
    EXPECT_EQ("score: reset", e[0].text);
    EXPECT_EQ("bar", e[1].selector);
    EXPECT_EQ(std::vector<t_float>({3, 4, 4, 16}), e[1].values);
    EXPECT_EQ("score: bar 3 4 4 16", e[1].text);
    EXPECT_EQ("score: tempo 90", e[2].text);
    EXPECT_EQ(kScore, e[2].outlet);
}

TEST(quirnel_scribe_host, ListsOfAnyLengthAndABangGoToTheListMethod) {
    Sc *x = make();
    rhost::clear();
    t_atom one;
    SETFLOAT(&one, 60);
    rhost::send(&x->x_obj, gensym("list"), 1, &one);   // not the float method
    send(x, "bang");                                   // Pd's default: an empty list
    ASSERT_EQ(2u, rhost::lines().size());
    EXPECT_NE(std::string::npos, rhost::lines()[0].find("not 1 numbers")) << rhost::lines()[0];
    EXPECT_NE(std::string::npos, rhost::lines()[1].find("not 0 numbers")) << rhost::lines()[1];
    send(x, "60");
    EXPECT_NE(std::string::npos, rhost::lines().at(2).find("60: a note is")) << rhost::lines()[2];
}

TEST(quirnel_scribe_host, TheClockRunsInLogicalTimeAndIsFreedWithTheObject) {
    Sc *x = make();
    EXPECT_EQ(0.0, rhost::logical_ms());
    EXPECT_EQ(0u, rhost::clocks_set());
    send(x, "60 100");
    rhost::advance(450);
    send(x, "60 0");
    // two beats at 120 (1000 ms) after the key is let go, the note is written
    EXPECT_EQ(1u, rhost::clocks_set());
    rhost::clear();
    rhost::advance(999.5);
    EXPECT_EQ(0u, count(rhost::Kind::Bang, kScore));
    rhost::advance(0.5);
    EXPECT_DOUBLE_EQ(1450, rhost::logical_ms());
    EXPECT_EQ(0u, rhost::clocks_set());
    EXPECT_EQ(1u, count(rhost::Kind::Bang, kScore));
    EXPECT_EQ(std::vector<t_float>({60}), rhost::on(kPitch));
    EXPECT_EQ(std::vector<t_float>({1}), rhost::on(kBars));
    EXPECT_EQ(std::vector<t_float>({1, 0, 1, 1, 4, 60, 100}), rhost::on(kNotes));
    // a key pressed before the silence is over unsets the clock
    send(x, "62 100");
    rhost::advance(200);
    send(x, "62 0");
    EXPECT_EQ(1u, rhost::clocks_set());
    send(x, "64 100");
    EXPECT_EQ(0u, rhost::clocks_set());
    send(x, "64 0");
    EXPECT_EQ(1u, rhost::clocks_set());
    rhost::destroy(&x->x_obj);   // the free function frees the clock
    EXPECT_EQ(0u, rhost::clocks_set());
}

TEST(quirnel_scribe_host, ClocksOfOneTimeFireInTheOrderTheyWereSet) {
    Sc *a = make();
    Sc *b = reinterpret_cast<Sc *>(rhost::create("quirnel_scribe"));
    send(b, "62 100");
    send(b, "62 0");
    send(a, "60 100");
    send(a, "60 0");
    rhost::clear();
    rhost::advance(1000);
    // b's clock was set first: its note comes first
    EXPECT_EQ(std::vector<t_float>({62, 60}), rhost::on(kPitch));
    EXPECT_EQ(0u, rhost::clocks_set());
    rhost::destroy(&b->x_obj);
    rhost::destroy(&a->x_obj);
}

// ---------------------------------------------------------------- refusals

// The record before a refused message: music heard (a note written, one
// placed, one waiting), and a live key held.
Sc *playing() {
    Sc *x = make();
    send(x, "60 100 0 450");
    send(x, "62 100 500 450");
    send(x, "64 100 1000 450");
    rhost::advance(1500);
    send(x, "65 100");
    rhost::advance(200);
    rhost::clear();
    return x;
}

// Every refused setting and note prints exactly one console line, an
// error that names the class, and leaves the record exactly as it was:
// before the music and during it.
TEST(quirnel_scribe_refusals, RefusedMessagesPrintOneLineAndChangeNothing) {
    const char *refused[] = {
        "tempo 0", "tempo -5", "tempo nan", "tempo inf", "tempo -inf", "tempo 1e+38", "tempo 9.99",
        "tempo 1000.5", "tempo", "tempo x",
        "meter 4 4 0 0", "meter 0 4", "meter -4 4", "meter 4.5 4", "meter 33 4", "meter nan 4",
        "meter 4 0", "meter 4 3", "meter 4 64", "meter 4 inf", "meter 4", "meter", "meter 4 4 1 0",
        "meter 4 4 65 4", "meter 4 4 2.5 4", "meter 4 4 1 5",
        "plimit 100", "plimit 0", "plimit -1", "plimit 2.5", "plimit nan", "plimit 19",
        "dlimit -3", "dlimit 9", "dlimit 0.5", "dlimit inf",
        "chordwin -1", "chordwin 1001", "chordwin nan", "chordwin inf",
        "restmin -7", "restmin 60001", "restmin nan", "restmin -inf",
        "pickup 0 4", "pickup 1 3", "pickup 4 4", "pickup 1 64", "pickup nan 4", "pickup",
        "start nan", "start -1", "start inf", "start 1e+10",
        "67 100 nan 100", "67 100 -1 100", "67 100 1e+10 100", "67 100 2000 -5", "67 100 2000 0",
        "67 100 2000 nan", "67 100 2000 inf", "67 100 2000 2e+09",
        "nan 100 2000 100", "inf 100 2000 100", "67 nan 2000 100", "67 -3 2000 100",
        "67 1e+07 2000 100", "nan 100", "67 -1", "67 inf",
        "67 100 2000", "67 100 2000 100 1", "67", "list", "bang", "foo", "foo 1 2",
    };
    for (bool music : {false, true}) {
        for (const char *m : refused) {
            Sc *x = music ? playing() : make();
            rhost::clear();
            const std::vector<uint8_t> before = bytes(x);
            send(x, m);
            EXPECT_TRUE(before == bytes(x)) << m << " changed the record" << (music ? " (playing)" : "");
            ASSERT_EQ(1u, rhost::events().size()) << m << (music ? " (playing)" : "") << " printed "
                                                  << rhost::events().size() << " lines";
            const rhost::Event &e = rhost::events()[0];
            EXPECT_EQ(rhost::Kind::Error, e.kind) << m;
            EXPECT_EQ(0u, e.text.rfind("error: quirnel_scribe: ", 0)) << m << ": " << e.text;
        }
    }
}

// A pickup once the music has begun is refused (reset first); a pickup
// that does not fit the bar is refused at any time.
TEST(quirnel_scribe_refusals, APickupOnlyBeforeTheMusic) {
    Sc *x = playing();
    const std::vector<uint8_t> before = bytes(x);
    send(x, "pickup 1 4");
    EXPECT_TRUE(before == bytes(x));
    ASSERT_EQ(1u, rhost::lines().size());
    EXPECT_NE(std::string::npos, rhost::lines()[0].find("only before the music begins"));
}

// A sequencer's note with a length below 0 is refused wherever it stands,
// also where onset plus length is below 0 (it is no keyboard's key held).
TEST(quirnel_scribe_refusals, ANegativeLengthNearTheStartIsRefusedToo) {
    for (const char *m : {"60 100 0 -5", "60 100 3 -5", "60 100 0 -1e+30"}) {
        Sc *x = make();
        rhost::clear();
        const std::vector<uint8_t> before = bytes(x);
        send(x, m);
        EXPECT_TRUE(before == bytes(x)) << m << " changed the record";
        ASSERT_EQ(1u, rhost::events().size()) << m;
        EXPECT_EQ(0u, rhost::lines()[0].rfind("error: quirnel_scribe: length", 0)) << rhost::lines()[0];
    }
}

// Settings in range are taken, and a fresh object's defaults are those of
// its arguments.
TEST(quirnel_scribe_settings, CreationArgumentsAndTheirDefaults) {
    struct Case {
        const char *args;
        double bpm;
        int numer, denom, plimit, dlimit, pickup, nlayout;
        size_t errors;
    };
    const Case cases[] = {
        {"", 120, 4, 4, 2, 4, 0, 0, 0},
        {"90", 90, 4, 4, 2, 4, 0, 0, 0},
        {"90 3 4", 90, 3, 4, 2, 4, 0, 0, 0},
        {"100 6 8 1 3", 100, 6, 8, 1, 3, 0, 0, 0},
        {"0 0 0 0 0", 120, 4, 4, 2, 4, 0, 0, 0},            // zeros: unset
        {"120 0 8", 120, 4, 8, 2, 4, 0, 0, 0},
        {"120 3 0", 120, 3, 4, 2, 4, 0, 0, 0},
        {"5 3 4", 120, 3, 4, 2, 4, 0, 0, 1},
        {"nan 3 4", 120, 3, 4, 2, 4, 0, 0, 1},
        {"1e-40 3 4", 120, 3, 4, 2, 4, 0, 0, 0},            // subnormal: 0, unset
        {"120 4 3", 120, 4, 4, 2, 4, 0, 0, 1},
        {"120 4 4 19 9", 120, 4, 4, 2, 4, 0, 0, 2},
        {"120 7 8 2 4 3 8 2 8 2 8", 120, 7, 8, 2, 4, 0, 3, 0},
        {"120 7 8 2 4 3 8 2 8 2 8 0 0 0 0", 120, 7, 8, 2, 4, 0, 3, 0},
        {"120 4 4 2 4 1 4 1 4", 120, 4, 4, 2, 4, 0, 0, 1},  // pairs short of the bar
        {"120 4 4 2 4 pickup 1 4", 120, 4, 4, 2, 4, 48, 0, 0},
        {"120 6 8 2 4 pickup 1 8", 120, 6, 8, 2, 4, 24, 0, 0},
        {"120 3 4 2 4 2 8 2 8 2 8 pickup 2 8", 120, 3, 4, 2, 4, 48, 3, 0},
        {"120 4 4 2 4 pickup 4 4", 120, 4, 4, 2, 4, 0, 0, 1},
        {"120 4 4 2 4 pickup", 120, 4, 4, 2, 4, 0, 0, 1},
    };
    for (const Case &c : cases) {
        Sc *x = make(c.args);
        ASSERT_NE(nullptr, x) << c.args;
        const core::Settings &s = x->core.set;
        EXPECT_EQ(c.bpm, s.bpm) << c.args;
        EXPECT_EQ(c.numer, s.numer) << c.args;
        EXPECT_EQ(c.denom, s.denom) << c.args;
        EXPECT_EQ(c.plimit, s.plimit) << c.args;
        EXPECT_EQ(c.dlimit, s.dlimit) << c.args;
        EXPECT_EQ(40, s.chordwin) << c.args;
        EXPECT_EQ(0, s.restmin) << c.args;
        EXPECT_EQ(c.pickup, s.pickup) << c.args;
        EXPECT_EQ(c.nlayout, s.nlayout) << c.args;
        EXPECT_EQ(c.errors, count(rhost::Kind::Error, -1)) << c.args;
        EXPECT_EQ(c.errors, rhost::events().size()) << c.args << ": nothing else is printed";
    }
}

// "reset" restores the creation's settings and tells the score so; "args"
// replaces them, as creation would.
TEST(quirnel_scribe_settings, ResetRestoresTheCreationSettingsAndArgsReplacesThem) {
    Sc *x = make("90 3 4");
    send(x, "tempo 60");
    send(x, "meter 5 8");
    send(x, "plimit 1");
    send(x, "dlimit 2");
    send(x, "chordwin 10");
    send(x, "restmin 100");
    EXPECT_EQ(60, x->core.set.bpm);
    EXPECT_EQ(5, x->core.set.numer);
    rhost::clear();
    send(x, "reset");
    EXPECT_EQ(std::vector<std::string>({"score: reset", "score: bar 3 4 4 16", "score: tempo 90"}),
              rhost::lines());
    EXPECT_EQ(90, x->core.set.bpm);
    EXPECT_EQ(3, x->core.set.numer);
    EXPECT_EQ(2, x->core.set.plimit);
    EXPECT_EQ(4, x->core.set.dlimit);
    EXPECT_EQ(40, x->core.set.chordwin);
    EXPECT_EQ(0, x->core.set.restmin);
    rhost::clear();
    send(x, "args 150 6 8");
    EXPECT_EQ(std::vector<std::string>({"score: reset", "score: bar 6 8 4 16", "score: tempo 150"}),
              rhost::lines());
    send(x, "tempo 100");
    rhost::clear();
    send(x, "reset");
    EXPECT_EQ(std::vector<std::string>({"score: reset", "score: bar 6 8 4 16", "score: tempo 150"}),
              rhost::lines());
}

// The keyboard's clock starts at creation, and again at reset and args.
TEST(quirnel_scribe_settings, TheKeyboardsClockStartsAtResetAndArgs) {
    Sc *x = make();
    rhost::advance(5000);
    EXPECT_EQ(5000.0, now(x));
    send(x, "reset");
    EXPECT_EQ(0.0, now(x));
    rhost::advance(250);
    send(x, "args 100");
    EXPECT_EQ(0.0, now(x));
    rhost::advance(250);
    EXPECT_EQ(250.0, now(x));
}

// ---------------------------------------------------------------- playing

// The silence after the last key is written two beats after it, at the
// tempo set; a flush writes it at once, and the clock then finds nothing.
TEST(quirnel_scribe_playing, TheClockWaitsTwoBeatsAtTheTempoSet) {
    for (double bpm : {60.0, 120.0, 200.0}) {
        Sc *x = make(std::to_string(static_cast<int>(bpm)));
        send(x, "60 100");
        rhost::advance(60000 / bpm * 0.9);
        send(x, "60 0");
        rhost::clear();
        rhost::advance(2 * 60000 / bpm - 1);
        EXPECT_EQ(0u, count(rhost::Kind::Bang, kScore)) << bpm;
        rhost::advance(1);
        EXPECT_EQ(1u, count(rhost::Kind::Bang, kScore)) << bpm;
        EXPECT_EQ(std::vector<t_float>({1, 0, 1, 1, 4, 60, 100}), rhost::on(kNotes)) << bpm;
    }
    Sc *x = make();
    send(x, "60 100");
    rhost::advance(450);
    send(x, "60 0");
    send(x, "flush");
    EXPECT_EQ(0u, rhost::clocks_set());
    rhost::clear();
    rhost::advance(5000);
    EXPECT_TRUE(rhost::events().empty());
}

// A key still held keeps the clock off: the chord is written once every
// key is let go and the silence has lasted.
TEST(quirnel_scribe_playing, NoClockWhileAKeyIsHeld) {
    Sc *x = make();
    send(x, "60 100");
    send(x, "64 100");
    rhost::advance(900);
    send(x, "60 0");
    EXPECT_EQ(0u, rhost::clocks_set());
    send(x, "61 0");   // a key that is not held changes nothing
    EXPECT_EQ(0u, rhost::clocks_set());
    rhost::advance(5000);
    send(x, "64 0");
    EXPECT_EQ(1u, rhost::clocks_set());
    rhost::clear();
    rhost::advance(999);
    EXPECT_TRUE(rhost::events().empty());
    rhost::advance(1);
    // the chord lasts to its last key: three whole notes tied (11.8 beats)
    EXPECT_EQ(3u, count(rhost::Kind::Bang, kScore));
    EXPECT_EQ(std::vector<t_float>({1, 0, 1, 3, 1, 60, 100, 1, 0, 1, 3, 1, 64, 100}), rhost::on(kNotes));
}

// The record holds no pointer into itself and allocates nothing: a copy
// plays on as the original does.
TEST(quirnel_scribe_playing, NothingIsAllocatedWhilePlaying) {
    Sc *x = make();
    const size_t before = rhost::plugin_allocations();
    for (int i = 0; i < 64; ++i) {
        send(x, std::to_string(60 + i % 12) + " 100 " + std::to_string(250 * i) + " 200");
        if (i % 16 == 15)
            send(x, "tempo " + std::to_string(100 + i));
    }
    send(x, "flush");
    send(x, "meter 3 4");
    send(x, "60 100");
    rhost::advance(100);
    send(x, "60 0");
    rhost::advance(5000);
    EXPECT_EQ(before, rhost::plugin_allocations());
}

// ---------------------------------------------------------------- the runner

// "wait MS" in a case: the time before the next message (or after the
// last), added up; anything but a time of 0 to 1e7 ms is refused.
TEST(quirnel_scribe_scenarios, WaitsAreReadInTheirPlace) {
    char dir[] = "/tmp/quirnel-scn-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string path = std::string(dir) + "/quirnel_scribe.scn";
    auto parse = [&](const std::string &text) {
        std::ofstream(path) << "class quirnel_scribe\noutlets score\ncase c\n" << text << "end\n";
        return scenario::parse(path);
    };
    scenario::File f = parse("wait 100\n> reset\nwait 250\nwait 0.5\n> flush\nwait 1000\n");
    ASSERT_EQ("", f.error);
    ASSERT_EQ(1u, f.cases.size());
    EXPECT_EQ(std::vector<std::string>({"reset", "flush"}), f.cases[0].messages);
    EXPECT_EQ(std::vector<double>({100, 250.5, 1000}), f.cases[0].waits);
    EXPECT_EQ(std::vector<double>({0, 0}), parse("> reset\n").cases.at(0).waits);
    for (const char *w : {"wait", "wait x", "wait -1", "wait 2e7", "wait nan", "wait 5 ms"}) {
        f = parse(std::string(w) + "\n");
        EXPECT_NE(std::string::npos, f.error.find("quirnel_scribe.scn:4: 'wait' takes")) << w << ": " << f.error;
    }
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    rhost::provide("quirnel_scribe", quirnel_scribe_setup);
    scenario::register_class("quirnel_scribe");
    scenario::register_unflushed("quirnel_scribe_subnormal.scn");
    return RUN_ALL_TESTS();
}
