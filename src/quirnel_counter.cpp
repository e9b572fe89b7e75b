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
// Outlets, left to right:
//   off       position of a note piece
//   rhy       note value the piece is drawn with (16 = sixteenth)
//   dur       length of a note or rest piece, in steps
//   grp       notes in the piece's beam group
//   gcount    the piece's place in its beam group, in steps
//   tie       1 when the next piece is tied to this one
//   bm        1 when the piece is beamed to the one before
//   rest      position of a rest piece
//   rhyrest   note value a rest is drawn with
//   bar       position of a bar line
//   slave     bang: add a chord note to the last note
//   numer     numerator of a time signature
//   denom     denominator of a time signature (sent before numer)
//   tail      kept for its place; never sends
//   tuple     tuplet number of the piece's group, 0 for none
//   bpm       tempo mark: position, tempo, note value
//   g_obj     object number of a note piece that opens a beam
//   n_obj     object number, first value of every score object
//   debugger  position reached after a note, step, rest or bar message
//   groupid   running number of beam groups
//   artic     articulation of a note piece or chord note
//   dyn       dynamics mark: position, level (terraced) or position, first
//             level, length, last level, rising (hairpin)
//   revise    lone-note revision: object number, 3, 1

#include <m_pd.h>

#include <cmath>
#include <type_traits>

#if defined(_WIN32)
#define QUIRNEL_EXPORT extern "C" __declspec(dllexport)
#else
#define QUIRNEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int kPieceRows = 6;
constexpr int kColumns = 33;   // lengths of 0 to 32 whole steps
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

constexpr bool splits_add_up() {
    for (int n = 0; n < kColumns; n++) {
        int sum = 0;
        bool ended = false;
        for (int r = 0; r < kPieceRows; r++) {
            int p = quirnel_counter_splits[r][n];
            if (p == 0) {
                ended = true;
                continue;
            }
            if (ended || !writable(p))
                return false;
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

static_assert(splits_add_up(),
              "each length is written as writable pieces, longest first, that add up to it");
static_assert(last_row_empty(), "a length has at most five pieces");

// A note, a gap or a rest is placed in passes of at most 32 steps; no
// message may take more passes than this, or it would hold up the host.
constexpr int kMaxPasses = 1024;

// Counts of steps come from dividing 64ths by the step length in 32-bit
// floats: the last triplet of a group is 0.9999998 steps away. A count
// within a thousandth of a step of a whole number is that whole number.
constexpr t_float kWholeTolerance = 0.001f;

}  // namespace

static t_class *quirnel_counter_class;

typedef struct quirnel_counter {
    t_object x_obj;
    t_atom groups[kLayoutAtoms];
    t_atom temposign[3];
    t_atom dynamics[5];
    t_atom terrace[2];
    t_atom revision[3];
    t_float articulation;
    int numgroups;
    int nowgroup;
    t_float allcount;
    t_float allstep;
    t_float barcount;
    t_float barlen;
    t_float barrem;
    t_float numerator;
    t_float denominator;
    t_float nextnumer;
    t_float nextdenom;
    t_float groupcount;
    t_float grouplen;
    t_float groupnum;
    t_float groupdiv;
    t_float grouprem;
    t_float gnoterem;
    t_float groupnotes;
    t_float stepdiv;
    t_float rhythm;
    t_float beam;
    t_float tied;
    t_float step;
    t_float objects;
    t_float initobjects;
    t_float barlast;
    t_float lastnoteobj;
    t_float barpos;
    t_float restlen;
    t_float lastdur;
    t_float group_id;
    t_float offset;
    t_float initoffset;
    t_float polyrhythm;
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

enum class Variant { Onset, Step };

// Pd on x86 and ARM reads a subnormal float (nearer 0 than 1.18e-38) as 0,
// keeping its sign; Pd built to keep subnormals (on macOS) does not. The
// object reads one as 0 where it comes in, so that every platform agrees.
t_float unsubnormal(t_float f) {
    return std::fpclassify(f) == FP_SUBNORMAL ? std::copysign(t_float(0), f) : f;
}

// Truncation toward zero that saturates, for console lines: a value out of
// the integer range (or not a number) must not reach the conversion.
int toint(t_float f) {
    if (!(f == f))
        return 0;
    if (f >= 2147483648.0f)
        return 2147483647;
    if (f <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(f);
}

// Truncation toward zero in float. Beyond 2^23 every float is whole;
// infinities and not-a-number come back as they are.
t_float wholepart(t_float f) {
    if (!(std::fabs(f) < 8388608.0f))
        return f;
    return static_cast<t_float>(static_cast<int>(f));
}

t_float wholesteps(t_float q) {
    t_float r = wholepart(q);
    if (q - r >= 0.5f)
        r += 1;
    else if (q - r <= -0.5f)
        r -= 1;
    return std::fabs(q - r) < kWholeTolerance ? r : q;
}

t_float position(const t_quirnel_counter *x) { return x->offset + x->allcount * x->allstep; }

// A setting that is not a number (or subnormal) reads as 0, as a missing
// argument does.
t_float number(t_float f) { return f == f ? unsubnormal(f) : 0; }

// Positions and spacings must stay finite: an infinite one reads as 0 too.
t_float finite(t_float f) { return std::isfinite(f) ? unsubnormal(f) : 0; }

// The split-table column of a pass: its whole steps, never past the table.
int column(t_float thischunk) {
    if (thischunk >= 32)
        return 32;
    if (thischunk >= 1)
        return static_cast<int>(thischunk);
    return 0;
}

// Steps placed in one pass: what is left, but no more than the group had
// free when the message arrived, and no more than the table holds.
t_float pass(t_float chunk, t_float gnoterem) {
    t_float thischunk = chunk < gnoterem ? chunk : gnoterem;
    return thischunk > 32 ? 32 : thischunk;
}

// Whether chunk steps can be placed within the pass limit.
bool within_reach(t_float chunk, t_float gnoterem) {
    if (!(chunk > 0))
        return chunk == chunk;   // nothing to place; not a number is out of reach
    const t_float per = gnoterem < 32 ? gnoterem : 32;
    return chunk / per <= static_cast<t_float>(kMaxPasses);
}

// ---- beam-group layout ----

t_float rhythm_of(t_float div) {
    if (div >= 64) return 64;
    if (div >= 32) return 32;
    if (div >= 16) return 16;
    if (div >= 8) return 8;
    if (div >= 4) return 4;
    if (div >= 2) return 2;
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
        SETFLOAT(&x->groups[2 * i], atom_getfloatarg(2 * i + 2, argc, argv));
        SETFLOAT(&x->groups[2 * i + 1], atom_getfloatarg(2 * i + 3, argc, argv));
        x->numgroups++;
    }
}

void quirnel_counter_loadgroup(t_quirnel_counter *x, int g) {
    x->groupnum = atom_getfloatarg(2 * g, kLayoutAtoms, x->groups);
    x->groupdiv = atom_getfloatarg(2 * g + 1, kLayoutAtoms, x->groups);
    x->stepdiv = 64 / x->groupdiv;
    x->grouplen = x->grouprem = x->stepdiv * x->groupnum;
    x->rhythm = rhythm_of(x->groupdiv);
}

// The tuplet number: the division halved until it comes out whole (24 and
// 48 give 3, 20 gives 5). Halves below 1 are no tuplet number, so 12 stays
// 3 and is not spoilt by its last halvings.
void quirnel_counter_findtuplet(t_quirnel_counter *x, bool trace) {
    x->polyrhythm = 0;
    const t_float whole = wholepart(x->groupdiv);
    if (whole == 1 || whole == 2 || whole == 4 || whole == 8 || whole == 16 || whole == 32 ||
        whole == 64)
        return;
    t_float z = x->groupdiv;
    for (int i = 0; i < 7; i++) {
        z = z / 2;
        if (trace)
            post("ipoly = %d, zpoly = %f", toint(z), static_cast<double>(z));
        if (z >= 1 && std::fabs(z - wholepart(z)) < 0.1f)
            x->polyrhythm = z;
    }
}

void quirnel_counter_advancegroup(t_quirnel_counter *x, bool announce) {
    if (announce) {
        x->group_id = x->group_id + 1;
        x->groupnotes = 0;
        outlet_float(x->groupid, x->group_id);
    }
    x->groupcount = 0;
    // With no pairs in use (a bar of meter only) the bar keeps the group
    // it opened with.
    x->nowgroup = x->numgroups > 0 ? (x->nowgroup + 1) % x->numgroups : 0;
    quirnel_counter_loadgroup(x, x->nowgroup);
    quirnel_counter_findtuplet(x, true);
}

void quirnel_counter_firstgroup(t_quirnel_counter *x) {
    x->nowgroup = 0;
    x->groupcount = 0;
    x->barcount = 0;
    quirnel_counter_loadgroup(x, 0);
    x->barrem = x->barlen;
}

// ---- score objects ----

void quirnel_counter_emitnote(t_quirnel_counter *x, int p, Variant v) {
    if (v == Variant::Step)
        outlet_float(x->groupid, x->group_id);
    x->barlast = 0;
    const t_float obj = x->objects;
    outlet_float(x->n_obj, obj);
    x->lastnoteobj = obj;
    outlet_float(x->tuple, x->polyrhythm);
    if (x->beam == 0)
        outlet_float(x->g_obj, obj);
    outlet_float(x->artic, x->articulation);
    x->articulation = 0;
    x->objects += 1;
    const t_float steps = static_cast<t_float>(p);
    outlet_float(x->bm, x->beam);
    outlet_float(x->tie, x->tied);
    outlet_float(x->gcount, x->groupcount);
    outlet_float(x->grp, x->groupnum);
    outlet_float(x->dur, steps);
    outlet_float(x->rhy, x->rhythm);
    outlet_float(x->off, position(x));
    const t_float t = steps * x->stepdiv;
    x->groupnotes += 1;
    x->allcount += t <= 16 ? t : 16;   // a long note takes no more room than a quarter
    x->barcount += t;
    x->barrem -= t;
    x->groupcount += steps;
    x->grouprem -= t;
    x->lastdur = v == Variant::Onset ? t * x->restlen : t;
}

void quirnel_counter_emitrest(t_quirnel_counter *x, int p, bool withgroup) {
    if (withgroup) {
        x->barlast = 0;
        outlet_float(x->groupid, x->group_id);
    }
    outlet_float(x->n_obj, x->objects);
    x->objects += 1;
    const t_float steps = static_cast<t_float>(p);
    outlet_float(x->tuple, x->polyrhythm);
    outlet_float(x->rhyrest, x->rhythm);
    outlet_float(x->dur, steps);
    outlet_float(x->rest, position(x));
    const t_float t = steps * x->stepdiv;
    x->allcount += t * x->restlen;
    x->barcount += t;
    x->barrem -= t;
    x->groupcount += steps;
    x->grouprem -= t;
    x->lastdur = t * x->restlen;
}

// The bar line stands between the last piece and the next object: back
// from the count reached by half the last piece's weight.
void quirnel_counter_barline_at(t_quirnel_counter *x, t_float back) {
    outlet_float(x->n_obj, x->objects);
    x->barpos = (x->allcount - 0.5f * back) * x->allstep + x->offset;
    x->objects += 1;
    outlet_float(x->bar, x->barpos);
}

void quirnel_counter_emitbarline(t_quirnel_counter *x) {
    quirnel_counter_barline_at(x, x->lastdur <= 16 ? x->lastdur : 16);
}

void quirnel_counter_emitmeter(t_quirnel_counter *x) {
    outlet_float(x->n_obj, x->objects);
    x->objects += 1;
    outlet_float(x->denom, x->denominator);
    outlet_float(x->numer, x->numerator);
}

// A meter announced by "nextbar" takes effect at a bar closed by counting.
void quirnel_counter_pendingmeter(t_quirnel_counter *x) {
    if (x->nextnumer == 0)
        return;
    const t_float prevnumer = x->numerator;
    const t_float prevdenom = x->denominator;
    x->numerator = x->nextnumer;
    if (x->nextdenom != 0)
        x->denominator = x->nextdenom;
    if (x->numerator != prevnumer || x->denominator != prevdenom)
        quirnel_counter_emitmeter(x);
    x->nextnumer = 0;
    x->nextdenom = 0;
    x->barlen = 64 / x->denominator * x->numerator;
}

void quirnel_counter_closebar(t_quirnel_counter *x) {
    x->barlast = 1;
    x->group_id += 1;
    x->groupnotes = 0;
    outlet_float(x->groupid, x->group_id);
    quirnel_counter_emitbarline(x);
    quirnel_counter_pendingmeter(x);
    quirnel_counter_firstgroup(x);
    quirnel_counter_findtuplet(x, true);
}

// ---- note placement ----

// Checks, before anything is sent, that a note or rest message can be
// carried out: a group with room in it, and a length within reach.
bool quirnel_counter_hasroom(t_quirnel_counter *x) {
    if (x->stepdiv > 0 && x->gnoterem > 0)
        return true;
    pd_error(x, "quirnel_counter: the beam group (%g notes of division %g) has no length, "
                "nothing placed", static_cast<double>(x->groupnum),
             static_cast<double>(x->groupdiv));
    return false;
}

// The gap before an onset, in steps: 0 on the count reached, negative when
// the onset lies in the next bar.
t_float quirnel_counter_gap(const t_quirnel_counter *x, t_float fpos) {
    return wholesteps((fpos - x->barcount) / x->stepdiv);
}

t_float quirnel_counter_nextbargap(const t_quirnel_counter *x, t_float fpos) {
    return wholesteps((fpos + x->barrem) / x->stepdiv);
}

void quirnel_counter_gaprests(t_quirnel_counter *x, t_float fpos) {
    const t_float gnoterem = x->gnoterem;
    const t_float gap = quirnel_counter_gap(x, fpos);
    if (gap == 0)
        return;
    const bool nextbar = gap < 0;
    t_float chunk = nextbar ? quirnel_counter_nextbargap(x, fpos) : gap;
    for (int n = 0; chunk > 0 && n < kMaxPasses; n++) {
        if (nextbar)
            x->barlast = 0;
        t_float thischunk = pass(chunk, gnoterem);
        const int col = column(thischunk);
        for (int r = 0; r < kPieceRows; r++)
            if (quirnel_counter_splits[r][col])
                quirnel_counter_emitrest(x, quirnel_counter_splits[r][col], !nextbar);
        // Rests up to an onset later in this bar never close it, even past
        // its end: the note that follows does.
        if (nextbar && x->barrem < 1)
            quirnel_counter_closebar(x);
        else if (x->grouprem < 1)
            quirnel_counter_advancegroup(x, true);
        chunk -= thischunk;
    }
}

void quirnel_counter_placenote(t_quirnel_counter *x, t_float length, Variant v) {
    const t_float gnoterem = x->gnoterem;
    t_float chunk = length;
    for (int n = 0; chunk > 0 && n < kMaxPasses; n++) {
        t_float thischunk = pass(chunk, gnoterem);
        chunk -= thischunk;
        const bool room = v == Variant::Step || x->grouprem != 0;
        x->beam = room && x->groupcount > 0 && x->groupdiv >= 8 ? 1 : 0;
        const int col = column(thischunk);
        for (int r = 0; r < kPieceRows; r++) {
            const int p = quirnel_counter_splits[r][col];
            if (!p)
                continue;
            thischunk -= static_cast<t_float>(p);
            x->tied = chunk > 0 || thischunk > 0 ? 1 : 0;
            quirnel_counter_emitnote(x, p, v);
        }
        if (x->barrem < 1 && x->allcount > 0 && x->barlast == 0)
            quirnel_counter_closebar(x);
        else if (x->grouprem < 1)
            quirnel_counter_advancegroup(x, true);
    }
}

// ---- rests and bars ----

// The last note piece stands alone in its beam group: the patch may want
// to draw it again with a flag instead of a beam.
void quirnel_counter_revise(t_quirnel_counter *x) {
    SETFLOAT(&x->revision[0], x->lastnoteobj);
    SETFLOAT(&x->revision[1], 3);
    SETFLOAT(&x->revision[2], 1);
    outlet_list(x->revise, gensym("list"), 3, x->revision);
}

// A piece of an explicit rest. It counts its steps in the group as a gap
// rest does, so that the notes after it in the same group carry their true
// place (gcount) and the group's note count (grp), and beam as they would
// after the gap rests of an onset.
void quirnel_counter_restpiece(t_quirnel_counter *x, int p) {
    x->barlast = 0;
    quirnel_counter_emitrest(x, p, false);
    outlet_float(x->groupid, x->group_id);
}

// A bar filled by a rest: no new group number, and the bar line stands
// back by half the rest's whole weight.
void quirnel_counter_restbarclose(t_quirnel_counter *x) {
    x->barlast = 1;
    quirnel_counter_barline_at(x, x->lastdur);
    quirnel_counter_pendingmeter(x);
    quirnel_counter_firstgroup(x);
    quirnel_counter_findtuplet(x, true);
}

// Meter and layout of a "bar" or "abruptbar" message. A time signature is
// drawn when the meter changes, and again at the start of a line.
void quirnel_counter_barmeter(t_quirnel_counter *x, int argc, t_atom *argv) {
    if (argc < 1)
        return;
    const t_float prevnumer = x->numerator;
    const t_float prevdenom = x->denominator;
    x->numerator = atom_getfloatarg(0, argc, argv);
    if (argc >= 2) {
        x->denominator = atom_getfloatarg(1, argc, argv);
        quirnel_counter_setlayout(x, argc, argv);
    }
    if (x->numerator != prevnumer || x->denominator != prevdenom || x->allcount == 0)
        quirnel_counter_emitmeter(x);
    x->barlen = x->numerator * (64 / x->denominator);
}

// What "bar" and "abruptbar" share: the bar line (when it is due), the
// meter and layout of the message, and the new bar, which starts on its
// first group carrying its own tuplet number.
void quirnel_counter_barmessage(t_quirnel_counter *x, bool line, int argc, t_atom *argv) {
    if (line) {
        x->barlast = 1;
        quirnel_counter_emitbarline(x);
    }
    quirnel_counter_barmeter(x, argc, argv);
    quirnel_counter_firstgroup(x);
    quirnel_counter_findtuplet(x, true);
    outlet_float(x->debugger, position(x));
}

bool quirnel_counter_notewithinreach(t_quirnel_counter *x) {
    if (within_reach(x->step, x->gnoterem))
        return true;
    pd_error(x, "quirnel_counter: a note of %g steps is too long to place, nothing placed",
             static_cast<double>(x->step));
    return false;
}

}  // namespace

// ---- methods, in the order of the message table ----

static void quirnel_counter_bang(t_quirnel_counter *x) {
    x->gnoterem = wholesteps(x->grouprem / x->stepdiv);
    if (quirnel_counter_hasroom(x) && quirnel_counter_notewithinreach(x))
        quirnel_counter_placenote(x, x->step, Variant::Step);
    outlet_float(x->debugger, position(x));
}

static void quirnel_counter_float(t_quirnel_counter *x, t_floatarg f) {
    f = unsubnormal(f);
    x->gnoterem = wholesteps(x->grouprem / x->stepdiv);
    const t_float fpos = f * x->stepdiv;
    if (quirnel_counter_hasroom(x) && quirnel_counter_notewithinreach(x)) {
        t_float gap = quirnel_counter_gap(x, fpos);
        if (gap < 0)
            gap = quirnel_counter_nextbargap(x, fpos);
        if (std::isfinite(f) && within_reach(gap, x->gnoterem)) {
            quirnel_counter_gaprests(x, fpos);
            quirnel_counter_placenote(x, x->step, Variant::Onset);
        } else {
            pd_error(x, "quirnel_counter: onset %g is out of reach, nothing placed",
                     static_cast<double>(f));
        }
    }
    outlet_float(x->debugger, position(x));
}

static void quirnel_counter_step(t_quirnel_counter *x, t_floatarg f) { x->step = number(f); }

static void quirnel_counter_reset(t_quirnel_counter *x, t_floatarg) {
    x->group_id = 0;
    x->allcount = 0;
    x->objects = x->initobjects;
    x->offset = x->initoffset;
    quirnel_counter_firstgroup(x);
    quirnel_counter_findtuplet(x, false);
    outlet_float(x->debugger, x->allcount);
}

static void quirnel_counter_offset(t_quirnel_counter *x, t_floatarg f) {
    f = finite(f);
    x->offset = f == 0 ? x->initoffset : x->offset + f;
}

// New spacing from here on; what is placed stays where it is.
static void quirnel_counter_hdsq(t_quirnel_counter *x, t_floatarg f) {
    f = finite(f);
    x->offset = x->offset + x->allcount * x->allstep;
    x->allcount = 0;
    x->allstep = f != 0 ? f : 0.15f;
}

static void quirnel_counter_chord(t_quirnel_counter *x, t_floatarg) {
    outlet_float(x->artic, x->articulation);
    x->articulation = 0;
    outlet_float(x->n_obj, x->objects);
    x->objects += 1;
    outlet_bang(x->slave);
}

static void quirnel_counter_rest(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    if (x->groupnotes == 1)
        quirnel_counter_revise(x);
    x->gnoterem = wholesteps(x->grouprem / x->stepdiv);
    t_float rdur = argc >= 1 ? unsubnormal(atom_getfloatarg(0, argc, argv)) : x->step;
    if (argc >= 2) {
        const t_float r = unsubnormal(atom_getfloatarg(1, argc, argv));
        if (std::isfinite(r))   // a spacing that is no finite number keeps the one before
            x->restlen = r;
    }
    if (rdur > 0 && quirnel_counter_hasroom(x)) {
        const t_float gnoterem = x->gnoterem;
        if (!within_reach(rdur, gnoterem)) {
            pd_error(x, "quirnel_counter: a rest of %g steps is too long to place, nothing placed",
                     static_cast<double>(rdur));
            rdur = 0;
        }
        for (int n = 0; rdur > 0 && n < kMaxPasses; n++) {
            const t_float thischunk = pass(rdur, gnoterem);
            const int col = column(thischunk);
            for (int r = 0; r < kPieceRows; r++)
                if (quirnel_counter_splits[r][col])
                    quirnel_counter_restpiece(x, quirnel_counter_splits[r][col]);
            if (x->barrem < 1 && x->barlast == 0)
                quirnel_counter_restbarclose(x);
            else if (x->grouprem < 1)
                quirnel_counter_advancegroup(x, false);
            rdur -= thischunk;
        }
    }
    outlet_float(x->debugger, position(x));
}

// A bar line now, unless one was just drawn or nothing is placed yet.
// Cutting off a group that holds one note piece leaves that note alone in
// its group: the patch is asked to revise it, as "abruptbar" does.
static void quirnel_counter_bar(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    const bool line = x->allcount > 0 && x->barlast == 0;
    if (line && x->groupnotes == 1)
        quirnel_counter_revise(x);
    quirnel_counter_barmessage(x, line, argc, argv);
}

static void quirnel_counter_abruptbar(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    if (x->groupnotes < 2)
        quirnel_counter_revise(x);
    quirnel_counter_barmessage(x, true, argc, argv);
}

// The tempo mark's place is counted without the score's offset.
static void quirnel_counter_tempo(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    const t_float thisoffset = x->allcount * x->allstep;
    if (argc >= 1) {
        const t_float thisbpm = atom_getfloatarg(0, argc, argv);
        const t_float thisrhythm = argc >= 2 ? atom_getfloatarg(1, argc, argv) : 4;
        outlet_float(x->n_obj, x->objects);
        x->objects += 1;
        SETFLOAT(&x->temposign[0], thisoffset);
        SETFLOAT(&x->temposign[1], thisbpm);
        SETFLOAT(&x->temposign[2], thisrhythm);
        outlet_list(x->bpm, gensym("list"), 3, x->temposign);
    }
    post("thisoffset = %f", static_cast<double>(thisoffset));
}

static void quirnel_counter_group(t_quirnel_counter *x, t_floatarg f1, t_floatarg f2) {
    f1 = number(f1);
    f2 = number(f2);
    if (f1 == 0 || f2 == 0)
        return;
    x->groupcount = 0;
    x->groupnum = f1;
    x->groupdiv = f2;
    x->stepdiv = 64 / f2;
    x->grouplen = x->grouprem = f1 * x->stepdiv;
    x->rhythm = rhythm_of(f2);
    x->polyrhythm = 0;
    x->groupnotes = 0;
    x->group_id += 1;
    outlet_float(x->groupid, x->group_id);
    quirnel_counter_findtuplet(x, true);
}

static void quirnel_counter_debug(t_quirnel_counter *x, t_floatarg f) {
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
    x->nextnumer = atom_getfloatarg(0, argc, argv);
    x->nextdenom = argc >= 2 ? atom_getfloatarg(1, argc, argv) : x->denominator;
}

// One level is a terraced mark; three atoms are a hairpin from the first
// level to the last over a number of steps of the current group.
static void quirnel_counter_dyn(t_quirnel_counter *x, t_symbol *, int argc, t_atom *argv) {
    if (argc == 1) {
        SETFLOAT(&x->terrace[0], position(x));
        SETFLOAT(&x->terrace[1], atom_getfloatarg(0, argc, argv));
        outlet_float(x->n_obj, x->objects);
        x->objects += 1;
        outlet_list(x->dyn, gensym("list"), 2, x->terrace);
    } else if (argc == 3) {
        const t_float dynfirst = atom_getfloatarg(0, argc, argv);
        const t_float dynlen = atom_getfloatarg(1, argc, argv) * x->stepdiv * x->allstep;
        const t_float dynlast = atom_getfloatarg(2, argc, argv);
        SETFLOAT(&x->dynamics[0], position(x));
        SETFLOAT(&x->dynamics[1], dynfirst);
        SETFLOAT(&x->dynamics[2], dynlen);
        SETFLOAT(&x->dynamics[3], dynlast);
        SETFLOAT(&x->dynamics[4], dynfirst > dynlast ? 0 : 1);
        outlet_float(x->n_obj, x->objects);
        x->objects += 1;
        outlet_list(x->dyn, gensym("list"), 5, x->dynamics);
    }
}

static void quirnel_counter_articulation(t_quirnel_counter *x, t_floatarg art) {
    x->articulation = art;
}

// ---- creation and setup ----

static void *quirnel_counter_new(t_symbol *, int argc, t_atom *argv) {
    t_quirnel_counter *x = reinterpret_cast<t_quirnel_counter *>(pd_new(quirnel_counter_class));
    for (t_atom &a : x->groups)
        SETFLOAT(&a, 0);
    SETFLOAT(&x->groups[0], 4);
    SETFLOAT(&x->groups[1], 16);
    SETFLOAT(&x->temposign[0], 0);
    SETFLOAT(&x->temposign[1], 120);
    SETFLOAT(&x->temposign[2], 4);
    SETFLOAT(&x->revision[0], 0);
    SETFLOAT(&x->revision[1], 0);
    x->numgroups = 1;
    x->nowgroup = 0;
    x->allstep = 0.15f;
    x->numerator = argc >= 1 ? atom_getfloatarg(0, argc, argv) : 3;
    x->denominator = argc >= 2 ? atom_getfloatarg(1, argc, argv) : 4;
    // A counter made for 4 4 counts bars of 4/4; a meter without a bar
    // length of its own keeps the default bar of 3/4.
    const t_float len = x->numerator * (64 / x->denominator);
    x->barlen = len > 0 && std::isfinite(len) ? len : 48;
    x->barrem = x->barlen;
    x->groupcount = 0;
    x->grouplen = 16;
    x->groupnum = 4;
    x->groupdiv = 16;
    x->grouprem = 16;
    x->stepdiv = 4;
    x->rhythm = 16;
    x->step = 1;
    x->objects = x->initobjects = argc >= 3 ? atom_getfloatarg(2, argc, argv) : 0;
    x->offset = x->initoffset = argc >= 4 ? unsubnormal(atom_getfloatarg(3, argc, argv)) : 0;
    x->restlen = 0.5f;
    x->off = outlet_new(&x->x_obj, gensym("float"));
    x->rhy = outlet_new(&x->x_obj, gensym("float"));
    x->dur = outlet_new(&x->x_obj, gensym("float"));
    x->grp = outlet_new(&x->x_obj, gensym("float"));
    x->gcount = outlet_new(&x->x_obj, gensym("float"));
    x->tie = outlet_new(&x->x_obj, gensym("float"));
    x->bm = outlet_new(&x->x_obj, gensym("float"));
    x->rest = outlet_new(&x->x_obj, gensym("float"));
    x->rhyrest = outlet_new(&x->x_obj, gensym("float"));
    x->bar = outlet_new(&x->x_obj, gensym("float"));
    x->slave = outlet_new(&x->x_obj, gensym("bang"));
    x->numer = outlet_new(&x->x_obj, gensym("float"));
    x->denom = outlet_new(&x->x_obj, gensym("float"));
    x->tail = outlet_new(&x->x_obj, gensym("float"));
    x->tuple = outlet_new(&x->x_obj, gensym("float"));
    x->bpm = outlet_new(&x->x_obj, gensym("list"));
    x->g_obj = outlet_new(&x->x_obj, gensym("float"));
    x->n_obj = outlet_new(&x->x_obj, gensym("float"));
    x->debugger = outlet_new(&x->x_obj, gensym("float"));
    x->groupid = outlet_new(&x->x_obj, gensym("float"));
    x->artic = outlet_new(&x->x_obj, gensym("float"));
    x->dyn = outlet_new(&x->x_obj, gensym("list"));
    x->revise = outlet_new(&x->x_obj, gensym("list"));
    return x;
}

QUIRNEL_EXPORT void quirnel_counter_setup(void) {
    quirnel_counter_class =
        class_new(gensym("quirnel_counter"), reinterpret_cast<t_newmethod>(quirnel_counter_new),
                  nullptr, sizeof(t_quirnel_counter), CLASS_DEFAULT, A_GIMME, A_NULL);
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
