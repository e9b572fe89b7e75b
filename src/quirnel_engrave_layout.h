// The engraved score laid out on pages, without the host: systems of bars,
// and in each the drawn elements an engraver would set, as plain numbers a
// Pd data structure can draw (a head at x y, a stem of length dy, a beam
// from one stem to the next).
//
// Units: a staff space is 8 units whatever the staff size; the view scales
// units to pixels (the page canvas's coordinates), so a bigger staff is the
// same page drawn larger. A system is 18 spaces tall, its staff's top line
// 7 spaces below the system's top: room for five ledger lines above and
// below, a tempo mark above and dynamics below.
//
// The rules, in the words of the help patch:
//   spacing   a note's space grows with its length by a quarter of the
//             quarter's space for each doubling (a sixteenth half a
//             quarter's, a whole note one and a half); room is made before
//             an accidental, after a dot, for clef, key and time signatures;
//   systems   break at bar lines: a bar that does not fit (taken to be at
//             least a tenth wider than the bar before it) goes whole to the next
//             system, and the system it leaves is stretched to the right
//             edge once its page is left; only a bar wider than a whole
//             system is cut, at a note; every system begins with clef and
//             key signature, and a time signature stands at the first bar
//             and every meter change;
//   stems     down from the middle line up, up below it; a chord or a beam
//             group is turned by its note farthest from the middle line
//             (down when two are as far); a stem is three and a half spaces
//             and reaches the middle line from notes beyond the staff; a
//             chord's stem runs from its farthest note past its nearest;
//   beams     follow the slope of the first and last notes, half of it and
//             at most one space over the group; flat when an inner note
//             stands farther out than both ends; every stem of the group at
//             least three and a half spaces; hooks for a lone shorter note;
//   chords    a second puts one of its notes on the other side of the stem;
//   tuplets   the number by the beam when a beam carries the whole group,
//             else a bracket on the stem side (below when every stem is
//             down, else above);
//   ties      from head to head on the side away from the stem (the upper
//             notes of a chord above, the lower below), across bar lines, and
//             across a system break as two halves;
//   accidentals by the key signature, holding to the bar line; none on a
//             note tied over;
//   marks     articulations at the head, away from the stem (a staccato
//             or tenuto in a space, accents outside the staff); a tempo
//             mark above the staff and the notes under it, reaching into
//             the room above the system where it must; dynamics and
//             hairpins below the staff and the notes over them, a hairpin
//             between the dynamics at its ends; marks clear of each other
//             (a dynamic a line lower, a tempo mark further right);
//   pages     hold as many systems as the view's height; "clear" (or the
//             view's clear) begins a new page from the bar being played,
//             which shows the time signature it is in.
//
// The layout is a function of the score and the view: a page drawn again
// draws the same elements. Drawing live, the last system grows as notes
// come; an element is drawn once it is final (a head once the moment of its
// chord has passed, a stem once its beam group is complete), so a drawn
// element is not changed; should one change all the same (a bar that
// outgrows its system, a chord note that comes a moment late), the page is
// drawn again. The live page is not stretched, so that nothing on it
// moves; a page left behind is drawn with its systems stretched.
//
// A plain type, trivial, zero-filled: call init() once. No allocation, no
// exceptions; every call does work bounded by a page.
#pragma once

#include "quirnel_engrave_core.h"

#include <algorithm>
#include <initializer_list>

namespace quirnel {
namespace engrave {
namespace layout {

// ---------------------------------------------------------------- geometry

constexpr int kSpace = 8;            // units between two staff lines
constexpr int kSystemHeight = 144;   // 18 spaces
constexpr int kStaffTop = 56;        // top line below the system's top
constexpr int kPageTop = 24;         // above the first system: room for its tempo mark
constexpr int kStaffLeft = 8;        // the staff begins here
constexpr int kStaffRight = 8;       // and ends this far from the right edge
constexpr int kClefRoom = 30;
constexpr int kKeyAccRoom = 8;       // each accidental of a key signature
constexpr int kDigitWidth = 10;
constexpr int kBarPad = 10;          // a bar line to the first note after it
constexpr int kBarEndPad = 6;        // the last note's space to the bar line
constexpr int kAccRoom = 10;         // room before a head for its accidental
constexpr int kDotRoom = 5;
constexpr int kMinSpace = 14;        // a head and a little air
constexpr int kStem = 28;            // three and a half spaces
constexpr int kBeamGap = 5;          // from one beam to the next
constexpr int kHeadWidth = 10;
constexpr double kBarGrowth = 1.1;   // a bar to come is taken to be this much wider than the one before

// The view: pixels, the staff space in pixels, the space of a quarter.
constexpr int kMinView = 100, kMaxView = 4096;
constexpr int kMinStaff = 4, kMaxStaff = 32;
constexpr int kMinQuarter = 16, kMaxQuarter = 400;
constexpr int kDefaultWidth = 760, kDefaultHeight = 600, kDefaultStaff = 8, kDefaultQuarter = 32;

// The most of each the layout keeps.
constexpr int kMaxSystems = 16384;
constexpr int kMaxPages = 8192;
constexpr int kMaxSystemPieces = 2048;   // pieces on one system
constexpr int kMaxDrawn = 8192;          // elements on one page
constexpr int kMaxChord = kMaxChordSize + 1;

// ---------------------------------------------------------------- elements

// What is drawn, one kind per template of the view; its fields in the
// template's order (visibility flags included).
enum class El : uint8_t {
    staff, clef, head, stem, ledger, bar, final_bar, dot, flag, beam, tie, acc, rest, digit,
    tuplet, bracket, tempo, dynamic, hairpin, artic, label, count
};

constexpr const char *kElName[int(El::count)] = {
    "staff", "clef", "head", "stem", "ledger", "bar", "final", "dot", "flag", "beam", "tie",
    "acc", "rest", "digit", "tuplet", "bracket", "tempo", "dynamic", "hairpin", "artic", "label"};

constexpr int kMaxFields = 13;

struct Element {
    El kind;
    int n;                     // fields used
    float f[kMaxFields];
    const char *text;          // dynamic and label: the text
};

// Where elements go: "clear" before a page is drawn again, then elements.
struct Drawer {
    void *ctx;
    void (*clear)(void *ctx);
    void (*element)(void *ctx, const Element &e);
};

struct View {
    int width, height;   // pixels
    int staff;           // pixels of a staff space
    int quarter;         // units of a quarter's space
};

struct SystemStart {
    int32_t bar;         // its first bar
    int32_t piece;       // its first piece (inside that bar when a bar is cut)
    int32_t mark;        // the first mark at or after its start
    int8_t key;          // in force at its start
    uint8_t clef;
    uint8_t page_first;  // it begins a page
    uint8_t stretched;   // left for the next system because the next bar did not fit
};

// Keys of the elements drawn on the live page, to draw each one once.
struct DrawnTable {
    uint64_t key[2 * kMaxDrawn];
    uint32_t sum[2 * kMaxDrawn];
    int count;
};

struct Layout {
    View view;
    SystemStart sys[kMaxSystems];
    int nsys;
    int32_t page_sys[kMaxPages];   // the first system of each page
    int npages;
    uint8_t page_before[kMaxBars]; // a page begins at this bar (clear)
    int pending_page;              // a page asked for at the next bar, or -1
    int shown;                     // the page on view
    uint8_t following;             // the view shows the live page
    uint8_t ended;                 // end: a final bar line after the last bar
    uint8_t full;                  // said once that a page or the systems are full
    int drawn_count;               // elements drawn since the last clear
    DrawnTable drawn;
    // scratch for one system, so that nothing is allocated
    int32_t end_pieces;            // the pieces there were at end
    int32_t settled;               // the pieces whose moment has passed
    int32_t laid;                  // the pieces there were when the live page was last drawn
    char label[48];                // the page's number, as drawn
    float px[kMaxSystemPieces];    // each piece's head
    float ptop[kMaxSystemPieces];  // the highest and lowest of what is drawn at it
    float pbot[kMaxSystemPieces];
    float pstem[kMaxSystemPieces]; // where its stem ends (its head for none)
    int8_t pdir[kMaxSystemPieces]; // 1 stem down, -1 up, 0 none
    int32_t prun[kMaxSystemPieces];// the last piece of its beam run
    uint8_t ptfinal[kMaxSystemPieces]; // its tuplet's number or bracket is placed
};

static_assert(std::is_trivial_v<Layout>, "a host may hold it zero-filled");

// ---------------------------------------------------------------- helpers
namespace detail {

using engrave::detail::Accidentals;
using engrave::detail::kLevels;

inline int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

inline double page_width(const View &v) { return double(v.width) * kSpace / v.staff; }
inline double page_height(const View &v) { return double(v.height) * kSpace / v.staff; }

inline int systems_per_page(const View &v) {
    const int n = int((page_height(v) - kPageTop) / kSystemHeight);
    return n < 1 ? 1 : n;
}

inline double staff_end(const View &v) { return page_width(v) - kStaffRight; }

// The diatonic number of the top staff line: F5 in treble, A3 in bass.
inline int top_line(int clef) { return clef == int(Clef::bass) ? 3 * 7 + 5 : 5 * 7 + 3; }

inline int diatonic(int midi, int key) {
    const Spelled sp = spell(midi, key);
    return (sp.octave + 1) * 7 + sp.letter - 7;   // octave 4's C is 4 * 7
}

// y of a note from the staff's top line
inline double note_y(int d, int clef) { return (top_line(clef) - d) * (kSpace / 2.0); }

// The space of a piece: a quarter's for a quarter, a quarter of it more or
// less for each doubling or halving.
// The doublings of r over 1, straight between two (the plug-in leans on no
// maths library): 1 for 2, 1.5 for 3, -1 for 1/2.
inline double octaves(double r) {
    double k = 0;
    for (int n = 0; n < 64 && r >= 2; n++, k++)
        r /= 2;
    for (int n = 0; n < 64 && r < 1; n++, k--)
        r *= 2;
    return k + (r - 1);
}

inline double space_of(const Piece &p, int quarter) {
    const double whole = double(p.length) / double(kWhole);
    double s = quarter * (0.5 + 0.25 * octaves(whole * 16 > 1e-9 ? whole * 16 : 1e-9));
    if (s < kMinSpace)
        s = kMinSpace;
    if (p.dots)
        s += kDotRoom;
    return s;
}

inline int digits_of(int n) { return n >= 10 ? 2 : 1; }

inline int time_room(const Bar &b) {
    const int d = digits_of(b.numer) > digits_of(b.denom) ? digits_of(b.numer) : digits_of(b.denom);
    return d * kDigitWidth + 8;
}

inline int key_room(int key) { return key == 0 ? 0 : (key > 0 ? key : -key) * kKeyAccRoom + 6; }

inline bool meter_changes(const Score &s, int b) {
    return b == 0 || s.bars[b].numer != s.bars[b - 1].numer || s.bars[b].denom != s.bars[b - 1].denom;
}

inline int last_piece(const Score &s, int b) { return s.bars[b].first + s.bars[b].count; }

// What stands in force as a system is walked: clef and key by the marks.
struct Walk {
    int clef, key, mark;
};

// Takes the key and clef marks standing before piece `before` (a mark
// stands before the piece that came after it, whatever bar it was sent
// in); returns the room their signs take (a clef or key sign in the music).
inline double take_marks(const Score &s, Walk &w, int before, bool count_room) {
    double room = 0;
    for (; w.mark < s.nmarks && s.marks[w.mark].before <= before; w.mark++) {
        const Mark &m = s.marks[w.mark];
        if (m.kind == MarkKind::clef && m.a != w.clef) {
            w.clef = m.a;
            room += kClefRoom;
        } else if (m.kind == MarkKind::key && m.a != w.key) {
            w.key = m.a;
            room += key_room(w.key) + 4;
        }
    }
    return count_room ? room : 0;
}

// Whether piece i's main note shows an accidental; updates acc.
inline bool main_accidental(const Score &s, int i, int key, Accidentals &acc) {
    const Piece &p = s.pieces[i];
    if (p.kind != Kind::note)
        return false;
    return acc.needs(spell(p.pitch, key), engrave::detail::tied_from(s, i, p.pitch)) != nullptr;
}

// The chord notes' accidentals, in their order, after the main note's.
inline void chord_accidentals(const Score &s, int i, int key, Accidentals &acc, bool shows[kMaxChord]) {
    const Piece &p = s.pieces[i];
    for (int c = 0; c < p.chord_count && c < kMaxChordSize; c++) {
        const int pitch = s.chords[p.chord_first + c].pitch;
        shows[c] = acc.needs(spell(pitch, key), engrave::detail::tied_from(s, i, pitch)) != nullptr;
    }
}

// One note's heads, as placed by its stem: diatonic numbers low to high.
struct Chord {
    int n;
    int d[kMaxChord];
    int pitch[kMaxChord];
    int member[kMaxChord];   // -1 the piece's own note, else the chord note
    int side[kMaxChord];     // 1: on the far side of the stem
    bool acc[kMaxChord];
};

// A head stands at most five ledger lines beyond the staff.
inline void chord_of(const Score &s, int i, int key, int clef, Chord &c) {
    const Piece &p = s.pieces[i];
    c.n = 0;
    const int top = top_line(clef);
    auto add = [&](int pitch, int member) {
        if (c.n >= kMaxChord)
            return;
        const int d = clampi(diatonic(pitch, key), top - 8 - 11, top + 11);
        int k = c.n++;
        while (k > 0 && c.d[k - 1] > d) {
            c.d[k] = c.d[k - 1];
            c.pitch[k] = c.pitch[k - 1];
            c.member[k] = c.member[k - 1];
            k--;
        }
        c.d[k] = d;
        c.pitch[k] = pitch;
        c.member[k] = member;
    };
    add(p.pitch, -1);
    for (int k = 0; k < p.chord_count && k < kMaxChordSize; k++)
        add(s.chords[p.chord_first + k].pitch, k);
    for (int k = 0; k < c.n; k++)
        c.side[k] = 0;
}

// Seconds: with the stem up, the upper note of a second goes right of it;
// with the stem down, the lower one goes left.
inline void place_seconds(Chord &c, int dir) {
    if (dir < 0) {   // up
        for (int k = 1; k < c.n; k++)
            c.side[k] = (c.d[k] - c.d[k - 1] <= 1 && c.side[k - 1] == 0) ? 1 : 0;
    } else {
        for (int k = c.n - 2; k >= 0; k--)
            c.side[k] = (c.d[k + 1] - c.d[k] <= 1 && c.side[k + 1] == 0) ? 1 : 0;
    }
}

// A chord with a second sets a head beside its stem: room is made for it on
// both sides, since the stem's side is known only once its beam group is.
inline bool has_second(const Score &s, int i, int key, int clef) {
    if (s.pieces[i].kind != Kind::note || s.pieces[i].chord_count == 0)
        return false;
    Chord c;
    chord_of(s, i, key, clef, c);
    for (int k = 1; k < c.n; k++)
        if (c.d[k] - c.d[k - 1] <= 1)
            return true;
    return false;
}

constexpr int kSecondRoom = 9;

}  // namespace detail

// ---------------------------------------------------------------- breaking

namespace detail {

// The room piece i of bar b takes, walking the bar from its start: the
// clef and key signs before it, its accidental, its space, a second's
// heads; its accidentals and the walk's clef and key are taken along. A
// piece before `from` (a bar cut at a system's end) is walked, not counted.
inline double piece_room(const Score &s, const View &v, Walk &w, Accidentals &acc, int b, int i, int from) {
    const double signs = take_marks(s, w, i, i >= from);
    if (i == s.bars[b].first)
        acc.from_key(w.key);
    const bool a = main_accidental(s, i, w.key, acc);
    bool shows[kMaxChord];
    chord_accidentals(s, i, w.key, acc, shows);
    if (i < from)
        return 0;
    return signs + (a ? kAccRoom : 0) + space_of(s.pieces[i], v.quarter) +
           (has_second(s, i, w.key, w.clef) ? 2 * kSecondRoom : 0);
}

}  // namespace detail

// The natural width of bar b from piece `from` (its first, or where a cut
// bar goes on), with the walk's clef and key taken along; accidentals are
// counted from the bar's start.
inline double bar_width(const Score &s, const View &v, int b, int from, detail::Walk &w, bool at_start) {
    using namespace detail;
    const Bar &bar = s.bars[b];
    double x = at_start ? 4 : kBarPad;
    if (!at_start && meter_changes(s, b) && from == bar.first)
        x += time_room(bar);
    Accidentals acc;
    acc.from_key(w.key);
    for (int i = bar.first; i < last_piece(s, b); i++)
        x += piece_room(s, v, w, acc, b, i, from);
    return x + kBarEndPad;
}

// The room before the first bar of a system: clef, key, and the time
// signature when its bar changes the meter, or begins a page of its own
// (after clear: a fresh page shows the meter it is in).
inline bool shows_time(const Layout &l, const Score &s, int b, int piece) {
    return piece == s.bars[b].first && (detail::meter_changes(s, b) || (b < kMaxBars && l.page_before[b]));
}

inline double prefix_width(const Layout &l, const Score &s, int b, int piece, int key) {
    using namespace detail;
    double x = kStaffLeft + kClefRoom + key_room(key);
    if (shows_time(l, s, b, piece))
        x += time_room(s.bars[b]);
    return x;
}

namespace detail {

inline bool say(Layout &l, const Score &s, const char *what) {
    if (!l.full) {
        char text[200];
        std::snprintf(text, sizeof text, "%s: the score is kept, and written, but not drawn further", what);
        if (s.sink.error)
            s.sink.error(s.sink.ctx, text);
    }
    l.full = 1;
    return false;
}

inline bool open_system(Layout &l, const Score &s, int bar, int piece, const Walk &w, bool new_page) {
    if (l.nsys >= kMaxSystems)
        return say(l, s, "more systems than the view keeps");
    const int spp = systems_per_page(l.view);
    const bool page = l.nsys == 0 || new_page || l.nsys - l.page_sys[l.npages - 1] >= spp;
    if (page) {
        if (l.npages >= kMaxPages)
            return say(l, s, "more pages than the view keeps");
        l.page_sys[l.npages++] = l.nsys;
    }
    SystemStart &st = l.sys[l.nsys++];
    st = SystemStart{};
    st.bar = bar;
    st.piece = piece;
    // its marks: those before its first piece on (the walk has taken the
    // clef and key among them already)
    st.mark = w.mark;
    while (st.mark > 0 && s.marks[st.mark - 1].before >= piece)
        st.mark--;
    st.key = int8_t(w.key);
    st.clef = uint8_t(w.clef);
    st.page_first = page ? 1 : 0;
    return true;
}

}  // namespace detail

// Breaks the score into systems and pages from system `from` on (0: all);
// the systems before it stand as they are. A closed bar never moves once
// placed, so the live score breaks again only from its last system.
inline void break_systems(Layout &l, const Score &s, int from) {
    using namespace detail;
    if (from < 0 || from >= l.nsys)
        from = 0;
    if (from == 0) {
        l.nsys = l.npages = 0;
        l.full = 0;
        Walk w{int(s.clef0), s.key0, 0};
        if (!open_system(l, s, 0, 0, w, false))
            return;
    } else {
        l.nsys = from + 1;
        while (l.npages > 0 && l.page_sys[l.npages - 1] > from)
            l.npages--;
    }
    SystemStart start = l.sys[l.nsys - 1];
    Walk w{start.clef, start.key, start.mark};
    const double right = staff_end(l.view);
    double x = prefix_width(l, s, start.bar, start.piece, w.key);
    bool empty = true;   // nothing on the system yet
    double last_width = 0;
    for (int b = start.bar; b < s.nbars; b++) {
        const int first = b == start.bar ? start.piece : s.bars[b].first;
        if (s.bars[b].count == 0 && b == s.nbars - 1)
            break;
        Walk before = w;
        const bool new_page = l.page_before[b] && !empty;
        const double width = bar_width(s, l.view, b, first, w, empty);
        // a bar is taken to be at least as wide as the one before it and a
        // tenth more (an accidental or two more), so that the bar being
        // played seldom outgrows its system and moves; every bar is taken so,
        // so that the systems are the same however the score is laid out
        const double bar_room = empty ? width : std::max(width, kBarGrowth * last_width);
        last_width = width;
        if (!new_page && (empty || x + bar_room <= right)) {
            if (empty && x + width > right) {
                // a bar wider than a whole system: cut it at the notes
                w = before;
                Accidentals acc;
                acc.from_key(w.key);
                double cx = x + 4;
                for (int i = s.bars[b].first; i < last_piece(s, b); i++) {
                    const double need = piece_room(s, l.view, w, acc, b, i, first);
                    if (i < first)
                        continue;
                    if (cx + need > right && i > first) {
                        l.sys[l.nsys - 1].stretched = 1;
                        Walk at = w;
                        if (!open_system(l, s, b, i, at, false))
                            return;
                        l.sys[l.nsys - 1].key = int8_t(w.key);
                        l.sys[l.nsys - 1].clef = uint8_t(w.clef);
                        cx = prefix_width(l, s, b, i, w.key) + 4;
                    }
                    cx += need;
                }
                x = cx + kBarEndPad;
            } else {
                x += width;
            }
            empty = false;
            continue;
        }
        // the bar goes whole to the next system
        if (!new_page)
            l.sys[l.nsys - 1].stretched = 1;
        w = before;
        take_marks(s, w, s.bars[b].first, false);
        if (!open_system(l, s, b, s.bars[b].first, w, new_page))
            return;
        x = prefix_width(l, s, b, s.bars[b].first, w.key);
        empty = true;
        b--;   // lay it out again on the new system
    }
}

// The page a system stands on, and the systems of a page.
inline int page_of(const Layout &l, int sys) {
    int lo = 0, hi = l.npages - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (l.page_sys[mid] <= sys)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

inline int page_end(const Layout &l, int page) { return page + 1 < l.npages ? l.page_sys[page + 1] : l.nsys; }

// ---------------------------------------------------------------- drawing

namespace detail {

// The drawn notes of one system, placed: what the marks are placed clear of.
struct Extent {
    float top, bottom;   // of everything drawn at a piece, from the staff's top line
};

struct Pen {
    Layout &l;
    const Score &s;
    Drawer d;
    double sys_y;        // the system's top on the page
    double staff_y;
    int sys;
    bool stopped;
    bool stretch;        // systems left behind are stretched (not on the live page)
    void emit(El kind, uint64_t key, std::initializer_list<float> fields, const char *text = nullptr) {
        Element e{};
        e.kind = kind;
        e.n = 0;
        for (float f : fields)
            if (e.n < kMaxFields)
                e.f[e.n++] = f;
        e.text = text;
        // a key says which element this is; its sum says how it is drawn
        uint32_t sum = 2166136261u;
        for (int k = 0; k < e.n; k++) {
            uint32_t bits;
            std::memcpy(&bits, &e.f[k], sizeof bits);
            sum = (sum ^ bits) * 16777619u;
        }
        if (text)
            for (const char *c = text; *c; c++)
                sum = (sum ^ uint8_t(*c)) * 16777619u;
        const uint64_t full = (uint64_t(kind) << 56) ^ (uint64_t(uint32_t(sys)) << 36) ^ key;
        if (!record(full, sum))
            return;
        if (d.element)
            d.element(d.ctx, e);
    }
    // false when the element is drawn already; a drawn element found
    // changed asks for the page again
    bool record(uint64_t key, uint32_t sum);
    bool redraw = false;
};

inline bool Pen::record(uint64_t key, uint32_t sum) {
    DrawnTable &t = l.drawn;
    const uint64_t k = key + 1;   // 0 marks an empty slot
    uint32_t h = uint32_t((k * 0x9E3779B97F4A7C15ull) >> 40) & (2 * kMaxDrawn - 1);
    for (int probe = 0; probe < 2 * kMaxDrawn; probe++, h = (h + 1) & (2 * kMaxDrawn - 1)) {
        if (t.key[h] == k) {
            if (t.sum[h] != sum)
                redraw = true;
            return false;
        }
        if (t.key[h] == 0) {
            if (t.count >= kMaxDrawn) {
                stopped = true;
                say(l, s, "more elements on one page than the view draws");
                return false;
            }
            t.key[h] = k;
            t.sum[h] = sum;
            t.count++;
            return true;
        }
    }
    stopped = true;
    return false;
}

inline uint64_t K(int owner, int sub = 0) { return (uint64_t(uint32_t(owner)) & 0xFFFFFFFull) | (uint64_t(sub & 0xFF) << 28); }

// Quarter units, so that read-back is exact; a place beyond any page is held at its edge.
inline float R(double v) {
    const double q = v * 4;
    if (!(q > -1e7))
        return -2.5e6f;
    if (!(q < 1e7))
        return 2.5e6f;
    return float(double(int64_t(q < 0 ? q - 0.5 : q + 0.5)) / 4.0);
}



// Whether a piece's beam run is complete: a piece came after it (that does
// not hang on its beam), or the score ended. Its chord notes are in then.
// A run at a bar's end, or of notes no beam joins (a quarter, a half), is
// complete too once the moment it came in has passed (settle): a chord's
// notes come at one moment.
inline bool complete(const Layout &l, const Score &s, int last_of_run) {
    if (last_of_run < s.npieces - 1 || (l.ended && s.npieces == l.end_pieces))
        return true;
    if (last_of_run >= l.settled)
        return false;
    const Piece &p = s.pieces[last_of_run];
    const bool bar_closed = last_of_run < s.bars[s.nbars - 1].first;
    return bar_closed || p.kind != Kind::note || p.value < 3;
}

inline bool ended(const Layout &l, const Score &s) { return l.ended && s.npieces == l.end_pieces; }

inline int level_of(const Piece &p) { return p.kind == Kind::note && p.value >= 3 ? p.value - 2 : 0; }

// Key signature places, in half spaces below the top line: treble sharps
// F C G D A E B, flats B E A D G C F; the bass clef two lower.
constexpr int kSharpPlace[7] = {0, 3, -1, 2, 5, 1, 4};
constexpr int kFlatPlace[7] = {4, 1, 5, 2, 6, 3, 7};

// The zero-filled visibility fields of a kind, set one by one.
inline float on(bool b) { return b ? 1.f : 0.f; }

}  // namespace detail

// ---------------------------------------------------------------- a system

namespace detail {

inline void draw_signature(Pen &pen, double x, int key, int clef, int owner) {
    const int n = key > 0 ? key : -key;
    const int shift = clef == int(Clef::bass) ? 2 : 0;
    for (int k = 0; k < n && k < 7; k++) {
        const int place = (key > 0 ? kSharpPlace[k] : kFlatPlace[k]) + shift;
        pen.emit(El::acc, K(owner, 32 + k), {R(x + k * kKeyAccRoom), R(pen.staff_y + place * 4), float(key > 0 ? 1 : -1),
                                           on(key > 0), on(key < 0), 0});
    }
}

inline void draw_clef(Pen &pen, double x, int clef, int owner) {
    pen.emit(El::clef, K(owner, 1), {R(x), R(pen.staff_y), float(clef), on(clef == int(Clef::treble)),
                                     on(clef == int(Clef::bass))});
}

inline void draw_digits(Pen &pen, double x, double y, int value, int owner, int sub) {
    const int tens = value / 10, ones = value % 10;
    auto digit = [&](double dx, int d, int k) {
        pen.emit(El::digit, K(owner, sub + k),
                 {R(dx), R(y), float(d), on(d == 0), on(d == 1), on(d == 2), on(d == 3), on(d == 4), on(d == 5),
                  on(d == 6), on(d == 7), on(d == 8), on(d == 9)});
    };
    if (tens > 0) {
        digit(x, tens, 0);
        digit(x + kDigitWidth, ones, 1);
    } else {
        digit(x, ones, 0);
    }
}

inline void draw_time(Pen &pen, const Bar &bar, double x, int owner) {
    const int w = (digits_of(bar.numer) > digits_of(bar.denom) ? digits_of(bar.numer) : digits_of(bar.denom));
    const double xn = x + (w - digits_of(bar.numer)) * kDigitWidth / 2.0;
    const double xd = x + (w - digits_of(bar.denom)) * kDigitWidth / 2.0;
    draw_digits(pen, xn, pen.staff_y, bar.numer, owner, 40);
    draw_digits(pen, xd, pen.staff_y + 16, bar.denom, owner, 44);
}

}  // namespace detail

// Draws system `sys` through the pen: what is final of it, each element
// once. Positions are the same each time it is drawn.
inline void draw_system(Layout &l, const Score &s, int sys, detail::Pen &pen) {
    using namespace detail;
    const SystemStart &st = l.sys[sys];
    const bool closed = sys + 1 < l.nsys;
    const int end_piece = closed ? l.sys[sys + 1].piece : s.npieces;
    const int first = st.piece;
    const int count = end_piece - first;
    if (count > kMaxSystemPieces) {
        say(l, s, "more notes on one system than the view draws");
        return;
    }
    const int page = page_of(l, sys);
    pen.sys = sys;
    pen.sys_y = kPageTop + (sys - l.page_sys[page]) * double(kSystemHeight);
    pen.staff_y = pen.sys_y + kStaffTop;
    const double right = staff_end(l.view);
    const double mid_y = pen.staff_y + 16;

    // ---- places, twice: natural, then stretched to the right edge
    double stretch = 1;
    double x_end = 0;        // where the next piece would stand
    for (int pass = 0; pass < 2; pass++) {
        const bool draw = pass == 1;
        Walk w{st.clef, st.key, st.mark};
        double x = prefix_width(l, s, st.bar, st.piece, w.key);
        if (draw) {
            pen.emit(El::staff, K(0), {R(kStaffLeft), R(pen.staff_y), R(right - kStaffLeft)});
            draw_clef(pen, kStaffLeft + 2, w.clef, 0);
            draw_signature(pen, kStaffLeft + kClefRoom, w.key, w.clef, 0);
            if (shows_time(l, s, st.bar, st.piece))
                draw_time(pen, s.bars[st.bar], kStaffLeft + kClefRoom + key_room(w.key), 0);
        }
        double spaces = 0;
        int b = st.bar;
        Accidentals acc;
        acc.from_key(w.key);
        // a system that begins inside a bar takes the bar's accidentals from its start
        for (int i = s.bars[b].first; i < first; i++) {
            take_marks(s, w, i, false);
            main_accidental(s, i, w.key, acc);
            bool shows[kMaxChord];
            chord_accidentals(s, i, w.key, acc, shows);
        }
        x += 4;
        auto bar_line = [&](int bar) {
            x += kBarEndPad;
            if (!draw)
                return;
            const bool last = bar == s.nbars - 1 || (bar == s.nbars - 2 && s.bars[s.nbars - 1].count == 0);
            if (ended(l, s) && last)
                pen.emit(El::final_bar, K(bar), {R(x), R(pen.staff_y)});
            else
                pen.emit(El::bar, K(bar), {R(x), R(pen.staff_y)});
        };
        bool time_due = false;
        for (int i = first; i < end_piece; i++) {
            // the bar lines passed, and what begins the next bar
            while (b + 1 < s.nbars && i >= last_piece(s, b)) {
                bar_line(b);
                b++;
                acc.from_key(w.key);
                x += kBarPad;
                // its time signature stands after a clef or key change there
                time_due = meter_changes(s, b);
            }
            const int k = i - first;
            // clef and key changes before the piece
            const int clef_was = w.clef, key_was = w.key;
            const int mark_was = w.mark;
            double room = take_marks(s, w, i, true);
            if (room > 0) {
                if (draw) {
                    double cx = x;
                    if (w.clef != clef_was) {
                        draw_clef(pen, cx, w.clef, 1 + mark_was);
                        cx += kClefRoom;
                    }
                    if (w.key != key_was)
                        draw_signature(pen, cx + 2, w.key, w.clef, 1 + mark_was);
                }
                x += room;
                if (w.key != key_was)
                    acc.from_key(w.key);
            }
            if (time_due) {
                if (draw)
                    draw_time(pen, s.bars[b], x, b + 1);
                x += time_room(s.bars[b]);
                time_due = false;
            }
            const Piece &p = s.pieces[i];
            const bool shows_acc = main_accidental(s, i, w.key, acc);
            bool chord_acc[kMaxChord];   // (walked for the bar's accidentals)
            chord_accidentals(s, i, w.key, acc, chord_acc);
            if (shows_acc)
                x += kAccRoom;
            const bool second = has_second(s, i, w.key, w.clef);
            if (second)
                x += kSecondRoom;
            const double sp = space_of(p, l.view.quarter) + (second ? kSecondRoom : 0);
            if (draw) {
                l.px[k] = float(x);
                l.pdir[k] = 0;
                l.prun[k] = i;
                const double y0 = pen.staff_y + 4, y1 = pen.staff_y + 28;
                l.ptop[k] = float(y0);
                l.pbot[k] = float(y1);
                l.pstem[k] = float(mid_y);
                if (p.kind == Kind::rest) {
                    const int v = p.value >= 0 && p.value <= 6 ? p.value : 0;
                    const double ry = pen.staff_y + 16;
                    pen.emit(El::rest, K(i), {R(x), R(ry), float(p.obj), float(1 << v), on(v == 0), on(v == 1),
                                              on(v == 2), on(v == 3), on(v == 4), on(v == 5), on(v == 6)});
                    if (p.dots)
                        pen.emit(El::dot, K(i, 1), {R(x + 13), R(ry - 4)});
                } else {
                    // what the marks stand clear of, from the heads
                    Chord c;
                    chord_of(s, i, w.key, w.clef, c);
                    l.ptop[k] = float(pen.staff_y + note_y(c.d[c.n - 1], w.clef) - 4);
                    l.pbot[k] = float(pen.staff_y + note_y(c.d[0], w.clef) + 4);
                }
            }
            x += sp * (draw ? stretch : 1);
            spaces += sp;
        }
        // the system's last bar line, unless its bar goes on in the next system
        if (count > 0 && last_piece(s, b) == end_piece && (b < s.nbars - 1 || ended(l, s))) {
            bar_line(b);
            x += kBarPad;
        }
        x_end = x;
        if (!draw) {
            // the system left for the next one is stretched to the staff's end
            const double to = right - x;
            if (pen.stretch && st.stretched && closed && to > 0 && spaces > 0)
                stretch = 1 + to / spaces;
        }
    }

    // ---- notes: heads, accidentals, ledger lines and dots; stems, beams
    // and flags once a run is complete
    Walk w{st.clef, st.key, st.mark};
    for (int i = s.bars[st.bar].first; i < first; i++)
        take_marks(s, w, i, false);
    int bar = st.bar;
    Accidentals acc;
    acc.from_key(w.key);
    for (int i = s.bars[bar].first; i < first; i++) {
        main_accidental(s, i, w.key, acc);
        bool shows[kMaxChord];
        chord_accidentals(s, i, w.key, acc, shows);
    }
    int run_first = -1;
    for (int i = first; i < end_piece; i++) {
        while (bar + 1 < s.nbars && i >= last_piece(s, bar)) {
            bar++;
            acc.from_key(w.key);
        }
        const int key_was = w.key;
        take_marks(s, w, i, false);
        if (w.key != key_was)
            acc.from_key(w.key);
        const int k = i - first;
        const Piece &p = s.pieces[i];
        Chord c;
        chord_of(s, i, w.key, w.clef, c);
        bool shows[kMaxChord] = {};
        {
            const bool main = main_accidental(s, i, w.key, acc);
            bool ch[kMaxChord];
            chord_accidentals(s, i, w.key, acc, ch);
            for (int m = 0; m < c.n; m++)
                shows[m] = c.member[m] < 0 ? main : ch[c.member[m]];
        }
        if (p.kind != Kind::note) {
            run_first = -1;
            continue;
        }
        const Bar &bb = s.bars[bar];
        // the run this note ends or belongs to
        if (run_first < 0 || !engrave::detail::beamed(s, bb, i))
            run_first = i;
        int run_last = i;
        while (run_last + 1 < end_piece && engrave::detail::beamed(s, bb, run_last + 1))
            run_last++;
        l.prun[k] = run_last;
        const bool done = complete(l, s, run_last);
        // the run's stem direction, by the note farthest from the middle line
        const int mid = top_line(w.clef) - 4;
        int dir = 1;
        {
            int up_most = 0, down_most = 0;
            for (int j = run_first; j <= run_last; j++) {
                Chord cj;
                chord_of(s, j, w.key, w.clef, cj);
                up_most = std::max(up_most, cj.d[cj.n - 1] - mid);
                down_most = std::max(down_most, mid - cj.d[0]);
            }
            dir = down_most > up_most ? -1 : 1;
        }
        place_seconds(c, dir);
        const double x = l.px[k];
        // a head waits for its chord (the moment of its notes passed), and a
        // chord with a second for its stem's side too
        const bool chord_done = i < s.npieces - 1 || i < l.settled || ended(l, s);
        const bool head_ready = chord_done && (!has_second(s, i, w.key, w.clef) || done);
        bool any_right = false;
        for (int m = 0; m < c.n; m++)
            any_right = any_right || c.side[m];
        // heads and ledger lines
        for (int m = 0; m < c.n; m++) {
            if (!head_ready)
                continue;
            const double hx = x + (c.side[m] ? (dir < 0 ? 9 : -9) : 0);
            const double hy = pen.staff_y + note_y(c.d[m], w.clef);
            const int obj = c.member[m] < 0 ? p.obj : s.chords[p.chord_first + c.member[m]].obj;
            pen.emit(El::head, K(i, 1 + (c.member[m] + 1)), {R(hx), R(hy), float(obj), on(p.value >= 2), on(p.value < 2)});
            const int steps = top_line(w.clef) - c.d[m];   // half spaces below the top line
            for (int ly = -2; ly >= steps; ly -= 2)
                pen.emit(El::ledger, K(i, 64 + (-ly / 2) * 2 + c.side[m]), {R(hx), R(pen.staff_y + ly * 4)});
            for (int ly = 10; ly <= steps; ly += 2)
                pen.emit(El::ledger, K(i, 128 + (ly / 2) * 2 + c.side[m]), {R(hx), R(pen.staff_y + ly * 4)});
            if (p.dots) {
                const double dy = (steps % 2 == 0) ? -4 : 0;
                pen.emit(El::dot, K(i, 20 + (c.member[m] + 1)), {R(x + 13 + (any_right && dir < 0 ? 9 : 0)), R(hy + dy)});
            }
        }
        // accidentals: the main note's at once, the chord's to its left
        {
            int column = 0;
            for (int m = c.n - 1; m >= 0; m--) {
                if (!shows[m])
                    continue;
                const bool main = c.member[m] < 0;
                if (!head_ready)
                    continue;
                const Spelled sp = spell(c.pitch[m], w.key);
                const int col = main ? 0 : ++column;
                const double hx = x + (c.side[m] && dir > 0 ? -9 : 0);
                const double ax = hx - 10 - col * 8;
                pen.emit(El::acc, K(i, 200 + (c.member[m] + 1)), {R(ax), R(pen.staff_y + note_y(c.d[m], w.clef)), float(sp.alter),
                                                 on(sp.alter > 0), on(sp.alter < 0), on(sp.alter == 0)});
            }
        }
        // stems, flags and beams wait for the run
        l.pdir[k] = 0;
        if (!done || p.value < 1)
            continue;
        const double y_high = pen.staff_y + note_y(c.d[c.n - 1], w.clef);
        const double y_low = pen.staff_y + note_y(c.d[0], w.clef);
        l.pdir[k] = int8_t(dir);
        if (run_first == run_last) {
            const double sx = dir < 0 ? x + 9 : x + 1;
            const double from = dir < 0 ? y_low : y_high;
            const int flags = level_of(p);
            double to = dir < 0 ? std::min(y_high - kStem - (flags > 2 ? 5 * (flags - 2) : 0), mid_y)
                                : std::max(y_low + kStem + (flags > 2 ? 5 * (flags - 2) : 0), mid_y);
            pen.emit(El::stem, K(i, 0), {R(sx), R(from), R(to - from)});
            l.pstem[k] = float(to);
            if (flags > 0) {
                const int n = flags > 4 ? 4 : flags;
                pen.emit(El::flag, K(i, 1), {R(sx), R(to), float(n), float(-dir), on(dir < 0), on(dir < 0 && n >= 2),
                                            on(dir < 0 && n >= 3), on(dir < 0 && n >= 4), on(dir > 0),
                                            on(dir > 0 && n >= 2), on(dir > 0 && n >= 3), on(dir > 0 && n >= 4)});
            }
        } else if (i == run_last) {
            // the whole run at its last note: the beam's line, then stems and beams
            const int j0 = run_first - first, j1 = run_last - first;
            auto sx = [&](int j) { return dir < 0 ? l.px[j] + 9.0 : l.px[j] + 1.0; };
            auto near_y = [&](int j) {
                Chord cj;
                chord_of(s, first + j, w.key, w.clef, cj);
                return pen.staff_y + note_y(dir < 0 ? cj.d[cj.n - 1] : cj.d[0], w.clef);
            };
            auto far_y = [&](int j) {
                Chord cj;
                chord_of(s, first + j, w.key, w.clef, cj);
                return pen.staff_y + note_y(dir < 0 ? cj.d[0] : cj.d[cj.n - 1], w.clef);
            };
            const double dx = sx(j1) - sx(j0);
            double rise = near_y(j1) - near_y(j0);
            for (int j = j0 + 1; j < j1; j++) {
                const double ny = near_y(j);
                if (dir < 0 ? ny < std::min(near_y(j0), near_y(j1)) : ny > std::max(near_y(j0), near_y(j1)))
                    rise = 0;
            }
            rise = std::max(-8.0, std::min(8.0, rise / 2));
            const double slope = dx > 0 ? rise / dx : 0;
            double y0 = dir < 0 ? 1e9 : -1e9;
            for (int j = j0; j <= j1; j++) {
                const int lev = level_of(s.pieces[first + j]);
                const double len = kStem + (lev > 2 ? kBeamGap * (lev - 2) : 0);
                const double need = dir < 0 ? std::min(near_y(j) - len, mid_y) : std::max(near_y(j) + len, mid_y);
                const double at = need - slope * (sx(j) - sx(j0));
                y0 = dir < 0 ? std::min(y0, at) : std::max(y0, at);
            }
            auto beam_y = [&](int j) { return y0 + slope * (sx(j) - sx(j0)); };
            for (int j = j0; j <= j1; j++) {
                const double from = far_y(j), to = beam_y(j);
                pen.emit(El::stem, K(first + j, 0), {R(sx(j)), R(from), R(to - from)});
                l.pstem[j] = float(to);
                l.pdir[j] = int8_t(dir);
            }
            auto beam = [&](int j, double x0, double len, int level, int sub) {
                const double off = dir < 0 ? kBeamGap * (level - 1) : -3 - kBeamGap * (level - 1);
                const double y = y0 + slope * (x0 - sx(j0)) + off;
                const double dy = slope * len;
                pen.emit(El::beam, K(first + j, sub), {R(x0), R(y), R(len), R(dy), R(dy + 3)});
            };
            for (int j = j0; j <= j1; j++) {
                const int lev = level_of(s.pieces[first + j]);
                const int prev = j > j0 ? level_of(s.pieces[first + j - 1]) : 0;
                const int next = j < j1 ? level_of(s.pieces[first + j + 1]) : 0;
                if (j < j1)
                    for (int L = 1; L <= std::min(lev, next); L++)
                        beam(j, sx(j), sx(j + 1) - sx(j), L, 2 + L);
                // a hook for the levels neither neighbour shares
                for (int L = std::max(prev, next) + 1; L <= lev; L++) {
                    const bool left = j > j0;
                    beam(j, left ? sx(j) - 7 : sx(j), 7, L, 16 + L);
                }
            }
        }
    }

    // ---- extents: stems and beams reach past the heads
    for (int k = 0; k < count; k++) {
        if (l.pdir[k] == 0)
            continue;
        l.ptop[k] = std::min(l.ptop[k], l.pstem[k] - 4);
        l.pbot[k] = std::max(l.pbot[k], l.pstem[k] + 4);
    }

    // ---- articulations at the head, away from the stem
    for (int k = 0; k < count; k++) {
        const int i = first + k;
        const Piece &p = s.pieces[i];
        if (p.kind != Kind::note || !complete(l, s, l.prun[k]))
            continue;
        int a = p.artic;
        for (int c = 0; c < p.chord_count && a == 0; c++)
            a = s.chords[p.chord_first + c].artic;
        if (a < 1 || a > kMaxArtic)
            continue;
        const int dir = l.pdir[k] != 0 ? l.pdir[k] : 1;
        const bool above = dir > 0;   // stem down: above the heads
        double y = above ? l.ptop[k] - 4 : l.pbot[k] + 4;
        const double rel = y - pen.staff_y;
        if (a == 1 || a == 3) {
            // a staccato or tenuto in the staff sits in a space, beyond the head
            if (rel > -4 && rel < 36) {
                const double spaces[4] = {4, 12, 20, 28};
                double at = above ? -5 : 37;
                for (double sp : spaces)
                    if (above ? (sp <= rel && sp > at) : (sp >= rel && sp < at))
                        at = sp;
                y = pen.staff_y + at;
            }
        } else {
            // accents stand outside the staff
            y = above ? std::min(y, pen.staff_y - 7) : std::max(y, pen.staff_y + 39);
        }
        pen.emit(El::artic, K(i, 3), {R(l.px[k] + 5), R(y), float(a), on(a == 1), on(a == 2), on(a == 3), on(a == 4)});
        if (above)
            l.ptop[k] = float(std::min(double(l.ptop[k]), y - 5));
        else
            l.pbot[k] = float(std::max(double(l.pbot[k]), y + 5));
    }

    // ---- tuplets: a number by the beam that carries them all, else a bracket
    {
        int64_t filled = 0;
        int from = -1;
        for (int k = 0; k < count; k++)
            l.ptfinal[k] = 1;
        for (int i = first; i < end_piece; i++) {
            const Piece &p = s.pieces[i];
            if (!p.tuplet) {
                filled = 0;
                from = -1;
                continue;
            }
            if (filled == 0)
                from = i;
            l.ptfinal[i - first] = 0;   // until its number or bracket is drawn
            filled += p.length;
            const int64_t span = kWhole * p.normal / p.rhy;
            const bool has_next = i + 1 < s.npieces;
            const bool next_same = i + 1 < end_piece && engrave::detail::same_tuplet(p, s.pieces[i + 1]);
            if (!(filled >= span || (has_next && !next_same) || (!has_next && ended(l, s)) || (i + 1 == end_piece && closed)))
                continue;
            filled = 0;
            const int j0 = from - first, j1 = i - first;
            if (!complete(l, s, l.prun[j1]) && s.pieces[i].kind == Kind::note)
                continue;
            if (!(has_next || ended(l, s)))
                continue;
            bool one_beam = l.pdir[j0] != 0 && l.prun[j0] == l.prun[j1];
            for (int j = j0; j <= j1; j++)
                one_beam = one_beam && s.pieces[first + j].kind == Kind::note && l.pdir[j] == l.pdir[j0];
            one_beam = one_beam && level_of(s.pieces[from]) > 0 && j1 > j0;
            const double x0 = l.px[j0], x1 = l.px[j1] + kHeadWidth;
            const double cx = (x0 + x1) / 2 - 3;
            for (int j = j0; j <= j1; j++)
                l.ptfinal[j] = 1;
            if (one_beam) {
                const int dir = l.pdir[j0];
                const double by = dir < 0 ? std::min(l.pstem[j0], l.pstem[j1]) - 14
                                          : std::max(l.pstem[j0], l.pstem[j1]) + 4;
                pen.emit(El::tuplet, K(from, 5), {R(cx), R(by), float(p.tuplet)});
                for (int j = j0; j <= j1; j++) {
                    if (dir < 0)
                        l.ptop[j] = float(std::min(double(l.ptop[j]), by - 2));
                    else
                        l.pbot[j] = float(std::max(double(l.pbot[j]), by + 12));
                }
            } else {
                // a bracket on the stem side: below when every stem is down
                bool down = true;
                for (int j = j0; j <= j1; j++)
                    down = down && s.pieces[first + j].kind == Kind::note && l.pdir[j] > 0;
                if (down) {
                    double bottom = pen.staff_y + 38;
                    for (int j = j0; j <= j1; j++)
                        bottom = std::max(bottom, double(l.pbot[j]) + 6);
                    bottom = std::min(bottom, pen.sys_y + kSystemHeight - 16);
                    pen.emit(El::bracket, K(from, 6), {R(x0), R(bottom), R(x1 - x0), -5});
                    pen.emit(El::tuplet, K(from, 5), {R(cx), R(bottom + 2), float(p.tuplet)});
                    for (int j = j0; j <= j1; j++)
                        l.pbot[j] = float(std::max(double(l.pbot[j]), bottom + 14));
                } else {
                    double top = pen.staff_y - 6;
                    for (int j = j0; j <= j1; j++)
                        top = std::min(top, double(l.ptop[j]) - 6);
                    top = std::max(top, pen.sys_y + 14);
                    pen.emit(El::bracket, K(from, 6), {R(x0), R(top), R(x1 - x0), 5});
                    pen.emit(El::tuplet, K(from, 5), {R(cx), R(top - 13), float(p.tuplet)});
                    for (int j = j0; j <= j1; j++)
                        l.ptop[j] = float(std::min(double(l.ptop[j]), top - 14));
                }
            }
        }
    }

    // ---- ties, head to head, away from the stem
    {
        Walk tw{st.clef, st.key, st.mark};
        int tb = st.bar;
        for (int i = first; i < end_piece; i++) {
            while (tb + 1 < s.nbars && i >= last_piece(s, tb))
                tb++;
            take_marks(s, tw, i, false);
            const int k = i - first;
            const Piece &p = s.pieces[i];
            if (p.kind != Kind::note || !complete(l, s, l.prun[k]))
                continue;
            Chord c;
            chord_of(s, i, tw.key, tw.clef, c);
            const int dir = l.pdir[k] != 0 ? l.pdir[k] : 1;
            place_seconds(c, dir);
            for (int m = 0; m < c.n; m++) {
                const int pitch = c.pitch[m];
                const int side = c.n == 1 ? (dir < 0 ? 1 : -1) : (2 * m + 1 < c.n ? 1 : 2 * m + 1 > c.n ? -1 : (dir < 0 ? 1 : -1));
                const double hy = pen.staff_y + note_y(c.d[m], tw.clef) + side * 5;
                const double hx = l.px[k] + (c.side[m] ? (dir < 0 ? 9 : -9) : 0);
                // into this system from the one before
                if (i == first && sys > 0 && engrave::detail::tied_from(s, i, pitch)) {
                    const double x0 = hx - 18;
                    pen.emit(El::tie, K(i, 40 + (c.member[m] + 1)), {R(x0), R(hy), R(hx - 1 - x0), R(side * 6), R((hx - 1 - x0) / 4), R(3 * (hx - 1 - x0) / 4)});
                }
                if (!engrave::detail::tied_to(s, i, pitch))
                    continue;
                const double x0 = hx + kHeadWidth + 1;
                double x1;
                if (i + 1 < end_piece)
                    x1 = l.px[k + 1] - 1;
                else if (closed)
                    x1 = right - 2;
                else
                    continue;
                if (x1 <= x0)
                    x1 = x0 + 4;
                const double dx = x1 - x0;
                pen.emit(El::tie, K(i, 20 + (c.member[m] + 1)), {R(x0), R(hy), R(dx), R(side * 6), R(dx / 4), R(3 * dx / 4)});
            }
        }
    }

    // ---- marks: tempo above, dynamics and hairpins below, clear of the notes
    {
        auto x_of = [&](int before) {
            if (before >= first && before < end_piece)
                return double(l.px[before - first]);
            return x_end;
        };
        // a mark waits for the notes under it, their tuplet numbers and
        // brackets too
        auto ready_to = [&](double x1) {
            if (closed || ended(l, s))
                return true;
            for (int k = 0; k < count && l.px[k] <= x1; k++)
                if (!l.ptfinal[k])
                    return false;
            for (int k = 0; k < count; k++)
                if (l.px[k] > x1)
                    return k == 0 || complete(l, s, l.prun[k - 1]) || s.pieces[first + k - 1].kind == Kind::rest;
            // past the last note: what comes next stands right of x_end
            return count > 0 && x_end > x1 &&
                   (complete(l, s, l.prun[count - 1]) || s.pieces[first + count - 1].kind == Kind::rest);
        };
        auto low = [&](double x0, double x1) {
            double y = pen.staff_y + 32 + 10;
            for (int k = 0; k < count; k++)
                if (l.px[k] + kHeadWidth >= x0 && l.px[k] <= x1)
                    y = std::max(y, double(l.pbot[k]) + 4);
            return std::min(y, pen.sys_y + kSystemHeight - 14);
        };
        // a tempo mark's head, over the staff and what stands under it; its
        // stem may reach into the room above the system (the page's top, or
        // the foot of the system before)
        auto high = [&](double x0, double x1) {
            double y = pen.staff_y - 10;
            for (int k = 0; k < count; k++)
                if (l.px[k] + kHeadWidth >= x0 && l.px[k] <= x1)
                    y = std::min(y, double(l.ptop[k]) - 7);
            return std::max(y, pen.sys_y - kPageTop + 25);
        };
        double tempo_right = -1e9;   // tempo marks clear of each other
        auto text_width = [](int level) { return 8.0 * double(std::strlen(kLevels[level & 7])) + 2; };
        const int mark_end = closed ? l.sys[sys + 1].mark : s.nmarks;
        // a hairpin that comes from the system before
        int open_from = -1;
        for (int m = st.mark - 1; m >= 0 && m >= st.mark - 64; m--) {
            if (s.marks[m].kind == MarkKind::wedge_stop)
                break;
            if (s.marks[m].kind == MarkKind::wedge) {
                open_from = m;
                break;
            }
        }
        auto stop_of = [&](int m) {
            for (int n = m + 1; n < s.nmarks && n < m + 64; n++)
                if (s.marks[n].kind == MarkKind::wedge_stop)
                    return n;
            return -1;
        };
        // a hairpin (and the dynamics at its ends, in one row) once its end is
        // here, or to the system's end once the system is left
        // dynamics clear of each other: one that would run into the one
        // before stands a line lower
        double row_right = -1e9, row_y = 0;
        auto clear_row = [&](double x0, double x1, double y) {
            if (x0 < row_right + 2 && y < row_y + 12)
                y = std::min(row_y + 12, pen.sys_y + kSystemHeight - 14);
            row_right = std::max(row_right, x1);
            row_y = y;
            return y;
        };
        // (every mark takes its place in the row, drawn or not yet, so that
        // the places are the same live and drawn afresh)
        auto hairpin = [&](int m, double xa, int owner, bool letter) {
            const Mark &wm = s.marks[m];
            const int stop = stop_of(m);
            const bool stop_here = stop >= 0 && stop < mark_end && s.marks[stop].before >= first;
            const double wdt = text_width(wm.a);
            if (!stop_here && !closed) {
                clear_row(xa, xa + wdt, low(xa, xa + wdt));
                return;
            }
            const double xs = stop_here ? x_of(s.marks[stop].before) : right;
            const double x_end_mark = xs + (stop_here ? text_width(s.marks[stop].a) : 0);
            const double y = clear_row(xa, x_end_mark, low(xa, x_end_mark));
            if (stop_here && s.marks[stop].before >= end_piece && !ended(l, s))
                return;
            if (!ready_to(xs))
                return;
            if (letter)
                pen.emit(El::dynamic, K(m, 8), {R(xa), R(y), float((wm.a & 7) + 1)}, kLevels[wm.a & 7]);
            const double h0 = letter ? xa + wdt + 2 : xa, h1 = stop_here ? xs - 4 : right - 2;
            if (h1 > h0)
                pen.emit(El::hairpin, K(owner, 9), {R(h0), R(y + 6), R(h1 - h0), 5, -5, on(wm.rising), on(!wm.rising)});
            if (stop_here) {
                const int lv = s.marks[stop].a & 7;
                pen.emit(El::dynamic, K(stop, 8), {R(xs), R(y), float(lv + 1)}, kLevels[lv]);
            }
        };
        if (open_from >= 0)
            hairpin(open_from, prefix_width(l, s, st.bar, st.piece, st.key), open_from, false);
        for (int m = st.mark; m < mark_end; m++) {
            const Mark &mk = s.marks[m];
            if (mk.before >= end_piece && !closed && !ended(l, s))
                continue;   // its note is not here yet
            const double x = x_of(mk.before);
            switch (mk.kind) {
            case MarkKind::tempo: {
                const double tx = std::max(x, tempo_right + 6);
                tempo_right = tx + 60;
                if (!ready_to(tx + 60))
                    break;
                const int u = engrave::detail::power_of_two(mk.unit);
                const double y = high(tx - 2, tx + 60);
                pen.emit(El::tempo, K(m, 7), {R(tx), R(y), float(mk.unit), float(mk.value), on(u >= 2), on(u < 2),
                                              on(u >= 1), on(u >= 3)});
                break;
            }
            case MarkKind::dynamic: {
                const double wdt = text_width(mk.a);
                const double y = clear_row(x - 2, x + wdt, low(x - 2, x + wdt));
                if (!ready_to(x + wdt))
                    break;
                pen.emit(El::dynamic, K(m, 8), {R(x - 2), R(y), float((mk.a & 7) + 1)}, kLevels[mk.a & 7]);
                break;
            }
            case MarkKind::wedge: hairpin(m, x - 2, m, true); break;
            default: break;
            }
        }
    }
}

// ---------------------------------------------------------------- the view

namespace detail {

inline Pen pen_for(Layout &l, const Score &s, Drawer d) { return Pen{l, s, d, 0, 0, 0, false, false}; }

inline void forget_drawn(Layout &l) {
    std::memset(l.drawn.key, 0, sizeof l.drawn.key);
    l.drawn.count = 0;
}

}  // namespace detail

// Draws page `page` afresh: clear, then every system of it; then its number
// when there is more than one page.
inline void show(Layout &l, const Score &s, int page, Drawer d) {
    using namespace detail;
    if (l.npages < 1)
        return;
    page = clampi(page, 0, l.npages - 1);
    l.shown = page;
    l.following = page == l.npages - 1;
    forget_drawn(l);
    if (d.clear)
        d.clear(d.ctx);
    Pen pen = pen_for(l, s, d);
    // the live page grows as it is played and is not stretched, so that
    // nothing drawn on it moves; a page left behind is
    pen.stretch = page != l.npages - 1;
    for (int sys = l.page_sys[page]; sys < page_end(l, page) && !pen.stopped; sys++)
        draw_system(l, s, sys, pen);
    l.laid = s.npieces;
    if (l.npages > 1 && d.element) {
        std::snprintf(l.label, sizeof l.label, "page %d of %d", page + 1, l.npages);
        Element e{};
        e.kind = El::label;
        e.n = 2;
        e.f[0] = R(page_width(l.view) - 8 - 8 * double(std::strlen(l.label)));
        e.f[1] = R(2);   // in the room above the first system, at its right
        e.text = l.label;
        d.element(d.ctx, e);
    }
}

// After the score changed: breaks the last system again, and draws what is
// new and final on the live page; a new page, or a bar that outgrew its
// system, draws the page afresh. Nothing is drawn while an earlier page is
// shown.
inline void update(Layout &l, const Score &s, Drawer d) {
    using namespace detail;
    const int last = l.nsys - 1, npages = l.npages;
    break_systems(l, s, last);
    if (!l.following)
        return;
    // a new page, or notes drawn already that now stand on a new system
    // (a bar that outgrew its system): the page afresh
    const bool moved = l.nsys - 1 > last && l.sys[last + 1].piece < l.laid;
    if (l.npages != npages || l.shown != l.npages - 1 || moved) {
        show(l, s, l.npages - 1, d);
        return;
    }
    Pen pen = pen_for(l, s, d);
    // a system just begun: the one before it may still take the tie half
    // that leaves its last chord for the notes of the new one
    int from = last;
    if (l.nsys - 1 > 0 && l.sys[l.nsys - 1].piece >= s.npieces - 1 &&
        l.nsys - 2 >= l.page_sys[l.npages - 1])
        from = std::min(from, l.nsys - 2);
    for (int sys = from; sys < l.nsys && !pen.stopped; sys++)
        draw_system(l, s, sys, pen);
    l.laid = s.npieces;
    if (pen.redraw)   // a drawn element would change: draw the page again
        show(l, s, l.npages - 1, d);
}

// The moment in which the last notes came has passed: their chords are
// whole, and what waited for that is drawn.
inline void settle(Layout &l, const Score &s, Drawer d) {
    if (l.settled == s.npieces)
        return;
    l.settled = s.npieces;
    update(l, s, d);
}

// Everything again from the first bar (the view or its spacing changed),
// the page in view kept when it still is one.
inline void relayout(Layout &l, const Score &s, Drawer d) {
    const bool follow = l.following;
    const int shown = l.shown;
    break_systems(l, s, 0);
    show(l, s, follow ? l.npages - 1 : shown, d);
}

// A new page from the bar being played on.
inline void new_page(Layout &l, const Score &s, Drawer d) {
    const int b = s.nbars - 1;
    if (b >= 0 && b < kMaxBars)
        l.page_before[b] = 1;
    // the systems from the one holding that bar are broken again
    int from = l.nsys - 1;
    while (from > 0 && l.sys[from].bar > b)
        from--;
    break_systems(l, s, from);
    show(l, s, l.npages - 1, d);
}

// The score ends: a final bar line after the last note (until more comes).
inline void end(Layout &l, const Score &s, Drawer d) {
    l.ended = 1;
    l.end_pieces = s.npieces;
    if (l.following)
        show(l, s, l.npages - 1, d);
}

inline void forget(Layout &l, const Score &s, Drawer d) {
    std::memset(l.page_before, 0, sizeof l.page_before);
    l.ended = 0;
    l.settled = 0;
    l.following = 1;
    break_systems(l, s, 0);
    show(l, s, 0, d);
}

// The view's size and staff space (pixels), and the space of a quarter
// (units); false with nothing changed when out of range.
inline bool set_view(Layout &l, const View &v) {
    if (v.width < kMinView || v.width > kMaxView || v.height < kMinView || v.height > kMaxView ||
        v.staff < kMinStaff || v.staff > kMaxStaff || v.quarter < kMinQuarter || v.quarter > kMaxQuarter)
        return false;
    l.view = v;
    return true;
}

inline void init(Layout &l, const Score &s) {
    l.view = View{kDefaultWidth, kDefaultHeight, kDefaultStaff, kDefaultQuarter};
    l.following = 1;
    l.nsys = l.npages = 0;
    break_systems(l, s, 0);
}

}  // namespace layout
}  // namespace engrave
}  // namespace quirnel
