// quirnel_counter: the score counter.
//
// Play it notes (a float: the onset in steps from the start of the bar; a
// bang: the next note straight on), rests, bars with their meter and beam
// grouping, tempo and dynamics marks, and it answers with the notation
// objects of a score, one burst of values each: note and rest pieces cut at
// beam-group and bar boundaries and tied together, bar lines, time
// signatures, chord notes and marks. Every object has a running number
// (sent first, on n_obj) and a horizontal place on the page.
//
// Time is counted in 64ths of a whole note. A step is one note of the
// current beam group's division (a sixteenth in a group of sixteenths).
//
// Its 23 outlets, left to right, are the table kOutlets below the record:
// the one place that names them, makes them and says what each carries.
//
// Every value goes out through a Sink, the only code that calls the host's
// outlet functions (a send that bypasses it does not compile), so that a
// message that may be too long can first be played on a copy of the record
// with a sink that sends nothing.
//
// In Pd64 it writes the same score as in Pd: the record and its arithmetic
// stay in 32-bit floats (the tolerances and limits are 32-bit rules), and
// each number is read as Pd reads it (quirnel::in).

#include "quirnel_common.h"

#include <cmath>
#include <type_traits>

using quirnel::t_float32;

namespace {

// Musical time is counted in 64ths: a whole note is 64, a step of the
// division d is 64 / d of them.
constexpr t_float32 k64thsPerWhole = 64;

constexpr int kPieceRows = 6;
constexpr int kColumns = 33;   // lengths of 0 to 32 whole steps
// A pass places at most this many steps: the longest length the split
// table writes.
constexpr int kMaxPassSteps = kColumns - 1;
constexpr int kLayoutAtoms = 128;
constexpr int kMaxPairs = kLayoutAtoms / 2;

// How a length of n whole steps is written: its pieces, in the order they
// are drawn, each one a single, double, dotted double, quadruple, dotted
// quadruple or eightfold step.
constexpr int quirnel_counter_splits[kPieceRows][kColumns] = {
    {0, 1, 2, 3, 4, 3, 6, 4, 8, 6, 6, 8, 8, 8, 8, 8, 8, 8, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {0, 0, 0, 0, 0, 2, 0, 3, 0, 3, 4, 3, 4, 3, 6, 4, 8, 6, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 3, 6, 3, 4, 3, 6, 4, 8, 6, 8, 8, 8, 8, 8, 8, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 3, 2, 3, 4, 3, 6, 4, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

constexpr bool writable(int piece) {
    return piece == 1 || piece == 2 || piece == 3 || piece == 4 || piece == 6 || piece == 8;
}

// Every column: writable pieces first, then zeros; no piece longer than
// the one before it; the pieces add up to the column's length.
constexpr bool splits_longest_first() {
    for (int n = 0; n < kColumns; n++) {
        int sum = 0;
        int before = kMaxPassSteps;
        bool ended = false;
        for (int r = 0; r < kPieceRows; r++) {
            const int p = quirnel_counter_splits[r][n];
            if (p == 0) {
                ended = true;
                continue;
            }
            if (ended || !writable(p) || p > before)
                return false;
            before = p;
            sum += p;
        }
        if (sum != n)
            return false;
    }
    return true;
}

constexpr bool last_row_empty() {
    for (int n = 0; n < kColumns; n++)
        if (quirnel_counter_splits[kPieceRows - 1][n] != 0)
            return false;
    return true;
}

static_assert(splits_longest_first(),
              "each length is written as writable pieces, longest first, that add up to it");
static_assert(last_row_empty(), "a length has at most five pieces");

// A note, a gap or a rest is placed in passes of at most kMaxPassSteps
// steps; no message may take more passes than this, or it would hold up
// the host.
constexpr int kMaxPasses = 1024;

// No message sends more score objects than this, or prints more tuplet
// searches (seven console lines each): the patch downstream draws every
// object, and a longer burst would stall the concert (on the recording
// host, recording every value, the costliest message within both limits
// takes about 2 ms). Music stays within: a note or rest of 32 bars of 4/4
// cut into single sixteenths (17 objects a bar, the most a bar of
// sixteenths can take), a pause of a minute at 40 beats a minute in single
// 64ths (650 objects), a rest across two bars of the longest layout, 64
// tuplet groups each (130 objects, 128 searches). A message past a limit
// is refused whole, before it sends anything.
constexpr int kMaxScoreObjectsPerMessage = 768;
constexpr int kMaxTupletTracesPerMessage = 192;

// Counts of steps come from dividing 64ths by the step length in 32-bit
// floats: the last triplet of a group is 0.9999998 steps away. A count
// within a thousandth of a step of a whole number is that whole number.
constexpr t_float32 kWholeTolerance = 0.001f;

// A long note takes no more room on the page than a quarter (16 64ths),
// and a bar line stands back from it by half of that at most.
constexpr t_float32 kMaxNoteRoom = 16;

// The bar line stands back from the count reached by this part of the
// last piece's room: halfway between that piece and the next object.
constexpr t_float32 kBarLineBack = 0.5f;

// Groups of eighths (division 8) and shorter are beamed; quarters and
// longer stand alone.
constexpr t_float32 kBeamedDivision = 8;

// Horizontal distance per unit of count, after creation and on "hdsq 0".
constexpr t_float32 kDefaultSpacing = 0.15f;

// A rest takes half its length in 64ths of room, until "rest" says else.
constexpr t_float32 kDefaultRestSpacing = 0.5f;

// The tuplet search halves the division this many times, and takes a
// quotient within this distance of a whole number as the tuplet number.
constexpr int kTupletHalvings = 7;
constexpr t_float32 kTupletTolerance = 0.1f;

// The two values after the note's number in a lone-note revision: the
// drawing patches key on them.
constexpr t_float32 kLoneNoteRevision[2] = {3, 1};

// A fresh counter: a bar of 3/4 in groups of four sixteenths. Its tempo
// mark holds 120 to the quarter from creation, though none is sent before
// a "tempo" message writes the mark it sends.
constexpr t_float32 kDefaultNumerator = 3;
constexpr t_float32 kDefaultDenominator = 4;
constexpr t_float32 kDefaultGroupNotes = 4;
constexpr t_float32 kDefaultGroupDivision = 16;
constexpr t_float32 kDefaultTempo = 120;
constexpr t_float32 kQuarter = 4;   // the note value a tempo counts in unless told

}  // namespace

static t_class *quirnel_counter_class;

// Its numbers are t_float32: the t_float of Pd, and the same 32-bit float
// in Pd64, so that they hold what they hold in Pd.
typedef struct quirnel_counter {
    t_object x_obj;
    // the beam-group layout of a bar: pairs of notes and division, as a
    // "bar" message lists them (4 16 is four sixteenths), kMaxPairs at most
    t_atom groups[kLayoutAtoms];
    // the tempo mark sent on bpm: position, tempo, note value (0 120 4
    // from creation until the first "tempo")
    t_atom temposign[3];
    // the last hairpin sent on dyn: position, first level, length, last
    // level, 1 when it rises
    t_atom dynamics[5];
    // the last terraced mark sent on dyn: position, level
    t_atom terrace[2];
    // the last lone-note revision sent on revise: the note's object number, 3, 1
    t_atom revision[3];
    t_float32 articulation;   // for the next note piece or chord note, then 0
    int numgroups;          // pairs of the layout in use; 0 for a bar of meter only
    int nowgroup;           // the pair that is the current beam group
    // Room on the page, in 64ths, since the spacing changed or "reset": a note
    // piece adds its length (a quarter's at most), a rest piece its length
    // times restlen; the place reached is offset + allcount * allstep.
    t_float32 allcount;
    t_float32 allstep;        // horizontal distance per 64th of room ("hdsq")
    t_float32 barcount;       // 64ths counted in the bar
    t_float32 barlen;         // the bar's length in 64ths
    t_float32 barrem;         // 64ths left in the bar
    t_float32 numerator;      // the meter in force
    t_float32 denominator;
    t_float32 nextnumer;      // the meter announced by "nextbar" for the next
    t_float32 nextdenom;      // counted bar line; 0 for none
    t_float32 groupcount;     // steps counted in the beam group (gcount)
    t_float32 grouplen;       // the beam group's length in 64ths
    t_float32 groupnum;       // notes the beam group holds (grp)
    t_float32 groupdiv;       // its division: 16 sixteenths, 12 triplet eighths
    t_float32 grouprem;       // 64ths left in the beam group
    // steps the group had free when the note or rest message came: the
    // most one pass of that message places
    t_float32 gnoterem;
    t_float32 groupnotes;     // note pieces in the beam group; 1 is a lone note
    t_float32 stepdiv;        // a step's length in 64ths, 64 / groupdiv
    t_float32 rhythm;         // the note value the group's pieces are drawn with
    t_float32 beam;           // 1: the note piece is beamed to the one before
    t_float32 tied;           // 1: the next piece is tied to this one
    t_float32 step;           // each note's length in steps, and a bare "rest"'s
    t_float32 objects;        // the next score object's number (n_obj)
    t_float32 initobjects;    // the first one, again after "reset"
    // 1 from a bar line to the next note or rest piece: no second bar line
    // stands in the same place ("bar" right after a full bar draws none)
    t_float32 barlast;
    t_float32 lastnoteobj;    // the object number of the last note piece
    t_float32 barpos;         // where the last bar line stands
    // rest spacing: the room a rest takes per 64th of its length (and a note
    // by onset, for the bar line after it), 0.5 until "rest N S" sets it
    t_float32 restlen;
    t_float32 lastdur;        // the last piece's room: the bar line stands back by half
    t_float32 group_id;       // the running number of beam groups (groupid)
    t_float32 offset;         // the place where the count of room starts
    t_float32 initoffset;     // the offset of creation, again after "reset" and "offset 0"
    t_float32 polyrhythm;     // the tuplet number of the beam group, 0 when straight
    // the outlets, in the record's order; their order on the box, left to
    // right, is kOutlets' (g_obj stands after bpm there)
    t_outlet *off;
    t_outlet *rhy;
    t_outlet *dur;
    t_outlet *grp;
    t_outlet *gcount;
    t_outlet *tie;
    t_outlet *bm;
    t_outlet *rest;
    t_outlet *rhyrest;
    t_outlet *bar;
    t_outlet *slave;
    t_outlet *numer;
    t_outlet *denom;
    t_outlet *g_obj;
    t_outlet *tail;
    t_outlet *tuple;
    t_outlet *bpm;
    t_outlet *n_obj;
    t_outlet *debugger;
    t_outlet *groupid;
    t_outlet *artic;
    t_outlet *dyn;
    t_outlet *revise;
} t_quirnel_counter;

static_assert(std::is_trivial_v<t_quirnel_counter>,
              "the host allocates the record; no constructor runs");

namespace {

using quirnel::toint;
using quirnel::unsubnormal;

// Whether a group change is told to the patch on groupid.
enum class Announce { No, Yes };

// Whether the tuplet search prints its halvings on the console.
enum class Trace { Off, On };

// The two forms of a note piece: placed by an onset (a float) or as the
// next step (a bang), which sends its group number first.
enum class Variant { Onset, Step };

// Whether a rest piece sends its group number before it.
enum class GroupFirst { No, Yes };

// Whether a bar message draws its bar line.
enum class BarLine { Skip, Draw };

// ---- the outlets ----

// The kind of message an outlet sends, which Pd is told when it is made.
enum class OutletKind { Float, Bang, List };

struct OutletSpec {
    t_outlet *t_quirnel_counter::*member;
    OutletKind kind;
    const char *name;   // the outlet's name in the help patch, the scenarios and the score view
};

using C = t_quirnel_counter;

// The outlets, left to right: the creation function makes them in this
// order, the sink sends on them by their record field, the tests number
// them by name. A drawing patch keeps the values of a burst and draws on
// its last: off, rest, bar, numer, slave, or the list on bpm or dyn.
constexpr OutletSpec kOutlets[] = {
    {&C::off, OutletKind::Float, "off"},            // position of a note piece
    {&C::rhy, OutletKind::Float, "rhy"},            // its note value (16 = sixteenth)
    {&C::dur, OutletKind::Float, "dur"},            // a note or rest piece's steps
    {&C::grp, OutletKind::Float, "grp"},            // notes in the piece's beam group
    {&C::gcount, OutletKind::Float, "gcount"},      // its place in the group, in steps
    {&C::tie, OutletKind::Float, "tie"},            // 1: the next piece is tied to it
    {&C::bm, OutletKind::Float, "bm"},              // 1: beamed to the piece before
    {&C::rest, OutletKind::Float, "rest"},          // position of a rest piece
    {&C::rhyrest, OutletKind::Float, "rhyrest"},    // the note value a rest is drawn with
    {&C::bar, OutletKind::Float, "bar"},            // position of a bar line
    {&C::slave, OutletKind::Bang, "slave"},         // a chord note on the last note
    {&C::numer, OutletKind::Float, "numer"},        // a time signature's numerator...
    {&C::denom, OutletKind::Float, "denom"},        // ...sent after its denominator
    {&C::tail, OutletKind::Float, "tail"},          // kept for its place; never sends
    {&C::tuple, OutletKind::Float, "tuple"},        // tuplet number of the group, 0: none
    {&C::bpm, OutletKind::List, "bpm"},             // tempo mark: position, tempo, value
    {&C::g_obj, OutletKind::Float, "g_obj"},        // object number of a piece opening a beam
    {&C::n_obj, OutletKind::Float, "n_obj"},        // object number, first of every object
    {&C::debugger, OutletKind::Float, "debugger"},  // position after a note, rest or bar
    {&C::groupid, OutletKind::Float, "groupid"},    // running number of beam groups
    {&C::artic, OutletKind::Float, "artic"},        // articulation of a note or chord note
    // dynamics mark: position, level (terraced), or position, first level,
    // length, last level, 1 rising (hairpin)
    {&C::dyn, OutletKind::List, "dyn"},
    {&C::revise, OutletKind::List, "revise"},       // lone-note revision: object number, 3, 1
};

// The selector an outlet of a kind is made with.
constexpr const char *selector(OutletKind kind) {
    return kind == OutletKind::Float ? "float" : kind == OutletKind::Bang ? "bang" : "list";
}

constexpr int kOutletCount = static_cast<int>(sizeof kOutlets / sizeof kOutlets[0]);

constexpr bool same_name(const char *a, const char *b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr bool outlets_distinct() {
    for (int i = 0; i < kOutletCount; i++)
        for (int j = i + 1; j < kOutletCount; j++)
            if (same_name(kOutlets[i].name, kOutlets[j].name) ||
                kOutlets[i].member == kOutlets[j].member)
                return false;
    return true;
}

static_assert(kOutletCount == 23, "the counter has 23 outlets");
static_assert(outlets_distinct(), "each outlet has a name and a record field of its own");

// The outlet a record field holds, by its place in kOutlets; -1 for none.
constexpr int outlet_number(t_outlet *C::*member) {
    for (int i = 0; i < kOutletCount; i++)
        if (kOutlets[i].member == member)
            return i;
    return -1;
}

template <t_outlet *C::*member>
constexpr OutletKind outlet_kind() {
    static_assert(outlet_number(member) >= 0, "a field of kOutlets");
    return kOutlets[outlet_number(member)].kind;
}

// Where the values of one message go. A live sink sends on the outlets of
// the record it was made for. A dry sink, for the rehearsal of a long
// message on a copy of the record, sends and prints nothing and counts the
// tuplet searches the message would print (the score objects it would send
// are the copy's object numbers). The sink is the only code that calls the
// host's outlet functions; it is passed by reference through the engine,
// and each send names its outlet's record field, whose kind the table
// checks when the plug-in is built.
class Sink {
  public:
    static Sink live(const t_quirnel_counter *x) { return Sink(x); }
    static Sink dry() { return Sink(nullptr); }

    template <t_outlet *C::*member>
    void send(t_float32 f) const {
        static_assert(outlet_kind<member>() == OutletKind::Float, "a float outlet");
        if (to_)
            ::outlet_float(to_->*member, f);
    }

    template <t_outlet *C::*member>
    void bang() const {
        static_assert(outlet_kind<member>() == OutletKind::Bang, "a bang outlet");
        if (to_)
            ::outlet_bang(to_->*member);
    }

    // A mark or a revision: every atom of its record field, as one list.
    template <t_outlet *C::*member, int n>
    void list(t_atom (&atoms)[n]) const {
        static_assert(outlet_kind<member>() == OutletKind::List, "a list outlet");
        if (to_)
            ::outlet_list(to_->*member, gensym("list"), n, atoms);
    }

    // A tuplet search (seven console lines, one per halving).
    void tuplet_search() { searches_ += 1; }
    void tuplet_halving(int whole, t_float32 z) const {
        if (to_)
            post("ipoly = %d, zpoly = %f", whole, static_cast<double>(z));
    }
    int tuplet_searches() const { return searches_; }

  private:
    explicit Sink(const t_quirnel_counter *to) : to_(to), searches_(0) {}
    const t_quirnel_counter *to_;   // null: dry
    int searches_;
};

static_assert(std::is_trivially_copyable_v<Sink>, "a sink is two words, passed as they are");

// A send that bypasses the sink does not compile: beside the host's own
// functions these make every unqualified call to them in this file
// ambiguous. The sink calls the host's by their full names (::outlet_float).
void outlet_bang(t_outlet *) = delete;
void outlet_float(t_outlet *, t_float) = delete;
void outlet_symbol(t_outlet *, t_symbol *) = delete;
void outlet_pointer(t_outlet *, t_gpointer *) = delete;
void outlet_list(t_outlet *, t_symbol *, int, t_atom *) = delete;
void outlet_anything(t_outlet *, t_symbol *, int, t_atom *) = delete;

// Truncation toward zero in float. Beyond 2^23 every float is whole;
// infinities and not-a-number come back as they are.
t_float32 wholepart(t_float32 f) {
    if (!(std::fabs(f) < 8388608.0f))
        return f;
    return static_cast<t_float32>(static_cast<int>(f));
}

// A count of steps, a hair from whole, made whole (see kWholeTolerance).
t_float32 wholesteps(t_float32 q) {
    t_float32 r = wholepart(q);
    if (q - r >= 0.5f)
        r += 1;
    else if (q - r <= -0.5f)
        r -= 1;
    return std::fabs(q - r) < kWholeTolerance ? r : q;
}

t_float32 position(const t_quirnel_counter *x) { return x->offset + x->allcount * x->allstep; }

// No bar line follows a bar line: "barlast" holds until the next piece.
bool bar_line_just_drawn(const t_quirnel_counter *x) { return x->barlast != 0; }

// A setting that is not a number (or subnormal) reads as 0, as a missing
// argument does.
t_float32 number(t_float32 f) { return quirnel::is_nan(f) ? 0 : unsubnormal(f); }

// Positions and spacings must stay finite: an infinite one reads as 0 too.
t_float32 finite_or_0(t_float32 f) { return quirnel::is_finite(f) ? unsubnormal(f) : 0; }

t_float32 barlength(t_float32 numerator, t_float32 denominator) {
    return numerator * (k64thsPerWhole / denominator);
}

// The split-table column of a pass: its whole steps, never past the table.
int column(t_float32 thischunk) {
    if (thischunk >= kMaxPassSteps)
        return kMaxPassSteps;
    if (thischunk >= 1)
        return static_cast<int>(thischunk);
    return 0;
}

// The most steps one pass takes: no more than the group had free when the
// message arrived, and no more than the table holds.
t_float32 per_pass(t_float32 gnoterem) { return gnoterem < kMaxPassSteps ? gnoterem : kMaxPassSteps; }

// Steps placed in one pass: what is left, up to the most a pass takes.
t_float32 pass(t_float32 chunk, t_float32 gnoterem) {
    const t_float32 thischunk = chunk < gnoterem ? chunk : gnoterem;
    return thischunk > kMaxPassSteps ? kMaxPassSteps : thischunk;
}

// Whether chunk steps can be placed within the pass limit.
bool within_reach(t_float32 chunk, t_float32 gnoterem) {
    if (!(chunk > 0))
        return !quirnel::is_nan(chunk);   // nothing to place; not a number is out of reach
    return chunk / per_pass(gnoterem) <= static_cast<t_float32>(kMaxPasses);
}

// ---- beam-group layout ----

// The note value a group is drawn with: its division down to a power of two.
t_float32 rhythm_of(t_float32 div) {
    for (t_float32 value = k64thsPerWhole; value > 1; value /= 2)
        if (div >= value)
            return value;
    return 1;
}

void quirnel_counter_setlayout(t_quirnel_counter *x, int argc, t_atom *argv) {
    x->numgroups = 0;
    int pairs = argc / 2 - 1;
    if (pairs > kMaxPairs) {
        pd_error(x, "quirnel_counter: a bar holds at most %d beam groups, %d more ignored",
                 kMaxPairs, pairs - kMaxPairs);
        pairs = kMaxPairs;
    }
    for (int i = 0; i < pairs; i++) {
        SETFLOAT(&x->groups[2 * i], quirnel::floatarg(2 * i + 2, argc, argv));
        SETFLOAT(&x->groups[2 * i + 1], quirnel::floatarg(2 * i + 3, argc, argv));
        x->numgroups++;
    }
}

// A group of num notes of the division div becomes the current group.
void quirnel_counter_setgroup(t_quirnel_counter *x, t_float32 num, t_float32 div) {
    x->groupnum = num;
    x->groupdiv = div;
    x->stepdiv = k64thsPerWhole / div;
    x->grouplen = x->grouprem = x->stepdiv * num;
    x->rhythm = rhythm_of(div);
}

void quirnel_counter_loadgroup(t_quirnel_counter *x, int g) {
    quirnel_counter_setgroup(x, quirnel::floatarg(2 * g, kLayoutAtoms, x->groups),
                             quirnel::floatarg(2 * g + 1, kLayoutAtoms, x->groups));
}

// Straight divisions (whole notes to 64ths) are no tuplets.
bool straight(t_float32 div) {
    const t_float32 whole = wholepart(div);
    for (t_float32 value = 1; value <= k64thsPerWhole; value *= 2)
        if (whole == value)
            return true;
    return false;
}

// The tuplet number: the division halved until it comes out whole (24 and
// 48 give 3, 20 gives 5). Halves below 1 are no tuplet number, so 12 stays
// 3 and is not spoilt by its last halvings.
void quirnel_counter_findtuplet(t_quirnel_counter *x, Trace trace, Sink &s) {
    x->polyrhythm = 0;
    if (straight(x->groupdiv))
        return;
    if (trace == Trace::On)
        s.tuplet_search();
    t_float32 z = x->groupdiv;
    for (int i = 0; i < kTupletHalvings; i++) {
        z = z / 2;
        if (trace == Trace::On)
            s.tuplet_halving(toint(z), z);
        if (z >= 1 && std::fabs(z - wholepart(z)) < kTupletTolerance)
            x->polyrhythm = z;
    }
}

void quirnel_counter_advancegroup(t_quirnel_counter *x, Announce announce, Sink &s) {
    if (announce == Announce::Yes) {
        x->group_id = x->group_id + 1;
        x->groupnotes = 0;
        s.send<&C::groupid>(x->group_id);
    }
    x->groupcount = 0;
    // With no pairs in use (a bar of meter only) the bar keeps the group
    // it opened with.
    x->nowgroup = x->numgroups > 0 ? (x->nowgroup + 1) % x->numgroups : 0;
    quirnel_counter_loadgroup(x, x->nowgroup);
    quirnel_counter_findtuplet(x, Trace::On, s);
}

void quirnel_counter_firstgroup(t_quirnel_counter *x) {
    x->nowgroup = 0;
    x->groupcount = 0;
    x->barcount = 0;
    quirnel_counter_loadgroup(x, 0);
    x->barrem = x->barlen;
}

// ---- score objects ----

// What every note and rest piece counts: its length in the bar and in the
// group. Returns that length in 64ths; the page room is the caller's.
t_float32 quirnel_counter_countpiece(t_quirnel_counter *x, int p) {
    const t_float32 steps = static_cast<t_float32>(p);
    const t_float32 t = steps * x->stepdiv;
    x->barcount += t;
    x->barrem -= t;
    x->groupcount += steps;
    x->grouprem -= t;
    return t;
}

void quirnel_counter_emitnote(t_quirnel_counter *x, int p, Variant v, Sink &s) {
    if (v == Variant::Step)
        s.send<&C::groupid>(x->group_id);
    x->barlast = 0;
    const t_float32 obj = x->objects;
    s.send<&C::n_obj>(obj);
    x->lastnoteobj = obj;
    s.send<&C::tuple>(x->polyrhythm);
    if (x->beam == 0)
        s.send<&C::g_obj>(obj);
    s.send<&C::artic>(x->articulation);
    x->articulation = 0;
    x->objects += 1;
    s.send<&C::bm>(x->beam);
    s.send<&C::tie>(x->tied);
    s.send<&C::gcount>(x->groupcount);
    s.send<&C::grp>(x->groupnum);
    s.send<&C::dur>(static_cast<t_float32>(p));
    s.send<&C::rhy>(x->rhythm);
    s.send<&C::off>(position(x));
    x->groupnotes += 1;
    const t_float32 t = quirnel_counter_countpiece(x, p);
    x->allcount += t <= kMaxNoteRoom ? t : kMaxNoteRoom;
    x->lastdur = v == Variant::Onset ? t * x->restlen : t;
}

void quirnel_counter_emitrest(t_quirnel_counter *x, int p, GroupFirst g, Sink &s) {
    if (g == GroupFirst::Yes) {
        x->barlast = 0;
        s.send<&C::groupid>(x->group_id);
    }
    s.send<&C::n_obj>(x->objects);
    x->objects += 1;
    s.send<&C::tuple>(x->polyrhythm);
    s.send<&C::rhyrest>(x->rhythm);
    s.send<&C::dur>(static_cast<t_float32>(p));
    s.send<&C::rest>(position(x));
    const t_float32 t = quirnel_counter_countpiece(x, p);
    x->allcount += t * x->restlen;
    x->lastdur = t * x->restlen;
}

// The bar line stands between the last piece and the next object: back
// from the count reached by half the last piece's room.
void quirnel_counter_barline_at(t_quirnel_counter *x, t_float32 room, Sink &s) {
    s.send<&C::n_obj>(x->objects);
    x->barpos = (x->allcount - kBarLineBack * room) * x->allstep + x->offset;
    x->objects += 1;
    s.send<&C::bar>(x->barpos);
}

void quirnel_counter_emitbarline(t_quirnel_counter *x, Sink &s) {
    quirnel_counter_barline_at(x, x->lastdur <= kMaxNoteRoom ? x->lastdur : kMaxNoteRoom, s);
}

void quirnel_counter_emitmeter(t_quirnel_counter *x, Sink &s) {
    s.send<&C::n_obj>(x->objects);
    x->objects += 1;
    s.send<&C::denom>(x->denominator);
    s.send<&C::numer>(x->numerator);
}

// A meter announced by "nextbar" takes effect at a bar closed by counting.
void quirnel_counter_pendingmeter(t_quirnel_counter *x, Sink &s) {
    if (x->nextnumer == 0)
        return;
    const t_float32 prevnumer = x->numerator;
    const t_float32 prevdenom = x->denominator;
    x->numerator = x->nextnumer;
    if (x->nextdenom != 0)
        x->denominator = x->nextdenom;
    if (x->numerator != prevnumer || x->denominator != prevdenom)
        quirnel_counter_emitmeter(x, s);
    x->nextnumer = 0;
    x->nextdenom = 0;
    x->barlen = barlength(x->numerator, x->denominator);
}

void quirnel_counter_closebar(t_quirnel_counter *x, Sink &s) {
    x->barlast = 1;
    x->group_id += 1;
    x->groupnotes = 0;
    s.send<&C::groupid>(x->group_id);
    quirnel_counter_emitbarline(x, s);
    quirnel_counter_pendingmeter(x, s);
    quirnel_counter_firstgroup(x);
    quirnel_counter_findtuplet(x, Trace::On, s);
}

// A bar filled by a rest: no new group number, and the bar line stands
// back by half the rest's whole room.
void quirnel_counter_restbarclose(t_quirnel_counter *x, Sink &s) {
    x->barlast = 1;
    quirnel_counter_barline_at(x, x->lastdur, s);
    quirnel_counter_pendingmeter(x, s);
    quirnel_counter_firstgroup(x);
    quirnel_counter_findtuplet(x, Trace::On, s);
}

// A piece of an explicit rest. It counts its steps in the group as a gap
// rest does, so that the notes after it in the same group carry their true
// place (gcount) and the group's note count (grp), and beam as they would
// after the gap rests of an onset.
void quirnel_counter_restpiece(t_quirnel_counter *x, int p, Sink &s) {
    x->barlast = 0;
    quirnel_counter_emitrest(x, p, GroupFirst::No, s);
    s.send<&C::groupid>(x->group_id);
}

// The last note piece stands alone in its beam group: the patch may want
// to draw it again with a flag instead of a beam.
void quirnel_counter_revise(t_quirnel_counter *x, Sink &s) {
    SETFLOAT(&x->revision[0], x->lastnoteobj);
    SETFLOAT(&x->revision[1], kLoneNoteRevision[0]);
    SETFLOAT(&x->revision[2], kLoneNoteRevision[1]);
    s.list<&C::revise>(x->revision);
}

// ---- the placing engine ----
//
// Notes, the rests before an onset and the rests of the "rest" message are
// all placed by one loop. It works in passes: each pass takes the steps
// still to place, but no more than the group had free when the message
// arrived (gnoterem) and no more than kMaxPassSteps; the split table cuts
// them into written pieces; after the pass a full bar is closed or a full
// group is left. What is placed chooses three things: how its pieces go
// out, which bar close ends a full bar, and whether a group change is
// announced.

enum class Emission {
    OnsetNote,    // the note of a float
    StepNote,     // the note of a bang: each piece sends its group number first
    GapRest,      // a rest before an onset later in this bar: group number first
    BarGapRest,   // a rest before an onset in the next bar: each pass clears the bar guard
    RestPiece,    // a piece of the "rest" message: group number after it
};

enum class BarClose {
    Never,       // the rests before an onset later in this bar: the note closes the bar
    WhenFull,    // the counted bar close as soon as the bar is full
    AfterNote,   // the same, unless a bar line was just drawn or nothing is placed yet
    ByRest,      // the rest's own bar close, unless a bar line was just drawn
};

struct Placing {
    Emission emission;
    BarClose close;
    Announce announce;
};

constexpr Placing kOnsetNote = {Emission::OnsetNote, BarClose::AfterNote, Announce::Yes};
constexpr Placing kStepNote = {Emission::StepNote, BarClose::AfterNote, Announce::Yes};
constexpr Placing kRestsInBar = {Emission::GapRest, BarClose::Never, Announce::Yes};
constexpr Placing kRestsToNextBar = {Emission::BarGapRest, BarClose::WhenFull, Announce::Yes};
constexpr Placing kRestMessage = {Emission::RestPiece, BarClose::ByRest, Announce::No};

bool notes(Emission e) { return e == Emission::OnsetNote || e == Emission::StepNote; }

// What holds for every piece of a pass. A note piece is beamed to the one
// before it within a group of eighths or shorter (an onset's note also
// needs room left in the group).
void quirnel_counter_openpass(t_quirnel_counter *x, Emission e) {
    switch (e) {
    case Emission::OnsetNote:
        x->beam =
            x->grouprem != 0 && x->groupcount > 0 && x->groupdiv >= kBeamedDivision ? 1 : 0;
        break;
    case Emission::StepNote:
        x->beam = x->groupcount > 0 && x->groupdiv >= kBeamedDivision ? 1 : 0;
        break;
    case Emission::BarGapRest:
        x->barlast = 0;
        break;
    case Emission::GapRest:
    case Emission::RestPiece:
        break;
    }
}

void quirnel_counter_emitpiece(t_quirnel_counter *x, int p, Emission e, Sink &s) {
    switch (e) {
    case Emission::OnsetNote: quirnel_counter_emitnote(x, p, Variant::Onset, s); break;
    case Emission::StepNote: quirnel_counter_emitnote(x, p, Variant::Step, s); break;
    case Emission::GapRest: quirnel_counter_emitrest(x, p, GroupFirst::Yes, s); break;
    case Emission::BarGapRest: quirnel_counter_emitrest(x, p, GroupFirst::No, s); break;
    case Emission::RestPiece: quirnel_counter_restpiece(x, p, s); break;
    }
}

// After all pieces of a pass, never between two: less than one 64th left
// counts as full.
void quirnel_counter_endpass(t_quirnel_counter *x, const Placing &how, Sink &s) {
    if (x->barrem < 1) {
        switch (how.close) {
        case BarClose::Never:
            break;
        case BarClose::WhenFull:
            quirnel_counter_closebar(x, s);
            return;
        case BarClose::AfterNote:
            if (x->allcount > 0 && !bar_line_just_drawn(x)) {
                quirnel_counter_closebar(x, s);
                return;
            }
            break;
        case BarClose::ByRest:
            if (!bar_line_just_drawn(x)) {
                quirnel_counter_restbarclose(x, s);
                return;
            }
            break;
        }
    }
    if (x->grouprem < 1)
        quirnel_counter_advancegroup(x, how.announce, s);
}

// Places chunk steps. The message has taken gnoterem and made sure that
// the group has room and the steps are within reach (kMaxPasses passes).
// A fraction of a step is placed by no piece; when a note's length has
// one, its last piece is still tied. (One copy per placing, so that its
// choices are made when the plug-in is built.)
template <const Placing &how>
void quirnel_counter_place(t_quirnel_counter *x, t_float32 chunk, Sink &s) {
    const t_float32 gnoterem = x->gnoterem;
    const bool tie = notes(how.emission);
    for (int n = 0; chunk > 0 && n < kMaxPasses; n++) {
        t_float32 thischunk = pass(chunk, gnoterem);
        chunk -= thischunk;
        quirnel_counter_openpass(x, how.emission);
        const int col = column(thischunk);
        // the pieces of a column come first, so its first zero ends it
        for (int r = 0; r < kPieceRows && quirnel_counter_splits[r][col] != 0; r++) {
            const int p = quirnel_counter_splits[r][col];
            thischunk -= static_cast<t_float32>(p);
            if (tie)
                x->tied = chunk > 0 || thischunk > 0 ? 1 : 0;
            quirnel_counter_emitpiece(x, p, how.emission, s);
        }
        quirnel_counter_endpass(x, how, s);
    }
}

// ---- checks before a note or rest is placed ----

// A group with room in it: without, no pass would ever shorten a length.
bool quirnel_counter_hasroom(t_quirnel_counter *x) {
    if (x->stepdiv > 0 && x->gnoterem > 0)
        return true;
    pd_error(x, "quirnel_counter: the beam group (%g notes of division %g) has no length, "
                "nothing placed", static_cast<double>(x->groupnum),
             static_cast<double>(x->groupdiv));
    return false;
}

bool quirnel_counter_notewithinreach(t_quirnel_counter *x) {
    if (within_reach(x->step, x->gnoterem))
        return true;
    pd_error(x, "quirnel_counter: a note of %g steps is too long to place, nothing placed",
             static_cast<double>(x->step));
    return false;
}

// The gap before an onset, in steps: 0 on the count reached, negative when
// the onset lies in the next bar.
t_float32 quirnel_counter_gap(const t_quirnel_counter *x, t_float32 fpos) {
    return wholesteps((fpos - x->barcount) / x->stepdiv);
}

// The gap before an onset in the next bar: the rest of this bar and the
// part of the next one before the onset.
t_float32 quirnel_counter_nextbargap(const t_quirnel_counter *x, t_float32 fpos) {
    return wholesteps((fpos + x->barrem) / x->stepdiv);
}

// The most passes chunk steps can take.
t_float32 passes(t_float32 chunk, t_float32 gnoterem) {
    if (!(chunk > 0))
        return 0;
    return chunk / per_pass(gnoterem) + 1;
}

// A pass sends five pieces at the most, a bar line and a time signature,
// and prints one tuplet search at the most.
constexpr int kMaxObjectsPerPass = kPieceRows - 1 + 2;

// Whether what play places keeps within the limits of one message, in at
// most `most` passes. A message of few passes surely does; a longer one is
// first played on a copy of the record that sends nothing, and refused
// with one line when it would send too much.
template <class Play>
bool quirnel_counter_fits(t_quirnel_counter *x, t_float32 most, const char *what, Play play) {
    if (most * kMaxObjectsPerPass <= kMaxScoreObjectsPerMessage &&
        most <= kMaxTupletTracesPerMessage)
        return true;
    t_quirnel_counter copy;
    quirnel::copy_record(&copy, x);
    copy.objects = 0;
    for (const OutletSpec &o : kOutlets)   // the rehearsal has no outlets to reach
        copy.*o.member = nullptr;
    Sink dry = Sink::dry();
    play(&copy, dry);
    if (copy.objects > kMaxScoreObjectsPerMessage) {
        pd_error(x, "quirnel_counter: %s would send %g score objects, more than the %d one "
                    "message may send; nothing placed",
                 what, static_cast<double>(copy.objects), kMaxScoreObjectsPerMessage);
        return false;
    }
    if (dry.tuplet_searches() > kMaxTupletTracesPerMessage) {
        pd_error(x, "quirnel_counter: %s would print %d tuplet searches, more than the %d one "
                    "message may print; nothing placed",
                 what, dry.tuplet_searches(), kMaxTupletTracesPerMessage);
        return false;
    }
    return true;
}

// Places what play places, all of it, or nothing when it is past a limit.
template <class Play>
void quirnel_counter_placeall(t_quirnel_counter *x, t_float32 most, const char *what, Play play) {
    if (!quirnel_counter_fits(x, most, what, play))
        return;
    Sink s = Sink::live(x);
    play(x, s);
}

// ---- bars ----

// Meter and layout of a "bar" or "abruptbar" message. A time signature is
// drawn when the meter changes, and again at the start of a line.
void quirnel_counter_barmeter(t_quirnel_counter *x, int argc, t_atom *argv, Sink &s) {
    if (argc < 1)
        return;
    const t_float32 prevnumer = x->numerator;
    const t_float32 prevdenom = x->denominator;
    x->numerator = quirnel::floatarg(0, argc, argv);
    if (argc >= 2) {
        x->denominator = quirnel::floatarg(1, argc, argv);
        quirnel_counter_setlayout(x, argc, argv);
    }
    if (x->numerator != prevnumer || x->denominator != prevdenom || x->allcount == 0)
        quirnel_counter_emitmeter(x, s);
    x->barlen = barlength(x->numerator, x->denominator);
}

// What "bar" and "abruptbar" share: the bar line (when it is due), the
// meter and layout of the message, and the new bar, which starts on its
// first group carrying its own tuplet number.
void quirnel_counter_barmessage(t_quirnel_counter *x, BarLine line, int argc, t_atom *argv,
                                Sink &s) {
    if (line == BarLine::Draw) {
        x->barlast = 1;
        quirnel_counter_emitbarline(x, s);
    }
    quirnel_counter_barmeter(x, argc, argv, s);
    quirnel_counter_firstgroup(x);
    quirnel_counter_findtuplet(x, Trace::On, s);
    s.send<&C::debugger>(position(x));
}

}  // namespace

// ---- methods, in the order of the message table ----

static void quirnel_counter_bang(t_quirnel_counter *x) {
    x->gnoterem = wholesteps(x->grouprem / x->stepdiv);
    auto play = [](t_quirnel_counter *y, Sink &s) {
        quirnel_counter_place<kStepNote>(y, y->step, s);
    };
    if (quirnel_counter_hasroom(x) && quirnel_counter_notewithinreach(x))
        quirnel_counter_placeall(x, passes(x->step, x->gnoterem), "this note", play);
    Sink::live(x).send<&C::debugger>(position(x));
}

static void quirnel_counter_float(t_quirnel_counter *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    f = unsubnormal(f);
    x->gnoterem = wholesteps(x->grouprem / x->stepdiv);
    const t_float32 fpos = f * x->stepdiv;
    if (quirnel_counter_hasroom(x) && quirnel_counter_notewithinreach(x)) {
        // rests fill the gap up to the onset, into the next bar if it lies there
        t_float32 gap = quirnel_counter_gap(x, fpos);
        const bool nextbar = gap < 0;
        if (nextbar)
            gap = quirnel_counter_nextbargap(x, fpos);
        auto play = [gap, nextbar](t_quirnel_counter *y, Sink &s) {
            if (nextbar)
                quirnel_counter_place<kRestsToNextBar>(y, gap, s);
            else
                quirnel_counter_place<kRestsInBar>(y, gap, s);
            quirnel_counter_place<kOnsetNote>(y, y->step, s);
        };
        if (quirnel::is_finite(f) && within_reach(gap, x->gnoterem))
            quirnel_counter_placeall(x, passes(gap, x->gnoterem) + passes(x->step, x->gnoterem),
                                     "this onset with its note", play);
        else
            pd_error(x, "quirnel_counter: onset %g is out of reach, nothing placed",
                     static_cast<double>(f));
    }
    Sink::live(x).send<&C::debugger>(position(x));
}

static void quirnel_counter_step(t_quirnel_counter *x, t_floatarg f) { x->step = number(quirnel::in(f)); }

static void quirnel_counter_reset(t_quirnel_counter *x, t_floatarg) {
    x->group_id = 0;
    x->allcount = 0;
    x->objects = x->initobjects;
    x->offset = x->initoffset;
    quirnel_counter_firstgroup(x);
    Sink s = Sink::live(x);
    quirnel_counter_findtuplet(x, Trace::Off, s);
    s.send<&C::debugger>(x->allcount);
}

static void quirnel_counter_offset(t_quirnel_counter *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    f = finite_or_0(f);
    x->offset = f == 0 ? x->initoffset : x->offset + f;
}

// New spacing from here on; what is placed stays where it is.
static void quirnel_counter_hdsq(t_quirnel_counter *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    f = finite_or_0(f);
    x->offset = x->offset + x->allcount * x->allstep;
    x->allcount = 0;
    x->allstep = f != 0 ? f : kDefaultSpacing;
}

static void quirnel_counter_chord(t_quirnel_counter *x, t_floatarg) {
    const Sink s = Sink::live(x);
    s.send<&C::artic>(x->articulation);
    x->articulation = 0;
    s.send<&C::n_obj>(x->objects);
    x->objects += 1;
    s.bang<&C::slave>();
}

static void quirnel_counter_rest(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    Sink out = Sink::live(x);
    if (x->groupnotes == 1)
        quirnel_counter_revise(x, out);
    x->gnoterem = wholesteps(x->grouprem / x->stepdiv);
    t_float32 rdur = argc >= 1 ? unsubnormal(quirnel::floatarg(0, argc, argv)) : x->step;
    if (argc >= 2) {
        const t_float32 r = unsubnormal(quirnel::floatarg(1, argc, argv));
        if (quirnel::is_finite(r))   // a spacing that is no finite number keeps the one before
            x->restlen = r;
    }
    if (rdur > 0 && quirnel_counter_hasroom(x)) {
        auto play = [rdur](t_quirnel_counter *y, Sink &s) {
            quirnel_counter_place<kRestMessage>(y, rdur, s);
        };
        if (within_reach(rdur, x->gnoterem))
            quirnel_counter_placeall(x, passes(rdur, x->gnoterem), "this rest", play);
        else
            pd_error(x, "quirnel_counter: a rest of %g steps is too long to place, nothing placed",
                     static_cast<double>(rdur));
    }
    out.send<&C::debugger>(position(x));
}

// A bar line now, unless one was just drawn or nothing is placed yet.
// Cutting off a group that holds one note piece leaves that note alone in
// its group: the patch is asked to revise it, as "abruptbar" does.
static void quirnel_counter_bar(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    Sink s = Sink::live(x);
    const bool line = x->allcount > 0 && !bar_line_just_drawn(x);
    if (line && x->groupnotes == 1)
        quirnel_counter_revise(x, s);
    quirnel_counter_barmessage(x, line ? BarLine::Draw : BarLine::Skip, argc, argv, s);
}

static void quirnel_counter_abruptbar(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    Sink s = Sink::live(x);
    if (x->groupnotes < 2)
        quirnel_counter_revise(x, s);
    quirnel_counter_barmessage(x, BarLine::Draw, argc, argv, s);
}

// The tempo mark's place is counted without the score's offset.
static void quirnel_counter_tempo(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    const t_float32 thisoffset = x->allcount * x->allstep;
    if (argc >= 1) {
        const t_float32 thisbpm = quirnel::floatarg(0, argc, argv);
        const t_float32 thisrhythm = argc >= 2 ? quirnel::floatarg(1, argc, argv) : kQuarter;
        const Sink s = Sink::live(x);
        s.send<&C::n_obj>(x->objects);
        x->objects += 1;
        SETFLOAT(&x->temposign[0], thisoffset);
        SETFLOAT(&x->temposign[1], thisbpm);
        SETFLOAT(&x->temposign[2], thisrhythm);
        s.list<&C::bpm>(x->temposign);
    }
    post("thisoffset = %f", static_cast<double>(thisoffset));
}

static void quirnel_counter_group(t_quirnel_counter *x, t_floatarg pd_f1, t_floatarg pd_f2) {
    const t_float32 f1 = number(quirnel::in(pd_f1));
    const t_float32 f2 = number(quirnel::in(pd_f2));
    if (f1 == 0 || f2 == 0)
        return;
    x->groupcount = 0;
    quirnel_counter_setgroup(x, f1, f2);
    x->groupnotes = 0;
    x->group_id += 1;
    Sink s = Sink::live(x);
    s.send<&C::groupid>(x->group_id);
    quirnel_counter_findtuplet(x, Trace::On, s);
}

static void quirnel_counter_debug(t_quirnel_counter *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    post("numer = %d,denom = %d,groupnum = %d,groupdiv = %d", toint(x->numerator),
         toint(x->denominator), toint(x->groupnum), toint(x->groupdiv));
    post("allcount = %d, barcount = %d, groupcount = %d", toint(x->allcount), toint(x->barcount),
         toint(x->groupcount));
    post("barlen = %d,barrem = %d,grouplen = %d,grouprem = %d", toint(x->barlen),
         toint(x->barrem), toint(x->grouplen), toint(x->grouprem));
    if (!(f > -1 && f < kColumns)) {
        pd_error(x, "quirnel_counter: debug shows the pieces of 0 to 32 steps, not %g",
                 static_cast<double>(f));
        return;
    }
    const int i = toint(f);
    for (int j = 0; j < kPieceRows; j++)
        post("j = %d, i = %d, x = %d", j, i, quirnel_counter_splits[j][i]);
}

static void quirnel_counter_nextbar(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    if (argc < 1)
        return;
    x->nextnumer = quirnel::floatarg(0, argc, argv);
    x->nextdenom = argc >= 2 ? quirnel::floatarg(1, argc, argv) : x->denominator;
}

// One level is a terraced mark; three atoms are a hairpin from the first
// level to the last over a number of steps of the current group.
static void quirnel_counter_dyn(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    const Sink s = Sink::live(x);
    if (argc == 1) {
        SETFLOAT(&x->terrace[0], position(x));
        SETFLOAT(&x->terrace[1], quirnel::floatarg(0, argc, argv));
        s.send<&C::n_obj>(x->objects);
        x->objects += 1;
        s.list<&C::dyn>(x->terrace);
    } else if (argc == 3) {
        const t_float32 dynfirst = quirnel::floatarg(0, argc, argv);
        const t_float32 dynlen = quirnel::floatarg(1, argc, argv) * x->stepdiv * x->allstep;
        const t_float32 dynlast = quirnel::floatarg(2, argc, argv);
        SETFLOAT(&x->dynamics[0], position(x));
        SETFLOAT(&x->dynamics[1], dynfirst);
        SETFLOAT(&x->dynamics[2], dynlen);
        SETFLOAT(&x->dynamics[3], dynlast);
        SETFLOAT(&x->dynamics[4], dynfirst > dynlast ? 0 : 1);
        s.send<&C::n_obj>(x->objects);
        x->objects += 1;
        s.list<&C::dyn>(x->dynamics);
    }
}

static void quirnel_counter_articulation(t_quirnel_counter *x, t_floatarg pd_art) {
    t_float32 art = quirnel::in(pd_art);
    x->articulation = art;
}

// ---- creation and setup ----

static void *quirnel_counter_new(t_symbol *, int argc, t_atom *argv) {
    t_quirnel_counter *x = reinterpret_cast<t_quirnel_counter *>(pd_new(quirnel_counter_class));
    for (t_atom &a : x->groups)
        SETFLOAT(&a, 0);
    SETFLOAT(&x->groups[0], kDefaultGroupNotes);
    SETFLOAT(&x->groups[1], kDefaultGroupDivision);
    SETFLOAT(&x->temposign[0], 0);
    SETFLOAT(&x->temposign[1], kDefaultTempo);
    SETFLOAT(&x->temposign[2], kQuarter);
    SETFLOAT(&x->revision[0], 0);
    SETFLOAT(&x->revision[1], 0);
    x->numgroups = 1;
    x->nowgroup = 0;
    x->allstep = kDefaultSpacing;
    x->numerator = argc >= 1 ? quirnel::floatarg(0, argc, argv) : kDefaultNumerator;
    x->denominator = argc >= 2 ? quirnel::floatarg(1, argc, argv) : kDefaultDenominator;
    // A counter made for 4 4 counts bars of 4/4; a meter without a bar
    // length of its own keeps the default bar of 3/4.
    const t_float32 len = barlength(x->numerator, x->denominator);
    x->barlen = len > 0 && quirnel::is_finite(len)
                    ? len
                    : barlength(kDefaultNumerator, kDefaultDenominator);
    x->barrem = x->barlen;
    x->groupcount = 0;
    quirnel_counter_setgroup(x, kDefaultGroupNotes, kDefaultGroupDivision);
    x->step = 1;
    x->objects = x->initobjects = argc >= 3 ? quirnel::floatarg(2, argc, argv) : 0;
    x->offset = x->initoffset = argc >= 4 ? unsubnormal(quirnel::floatarg(3, argc, argv)) : 0;
    x->restlen = kDefaultRestSpacing;
    for (const OutletSpec &o : kOutlets)
        x->*o.member = outlet_new(&x->x_obj, gensym(selector(o.kind)));
    return x;
}

QUIRNEL_EXPORT void quirnel_counter_setup(void) {
    quirnel_counter_class =
        class_new(gensym("quirnel_counter"), reinterpret_cast<t_newmethod>(quirnel_counter_new),
                  nullptr, sizeof(t_quirnel_counter), CLASS_DEFAULT, A_GIMME, A_NULL);
    // The banner and its "version 0.6" are the class's own text, not the
    // library's version (PROJECT_VERSION, in the meta patch): the console
    // lines are specified behaviour that patches and tests compare.
    post("quirnel_counter - segmented all / bar / beamgroup counter...");
    post("...for dynamic object creation of musical scores.");
    post("version 0.6, quirnel library, 2026");
    class_addbang(quirnel_counter_class, quirnel_counter_bang);
    class_addfloat(quirnel_counter_class, quirnel_counter_float);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_step),
                    gensym("step"), A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_reset),
                    gensym("reset"), A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_offset),
                    gensym("offset"), A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_hdsq),
                    gensym("hdsq"), A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_chord),
                    gensym("chord"), A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_rest),
                    gensym("rest"), A_GIMME, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_bar),
                    gensym("bar"), A_GIMME, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_abruptbar),
                    gensym("abruptbar"), A_GIMME, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_tempo),
                    gensym("tempo"), A_GIMME, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_group),
                    gensym("group"), A_DEFFLOAT, A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_debug),
                    gensym("debug"), A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_nextbar),
                    gensym("nextbar"), A_GIMME, A_NULL);
    class_addmethod(quirnel_counter_class, reinterpret_cast<t_method>(quirnel_counter_dyn),
                    gensym("dyn"), A_GIMME, A_NULL);
    class_addmethod(quirnel_counter_class,
                    reinterpret_cast<t_method>(quirnel_counter_articulation),
                    gensym("articulation"), A_DEFFLOAT, A_NULL);
}
