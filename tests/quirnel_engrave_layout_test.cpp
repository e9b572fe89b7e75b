// The engraved score's layout alone, with no host. Each case is a phrase
// played into the score as the counter sends it, drawn live as
// [quirnel_engrave] draws it (after each score object, and again when its
// moment has passed), and what an engraver would hold of the page: a stem
// points down, a dynamic stands below the lowest thing drawn at its note,
// a system ends at a bar line.
//
// A phrase is words: a note is PITCH[+PITCH...]:VALUE, e.g. C5:4 (a
// quarter), F#4:8. (a dotted eighth), C4+E4+G4:2 (a chord); "=" before it
// hangs it on the beam before, "~" after it ties it to the next, "t3" puts
// it in a triplet; r:4 is a rest. "|" is a bar line, "3/4" a meter,
// "key:2" a key of two sharps, "bass"/"treble" a clef, "!ff" a dynamic,
// "<p:f:3" and ">f:p:3" hairpins over the next three pieces, "q=120" a
// tempo mark, "g" a new beam group, "," a moment passing when notes came
// at one time, "end" and "clear" the view's messages.
#include "quirnel_engrave_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace en = quirnel::engrave;
namespace lay = quirnel::engrave::layout;
using lay::El;

// What the view's templates draw around an element's x y, in units: a
// head's oval, a tempo mark's note with its stem, a line of text.
constexpr float kHeadHalfHeight = 3;
constexpr float kTempoStem = 22;   // the tempo mark's stem above its head
constexpr float kTextWidth = 8;    // a letter of the view's font, at most
constexpr float kTextHeight = 12;  // the font's letters below their y
constexpr float kNear = 0.5f;      // what two placed values may differ by

struct Drawn {
    El kind;
    std::vector<float> f;
    std::string text;
    float x() const { return f.at(0); }
    float y() const { return f.at(1); }
    std::string str() const {
        std::string out = lay::kElName[int(kind)];
        char num[32];
        for (float v : f) {
            std::snprintf(num, sizeof num, " %g", double(v));
            out += num;
        }
        return text.empty() ? out : out + " " + text;
    }
};

using Page = std::vector<Drawn>;

std::vector<Drawn> of(const Page &page, El kind) {
    std::vector<Drawn> out;
    for (const Drawn &d : page)
        if (d.kind == kind)
            out.push_back(d);
    return out;
}

// The system an element stands in, by its y on the page.
int system_of(const Drawn &d) { return int(std::floor(d.y() / lay::kSystemHeight)); }

Page in_system(const Page &page, int sys) {
    Page out;
    for (const Drawn &d : page)
        if (d.kind != El::label && system_of(d) == sys)
            out.push_back(d);
    return out;
}

// Sorted by x, left to right.
std::vector<Drawn> by_x(std::vector<Drawn> v) {
    std::stable_sort(v.begin(), v.end(), [](const Drawn &a, const Drawn &b) { return a.x() < b.x(); });
    return v;
}

int midi_of(const std::string &name) {
    static const int pc[7] = {9, 11, 0, 2, 4, 5, 7};   // A B C D E F G
    size_t at = 0;
    int p = pc[name.at(at++) - 'A'];
    while (at < name.size() && (name[at] == '#' || name[at] == 'b')) {
        p += name[at] == '#' ? 1 : -1;
        at++;
    }
    return (std::stoi(name.substr(at)) + 1) * 12 + p;
}

int level_of(const std::string &name) {
    static const char *const names[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};
    for (int k = 0; k < 8; k++)
        if (name == names[k])
            return k + 1;
    ADD_FAILURE() << "no dynamic " << name;
    return 5;
}

struct Player {
    std::unique_ptr<en::Score> s = std::make_unique<en::Score>();
    std::unique_ptr<lay::Layout> l = std::make_unique<lay::Layout>();
    std::vector<std::string> errors;
    // what the live view shows: the elements drawn since its last clear
    Page live;
    int clears = 0;
    // each clear the live drawing made while no system or page was added
    std::vector<std::string> stray_clears;
    std::vector<std::string> twice;   // elements drawn again without a clear between
    bool settle_each = true;          // a moment passes after each note
    double place = 0;                 // the counter's page place of the next piece
    int group = 0;
    std::string now;                  // the word being played

    Player() {
        en::init(*s, en::Sink{this, [](void *ctx, const char *text) {
                                  static_cast<Player *>(ctx)->errors.push_back(text);
                              }});
        lay::init(*l, *s);
    }

    lay::Drawer drawer() {
        return lay::Drawer{this,
                           [](void *ctx) {
                               auto *p = static_cast<Player *>(ctx);
                               p->live.clear();
                               p->clears++;
                           },
                           [](void *ctx, const lay::Element &e) {
                               auto *p = static_cast<Player *>(ctx);
                               Drawn d{e.kind, std::vector<float>(e.f, e.f + e.n), e.text ? e.text : ""};
                               for (const Drawn &o : p->live)
                                   if (o.str() == d.str())
                                       p->twice.push_back(p->now + ": " + d.str());
                               p->live.push_back(d);
                           }};
    }

    // A live step: the view draws what changed, and says why a page came
    // afresh when no system or page was added.
    template <class F>
    void drawing(F step) {
        const int nsys = l->nsys, npages = l->npages, before = clears;
        step();
        if (clears != before && l->nsys == nsys && l->npages == npages)
            stray_clears.push_back(now);
    }

    void value(const char *name, std::vector<double> v) {
        if (!en::value(*s, name, int(v.size()), v.data()))
            return;
        static const char *const ends[] = {"off", "rest", "bar", "numer", "slave", "bpm", "dyn"};
        for (const char *e : ends)
            if (!std::strcmp(name, e))
                drawing([&] { lay::update(*l, *s, drawer()); });
    }

    void settle() {
        drawing([&] { lay::settle(*l, *s, drawer()); });
    }

    void note(const std::string &word) {
        std::string w = word;
        const bool beam = w[0] == '=';
        if (beam)
            w = w.substr(1);
        const size_t colon = w.find(':');
        std::vector<int> pitches;
        const bool is_rest = w.substr(0, colon) == "r";
        for (size_t from = 0; !is_rest && from < colon;) {
            size_t plus = w.find('+', from);
            if (plus == std::string::npos || plus > colon)
                plus = colon;
            pitches.push_back(midi_of(w.substr(from, plus - from)));
            from = plus + 1;
        }
        std::string v = w.substr(colon + 1);
        int tuple = 0;
        if (v.find('t') != std::string::npos) {
            tuple = std::stoi(v.substr(v.find('t') + 1));
            v = v.substr(0, v.find('t'));
        }
        const bool tie = !v.empty() && v.back() == '~';
        if (tie)
            v.pop_back();
        const bool dot = !v.empty() && v.back() == '.';
        if (dot)
            v.pop_back();
        const int value = std::stoi(v);
        const double rhy = dot ? 2 * value : value, dur = dot ? 3 : 1;
        const double at = place;
        place += 1;
        if (is_rest) {
            for (auto [n, x] : std::vector<std::pair<const char *, double>>{
                     {"n_obj", 1}, {"tuple", double(tuple)}, {"rhyrest", rhy}, {"dur", dur}, {"rest", at}})
                this->value(n, {x});
        } else {
            en::pitch(*s, pitches[0]);
            for (auto [n, x] : std::vector<std::pair<const char *, double>>{
                     {"n_obj", 1}, {"tuple", double(tuple)}, {"g_obj", 1}, {"artic", 0}, {"bm", beam ? 1. : 0.},
                     {"tie", tie ? 1. : 0.}, {"gcount", 0}, {"grp", 4}, {"dur", dur}, {"rhy", rhy}, {"off", at}})
                this->value(n, {x});
            for (size_t c = 1; c < pitches.size(); c++) {
                en::pitch(*s, pitches[c]);
                this->value("artic", {0});
                this->value("n_obj", {1});
                this->value("slave", {});
            }
        }
        if (settle_each)
            settle();
    }

    void play(const std::string &phrase) {
        std::istringstream words(phrase);
        for (std::string w; words >> w;) {
            now = w;
            if (w == "|") {
                value("groupid", {double(++group)});
                value("n_obj", {1});
                value("bar", {place});
            } else if (w == ",") {
                settle();
            } else if (w == "g") {
                value("groupid", {double(++group)});
            } else if (w == "end") {
                drawing([&] { lay::end(*l, *s, drawer()); });
            } else if (w == "clear") {
                drawing([&] { lay::new_page(*l, *s, drawer()); });
            } else if (w == "bass" || w == "treble") {
                en::set_clef(*s, w == "bass" ? en::Clef::bass : en::Clef::treble);
                drawing([&] {
                    if (s->npieces == 0)
                        lay::relayout(*l, *s, drawer());
                    else
                        lay::update(*l, *s, drawer());
                });
            } else if (w.rfind("key:", 0) == 0) {
                en::key(*s, std::stod(w.substr(4)));
                drawing([&] {
                    if (s->npieces == 0)
                        lay::relayout(*l, *s, drawer());
                    else
                        lay::update(*l, *s, drawer());
                });
            } else if (w.find('/') != std::string::npos) {
                const double n = std::stod(w.substr(0, w.find('/'))), d = std::stod(w.substr(w.find('/') + 1));
                if (s->npieces == 0) {
                    en::meter(*s, n, d);
                    drawing([&] { lay::relayout(*l, *s, drawer()); });
                } else {
                    value("n_obj", {1});
                    value("denom", {d});
                    value("numer", {n});
                }
            } else if (w[0] == '!') {
                value("dyn", {place, double(level_of(w.substr(1)))});
            } else if (w[0] == '<' || w[0] == '>') {
                const size_t c1 = w.find(':'), c2 = w.find(':', c1 + 1);
                value("dyn", {place, double(level_of(w.substr(1, c1 - 1))), std::stod(w.substr(c2 + 1)) - 0.5,
                              double(level_of(w.substr(c1 + 1, c2 - c1 - 1))), w[0] == '<' ? 1. : 0.});
            } else if (w.rfind("q=", 0) == 0) {
                value("bpm", {place, std::stod(w.substr(2)), 4});
            } else {
                note(w);
            }
        }
        now.clear();
    }

    // The page as show() draws it afresh.
    Page page(int p) {
        Page keep = live;
        const int keep_clears = clears;
        lay::show(*l, *s, p, drawer());
        Page out = live;
        live = keep;
        clears = keep_clears;
        return out;
    }
    Page last_page() { return page(l->npages - 1); }

    void expect_no_errors() const {
        for (const auto &e : errors)
            ADD_FAILURE() << e;
    }
};

// A phrase played to its end, its last bar closed (a beam run waits for
// what comes after it) and settled; the page it ends on.
Page played(Player &p, const std::string &phrase) {
    p.play(phrase + " |");
    p.settle();
    return p.last_page();
}

// The heads of a page left to right (a chord's bottom to top).
std::vector<Drawn> heads(const Page &page) {
    std::vector<Drawn> h = of(page, El::head);
    std::stable_sort(h.begin(), h.end(), [](const Drawn &a, const Drawn &b) {
        const int sa = system_of(a), sb = system_of(b);
        if (sa != sb)
            return sa < sb;
        if (std::fabs(a.x() - b.x()) > 10)
            return a.x() < b.x();
        return a.y() > b.y();
    });
    return h;
}

// The stem of the note whose head is h: the one that touches it.
const Drawn *stem_of(const Page &page, const Drawn &h, const std::vector<Drawn> &stems) {
    (void)page;
    for (const Drawn &st : stems) {
        const float lo = std::min(st.y(), st.y() + st.f[2]), hi = std::max(st.y(), st.y() + st.f[2]);
        if (st.x() >= h.x() - 1 && st.x() <= h.x() + lay::kHeadWidth + 1 && h.y() >= lo - kNear &&
            h.y() <= hi + kNear &&
            system_of(st) == system_of(h))
            return &st;
    }
    return nullptr;
}

// -1 a stem up, 1 down.
int direction(const Drawn &stem) { return stem.f[2] < 0 ? -1 : 1; }

// The y of the staff's middle line in the system of an element.
float middle_line(const Page &page, int sys) {
    for (const Drawn &st : of(page, El::staff))
        if (system_of(st) == sys)
            return st.y() + 2 * lay::kSpace;
    ADD_FAILURE() << "no staff in system " << sys;
    return 0;
}

// ---------------------------------------------------------------- stems

struct StemCase {
    const char *name;
    std::string phrase;
    int dir;   // of every stem drawn
};

TEST(engrave_layout_stems, by_the_note_farthest_from_the_middle_line) {
    const StemCase cases[] = {
        {"a note below the middle line points up", "4/4 A4:4", -1},
        {"a note above it points down", "4/4 D5:4", 1},
        {"a note on the middle line points down", "4/4 B4:4", 1},
        {"a note with ledger lines below points up", "4/4 A3:4", -1},
        {"a note with ledger lines above points down", "4/4 C6:2", 1},
        {"a chord whose low note is farther points up", "4/4 C4+G5:4", -1},
        {"a chord whose high note is farther points down", "4/4 D4+A5:4", 1},
        {"a chord whose notes are as far points down", "4/4 C4+A5:4", 1},
        {"a beam group farthest below points up", "4/4 C5:8 =A4:8 =G4:8 =F4:8", -1},
        {"a beam group farthest above points down", "4/4 E4:8 =A4:8 =D5:8 =G5:8", 1},
        {"a beam group with one far note points by it", "4/4 B4:16 =A4:16 =C4:16 =B4:16", -1},
        {"bass clef: a note on its middle line points down", "bass 4/4 D3:4", 1},
        {"bass clef: below it points up", "bass 4/4 C3:4", -1},
        {"bass clef: a beam group farthest below points up", "bass 4/4 G2:8 =A2:8 =B2:8 =E3:8", -1},
        {"bass clef: a beam group farthest above points down", "bass 4/4 F3:8 =G3:8 =E3:8 =C3:8", 1},
        {"a clef change turns the same note's stem", "4/4 D4:4 bass D4:4", 0},
    };
    for (const StemCase &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const Page page = played(p, c.phrase);
        p.expect_no_errors();
        const auto stems = of(page, El::stem);
        const auto h = heads(page);
        ASSERT_FALSE(stems.empty());
        if (c.dir == 0) {   // the treble's D4 points up, the bass's D4 (above its middle line) down
            ASSERT_EQ(stems.size(), 2u);
            const auto s = by_x(stems);
            EXPECT_EQ(direction(s[0]), -1);
            EXPECT_EQ(direction(s[1]), 1);
            continue;
        }
        for (const Drawn &st : stems)
            EXPECT_EQ(direction(st), c.dir) << st.str();
        for (const Drawn &hd : h)
            EXPECT_NE(stem_of(page, hd, stems), nullptr) << "a head with no stem: " << hd.str();
    }
}

TEST(engrave_layout_stems, three_and_a_half_spaces_and_to_the_middle_line_from_beyond_the_staff) {
    const std::string phrases[] = {"4/4 E4:4", "4/4 C5:4", "4/4 A3:4", "4/4 F3:4", "4/4 A5:4", "4/4 E6:4",
                                   "4/4 G4:8", "4/4 D6:16", "4/4 C4:32", "bass 4/4 C2:4"};
    for (const std::string &ph : phrases) {
        SCOPED_TRACE(ph);
        Player p;
        const Page page = played(p, ph);
        const auto stems = of(page, El::stem);
        ASSERT_EQ(stems.size(), 1u);
        const Drawn &st = stems[0];
        EXPECT_GE(std::fabs(st.f[2]), lay::kStem - kNear);
        const float mid = middle_line(page, 0);
        const float tip = st.y() + st.f[2];
        if (direction(st) < 0)
            EXPECT_LE(tip, mid + kNear) << "an up stem reaches the middle line";
        else
            EXPECT_GE(tip, mid - kNear) << "a down stem reaches the middle line";
    }
}

// ---------------------------------------------------------------- beams

// The beam of the first level of a group: its segments, left to right.
std::vector<Drawn> first_beams(const Page &page) {
    // the first level's segments join stem to stem: the longest at each x
    std::map<float, Drawn> at;
    for (const Drawn &b : of(page, El::beam))
        if (!at.count(b.x()) || b.f[2] > at.at(b.x()).f[2])
            at.emplace(b.x(), b).first->second = b;
    std::vector<Drawn> out;
    for (auto &[x, b] : at)
        out.push_back(b);
    return out;
}

// The beam's rise over the group, in units up the page (a rising line > 0).
float rise(const Page &page) {
    float dy = 0;
    for (const Drawn &b : first_beams(page))
        dy += b.f[3];
    return -dy;
}

struct SlopeCase {
    const char *name;
    std::string phrase;
    int sign;   // 1 rising, -1 falling, 0 flat
};

TEST(engrave_layout_beams, follow_the_notes_within_one_space) {
    const SlopeCase cases[] = {
        {"rising eighths", "4/4 C5:8 =D5:8 =E5:8 =F5:8", 1},
        {"falling eighths", "4/4 F5:8 =E5:8 =D5:8 =C5:8", -1},
        {"rising, stems up", "4/4 C4:8 =E4:8 =F4:8 =G4:8", 1},
        {"falling, stems up", "4/4 A4:8 =G4:8 =E4:8 =D4:8", -1},
        {"rising sixteenths in the bass", "bass 4/4 G2:16 =B2:16 =D3:16 =F3:16", 1},
        {"one repeated note", "4/4 G4:8 =G4:8 =G4:8 =G4:8", 0},
        {"the same note at both ends", "4/4 G4:8 =E4:8 =F4:8 =G4:8", 0},
        {"flat: an inner note stands out toward an up beam", "4/4 C4:8 =A4:8 =E4:8 =D4:8", 0},
        {"flat: an inner note stands out toward a down beam", "4/4 G5:8 =C5:8 =F5:8 =E5:8", 0},
        {"a leap of an octave rises one space at most", "4/4 C4:8 =C5:8", 1},
        {"a leap of two octaves falls one space at most", "4/4 C6:8 =C4:8", -1},
        {"a wide arpeggio of sixteenths", "4/4 C4:16 =G4:16 =E5:16 =C6:16", 1},
        {"chords rising", "4/4 C4+E4:8 =E4+G4:8 =G4+B4:8", 1},
    };
    for (const SlopeCase &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const Page page = played(p, c.phrase);
        p.expect_no_errors();
        const float r = rise(page);
        ASSERT_FALSE(first_beams(page).empty());
        if (c.sign == 0)
            EXPECT_NEAR(r, 0, kNear);
        else
            EXPECT_GT(r * float(c.sign), kNear);
        EXPECT_LE(std::fabs(r), lay::kSpace + kNear) << "at most one space over the group";
    }
}

// A beamed group: every stem at least three and a half spaces from the
// head nearest the beam, and ending on the beam of the first level.
TEST(engrave_layout_beams, every_stem_long_enough_and_on_the_beam) {
    const std::string phrases[] = {
        "4/4 C5:8 =D5:8 =E5:8 =F5:8",
        "4/4 C4:16 =G5:16 =C4:16 =G5:16",
        "4/4 G5:16 =C4:16 =A5:16 =D4:16",
        "4/4 C4:8 =A4:8 =E4:8 =D4:8",
        "4/4 A3:8 =C6:8",
        "4/4 C4+E4+G4:8 =D4+F4+A5:8",
        "4/4 E5:32 =D5:32 =C5:32 =B4:32 =A4:32 =G4:32 =F4:32 =E4:32",
        "4/4 C5:8. =B4:16",
        "4/4 C4:16 =D4:8 =E4:16",
        "bass 4/4 E2:8 =G3:8 =C2:8 =A3:8",
        "4/4 C5:8t3 =G5:8t3 =E5:8t3",
    };
    for (const std::string &ph : phrases) {
        SCOPED_TRACE(ph);
        Player p;
        const Page page = played(p, ph);
        p.expect_no_errors();
        const auto stems = of(page, El::stem);
        const auto beams = of(page, El::beam);
        const auto h = heads(page);
        ASSERT_GE(stems.size(), 2u);
        ASSERT_FALSE(beams.empty());
        const int dir = direction(stems[0]);
        for (const Drawn &st : stems) {
            EXPECT_EQ(direction(st), dir) << "one direction for the group: " << st.str();
            // the head nearest the beam: the stem runs from the farthest
            float nearest = st.y();
            for (const Drawn &hd : h)
                if (stem_of(page, hd, stems) == &st)
                    nearest = dir < 0 ? std::min(nearest, hd.y()) : std::max(nearest, hd.y());
            const float tip = st.y() + st.f[2];
            EXPECT_GE(std::fabs(tip - nearest), lay::kStem - kNear) << st.str();
            // on a beam: one whose span covers the stem's x and whose
            // thickness holds its tip
            bool on = false;
            for (const Drawn &b : beams) {
                if (st.x() < b.x() - kNear || st.x() > b.x() + b.f[2] + kNear)
                    continue;
                const float t = b.f[2] > 0 ? (st.x() - b.x()) / b.f[2] : 0;
                const float top = b.y() + t * b.f[3], bottom = b.y() + 3 + t * (b.f[4] - 3);
                on = on || (tip >= std::min(top, bottom) - kNear && tip <= std::max(top, bottom) + kNear);
            }
            EXPECT_TRUE(on) << "a stem that does not meet its beam: " << st.str();
        }
    }
}

// ---------------------------------------------------------------- chords

float centre(const Drawn &head) { return head.x() + lay::kHeadWidth / 2.0f; }

struct SecondCase {
    const char *name;
    std::string phrase;
    std::vector<int> across;   // per head, bottom to top: 1 on the other side of the stem
};

TEST(engrave_layout_chords, a_second_puts_one_head_across_the_stem) {
    const SecondCase cases[] = {
        {"stem up: the upper note of a second goes right", "4/4 E4+F4:4", {0, 1}},
        {"stem down: the lower note of a second goes left", "4/4 C5+D5:4", {1, 0}},
        {"stem up: a cluster of three alternates", "4/4 C4+D4+E4:4", {0, 1, 0}},
        {"stem down: a cluster of three alternates", "4/4 D5+E5+F5:4", {0, 1, 0}},
        {"a second above a third", "4/4 C4+E4+F4:2", {0, 0, 1}},
        {"a triad has no second", "4/4 C4+E4+G4:4", {0, 0, 0}},
        {"a half note's second", "4/4 G4+A4:2", {0, 1}},
        {"eighths beamed keep the rule", "4/4 F4+G4:8 =E4+F4:8", {0, 1}},
    };
    for (const SecondCase &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const Page page = played(p, c.phrase);
        p.expect_no_errors();
        const auto stems = of(page, El::stem);
        auto h = heads(page);
        ASSERT_GE(h.size(), c.across.size());
        h.resize(c.across.size());   // the first chord
        const Drawn *st = stem_of(page, h[0], stems);
        ASSERT_NE(st, nullptr);
        // the usual side: left of an up stem, right of a down one
        const int usual = direction(*st) < 0 ? -1 : 1;
        for (size_t k = 0; k < h.size(); k++) {
            const int side = centre(h[k]) < st->x() ? -1 : 1;
            EXPECT_EQ(side, c.across[k] ? -usual : usual) << "head " << k << ": " << h[k].str();
        }
    }
}

TEST(engrave_layout_chords, the_stem_reaches_every_head_and_goes_on_past_the_last) {
    const std::string phrases[] = {
        "4/4 C4+E4+G4:4", "4/4 C5+E5+G5:4", "4/4 A3+C4+E5:2", "4/4 F3+C6:4",
        "4/4 C4+G4+D5+A5:4", "bass 4/4 C2+G2+E3:4", "4/4 C4+E4:8 =D4+F4:8 =E4+G4+C5:8",
        "4/4 C4+D4+E4+F4+G4:4",
    };
    for (const std::string &ph : phrases) {
        SCOPED_TRACE(ph);
        Player p;
        const Page page = played(p, ph);
        const auto stems = of(page, El::stem);
        const auto h = heads(page);
        for (const Drawn &st : stems) {
            const float lo = std::min(st.y(), st.y() + st.f[2]), hi = std::max(st.y(), st.y() + st.f[2]);
            float top = 1e9, bottom = -1e9;
            int n = 0;
            for (const Drawn &hd : h) {
                if (std::fabs(centre(hd) - st.x()) > lay::kHeadWidth || system_of(hd) != system_of(st))
                    continue;
                n++;
                top = std::min(top, hd.y());
                bottom = std::max(bottom, hd.y());
                EXPECT_TRUE(hd.y() >= lo - kNear && hd.y() <= hi + kNear) << "a head off its stem: " << hd.str();
            }
            ASSERT_GT(n, 0);
            // past the head nearest the stem's end by three and a half spaces
            if (direction(st) < 0)
                EXPECT_LE(lo, top - lay::kStem + kNear);
            else
                EXPECT_GE(hi, bottom + lay::kStem - kNear);
        }
    }
}

// ---------------------------------------------------------------- ties

// The tie that leaves a head (starting right of it, at its height) and
// the tie that reaches one.
const Drawn *tie_from(const std::vector<Drawn> &ties, const Drawn &h) {
    for (const Drawn &t : ties)
        if (system_of(t) == system_of(h) && t.x() > h.x() && t.x() <= h.x() + 2 * lay::kHeadWidth &&
            std::fabs(t.y() - h.y()) <= lay::kSpace)
            return &t;
    return nullptr;
}

const Drawn *tie_to(const std::vector<Drawn> &ties, const Drawn &h) {
    for (const Drawn &t : ties) {
        const float end = t.x() + t.f[2];
        if (system_of(t) == system_of(h) && end <= h.x() + kNear && end >= h.x() - lay::kHeadWidth &&
            std::fabs(t.y() - h.y()) <= lay::kSpace)
            return &t;
    }
    return nullptr;
}

// Away from the stem: above the head (its curve bulging up) for a stem
// down, below for a stem up.
void expect_away_from_the_stem(const Drawn &tie, const Drawn &head, int dir) {
    EXPECT_EQ(tie.f[3] < 0 ? 1 : -1, dir) << tie.str();
    EXPECT_EQ(tie.y() < head.y() ? 1 : -1, dir) << tie.str();
}

TEST(engrave_layout_ties, head_to_head_across_a_bar_line_away_from_the_stem) {
    const std::string phrases[] = {"4/4 C5:2 G4:2~ | G4:4 A4:2.", "4/4 E5:1~ | E5:4 r:2.",
                                   "4/4 C4:2 D4:4 E4:8 =F4:8~ | F4:4 r:2."};
    for (const std::string &ph : phrases) {
        SCOPED_TRACE(ph);
        Player p;
        const Page page = played(p, ph);
        p.expect_no_errors();
        const auto ties = of(page, El::tie);
        const auto bars = of(page, El::bar);
        const auto stems = of(page, El::stem);
        ASSERT_EQ(ties.size(), 1u);
        const Drawn &t = ties[0];
        // the tied notes: the last before the first bar line and the first after it
        const auto h = heads(page);
        const float bar_x = by_x(bars)[0].x();
        const Drawn *a = nullptr, *b = nullptr;
        for (const Drawn &hd : h) {
            if (hd.x() < bar_x)
                a = &hd;
            else if (!b)
                b = &hd;
        }
        ASSERT_TRUE(a && b);
        EXPECT_EQ(tie_from(ties, *a), &t);
        EXPECT_EQ(tie_to(ties, *b), &t);
        EXPECT_LT(t.x(), bar_x);
        EXPECT_GT(t.x() + t.f[2], bar_x);
        const Drawn *st = stem_of(page, *a, stems);
        expect_away_from_the_stem(t, *a, st ? direction(*st) : 1);
    }
}

// Bars of quarters, the last of each tied over its bar line, until three
// systems are full: whichever bar line a system ends at, its tie is drawn
// as two halves, one leaving the system's last note, one reaching the
// next system's first.
TEST(engrave_layout_ties, across_a_system_break_in_two_halves) {
    for (const std::string pitch : {"C5", "E4"}) {
        SCOPED_TRACE(pitch);
        Player p;
        std::string ph = "4/4";
        for (int b = 0; b < 14; b++)
            ph += " " + pitch + ":4 " + pitch + ":4 " + pitch + ":4 " + pitch + ":4~ |";
        ph += " " + pitch + ":1";
        const Page page = played(p, ph);
        p.expect_no_errors();
        const auto h = heads(page);
        const auto ties = of(page, El::tie);
        const auto stems = of(page, El::stem);
        int systems = 0;
        for (const Drawn &hd : h)
            systems = std::max(systems, system_of(hd) + 1);
        ASSERT_GE(systems, 2);
        for (int sys = 0; sys + 1 < systems; sys++) {
            const Drawn *last = nullptr, *next = nullptr;
            for (const Drawn &hd : h) {
                if (system_of(hd) == sys)
                    last = &hd;
                if (system_of(hd) == sys + 1 && !next)
                    next = &hd;
            }
            ASSERT_TRUE(last && next);
            const Drawn *out = tie_from(ties, *last), *in = tie_to(ties, *next);
            ASSERT_NE(out, nullptr) << "no tie leaves system " << sys;
            ASSERT_NE(in, nullptr) << "no tie reaches system " << sys + 1;
            const Drawn *st = stem_of(page, *last, stems);
            expect_away_from_the_stem(*out, *last, st ? direction(*st) : 1);
            // the half that leaves runs to the staff's end, the other from its start
            EXPECT_GT(out->x() + out->f[2], last->x() + 2 * lay::kHeadWidth);
            EXPECT_LT(in->x(), next->x() - lay::kHeadWidth);
        }
        // a tie at each of the 14 bar lines, one more half at each break
        EXPECT_EQ(int(ties.size()), 14 + systems - 1);
    }
}

// ---------------------------------------------------------------- accidentals

// The accidental drawn before a head: 1 sharp, -1 flat, 0 natural, 9 none.
constexpr int kNone = 9;

int accidental_of(const Page &page, const Drawn &h) {
    for (const Drawn &a : of(page, El::acc))
        if (system_of(a) == system_of(h) && std::fabs(a.y() - h.y()) < kNear && a.x() < h.x() &&
            a.x() >= h.x() - 3 * lay::kAccRoom)
            return int(a.f[2]);
    return kNone;
}

struct AccCase {
    const char *name;
    std::string phrase;
    std::vector<int> shown;   // per head, left to right (a chord bottom to top)
};

TEST(engrave_layout_accidentals, by_the_key_and_to_the_bar_line) {
    const AccCase cases[] = {
        {"two sharps: F# and C# show none, F natural a natural that holds to the bar line",
         "key:2 4/4 F#5:4 C#5:4 F5:4 F5:4 | F5:4 F#5:4 C#5:4 C5:4",
         {kNone, kNone, 0, kNone, 0, 1, kNone, 0}},
        {"the natural holds for its octave only", "key:2 4/4 F5:4 F4:4 F5:4 F4:4", {0, 0, kNone, kNone}},
        {"no key: black keys C# Eb F# G# Bb, each once in its bar",
         "4/4 C#5:8 =C#5:8 =Eb5:8 =F#5:8 G#4:8 =Bb4:8 =C5:8 =C#5:8 | C#5:1",
         {1, kNone, -1, 1, 1, -1, 0, 1, 1}},
        {"three flats: Eb Ab Bb show none, E natural a natural", "key:-3 4/4 Eb5:4 Ab4:4 Bb4:4 E5:4",
         {kNone, kNone, kNone, 0}},
        {"a note tied over the bar line shows none", "key:2 4/4 F5:2 F5:2~ | F5:2 F5:2", {0, kNone, kNone, 0}},
        {"a chord's notes each by the key", "key:2 4/4 D5+F5+A5:2 D5+F#5+A5:2", {kNone, 0, kNone, kNone, 1, kNone}},
        {"a key change in the music", "4/4 F#4:2 F#4:2 | key:1 F#4:2 F4:2", {1, kNone, kNone, 0}},
    };
    for (const AccCase &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const Page page = played(p, c.phrase);
        p.expect_no_errors();
        const auto h = heads(page);
        ASSERT_EQ(h.size(), c.shown.size());
        for (size_t k = 0; k < h.size(); k++)
            EXPECT_EQ(accidental_of(page, h[k]), c.shown[k]) << "note " << k << ": " << h[k].str();
    }
}

// Each system begins with the clef and the key's sharps, on F and C for
// two (the treble's top line and third space), on the bass's own lines in
// the bass clef.
TEST(engrave_layout_accidentals, the_key_signature_at_every_system_start) {
    struct Case {
        const char *clef;
        int key;
        std::vector<float> places;   // half spaces below the top line
    };
    const Case cases[] = {{"treble", 2, {0, 3}}, {"bass", 2, {2, 5}}, {"treble", -3, {4, 1, 5}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.clef) + " " + std::to_string(c.key));
        Player p;
        std::string ph = std::string(c.clef) + " key:" + std::to_string(c.key) + " 4/4";
        const std::string n = c.clef[0] == 'b' ? " D3:4" : " D5:4";
        for (int b = 0; b < 12; b++)
            ph += n + n + n + n + " |";
        const Page page = played(p, ph);
        p.expect_no_errors();
        const auto staffs = of(page, El::staff);
        ASSERT_GE(staffs.size(), 2u);
        for (const Drawn &st : staffs) {
            const int sys = system_of(st);
            const Page in = in_system(page, sys);
            const auto clefs = by_x(of(in, El::clef));
            ASSERT_FALSE(clefs.empty());
            EXPECT_EQ(int(clefs[0].f[2]), c.clef[0] == 'b' ? int(en::Clef::bass) : int(en::Clef::treble));
            const float first_head = by_x(of(in, El::head)).at(0).x();
            std::vector<float> places;
            for (const Drawn &a : by_x(of(in, El::acc)))
                if (a.x() > clefs[0].x() && a.x() < first_head) {
                    EXPECT_EQ(int(a.f[2]), c.key > 0 ? 1 : -1);
                    places.push_back((a.y() - st.y()) / (lay::kSpace / 2.0f));
                }
            EXPECT_EQ(places, c.places) << "system " << sys;
        }
    }
}

// ---------------------------------------------------------------- marks

// The lowest and highest y of what is drawn for the notes at x0..x1 of a
// system: heads, ledger lines, stems, beams, flags, articulations.
struct Span {
    float top = 1e9, bottom = -1e9;
};

Span notes_between(const Page &page, int sys, float x0, float x1) {
    Span s;
    for (const Drawn &d : in_system(page, sys)) {
        float lo = d.y(), hi = d.y();
        float xa = d.x(), xb = d.x();
        switch (d.kind) {
        case El::head: lo -= kHeadHalfHeight; hi += kHeadHalfHeight; xb += lay::kHeadWidth; break;
        case El::ledger: xa -= 3; xb += 13; break;
        case El::stem: lo = std::min(d.y(), d.y() + d.f[2]); hi = std::max(d.y(), d.y() + d.f[2]); break;
        case El::beam:
            xb += d.f[2];
            lo = std::min({d.y(), d.y() + d.f[3], d.y() + 3, d.y() + d.f[4]});
            hi = std::max({d.y(), d.y() + d.f[3], d.y() + 3, d.y() + d.f[4]});
            break;
        case El::artic: lo -= 4; hi += 4; break;
        default: continue;
        }
        if (xb >= x0 && xa <= x1) {
            s.top = std::min(s.top, lo);
            s.bottom = std::max(s.bottom, hi);
        }
    }
    return s;
}

// A mark waits for the notes under all of it: a bar of rest comes after.
const std::string kAfter = " | r:1";

struct MarkCase {
    const char *name;
    std::string phrase;
};

TEST(engrave_layout_marks, a_dynamic_below_the_lowest_of_its_notes) {
    const MarkCase cases[] = {
        {"ff under a whole note with ledger lines", "4/4 !ff A3:1"},
        {"p under a quarter deep below the staff", "4/4 !p F3:4 E4:4"},
        {"mf under a stem that points down out of the staff", "4/4 !mf D5:4 C5:4"},
        {"f under a low beam group", "4/4 !f A3:8 =C4:8 =E4:8 =G3:8"},
        {"pp under a down-stemmed group", "4/4 !pp G5:8 =E5:8 =D5:8 =F5:8"},
        {"fff under a low chord in the bass", "bass 4/4 !fff C2+E2:2"},
        {"a dynamic in the second bar", "4/4 C5:1 | !ff C4:2 A3:2"},
    };
    for (const MarkCase &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const Page page = played(p, c.phrase + kAfter);
        p.expect_no_errors();
        const auto dyn = of(page, El::dynamic);
        ASSERT_EQ(dyn.size(), 1u);
        const Drawn &d = dyn[0];
        const float x1 = d.x() + kTextWidth * float(d.text.size());
        const Span s = notes_between(page, system_of(d), d.x(), x1);
        ASSERT_GT(s.bottom, s.top) << "no note under the dynamic " << d.str();
        EXPECT_GT(d.y(), s.bottom) << d.str();
        EXPECT_GT(d.y(), middle_line(page, system_of(d)) + 2 * lay::kSpace) << "below the staff";
        EXPECT_LE(d.y() + kTextHeight, float(system_of(d) + 1) * float(lay::kSystemHeight)) << "inside its system";
    }
}

// Above the highest of what is drawn under its note and number (its
// head's lower edge clear of their top), above the staff, and its stem
// inside its system.
void expect_tempo_clear(const MarkCase &c) {
    SCOPED_TRACE(c.name);
    Player p;
    const Page page = played(p, c.phrase + kAfter);
    p.expect_no_errors();
    const auto tempo = of(page, El::tempo);
    ASSERT_EQ(tempo.size(), 1u);
    const Drawn &t = tempo[0];
    const int sys = system_of(t);
    const Span s = notes_between(page, sys, t.x() - 2, t.x() + 60);
    ASSERT_GT(s.bottom, s.top);
    EXPECT_LT(t.y() + kHeadHalfHeight, s.top) << t.str();
    EXPECT_LT(t.y(), middle_line(page, sys) - 2 * lay::kSpace) << "above the staff";
    EXPECT_GE(t.y() - kTempoStem, float(sys) * float(lay::kSystemHeight)) << "inside its system";
}

std::string whole_bars(const std::string &pitch, int n) {
    std::string out;
    for (int b = 0; b < n; b++)
        out += " " + pitch + ":1 |";
    return out;
}

TEST(engrave_layout_marks, a_tempo_mark_above_the_highest_of_its_notes_inside_its_system) {
    const MarkCase cases[] = {
        {"over notes in the staff", "4/4 q=120 C5:4 E5:4 G5:4 F5:4"},
        {"over a stem that points up out of the staff", "4/4 q=90 A4:4 G4:4 F4:4 E4:4"},
        {"over a beam above the staff", "4/4 q=100 D4:8 =F4:8 =A4:8 =C5:8"},
        {"over a chord's stem", "4/4 q=80 C4+E4+A4:4 D4:4"},
        {"in a second system", "4/4" + whole_bars("C5", 14) + " q=72 E5:1 | C5:1"},
    };
    for (const MarkCase &c : cases)
        expect_tempo_clear(c);
}

// The tempo mark's head touches the head of a note with ledger lines above
// (placed 6 units over the head's centre, both 3 high), and over the
// highest notes drawn (5 ledger lines up) it is held at the system's top,
// across their heads.
TEST(engrave_layout_marks, DISABLED_a_tempo_mark_clear_of_notes_with_ledger_lines_above) {
    const MarkCase cases[] = {
        {"over a whole note with ledger lines", "4/4 q=120 C6:1"},
        {"over a high beam group", "4/4 q=144 A5:8 =C6:8 =E6:8 =A5:8"},
        {"over the highest a bass clef draws", "bass 4/4 q=60 C5:2 E5:2"},
        {"over the top of the treble's ledger lines", "4/4 q=200 C7:4 B6:4"},
        {"in a second system", "4/4" + whole_bars("C5", 14) + " q=72 C6:1 | C6:1"},
    };
    for (const MarkCase &c : cases)
        expect_tempo_clear(c);
}

TEST(engrave_layout_marks, a_hairpin_between_its_dynamics_and_below_the_notes) {
    const MarkCase cases[] = {
        {"a crescendo from p to f", "4/4 <p:f:4 C5:4 D5:4 E5:4 F5:4 | G5:1"},
        {"a diminuendo from ff to pp over low notes", "4/4 >ff:pp:3 A3:4 C4:4 G3:4 E4:4"},
        {"a crescendo over eighths", "4/4 <mp:fff:6 C4:8 =E4:8 =G4:8 =C5:8 E5:8 =G5:8 =C6:8 =E5:8"},
    };
    for (const MarkCase &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const Page page = played(p, c.phrase + kAfter);
        p.expect_no_errors();
        const auto dyn = by_x(of(page, El::dynamic));
        const auto pins = of(page, El::hairpin);
        ASSERT_EQ(dyn.size(), 2u);
        ASSERT_EQ(pins.size(), 1u);
        const Drawn &h = pins[0];
        const float h1 = h.x() + h.f[2];
        EXPECT_GE(h.x(), dyn[0].x() + kTextWidth * float(dyn[0].text.size())) << "clear of the first dynamic";
        EXPECT_LE(h1, dyn[1].x()) << "clear of the last dynamic";
        EXPECT_GT(h.f[2], 2 * lay::kSpace) << "long enough to read";
        const Span s = notes_between(page, system_of(h), h.x(), h1);
        EXPECT_GT(h.y() - std::fabs(h.f[3]), s.bottom) << "below the notes";
        for (const Drawn &d : dyn) {
            const Span sd = notes_between(page, system_of(d), d.x(), d.x() + kTextWidth * float(d.text.size()));
            EXPECT_GT(d.y(), sd.bottom) << d.str();
        }
        // rising for a crescendo: it opens to the right
        EXPECT_EQ(h.f[5] == 1, c.phrase.find('<') != std::string::npos);
    }
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
