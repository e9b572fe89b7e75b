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
// it in a triplet, "a1" to "a4" give it a staccato, accent, tenuto or
// marcato; r:4 is a rest. "|" is a bar line, "3/4" a meter,
// "key:2" a key of two sharps, "bass"/"treble" a clef, "!ff" a dynamic,
// "<p:f:3" and ">f:p:3" hairpins over the next three pieces, "q=120" a
// tempo mark, "g" a new beam group, "," a moment passing when notes came
// at one time, "end" and "clear" the view's messages.
#include "quirnel_engrave_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <set>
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
constexpr float kArticHalf = 2;    // a staccato's dot, a tenuto's dash: half its height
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

// What an element covers, as the view's templates draw it: x0 x1 y0 y1.
struct Box {
    float x0, x1, y0, y1;
    std::string what;
};

std::vector<Drawn> of(const Page &page, El kind) {
    std::vector<Drawn> out;
    for (const Drawn &d : page)
        if (d.kind == kind)
            out.push_back(d);
    return out;
}

// The system an element stands in, by its y on the page.
// The systems stand one under the other below the page's top margin.
float system_top(int sys) { return float(lay::kPageTop) + float(sys) * float(lay::kSystemHeight); }

int system_of(const Drawn &d) { return int(std::floor((d.y() - float(lay::kPageTop)) / lay::kSystemHeight)); }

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

// C4 is 60, F#4 66, Bb3 58; m61 is MIDI 61.
int midi_of(const std::string &name) {
    if (name.at(0) == 'm')
        return std::stoi(name.substr(1));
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
    std::set<std::string> live_set;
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
                               p->live_set.clear();
                               p->clears++;
                           },
                           [](void *ctx, const lay::Element &e) {
                               auto *p = static_cast<Player *>(ctx);
                               Drawn d{e.kind, std::vector<float>(e.f, e.f + e.n), e.text ? e.text : ""};
                               if (!p->live_set.insert(d.str()).second)
                                   p->twice.push_back(p->now + ": " + d.str());
                               p->live.push_back(d);
                           }};
    }

    // A step of the view: it draws what changed. The music drawn live
    // (not the view's own messages, which draw the page afresh) says why a
    // page came afresh when no system or page was added.
    template <class F>
    void drawing(F step, bool music = false) {
        const int nsys = l->nsys, npages = l->npages, before = clears;
        step();
        if (music && clears != before && l->nsys == nsys && l->npages == npages)
            stray_clears.push_back(now);
    }

    void value(const char *name, std::vector<double> v) {
        if (!en::value(*s, name, int(v.size()), v.data()))
            return;
        static const char *const ends[] = {"off", "rest", "bar", "numer", "slave", "bpm", "dyn"};
        for (const char *e : ends)
            if (!std::strcmp(name, e))
                drawing([&] { lay::update(*l, *s, drawer()); }, true);
    }

    void settle() {
        drawing([&] { lay::settle(*l, *s, drawer()); }, true);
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
        int artic = 0;
        if (v.find('a') != std::string::npos) {
            artic = std::stoi(v.substr(v.find('a') + 1));
            v = v.substr(0, v.find('a'));
        }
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
                     {"n_obj", 1}, {"tuple", double(tuple)}, {"g_obj", 1}, {"artic", double(artic)},
                     {"bm", beam ? 1. : 0.}, {"tie", tie ? 1. : 0.}, {"gcount", 0}, {"grp", 4}, {"dur", dur},
                     {"rhy", rhy}, {"off", at}})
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

    // The view turns to page p: it shows it, and follows the music when it
    // is the last.
    void turn_to(int p) {
        now = "page " + std::to_string(p);
        drawing([&] { lay::show(*l, *s, p, drawer()); });
    }

    // The page as show() draws it afresh, the view left as it was: drawn
    // from a copy of the layout (show() turns the view, and forgets what
    // the live page drew).
    Page page(int p) {
        const auto copy = std::make_unique<lay::Layout>(*l);
        Page out;
        lay::show(*copy, *s, p,
                  lay::Drawer{&out, [](void *ctx) { static_cast<Page *>(ctx)->clear(); },
                              [](void *ctx, const lay::Element &e) {
                                  static_cast<Page *>(ctx)->push_back(
                                      Drawn{e.kind, std::vector<float>(e.f, e.f + e.n), e.text ? e.text : ""});
                              }});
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

std::vector<std::string> strs(const Page &page) {
    std::vector<std::string> out;
    for (const Drawn &d : page)
        if (d.kind != El::label)
            out.push_back(d.str());
    std::sort(out.begin(), out.end());
    return out;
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

// Over a page turn the tie is two halves too: one leaving the last note
// of a page, one reaching the first of the next.
TEST(engrave_layout_ties, across_a_page_turn_in_two_halves) {
    Player p;
    std::string ph = "4/4";
    for (int b = 0; b < 30; b++)
        ph += " G4:2 G4:2~ |";
    played(p, ph + " G4:1");
    p.expect_no_errors();
    ASSERT_GE(p.l->npages, 2);
    for (int pg = 0; pg + 1 < p.l->npages; pg++) {
        const Page here = p.page(pg), next = p.page(pg + 1);
        const auto h = heads(here), hn = heads(next);
        ASSERT_FALSE(h.empty() || hn.empty());
        EXPECT_NE(tie_from(of(here, El::tie), h.back()), nullptr) << "no tie leaves page " << pg;
        EXPECT_NE(tie_to(of(next, El::tie), hn.front()), nullptr) << "no tie reaches page " << pg + 1;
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

// Every key in both clefs: the signature's sharps on F C G D A E B, its
// flats on B E A D G C F, in that order left to right, on the staff.
TEST(engrave_layout_accidentals, every_key_signature_on_its_letters) {
    const int sharps[7] = {3, 0, 4, 1, 5, 2, 6};   // letters, C = 0
    const int flats[7] = {6, 2, 5, 1, 4, 0, 3};
    for (const char *clef : {"treble", "bass"}) {
        const int top = clef[0] == 'b' ? 3 * 7 + 5 : 5 * 7 + 3;   // the top line's letter: A3, F5
        for (int key = -7; key <= 7; key++) {
            SCOPED_TRACE(std::string(clef) + " key " + std::to_string(key));
            Player p;
            const Page page = played(p, std::string(clef) + " key:" + std::to_string(key) + " 4/4 r:1");
            p.expect_no_errors();
            const float staff_top = middle_line(page, 0) - 2 * lay::kSpace;
            const auto acc = by_x(of(page, El::acc));
            ASSERT_EQ(int(acc.size()), key < 0 ? -key : key);
            for (size_t k = 0; k < acc.size(); k++) {
                EXPECT_EQ(int(acc[k].f[2]), key > 0 ? 1 : -1);
                const float half = (acc[k].y() - staff_top) / (lay::kSpace / 2.0f);
                EXPECT_GE(half, -1);   // the treble's G sharp over the top line
                EXPECT_LE(half, 9);    // the bass's F flat under the bottom line
                const int letter = ((top - int(std::lround(half))) % 7 + 7) % 7;
                EXPECT_EQ(letter, key > 0 ? sharps[k] : flats[k]) << acc[k].str();
            }
        }
    }
}

// ---------------------------------------------------------------- marks

// The lowest and highest y of what is drawn for the notes at x0..x1 of a
// system: heads, ledger lines, stems, beams, accidentals, ties,
// articulations, tuplet numbers and brackets (their extents as the view's
// templates draw them).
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
        case El::artic: lo -= 4; hi += 4; xa -= 5; xb += 5; break;
        case El::acc: lo -= 12; hi += 10; xb += 8; break;
        case El::tie: lo = std::min(d.y(), d.y() + d.f[3]); hi = std::max(d.y(), d.y() + d.f[3]); xb += d.f[2]; break;
        case El::tuplet: hi += kTextHeight; xb += kTextWidth; break;
        case El::bracket: hi += 5; xb += d.f[2]; break;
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
        EXPECT_LE(d.y() + kTextHeight, system_top(system_of(d) + 1)) << "inside its system";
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
    // its stem may reach into the room above the system, no further
    EXPECT_GE(t.y() - kTempoStem, system_top(sys) - float(lay::kPageTop)) << "inside its system and the room above";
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

// A tempo mark stands clear over notes with ledger lines above, the
// highest drawn (5 ledger lines up) too: its stem may reach into the room
// above its system.
TEST(engrave_layout_marks, a_tempo_mark_clear_of_notes_with_ledger_lines_above) {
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

// ---------------------------------------------------------------- systems

// Bars of 1, 2, 4, 6 and 6 notes in turn.
const std::string kBarKinds[] = {"C5:1", "C5:2 D5:2", "C5:4 D5:4 E5:4 F5:4", "C5:8 =D5:8 =E5:8 =F5:8 G5:4 A5:4",
                                 "C5:16 =D5:16 =E5:16 =F5:16 G5:4 A5:2"};
const int kBarNotes[] = {1, 2, 4, 6, 6};

std::string mixed_bars(int n) {
    std::string out = "4/4";
    for (int b = 0; b < n; b++)
        out += " " + kBarKinds[b % 5] + " |";
    return out;
}

int systems_on(const Page &page) { return int(of(page, El::staff).size()); }

float staff_end(const Page &page, int sys) {
    for (const Drawn &st : of(page, El::staff))
        if (system_of(st) == sys)
            return st.x() + st.f[2];
    return 0;
}

TEST(engrave_layout_systems, break_at_bar_lines_and_fill_the_staff) {
    struct Case {
        const char *name;
        lay::View view;
    };
    const Case cases[] = {{"the view as made", {lay::kDefaultWidth, 2000, lay::kDefaultStaff, lay::kDefaultQuarter}},
                          {"a narrow view", {300, 4000, 8, 32}},
                          {"wide spacing", {760, 2000, 8, 80}},
                          {"a large staff", {1000, 3000, 16, 32}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        ASSERT_TRUE(lay::set_view(*p.l, c.view));
        const int bars = 20;
        played(p, mixed_bars(bars));
        p.expect_no_errors();
        ASSERT_EQ(p.l->npages, 1);
        // the live page is not stretched: the page is left for the next
        // (clear and a bar), and then it is
        p.play("clear C5:1 |");
        p.settle();
        ASSERT_EQ(p.l->npages, 2);
        const Page page = p.page(0);
        // the notes at each system's end make whole bars
        std::vector<int> whole{0};
        for (int b = 0; b < bars; b++)
            whole.push_back(whole.back() + kBarNotes[b % 5]);
        const auto h = heads(page);
        ASSERT_EQ(int(h.size()), whole.back());
        const int systems = systems_on(page);
        ASSERT_GE(systems, 2);
        int upto = 0;
        for (int sys = 0; sys < systems; sys++) {
            for (const Drawn &hd : h)
                upto += system_of(hd) == sys;
            EXPECT_TRUE(std::count(whole.begin(), whole.end(), upto)) << "system " << sys << " ends inside a bar";
            // a system left for the next ends with a bar line at the staff's end
            const auto lines = by_x(of(in_system(page, sys), El::bar));
            ASSERT_FALSE(lines.empty());
            if (sys + 1 < systems) {
                EXPECT_LE(lines.back().x(), staff_end(page, sys) + kNear);
                EXPECT_GE(lines.back().x(), staff_end(page, sys) - 2 * lay::kSpace) << "not stretched";
            }
            float last_head = 0;
            for (const Drawn &hd : of(in_system(page, sys), El::head))
                last_head = std::max(last_head, hd.x());
            EXPECT_GT(lines.back().x(), last_head);
        }
    }
}

// Only a bar wider than a whole system is cut, at a note: its notes run
// on in the next system with no bar line between them.
TEST(engrave_layout_systems, a_bar_wider_than_the_system_is_cut_at_a_note) {
    std::string ph = "4/4 C5:4 D5:4 E5:4 F5:4 |";
    for (int k = 0; k < 40; k++)
        ph += " " + std::string(k % 2 ? "E5" : "G4") + ":8" + (k % 4 == 0 ? " g" : "");
    ph += " | C5:1";
    Player p;
    const Page page = played(p, ph);
    p.expect_no_errors();
    const auto h = heads(page);
    ASSERT_EQ(h.size(), 45u);
    const int systems = systems_on(page);
    ASSERT_GE(systems, 3);
    // the long bar begins on the second system (the first bar stays whole)
    EXPECT_EQ(of(in_system(page, 0), El::head).size(), 4u);
    for (int sys = 1; sys + 1 < systems; sys++) {
        const Page in = in_system(page, sys);
        EXPECT_GT(of(in, El::head).size(), 1u);
        float last_head = 0;
        for (const Drawn &hd : of(in, El::head))
            last_head = std::max(last_head, hd.x());
        for (const Drawn &b : of(in, El::bar))
            EXPECT_LT(b.x(), last_head) << "a bar line after the notes of a cut system " << sys;
        for (const Drawn &hd : of(in, El::head))
            EXPECT_LT(hd.x() + lay::kHeadWidth, staff_end(page, sys)) << hd.str();
    }
}

// Accidentals hold to the bar line over the cut: an F sharp again after it
// shows none, an F natural a natural.
TEST(engrave_layout_systems, accidentals_hold_over_the_cut_of_a_bar) {
    std::string ph = "4/4 F#5:8";
    for (int k = 0; k < 60; k++)
        ph += k % 4 ? " =G5:8" : " g G5:8";
    Player p;
    const Page page = played(p, ph + " F#5:8 F5:8 | F#5:8 |");
    p.expect_no_errors();
    const auto h = heads(page);
    ASSERT_EQ(h.size(), 64u);
    ASSERT_GT(system_of(h[61]), system_of(h[0])) << "the bar is cut";
    EXPECT_EQ(accidental_of(page, h[0]), 1);
    EXPECT_EQ(accidental_of(page, h[61]), kNone);
    EXPECT_EQ(accidental_of(page, h[62]), 0);
    EXPECT_EQ(accidental_of(page, h[63]), 1) << "a new bar";
}

// The time signatures of a page, left to right by system: numerator over
// denominator.
std::vector<std::pair<int, int>> time_signatures(const Page &page) {
    std::vector<std::pair<int, int>> out;
    for (int sys = 0; sys < systems_on(page); sys++) {
        const Page in = in_system(page, sys);
        const float top = middle_line(page, sys) - 2 * lay::kSpace;
        std::vector<Drawn> digits = by_x(of(in, El::digit));
        // digits of one signature stand within two digits' width of its first
        for (size_t k = 0; k < digits.size();) {
            int numer = 0, denom = 0;
            const float x0 = digits[k].x();
            for (; k < digits.size() && digits[k].x() < x0 + 2 * lay::kDigitWidth + 1; k++)
                (digits[k].y() < top + lay::kSpace ? numer : denom) =
                    (digits[k].y() < top + lay::kSpace ? numer : denom) * 10 + int(digits[k].f[2]);
            out.push_back({numer, denom});
        }
    }
    return out;
}

TEST(engrave_layout_systems, a_time_signature_at_the_first_bar_and_each_meter_change) {
    struct Case {
        const char *name;
        std::string phrase;
        std::vector<std::pair<int, int>> shown;
    };
    const Case cases[] = {
        {"4/4 kept: one", "4/4 C5:1 | C5:1 | C5:1", {{4, 4}}},
        {"to 3/4 and 6/8", "4/4 C5:1 | C5:1 | 3/4 C5:2. | C5:2. | 6/8 C5:4. C5:4. | C5:4. C5:4.",
         {{4, 4}, {3, 4}, {6, 8}}},
        {"two digits", "12/8 C5:1. | 4/4 C5:1 | 12/16 C5:2.", {{12, 8}, {4, 4}, {12, 16}}},
        {"a fresh score counts in 3/4", "C5:2. | C5:2.", {{3, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const Page page = played(p, c.phrase);
        p.expect_no_errors();
        EXPECT_EQ(time_signatures(page), c.shown);
        // each stands before the first note after it
        for (const Drawn &d : of(page, El::digit)) {
            bool note_after = false;
            for (const Drawn &hd : of(in_system(page, system_of(d)), El::head))
                note_after = note_after || hd.x() > d.x() + lay::kDigitWidth;
            EXPECT_TRUE(note_after) << d.str();
        }
    }
}

// A meter change that begins a system stands there, after clef and key.
TEST(engrave_layout_systems, a_meter_change_at_a_system_start) {
    Player p;
    const std::string in_a = " A4:4 B4:4 C#5:4 D5:4 |";   // in A major: no accidental
    std::string ph = "key:3 4/4";
    for (int b = 0; b < 6; b++)
        ph += in_a;
    Page page = played(p, ph);
    int sys0 = systems_on(page);
    // fill the last system up to a break, then change the meter
    std::string more;
    int bars = 0;
    while (systems_on(page) == sys0 && bars < 40) {
        p.play(in_a);
        page = p.last_page();
        bars++;
    }
    ASSERT_GT(systems_on(page), sys0);
    // the bar that opened the new system goes back: start again without it
    Player q;
    std::string all = ph;
    for (int b = 0; b + 1 < bars; b++)
        all += in_a;
    all += " 2/2" + in_a + " A4:1";
    page = played(q, all);
    q.expect_no_errors();
    const int last = systems_on(page) - 1;
    ASSERT_EQ(last, sys0);
    const auto sigs = time_signatures(page);
    ASSERT_EQ(sigs.size(), 2u);
    EXPECT_EQ(sigs[1], std::make_pair(2, 2));
    const Page in = in_system(page, last);
    const auto digits = by_x(of(in, El::digit));
    ASSERT_FALSE(digits.empty());
    const float first_head = by_x(of(in, El::head)).at(0).x();
    int sharps = 0;
    for (const Drawn &a : of(in, El::acc))
        if (a.x() < first_head) {
            EXPECT_LT(a.x(), digits[0].x()) << "the key before the time: " << a.str();
            sharps++;
        }
    EXPECT_EQ(sharps, 3);
    EXPECT_LT(by_x(of(in, El::clef))[0].x(), digits[0].x());
}

TEST(engrave_layout_systems, a_final_bar_line_after_end) {
    const std::string phrases[] = {"4/4 C5:4 D5:4 E5:4 F5:4 | G5:1 |", "4/4 C5:4 D5:4 E5:4 F5:4 | G5:2",
                                   "4/4 C5:8 =D5:8", mixed_bars(30)};
    for (const std::string &ph : phrases) {
        SCOPED_TRACE(ph);
        Player p;
        p.play(ph);
        p.settle();
        EXPECT_TRUE(of(p.last_page(), El::final_bar).empty()) << "no final bar line before end";
        p.play("end");
        const Page page = p.last_page();
        const auto fin = of(page, El::final_bar);
        ASSERT_EQ(fin.size(), 1u);
        const int sys = system_of(fin[0]);
        EXPECT_EQ(sys, systems_on(page) - 1) << "in the last system";
        for (const Drawn &d : in_system(page, sys))
            if (d.kind == El::head || d.kind == El::bar || d.kind == El::stem || d.kind == El::beam) {
                EXPECT_LT(d.x(), fin[0].x()) << d.str();
            }
        EXPECT_EQ(strs(p.live), strs(page)) << "end draws the page with it";
        // more music after the end: the final bar line goes on after it
        p.play("A4:4 |");
        p.settle();
        const Page after = p.last_page();
        EXPECT_TRUE(of(after, El::final_bar).empty());
    }
}

// ---------------------------------------------------------------- pages

std::string quarter_bars(int n, const std::string &pitch = "C5") {
    std::string out;
    for (int b = 0; b < n; b++)
        out += " " + pitch + ":4 " + pitch + ":4 " + pitch + ":4 " + pitch + ":4 |";
    return out;
}

TEST(engrave_layout_pages, more_systems_than_a_page_holds_turn_the_page) {
    Player p;
    const int bars = 60;
    played(p, "4/4" + quarter_bars(bars));
    p.expect_no_errors();
    const int pages = p.l->npages;
    ASSERT_GE(pages, 3);
    int notes = 0;
    for (int pg = 0; pg < pages; pg++) {
        const Page page = p.page(pg);
        const auto label = of(page, El::label);
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label[0].text, "page " + std::to_string(pg + 1) + " of " + std::to_string(pages));
        if (pg + 1 < pages) {
            EXPECT_EQ(systems_on(page), lay::detail::systems_per_page(p.l->view)) << "a full page " << pg;
        }
        notes += int(of(page, El::head).size());
        // every system inside the page
        for (const Drawn &d : page)
            EXPECT_LE(d.y(), float(lay::detail::page_height(p.l->view))) << d.str();
    }
    EXPECT_EQ(notes, 4 * bars) << "each note on one page";
    EXPECT_EQ(strs(p.live), strs(p.last_page())) << "the live page is the last";
}

// A page once left stays as it was: shown again later it draws what it
// drew when it was last live (but for the system stretched as it was
// left), and the same whatever has been played since.
TEST(engrave_layout_pages, an_earlier_page_draws_as_it_was) {
    for (const std::string pitch : {"C5", "A3", "F#5"}) {
        SCOPED_TRACE(pitch);
        Player p;
        p.play("key:1 4/4 !mf");
        Page was_live;
        int b = 0;
        for (; b < 200 && p.l->npages < 2; b++) {
            was_live = p.live;
            p.play(quarter_bars(1, pitch));
        }
        ASSERT_EQ(p.l->npages, 2);
        const Page first = p.page(0);
        // left behind, its systems are stretched: the same notes at the same
        // heights on each system, further apart
        auto notes_of = [](const Page &pg, int sys) {
            std::vector<std::pair<float, float>> out;   // (object number, height)
            for (const Drawn &d : in_system(pg, sys))
                if (d.kind == El::head)
                    out.emplace_back(d.f[2], d.y());
            std::sort(out.begin(), out.end());
            return out;
        };
        for (int sys = 0; sys < lay::detail::systems_per_page(p.l->view); sys++)
            EXPECT_EQ(notes_of(was_live, sys), notes_of(first, sys)) << "system " << sys;
        p.play(quarter_bars(3 * b, pitch));
        p.settle();
        ASSERT_GE(p.l->npages, 4);
        EXPECT_EQ(strs(p.page(0)), strs(first));
        // while an earlier page is in view the music goes on unseen, and the
        // last page then shows it
        const Page live_before = p.live;
        p.turn_to(1);
        const Page second = p.live;
        const int clears = p.clears;
        p.play(quarter_bars(2, pitch));
        p.settle();
        EXPECT_EQ(p.clears, clears) << "nothing drawn over the earlier page";
        EXPECT_EQ(strs(p.live), strs(second));
        p.turn_to(p.l->npages - 1);
        EXPECT_EQ(strs(p.live), strs(p.last_page()));
        EXPECT_GT(of(p.live, El::head).size() + (live_before.size() > 0 ? 0 : 1), 0u);
        p.expect_no_errors();
    }
}

TEST(engrave_layout_pages, clear_starts_the_next_music_on_a_fresh_page) {
    Player p;
    played(p, "4/4 C5:1 | D5:1");
    p.play("clear E5:2 F5:2 | G5:1");
    p.settle();
    p.expect_no_errors();
    ASSERT_EQ(p.l->npages, 2);
    const Page fresh = p.last_page();
    EXPECT_EQ(strs(p.live), strs(fresh));
    const auto h = of(fresh, El::head);
    ASSERT_EQ(h.size(), 3u);
    for (const Drawn &hd : h)
        EXPECT_EQ(system_of(hd), 0) << "the fresh page's first system holds the music";
    EXPECT_EQ(of(p.page(0), El::head).size(), 2u);
}

// A clear in the middle of a bar takes the bar being played to the new
// page, so that the page shows at once what is played now.
TEST(engrave_layout_pages, clear_in_a_bar_takes_that_bar_to_the_new_page) {
    Player p;
    played(p, "4/4 C5:1 | D5:4 D5:4 clear E5:4 E5:4 | F5:1");
    ASSERT_EQ(p.l->npages, 2);
    EXPECT_EQ(of(p.page(0), El::head).size(), 1u);
    EXPECT_EQ(of(p.page(1), El::head).size(), 5u);
}

// The fresh page a clear begins shows the time signature it is in.
TEST(engrave_layout_pages, a_fresh_page_after_clear_shows_the_time_signature) {
    Player p;
    played(p, "3/4 C5:2. | D5:2.");
    p.play("clear E5:2. | G5:2.");
    p.settle();
    EXPECT_EQ(time_signatures(p.last_page()), (std::vector<std::pair<int, int>>{{3, 4}}));
}

TEST(engrave_layout_pages, a_taller_view_holds_more_systems_a_larger_staff_fewer_bars) {
    auto bars_in_first_system = [](const Page &page) { return of(in_system(page, 0), El::bar).size(); };
    Player p;
    played(p, "4/4" + quarter_bars(80));
    const Page as_made = p.page(0);
    const int pages = p.l->npages;
    struct Case {
        const char *name;
        lay::View view;
        int systems;   // -1 fewer on a page, 0 as many, 1 more
        int bars;      // on the first system, likewise
    };
    const Case cases[] = {
        {"twice as tall", {lay::kDefaultWidth, 2 * lay::kDefaultHeight, 8, 32}, 1, 0},
        {"half as tall", {lay::kDefaultWidth, lay::kDefaultHeight / 2, 8, 32}, -1, 0},
        {"twice as wide", {2 * lay::kDefaultWidth, lay::kDefaultHeight, 8, 32}, 0, 1},
        {"a staff twice as large", {lay::kDefaultWidth, lay::kDefaultHeight, 16, 32}, -1, -1},
        {"a smaller staff", {lay::kDefaultWidth, lay::kDefaultHeight, 5, 32}, 1, 1},
        {"wider spacing", {lay::kDefaultWidth, lay::kDefaultHeight, 8, 64}, 0, -1},
    };
    auto sign = [](long v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(lay::set_view(*p.l, c.view));
        p.now = c.name;
        p.drawing([&] { lay::relayout(*p.l, *p.s, p.drawer()); });
        const Page page = p.page(0);
        EXPECT_EQ(sign(long(systems_on(page)) - systems_on(as_made)), c.systems);
        EXPECT_EQ(sign(long(bars_in_first_system(page)) - long(bars_in_first_system(as_made))), c.bars);
        int notes = 0;
        for (int pg = 0; pg < p.l->npages; pg++)
            notes += int(of(p.page(pg), El::head).size());
        EXPECT_EQ(notes, 320) << "the whole score, whatever the view";
        EXPECT_EQ(strs(p.live), strs(p.last_page())) << "the view follows the music";
    }
    // back as made: the same pages
    ASSERT_TRUE(
        lay::set_view(*p.l, {lay::kDefaultWidth, lay::kDefaultHeight, lay::kDefaultStaff, lay::kDefaultQuarter}));
    lay::relayout(*p.l, *p.s, p.drawer());
    EXPECT_EQ(p.l->npages, pages);
    EXPECT_EQ(strs(p.page(0)), strs(as_made));
    // a view out of range changes nothing
    const lay::View bad[] = {{lay::kMinView - 1, 600, 8, 32}, {760, lay::kMaxView + 1, 8, 32},
                             {760, 600, lay::kMinStaff - 1, 32}, {760, 600, 8, lay::kMaxQuarter + 1}};
    for (const lay::View &v : bad) {
        EXPECT_FALSE(lay::set_view(*p.l, v));
        EXPECT_EQ(p.l->view.width, lay::kDefaultWidth);
        EXPECT_EQ(p.l->view.staff, lay::kDefaultStaff);
    }
}

// The page's number stands clear of the last system's notes and marks.
TEST(engrave_layout_pages, the_page_number_clear_of_the_music) {
    Player p;
    std::string ph = "4/4";
    for (int b = 0; b < 40; b++)
        ph += b % 4 == 3 ? " !fff A3:4 G3:4 !ppp F3:4 A3:4 |" : " C5:4 D5:4 E5:4 F5:4 |";
    played(p, ph);
    p.expect_no_errors();
    ASSERT_GE(p.l->npages, 2);
    for (int pg = 0; pg < p.l->npages; pg++) {
        const Page page = p.page(pg);
        const auto label = of(page, El::label);
        ASSERT_EQ(label.size(), 1u);
        const Box lb{label[0].x(), label[0].x() + kTextWidth * float(label[0].text.size()), label[0].y(),
                     label[0].y() + kTextHeight, label[0].str()};
        EXPECT_LE(lb.x1, float(lay::detail::page_width(p.l->view)));
        EXPECT_LE(lb.y1, float(lay::detail::page_height(p.l->view)));
        for (const Drawn &d : page) {
            if (d.kind == El::label)
                continue;
            float x1 = d.x() + lay::kHeadWidth, y0 = d.y() - 3, y1 = d.y() + 3;
            if (d.kind == El::dynamic) {
                x1 = d.x() + kTextWidth * float(d.text.size());
                y0 = d.y();
                y1 = d.y() + kTextHeight;
            } else if (d.kind != El::head && d.kind != El::stem && d.kind != El::ledger) {
                continue;
            }
            if (d.kind == El::stem) {
                y0 = std::min(d.y(), d.y() + d.f[2]);
                y1 = std::max(d.y(), d.y() + d.f[2]);
            }
            const bool apart = x1 <= lb.x0 || d.x() >= lb.x1 || y1 <= lb.y0 || y0 >= lb.y1;
            EXPECT_TRUE(apart) << label[0].str() << " covers " << d.str();
        }
    }
}

// ---------------------------------------------------------------- live

// Two drawings of one page hold the same elements: says which stand in
// one only.
void expect_same_page(const Page &live, const Page &afresh) {
    const auto a = strs(live), b = strs(afresh);
    std::vector<std::string> only_live, only_afresh;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_live));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_afresh));
    for (const std::string &e : only_live)
        ADD_FAILURE() << "drawn live, not on the page drawn afresh: " << e;
    for (const std::string &e : only_afresh)
        ADD_FAILURE() << "on the page drawn afresh, not drawn live: " << e;
}

// Bars of quarters, the last tied over the bar line.
std::string tied_bars(const std::string &last, int n) {
    std::string out;
    for (int b = 0; b < n; b++)
        out += " " + last + ":4 A4:4 B4:4 " + last + ":4~ |";
    return out;
}

// The phrase played with a moment passing after each note, and all at one
// moment: what was drawn since the last clear is the page drawn afresh,
// nothing twice, and no clear but with a new system or page.
void expect_drawn_once_live(const std::string &name, const std::string &phrase) {
    for (const bool each : {true, false}) {
        SCOPED_TRACE(name + (each ? ", a moment each note" : ", all at one moment"));
        Player p;
        p.settle_each = each;
        p.play(phrase);
        p.settle();
        p.expect_no_errors();
        expect_same_page(p.live, p.last_page());
        for (const std::string &t : p.twice)
            ADD_FAILURE() << "drawn twice: " << t;
        for (const std::string &t : p.stray_clears)
            ADD_FAILURE() << "the page drawn afresh with no new system at " << t;
    }
}

// Played live, each element is drawn once: what the view drew since its
// last clear is what the page drawn afresh holds, and a clear came only
// with a new system or page.
TEST(engrave_layout_live, each_element_drawn_once_as_the_page_drawn_afresh) {
    struct Case {
        const char *name;
        std::string phrase;
    };
    const Case cases[] = {
        {"a melody of beams, chords, ties and rests",
         "4/4" + quarter_bars(3) + " C5:8 =D5:8 =E5:8 =C5:8 G4+B4:4 r:4 | F5:2~ F5:8 =E5:8 =D5:8 =C5:8 |" +
             " C4+E4+G4:2 A3:4 r:8 =B3:8 | C4:1 |"},
        {"marks: tempo, dynamics, hairpins", "4/4 q=96 !p C5:4 D5:4 <p:f:4 E5:4 F5:4 | G5:4 A5:4 >f:pp:3 G5:4 E5:4 |"
                                             " C5:2 !ff C6:2 | r:1 |"},
        {"accidentals in a key, a key and a clef change",
         "key:2 4/4 F#5:4 F5:4 C5:4 C#5:4 | key:-2 Bb4:4 B4:4 Eb5:4 E5:4 | bass C3:4 D3:4 Eb3:4 F#2:4 |"},
        {"tuplets by their beam and in brackets",
         "4/4 C5:8t3 =D5:8t3 =E5:8t3 F5:8t3 r:8t3 A5:8t3 C5:4t3 D5:4t3 E5:4t3 | G4:16t5 =A4:16t5 =B4:16t5 "
         "=C5:16t5 =D5:16t5 C5:4 C5:2 |"},
        {"meter changes over a system break", "4/4" + quarter_bars(4) + " 3/4 C5:2. | D5:2. | 5/8 E5:4 =F5:8 G5:4 |" +
                                                  quarter_bars(6) + " 2/2 C5:1 |"},
        {"pages turned", "4/4" + quarter_bars(40, "E4")},
        {"a wide bar cut", "4/4" + quarter_bars(1) + " " + [] {
             std::string out;
             for (int k = 0; k < 48; k++)
                 out += (k % 4 ? "=" : "g ") + std::string(k % 3 ? "A4" : "D5") + ":16 ";
             return out;
         }() + "| C5:1 |"},
        {"music after the end", "4/4 C5:4 D5:4 E5:4 F5:4 | end G5:2 A5:2 | end"},
        {"a clear in the music", "4/4" + quarter_bars(3) + " clear" + quarter_bars(3)},
        {"ties over system breaks and page turns", "4/4" + tied_bars("C4", 30)},
        {"chords tied over bar lines in a system", "4/4 C4+G4:2 A4+E5:2~ | A4+E5:2 C4+G4:2~ | C4+G4:1 |"},
        {"accidentals in chords", "4/4 C#4+E4+G#4:4 Eb5+G5:4 F#4+A4+C#5:8 =D4+F#4:8 C4+G4:4 |"},
        {"a beam group turned by a chord note", "4/4 A4:8 =B4:8 =C5+A5:8 =G4:8 F4:8 =E4+C6:8 =D4:8 =C4:8 |"},
        {"articulations on chords and beams", "4/4 C4+E4:8a1 =D4+F4:8a1 =E5:8a2 =F5:8a3 G5:4a4 C4+C5:4a1 |"},
        {"marks among accidentals and tuplets", "key:-2 4/4 q=80 !pp Eb4:8t3 =E4:8t3 =Bb3:8t3 <pp:ff:5 B3:4 C#4:4 "
                                                "D4+F#4:4 | !ff A5:4t3 B5:4t3 C6:4t3 q=120 E6:2 |"},
        {"hairpins over system breaks", "4/4 <p:ff:30" + quarter_bars(10, "A3") + " >ff:p:20" + quarter_bars(6)},
    };
    for (const Case &c : cases)
        expect_drawn_once_live(c.name, c.phrase);
}

// The view turned back and forth and resized while the music goes on: the
// live page drawn since its last clear is still the page drawn afresh.
TEST(engrave_layout_live, turned_and_resized_while_playing) {
    Player p;
    p.play("4/4 q=100 !mf" + tied_bars("C4+E4", 12));
    p.turn_to(0);
    p.play(tied_bars("G4", 3));
    p.turn_to(p.l->npages - 1);
    p.play(" <p:f:6" + quarter_bars(2, "A3"));
    ASSERT_TRUE(lay::set_view(*p.l, {600, 700, 7, 40}));
    p.drawing([&] { lay::relayout(*p.l, *p.s, p.drawer()); });
    p.play(quarter_bars(6, "B4") + " C5:8 =D5:8");
    p.turn_to(p.l->npages - 1);
    p.play("=E5:8 =F5:8 G5:2 |" + quarter_bars(5, "E5"));
    p.settle();
    p.expect_no_errors();
    EXPECT_EQ(p.l->shown, p.l->npages - 1);
    expect_same_page(p.live, p.last_page());
    for (const std::string &t : p.twice)
        ADD_FAILURE() << "drawn twice: " << t;
    for (const std::string &t : p.stray_clears)
        ADD_FAILURE() << "the page drawn afresh with no new system at " << t;
}

// A note's head waits for the moment of its chord to pass: a chord note a
// second from it (stem down: the note below, stem up: above) sets it beside
// the stem before it is drawn, and the page is not drawn afresh.
TEST(engrave_layout_live, a_chord_note_a_second_from_its_note) {
    expect_drawn_once_live("seconds in chords", "4/4 C5+D5:4 F#4+G4:4 E5+F5:8 =C5+D5:8 C#5+D5+F#5:4 | C5+D5:2. r:4 |");
}

// A chord tied over a system break: the new system comes with the next
// chord's first note, its other notes after, and the tie halves leaving the
// system before are drawn for them too.
TEST(engrave_layout_live, a_chord_tied_over_a_system_break) {
    expect_drawn_once_live("a chord tied over each bar line", "4/4" + tied_bars("C4+G4", 30));
}

// ---------------------------------------------------------------- tuplets

struct TupletCase {
    const char *name;
    std::string phrase;
    int number;
    bool beamed;   // the number by the beam, else over a bracket
};

TEST(engrave_layout_tuplets, the_number_by_its_beam_else_with_a_bracket) {
    const TupletCase cases[] = {
        {"beamed triplet eighths, stems down", "4/4 C5:8t3 =D5:8t3 =E5:8t3", 3, true},
        {"beamed triplet eighths, stems up", "4/4 E4:8t3 =F4:8t3 =G4:8t3", 3, true},
        {"beamed quintuplet sixteenths", "4/4 G4:16t5 =A4:16t5 =B4:16t5 =C5:16t5 =D5:16t5", 5, true},
        {"triplet quarters, stems up", "4/4 E4:4t3 F4:4t3 G4:4t3", 3, false},
        {"a triplet with a rest in it", "4/4 E4:8t3 r:8t3 G4:8t3", 3, false},
    };
    for (const TupletCase &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const Page page = played(p, c.phrase + kAfter);   // its number waits for what follows it
        p.expect_no_errors();
        const auto nums = of(page, El::tuplet);
        ASSERT_EQ(nums.size(), 1u);
        const Drawn &t = nums[0];
        EXPECT_EQ(int(t.f[2]), c.number);
        const auto h = heads(page);
        ASSERT_FALSE(h.empty());
        // over the middle of its notes
        EXPECT_GT(t.x(), h.front().x());
        EXPECT_LT(t.x(), h.back().x() + lay::kHeadWidth);
        const auto brackets = of(page, El::bracket);
        if (c.beamed) {
            EXPECT_TRUE(brackets.empty());
            const auto beams = of(page, El::beam);
            ASSERT_FALSE(beams.empty());
            const int dir = direction(of(page, El::stem)[0]);
            Span beam;
            for (const Drawn &b : beams) {
                beam.top = std::min({beam.top, b.y(), b.y() + b.f[3]});
                beam.bottom = std::max({beam.bottom, b.y() + 3, b.y() + b.f[4]});
            }
            // on the stem side, beyond the beam and near it
            if (dir < 0) {
                EXPECT_LT(t.y() + kTextHeight, beam.top + kNear);
                EXPECT_GT(t.y() + kTextHeight, beam.top - 2 * lay::kSpace) << "far from its beam";
            } else {
                EXPECT_GT(t.y(), beam.bottom - kNear);
                EXPECT_LT(t.y(), beam.bottom + 2 * lay::kSpace) << "far from its beam";
            }
        } else {
            ASSERT_EQ(brackets.size(), 1u);
            const Drawn &b = brackets[0];
            EXPECT_LE(b.x(), h.front().x() + kNear);
            EXPECT_GE(b.x() + b.f[2], h.back().x() + lay::kHeadWidth - kNear);
            EXPECT_LT(t.y() + kTextHeight, b.y() + 5) << "the number by its bracket";
            Page notes;
            for (const Drawn &d : page)
                if (d.kind != El::tuplet && d.kind != El::bracket)
                    notes.push_back(d);
            const Span s = notes_between(notes, 0, b.x(), b.x() + b.f[2]);
            EXPECT_TRUE(b.y() > s.bottom || b.y() + 5 < s.top) << "a bracket across the notes";
        }
    }
}

// A bracket stands on the stem side: under notes whose stems point down.
TEST(engrave_layout_tuplets, a_bracket_on_the_stem_side_of_stems_down) {
    Player p;
    const Page page = played(p, "4/4 C5:4t3 D5:4t3 E5:4t3" + kAfter);
    const auto brackets = of(page, El::bracket);
    ASSERT_EQ(brackets.size(), 1u);
    const auto stems = of(page, El::stem);
    ASSERT_FALSE(stems.empty());
    EXPECT_EQ(direction(stems[0]), 1);
    EXPECT_GT(brackets[0].y(), middle_line(page, 0));
}

// The score's end closes only the last tuplet group: the groups before it
// keep one number each (three eighths and three quarters under two).
TEST(engrave_layout_tuplets, the_end_closes_only_the_last_group) {
    for (const std::string last : {" end", " E5:4t3 D5:4t3 C5:4t3 end"}) {
        SCOPED_TRACE(last);
        Player p;
        const Page page = played(p, "4/4 C5:8t3 =D5:8t3 =E5:8t3 C5:4t3 D5:4t3 E5:4t3" + last);
        EXPECT_EQ(of(page, El::tuplet).size(), last == " end" ? 2u : 3u);
    }
}

// ---------------------------------------------------------------- heads' companions

// Ledger lines: one for each line between the staff and the head, on the
// lines, at the head; five at most.
TEST(engrave_layout_heads, ledger_lines_to_the_head) {
    const std::pair<const char *, int> cases[] = {
        {"E4", 0}, {"F5", 0}, {"G5", 0}, {"D4", 0}, {"C4", 1}, {"B3", 1}, {"A3", 2}, {"G3", 2},
        {"A5", 1}, {"B5", 1}, {"C6", 2}, {"A6", 4}, {"C2", 5}, {"m127", 5}};
    for (const auto &[pitch, lines] : cases) {
        SCOPED_TRACE(pitch);
        Player p;
        const Page page = played(p, std::string("4/4 ") + pitch + ":1");
        const auto h = heads(page);
        ASSERT_EQ(h.size(), 1u);
        const auto ledgers = of(page, El::ledger);
        EXPECT_EQ(int(ledgers.size()), lines);
        EXPECT_TRUE(of(page, El::stem).empty()) << "a whole note has no stem";
        const float top = middle_line(page, 0) - 2 * lay::kSpace;
        for (const Drawn &l : ledgers) {
            const float rel = l.y() - top;
            EXPECT_NEAR(std::fmod(rel + 800, float(lay::kSpace)), 0, kNear) << "on a line: " << l.str();
            EXPECT_TRUE(rel < 0 || rel > 4 * lay::kSpace) << "outside the staff: " << l.str();
            EXPECT_LE(std::fabs(l.y() - top - 2 * lay::kSpace), std::fabs(h[0].y() - top - 2 * lay::kSpace) + kNear)
                << "between the staff and the head";
            EXPECT_NEAR(l.x(), h[0].x(), lay::kHeadWidth / 2.0f);
        }
    }
}

// A dot stands right of its head, in a space: a head on a line has its dot
// in the space above.
TEST(engrave_layout_heads, a_dot_right_of_its_head_in_a_space) {
    const std::string phrases[] = {"4/4 C5:4. D5:8", "4/4 B4:4. A4:8", "4/4 E4:2. r:4", "4/4 C4+E4+G4:2. r:4",
                                   "4/4 C5:8. =B4:16 r:2.", "4/4 C5+D5:2. r:4", "4/4 r:4. C5:8 r:2"};
    for (const std::string &ph : phrases) {
        SCOPED_TRACE(ph);
        Player p;
        const Page page = played(p, ph);
        const auto dots = of(page, El::dot);
        const auto h = heads(page);
        const auto rests = of(page, El::rest);
        const float top = middle_line(page, 0) - 2 * lay::kSpace;
        ASSERT_FALSE(dots.empty());
        for (const Drawn &d : dots) {
            const float rel = d.y() - top;
            EXPECT_NEAR(std::fmod(rel + 800, float(lay::kSpace)), lay::kSpace / 2.0f, kNear)
                << "in a space: " << d.str();
            // right of every head and rest of its note, near it
            float right = -1;
            for (const Drawn &o : h)
                if (std::fabs(o.x() - d.x()) < 3 * lay::kHeadWidth && o.x() < d.x())
                    right = std::max(right, o.x() + lay::kHeadWidth);
            for (const Drawn &o : rests)
                if (std::fabs(o.x() - d.x()) < 3 * lay::kHeadWidth && o.x() < d.x())
                    right = std::max(right, o.x() + lay::kHeadWidth);
            ASSERT_GE(right, 0) << "a dot with no note: " << d.str();
            EXPECT_GT(d.x(), right) << d.str();
        }
    }
    // one dot for each head of a dotted chord
    Player p;
    EXPECT_EQ(of(played(p, "4/4 C4+E4+G4:2. r:4"), El::dot).size(), 3u);
}

TEST(engrave_layout_heads, flags_on_a_lone_note_none_on_a_beamed_one) {
    const std::pair<std::string, std::vector<int>> cases[] = {
        {"4/4 C5:4", {}},        {"4/4 C5:8 r:8", {1}},      {"4/4 C5:16 r:8.", {2}},
        {"4/4 C5:32 r:16.", {3}}, {"4/4 C5:8 =D5:8", {}},     {"4/4 C5:8. =D5:16", {}},
        {"4/4 C5:8 r:8 E4:8 r:8", {1, 1}},
    };
    for (const auto &[ph, flags] : cases) {
        SCOPED_TRACE(ph);
        Player p;
        const Page page = played(p, ph);
        std::vector<int> n;
        const auto stems = of(page, El::stem);
        for (const Drawn &f : by_x(of(page, El::flag))) {
            n.push_back(int(f.f[2]));
            bool on_stem = false;
            for (const Drawn &st : stems)
                on_stem = on_stem || (std::fabs(st.x() - f.x()) < kNear && std::fabs(st.y() + st.f[2] - f.y()) < kNear);
            EXPECT_TRUE(on_stem) << "a flag off its stem's end: " << f.str();
        }
        EXPECT_EQ(n, flags);
    }
}

// ---------------------------------------------------------------- articulations

// Each articulation at its note's head on the side away from the stem; a
// staccato or tenuto in the staff clear of the staff's lines, an accent or
// marcato outside the staff.
void expect_articulations_placed(const MarkCase &c) {
    SCOPED_TRACE(c.name);
    Player p;
    const Page page = played(p, c.phrase);
    p.expect_no_errors();
    const auto arts = of(page, El::artic);
    const auto stems = of(page, El::stem);
    ASSERT_FALSE(arts.empty());
    const float top = middle_line(page, 0) - 2 * lay::kSpace;
    for (const Drawn &a : arts) {
        // its note: the heads under or over it
        std::vector<Drawn> notes;
        for (const Drawn &hd : of(page, El::head))
            if (std::fabs(centre(hd) - a.x()) < lay::kHeadWidth)
                notes.push_back(hd);
        ASSERT_FALSE(notes.empty()) << a.str();
        const Drawn *st = stem_of(page, notes[0], stems);
        ASSERT_NE(st, nullptr);
        float hi = 1e9, lo = -1e9;
        for (const Drawn &hd : notes) {
            hi = std::min(hi, hd.y() - kHeadHalfHeight);
            lo = std::max(lo, hd.y() + kHeadHalfHeight);
        }
        if (direction(*st) > 0)
            EXPECT_LT(a.y() + 2, hi) << "over the heads: " << a.str();
        else
            EXPECT_GT(a.y() - 2, lo) << "under the heads: " << a.str();
        const int kind = int(a.f[2]);
        const float rel = a.y() - top;
        const float from_head = std::min(std::fabs(a.y() - hi), std::fabs(a.y() - lo));
        if (kind == 1 || kind == 3) {
            EXPECT_LT(from_head, 2 * lay::kSpace) << "at the head: " << a.str();
            // a dot or a dash in the staff clear of its lines
            const float line = std::fmod(rel + 100 * lay::kSpace, float(lay::kSpace));
            if (rel > -kArticHalf && rel < 4 * lay::kSpace + kArticHalf) {
                EXPECT_GE(std::min(line, lay::kSpace - line), kArticHalf) << "on a staff line: " << a.str();
            }
        } else {
            EXPECT_TRUE(rel <= -4 || rel >= 4 * lay::kSpace + 4) << "outside the staff: " << a.str();
            const bool by_staff = (rel >= -lay::kSpace - 4 && rel <= 0) ||
                                  (rel >= 4 * lay::kSpace && rel <= 5 * lay::kSpace + 4);
            EXPECT_TRUE(from_head < 2 * lay::kSpace || by_staff)
                << "at the head, or by the staff it stands outside: " << a.str();
        }
    }
}

TEST(engrave_layout_articulations, at_the_head_away_from_the_stem) {
    const MarkCase cases[] = {
        {"a staccato over a note whose stem points down", "4/4 C5:4a1 r:2."},
        {"a staccato under a note whose stem points up", "4/4 F4:4a1 r:2."},
        {"a tenuto under a note on a line", "4/4 E4:4a3 r:2."},
        {"a tenuto over a note in a space", "4/4 E5:4a3 r:2."},
        {"an accent outside the staff", "4/4 A4:4a2 C5:4a2 r:2"},
        {"marcato", "4/4 G4:4a4 r:2."},
        {"staccatos on beamed notes", "4/4 E5:8a1 =F5:8a1 =E5:8a1 =C5:8a1 r:2"},
        {"a staccato on a chord", "4/4 C4+E4+G4:4a1 r:2."},
        {"beyond ledger lines", "4/4 A3:4a1 C6:4a2 r:2"},
    };
    for (const MarkCase &c : cases)
        expect_articulations_placed(c);
}

// Over a note on the staff's fourth line (stem down), a staccato or tenuto
// stands over the staff, clear of its top line.
TEST(engrave_layout_articulations, over_a_note_on_the_fourth_line_clear_of_the_top_line) {
    const MarkCase cases[] = {
        {"a staccato over D5", "4/4 D5:4a1 r:2."},
        {"a tenuto over D5", "4/4 D5:4a3 r:2."},
        {"staccatos on beamed notes", "4/4 C5:8a1 =D5:8a1 =E5:8a1 =F5:8a1 r:2"},
    };
    for (const MarkCase &c : cases)
        expect_articulations_placed(c);
}

// Marks clear of one another and of the articulations: a dynamic or a
// hairpin under accents below the notes, a tempo mark over a tuplet's
// bracket.
TEST(engrave_layout_marks, clear_of_articulations_and_tuplets) {
    const MarkCase cases[] = {
        {"a dynamic under a staccato below the note", "4/4 !f E4:4a1 F4:4 G4:4 A4:4"},
        {"a dynamic under an accent below a low note", "4/4 !ff C4:4a2 D4:4a2 E4:4 F4:4"},
        {"a hairpin under accents", "4/4 <p:f:4 C4:4a2 D4:4a2 E4:4a2 F4:4a2 | G4:1"},
        {"a tempo mark over a tuplet's bracket", "4/4 q=120 C5:4t3 D5:4t3 E5:4t3 F5:4"},
        {"a tempo mark over an accent above the note", "4/4 q=90 G5:4a2 A5:4a2 B5:4 C6:4"},
        {"a dynamic under a tuplet's number below its beam", "4/4 !mf C5:8t3 =D5:8t3 =E5:8t3 F5:4 G5:2"},
    };
    for (const MarkCase &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const Page page = played(p, c.phrase + kAfter);
        p.expect_no_errors();
        for (const Drawn &d : of(page, El::dynamic)) {
            const Span s = notes_between(page, 0, d.x(), d.x() + kTextWidth * float(d.text.size()));
            EXPECT_GT(d.y(), s.bottom) << d.str();
        }
        for (const Drawn &h : of(page, El::hairpin)) {
            const Span s = notes_between(page, 0, h.x(), h.x() + h.f[2]);
            EXPECT_GT(h.y() - std::fabs(h.f[3]), s.bottom) << h.str();
        }
        for (const Drawn &t : of(page, El::tempo)) {
            const Span s = notes_between(page, 0, t.x() - 2, t.x() + 60);
            EXPECT_LT(t.y() + kHeadHalfHeight, s.top) << t.str();
        }
    }
}

// ---------------------------------------------------------------- collisions

// What heads, accidentals and dots cover.
std::vector<Box> boxes(const Page &page) {
    std::vector<Box> out;
    for (const Drawn &d : page) {
        switch (d.kind) {
        case El::head: out.push_back({d.x(), d.x() + lay::kHeadWidth, d.y() - 3, d.y() + 3, d.str()}); break;
        case El::acc: {
            const float y0 = d.f[4] != 0 ? -12 : -10, y1 = d.f[3] != 0 ? 8 : d.f[4] != 0 ? 4 : 10;
            out.push_back({d.x(), d.x() + 8, d.y() + y0, d.y() + y1, d.str()});
            break;
        }
        case El::dot: out.push_back({d.x() - 1, d.x() + 1, d.y() - 1, d.y() + 1, d.str()}); break;
        default: break;
        }
    }
    return out;
}

// Heads, accidentals and dots may touch (a second's heads do) but not
// cover one another: by more than a unit each way.
constexpr float kTouch = 1;

// No two boxes cover one another by more than kTouch each way.
void expect_apart(const std::vector<Box> &b) {
    for (size_t i = 0; i < b.size(); i++)
        for (size_t j = i + 1; j < b.size(); j++) {
            const float dx = std::min(b[i].x1, b[j].x1) - std::max(b[i].x0, b[j].x0);
            const float dy = std::min(b[i].y1, b[j].y1) - std::max(b[i].y0, b[j].y0);
            EXPECT_FALSE(dx > kTouch && dy > kTouch) << b[i].what << " covers " << b[j].what;
        }
}

void expect_nothing_covered(const MarkCase &c) {
    SCOPED_TRACE(c.name);
    Player p;
    const Page page = played(p, c.phrase);
    expect_apart(boxes(page));
}

TEST(engrave_layout_collisions, heads_accidentals_and_dots_do_not_cover_one_another) {
    const MarkCase cases[] = {
        {"a second with stems down, the upper sharpened", "4/4 C5+D#5:4 r:2."},
        {"a second with stems up, the lower sharpened", "4/4 F#4+G4:4 r:2."},
        {"a triad of sharps", "4/4 C#4+E#4+G#4:2 r:2"},
        {"a chord of thirds all flat", "4/4 Eb4+Gb4+Bb4+Db5:2 r:2"},
        {"sixteenths each with an accidental", "4/4 C#5:16 =D#5:16 =E#5:16 =F##5:16 r:2."},
        {"a chord's accidentals after a short note", "4/4 D5:16 =C#4+E#4+G#4:16 r:8 r:2"},
        {"a second's far head before the next eighth", "4/4 E4+F4:8 =G4:8 =A4:8 =B4:8 r:2"},
        {"dotted chords with a second", "4/4 F4+G4:4. r:8 C5+D5:4. r:8"},
        {"naturals after sharps in the bar", "4/4 C#5:8 =C5:8 =D#5:8 =D5:8 r:2"},
        {"a chord's accidentals in three columns after a sixteenth", "4/4 G4:16 =C#4+E#4+A#4:16 r:8 r:2"},
    };
    for (const MarkCase &c : cases)
        expect_nothing_covered(c);
}

// Room is made for a head on the far side of the stem: a second's head
// covers neither the next sixteenth's nor the one before.
TEST(engrave_layout_collisions, a_seconds_far_head_clear_of_the_notes_beside) {
    const MarkCase cases[] = {
        {"stem up: before the next sixteenth", "4/4 E4+F4:16 =G4:16 =A4:16 =B4:16 r:2"},
        {"stem down: after the sixteenth before", "4/4 B4:16 =C5+D5:16 =E5:16 =F5:16 r:2"},
    };
    for (const MarkCase &c : cases)
        expect_nothing_covered(c);
}

// A chord's ties: each pitch the next chord holds too, the upper notes'
// above, the lower notes' below.
TEST(engrave_layout_ties, a_chords_ties_upper_above_lower_below) {
    struct Case {
        const char *name;
        std::string phrase;
        std::vector<int> up;   // per tie, bottom to top: 1 bulging up
    };
    const Case cases[] = {
        {"two notes", "4/4 C4+G4:2~ C4+G4:2", {0, 1}},
        {"four notes", "4/4 C4+E4+G4+C5:2~ C4+E4+G4+C5:2", {0, 0, 1, 1}},
        {"only the pitch both hold", "4/4 C4+G4:2~ C4+A4:2", {0}},
        {"over the bar line", "4/4 r:2 E5+G5+C6:2~ | E5+G5+C6:2 r:2", {0, -1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        const Page page = played(p, c.phrase);
        p.expect_no_errors();
        auto ties = of(page, El::tie);
        std::stable_sort(ties.begin(), ties.end(), [](const Drawn &a, const Drawn &b) { return a.y() > b.y(); });
        ASSERT_EQ(ties.size(), c.up.size());
        const auto stems = of(page, El::stem);
        for (size_t k = 0; k < ties.size(); k++) {
            const int want = c.up[k] >= 0 ? c.up[k] : direction(stems.at(0)) > 0;   // the middle one away from the stem
            EXPECT_EQ(ties[k].f[3] < 0 ? 1 : 0, want) << ties[k].str();
        }
    }
}

// A hairpin over a system break is drawn to the first system's end and
// from the next one's start, below the notes in each, between its
// dynamics.
TEST(engrave_layout_marks, a_hairpin_across_a_system_break) {
    for (const int length : {20, 28, 30}) {
        SCOPED_TRACE(length);
        Player p;
        const std::string ph = "4/4" + quarter_bars(2) + " <p:ff:" + std::to_string(length) + quarter_bars(9, "A3");
        const Page page = played(p, ph + kAfter);
        p.expect_no_errors();
        auto pins = of(page, El::hairpin);
        std::stable_sort(pins.begin(), pins.end(), [](const Drawn &a, const Drawn &b) { return a.y() < b.y(); });
        const auto dyn = of(page, El::dynamic);
        ASSERT_EQ(dyn.size(), 2u);
        const Drawn &from = system_of(dyn[0]) <= system_of(dyn[1]) ? dyn[0] : dyn[1];
        const Drawn &to = &from == &dyn[0] ? dyn[1] : dyn[0];
        ASSERT_GT(system_of(to), system_of(from));
        // drawn in each system, but where its end stands at a system's first note
        const bool ends_at_start = to.x() <= by_x(of(in_system(page, system_of(to)), El::head)).at(0).x() + kNear;
        ASSERT_EQ(int(pins.size()), system_of(to) - system_of(from) + (ends_at_start ? 0 : 1))
            << "drawn in each system it crosses";
        for (size_t k = 0; k < pins.size(); k++) {
            const Drawn &h = pins[k];
            const int sys = system_of(h);
            EXPECT_EQ(sys, system_of(from) + int(k));
            const Span s = notes_between(page, sys, h.x(), h.x() + h.f[2]);
            EXPECT_GT(h.y() - std::fabs(h.f[3]), s.bottom) << h.str();
            EXPECT_LE(h.y() + std::fabs(h.f[3]), system_top(sys + 1)) << h.str();
            if (k == 0) {
                EXPECT_GE(h.x(), from.x() + kTextWidth * float(from.text.size()));
            } else {
                EXPECT_LT(h.x(), by_x(of(in_system(page, sys), El::head)).at(0).x()) << "from the system's start";
            }
            if (k + 1 == pins.size() && !ends_at_start) {
                EXPECT_LE(h.x() + h.f[2], to.x());
            } else {
                EXPECT_GT(h.x() + h.f[2], staff_end(page, sys) - 2 * lay::kSpace) << "to the system's end";
            }
        }
    }
}

// A clef change in the music: the clef drawn before the note, the notes
// after it by the new clef, and the systems after it begun with it.
TEST(engrave_layout_systems, a_clef_change_in_the_music) {
    Player p;
    played(p, "4/4 C4:4 bass C4:4 E3:4 C4:4 |" + quarter_bars(10, "C3"));
    p.expect_no_errors();
    const Page page = p.page(0);
    const auto h = heads(page);
    const Page first = in_system(page, 0);
    const float top = middle_line(page, 0) - 2 * lay::kSpace;
    // treble's C4 on the first ledger line below, the bass clef's above
    EXPECT_NEAR(h[0].y() - top, 5 * lay::kSpace, kNear);
    EXPECT_NEAR(h[1].y() - top, -lay::kSpace, kNear);
    EXPECT_NEAR(h[3].y() - top, -lay::kSpace, kNear);
    const auto clefs = by_x(of(first, El::clef));
    ASSERT_EQ(clefs.size(), 2u);
    EXPECT_GT(clefs[1].x(), h[0].x() + lay::kHeadWidth);
    EXPECT_LT(clefs[1].x(), h[1].x());
    EXPECT_EQ(int(clefs[1].f[2]), int(en::Clef::bass));
    for (int sys = 1; sys < systems_on(page); sys++) {
        const auto c = of(in_system(page, sys), El::clef);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(int(c[0].f[2]), int(en::Clef::bass)) << "system " << sys;
    }
}

// The view resized while an earlier page is shown keeps that page in view
// when it still is one, and draws nothing over it as the music goes on.
TEST(engrave_layout_pages, resized_on_an_earlier_page) {
    Player p;
    played(p, "4/4" + quarter_bars(60));
    ASSERT_GE(p.l->npages, 3);
    p.turn_to(1);
    const Page second = p.live;
    ASSERT_TRUE(lay::set_view(*p.l, {lay::kDefaultWidth, lay::kDefaultHeight + 200, 8, 32}));
    p.drawing([&] { lay::relayout(*p.l, *p.s, p.drawer()); });
    EXPECT_EQ(p.l->shown, 1);
    EXPECT_EQ(strs(p.live), strs(p.page(1)));
    EXPECT_NE(strs(p.live), strs(second)) << "a taller page holds more";
    const int clears = p.clears;
    p.play(quarter_bars(4));
    p.settle();
    EXPECT_EQ(p.clears, clears);
    EXPECT_EQ(strs(p.live), strs(p.page(1)));
}

// Marks clear of one another: dynamics, hairpins and tempo marks on
// neighbouring notes do not cover each other.
void expect_marks_apart(const MarkCase &c) {
    SCOPED_TRACE(c.name);
    Player p;
    const Page page = played(p, c.phrase + kAfter);
    p.expect_no_errors();
    std::vector<Box> marks;
    for (const Drawn &d : of(page, El::dynamic))
        marks.push_back({d.x(), d.x() + kTextWidth * float(d.text.size()), d.y(), d.y() + kTextHeight, d.str()});
    for (const Drawn &t : of(page, El::tempo))   // its note, stem and "=120"
        marks.push_back({t.x(), t.x() + 20 + 4 * kTextWidth, t.y() - kTempoStem, t.y() + kHeadHalfHeight, t.str()});
    for (const Drawn &h : of(page, El::hairpin))
        marks.push_back({h.x(), h.x() + h.f[2], h.y() - std::fabs(h.f[3]), h.y() + std::fabs(h.f[3]), h.str()});
    ASSERT_GE(marks.size(), 2u);
    expect_apart(marks);
}

TEST(engrave_layout_marks, dynamics_on_neighbouring_notes_clear_of_each_other) {
    const MarkCase cases[] = {
        {"ppp then fff on sixteenths", "4/4 !ppp C5:16 =D5:16 !fff =E5:16 =F5:16 r:4 r:2"},
        {"a dynamic at a hairpin's start", "4/4 !mp C5:16 <p:f:2 =D5:16 =E5:16 =F5:16 r:4 r:2"},
        {"a hairpin's end by the next dynamic", "4/4 <p:f:2 C5:16 =D5:16 =E5:16 !ppp =F5:16 r:4 r:2"},
        {"a tempo mark and a dynamic on one note", "4/4 q=60 !ff C4:16 =D4:16 =E4:16 =F4:16 r:4 r:2"},
    };
    for (const MarkCase &c : cases)
        expect_marks_apart(c);
}

// Marks clear of each other too: two tempo marks a sixteenth apart, and a
// dynamic where a hairpin ends beside the hairpin's last dynamic.
TEST(engrave_layout_marks, marks_at_one_place_clear_of_each_other) {
    const MarkCase cases[] = {
        {"two tempo marks a sixteenth apart", "4/4 q=60 C5:16 =D5:16 q=120 =E5:16 =F5:16 r:4 r:2"},
        {"a dynamic at the note a hairpin ends on", "4/4 <p:f:2 C5:16 =D5:16 !ppp =E5:16 =F5:16 r:4 r:2"},
    };
    for (const MarkCase &c : cases)
        expect_marks_apart(c);
}

// ---------------------------------------------------------------- reset

// After a reset the same music draws the same page as on a new score: the
// score forgotten, pages and all.
TEST(engrave_layout_reset, the_same_music_draws_the_same_page_as_new) {
    const std::string phrase = "4/4 q=100 !p C5:4 D5:8 =E5:8 F5:4~ | F5:2 G5:2 |";
    Player fresh;
    const Page as_new = played(fresh, phrase);
    Player p;
    played(p, "4/4" + quarter_bars(50) + " clear" + quarter_bars(3));
    p.play("end");
    en::reset(*p.s);
    p.drawing([&] { lay::forget(*p.l, *p.s, p.drawer()); });
    EXPECT_EQ(p.l->npages, 1);
    const Page again = played(p, phrase);
    EXPECT_EQ(strs(again), strs(as_new));
    EXPECT_EQ(strs(p.live), strs(as_new));
}

// ---------------------------------------------------------------- bounds

// Every element of every page finite, and no page over the most it draws.
void expect_bounded(Player &p) {
    for (int pg = 0; pg < p.l->npages; pg += std::max(1, p.l->npages / 50)) {
        const Page page = p.page(pg);
        EXPECT_LE(int(page.size()), lay::kMaxDrawn + 1) << "page " << pg;   // and its number
        for (const Drawn &d : page)
            for (float v : d.f)
                ASSERT_TRUE(std::isfinite(v)) << d.str();
    }
}

TEST(engrave_layout_bounds, huge_chords_long_bars_long_scores_and_views_at_their_limits) {
    std::string huge = "m0";
    for (int k = 1; k <= en::kMaxChordSize; k++)
        huge += "+m" + std::to_string(k * 127 / en::kMaxChordSize);
    std::string wholes = "4/4";
    for (int k = 0; k < 64; k++)
        wholes += k % 2 ? " C6:1" : " A3:1";
    struct Case {
        const char *name;
        std::string phrase;
        lay::View view;
        const char *said;   // the one console line, if any
    };
    const lay::View as_made{lay::kDefaultWidth, lay::kDefaultHeight, lay::kDefaultStaff, lay::kDefaultQuarter};
    const lay::View least{lay::kMinView, lay::kMinView, lay::kMaxStaff, lay::kMaxQuarter};
    const lay::View most{lay::kMaxView, lay::kMaxView, lay::kMinStaff, lay::kMinQuarter};
    const Case cases[] = {
        {"a chord from MIDI 0 to 127", "4/4 " + huge + ":4 " + huge + ":8 =" + huge + ":8 " + huge + ":1 |", as_made,
         nullptr},
        {"a bar of 64 whole notes", wholes + " | C5:1 |", as_made, nullptr},
        {"10000 bars", "4/4" + quarter_bars(10000, "D4"), as_made, "the score is full"},
        {"the least view", "4/4" + quarter_bars(50) + " " + huge + ":2 |", least, nullptr},
        {"the largest view", "4/4" + quarter_bars(3000, "G5"), most, "more elements on one page"},
        {"the largest view, a bar of 64 wholes", wholes + " |", most, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        p.settle_each = false;
        ASSERT_TRUE(lay::set_view(*p.l, c.view));
        p.play(c.phrase);
        p.settle();
        p.play("end");
        EXPECT_GE(p.l->npages, 1);
        EXPECT_LE(int(p.live.size()), lay::kMaxDrawn + 1);
        expect_bounded(p);
        ASSERT_EQ(p.errors.size(), c.said ? 1u : 0u);
        if (c.said) {
            EXPECT_NE(p.errors[0].find(c.said), std::string::npos) << p.errors[0];
        }
        p.turn_to(0);
        lay::relayout(*p.l, *p.s, p.drawer());
        expect_bounded(p);
    }
}

// On a view of a usual size, nothing is drawn past the page's edges,
// however high or low the notes and their marks.
TEST(engrave_layout_bounds, everything_on_the_page) {
    const std::string phrases[] = {
        "4/4 q=60 C8:4 C0:4 m127:4 m0:4 |" + quarter_bars(20, "C8"),
        "bass 4/4 q=60 !fff C8:8 =C0:8 =m127:8 =m0:8 <ppp:fff:8 C8:4 C0:4 C8:4 C0:4 | C0+C8:1 |",
        "4/4 !pp C0:1 | >ff:p:2 m0:2 m0:2 |" + quarter_bars(30, "m0"),
        "4/4 m0:8t3 =m127:8t3 =m0:8t3 m127:4t3 m0:4t3 m127:4t3 |",
    };
    for (const std::string &ph : phrases) {
        SCOPED_TRACE(ph);
        Player p;
        played(p, ph + kAfter);
        const float width = float(lay::detail::page_width(p.l->view));
        const float height = float(lay::detail::page_height(p.l->view));
        for (int pg = 0; pg < p.l->npages; pg++)
            for (const Drawn &d : p.page(pg)) {
                EXPECT_TRUE(d.x() >= 0 && d.x() <= width) << d.str();
                EXPECT_TRUE(d.y() >= 0 && d.y() <= height) << d.str();
            }
    }
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
