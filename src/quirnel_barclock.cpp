// quirnel_barclock: the bar clock for notation in real time.
//
// Feed it the notes of a performance as they are played ("note pitch
// rhythm length velocity onset", the length in divisions, the onset in ms)
// and it tells for each note how to write it: straight after the previous
// note, together with it as a chord, as the first note, or after a rest
// (and then where in the bar it begins). It counts the bars as they pass,
// at the tempo and meter set on it.
//
// Outlets, left to right:
//   note  for every note, the list: placement, pitch, length, 0, velocity
//         placement -2 chord, -1 follow-on, 0 first (or unplaced) note,
//         0 or more after a rest: its place in the bar, in divisions
//   bars  the bar number each time a bar is counted, 1 at the first note
//
// Sends go out in this order: bar numbers first, then the note's list.
//
// In Pd64 it counts as in Pd, in 32-bit floats, each number read as Pd
// reads it (quirnel::in): the same places and bars in both.

#include "quirnel_common.h"

#include <type_traits>

using quirnel::t_float32;

namespace {

// Two onsets closer than this (ms) sound together; an onset this close to
// the previous note's end continues it.
constexpr t_float32 kTolerance = 2;

// A note that starts more than this (ms) after the previous note's end
// comes after a rest, which is counted off until no more than this is left.
constexpr t_float32 kRestMs = 1;

// The longest rest one note may count off, in divisions: at 120 beats per
// minute with sixteenths that is over two hours. Longer rests (or onsets
// so late that a division no longer changes the float) start the count
// again, so that one note never stalls the message thread.
constexpr int kMaxGapDivisions = 65536;

static_assert(kMaxGapDivisions < (1 << 24), "every count of divisions is exact in a float");

// The most bar numbers one note may send: each runs the patch below the
// bars outlet, and thousands at once would stall the message thread (an
// audible dropout). The longest rest counted above crosses no more bar
// lines than this in bars of 16 divisions (4/4 with sixteenths) or longer,
// so those count as before; in shorter bars a longer rest starts the count
// again, as a rest too long to count does. In bars of one beat at 240 beats
// per minute the limit is over 17 minutes of rest.
constexpr int kMaxBarsPerMessage = kMaxGapDivisions / 16 + 1;

static_assert(kMaxBarsPerMessage == 4097, "the help patch and the README name this number");

constexpr t_float32 kDefaultBpm = 120;
constexpr t_float32 kDefaultNumer = 4;
constexpr t_float32 kDefaultDenom = 4;
constexpr t_float32 kDefaultBardiv = 16;

}  // namespace

static t_class *quirnel_barclock_class;

// Its numbers are t_float32: the t_float of Pd, and the same 32-bit float
// in Pd64, so that they hold what they hold in Pd.
typedef struct _quirnel_barclock {
    t_object x_obj;
    t_atom outlist[5];
    t_float32 bpm;
    t_float32 qtime;
    t_float32 divtime;
    t_float32 numer;
    t_float32 denom;
    t_float32 allcount;
    t_float32 barcount;
    t_float32 barlen;
    t_float32 bardiv;
    t_float32 iot;
    t_float32 rhythm;
    t_float32 dur;
    t_float32 notedur;
    t_float32 nbars;
    t_float32 start;
    t_float32 pitch;
    t_float32 vel;
    t_float32 prevstart;
    t_float32 previot;
    t_float32 prevdurt;
    t_float32 prevdur;
    t_float32 tdiff;
    t_float32 polydiff;
    t_float32 outstart;
    int ndurs;
    int polycompare;
    int debug;
    t_outlet *note;
    t_outlet *bars;
} t_quirnel_barclock;

static_assert(std::is_trivial_v<t_quirnel_barclock>, "the host allocates the record; no constructor runs");

namespace {

using quirnel::toint;
using quirnel::unsubnormal;

// A float argument of a message, subnormals read as 0.
t_float32 floatarg(int which, int argc, const t_atom *argv) {
    return unsubnormal(quirnel::floatarg(which, argc, argv));
}

// The place in the bar: an integer remainder, its sign that of the count.
// Every accepted meter has a bar of at least one division.
t_float32 barplace(t_float32 count, t_float32 barlen) {
    const int len = toint(barlen);
    return len > 0 ? static_cast<t_float32>(toint(count) % len) : 0;
}

bool positive_finite(t_float32 f) { return f > 0 && quirnel::is_finite(f); }

bool tempo_usable(t_float32 bpm) { return positive_finite(bpm) && positive_finite(60000 / bpm); }

// Why a meter cannot time notes, or null when it can: the bar must hold
// at least one division and a division must last a positive, finite time.
const char *meter_fault(t_float32 numer, t_float32 denom, t_float32 bardiv, t_float32 divtime) {
    if (!positive_finite(numer) || !positive_finite(denom) || !positive_finite(bardiv))
        return "numerator, denominator and divisions must be positive numbers";
    const t_float32 barlen = numer / denom * bardiv;
    if (!(barlen >= 1))
        return "the bar is shorter than one division";
    if (!positive_finite(barlen))
        return "the bar is too long";
    if (!positive_finite(divtime))
        return "a division at this tempo is out of range";
    return nullptr;
}

void quirnel_barclock_sendbar(t_quirnel_barclock *x) {
    x->nbars = x->nbars + 1;
    outlet_float(x->bars, x->nbars);
}

// The first note of a count: it stands at the bar line of bar 1.
void quirnel_barclock_begin(t_quirnel_barclock *x) {
    x->outstart = 0;
    x->allcount = x->allcount + 1;
    x->nbars = 1;
    outlet_float(x->bars, 1);
    post("start");
}

// Straight after the previous note: its length moves the place in the bar
// on, across one bar line at most.
void quirnel_barclock_followon(t_quirnel_barclock *x) {
    const t_float32 newcount = x->barcount + x->prevdur;
    if (newcount >= x->barlen)
        quirnel_barclock_sendbar(x);
    x->barcount = barplace(newcount, x->barlen);
    x->allcount = x->allcount + 1;
    if (x->debug == 1)
        post("barcount = %d, barlen = %d, + sign", toint(x->barcount), toint(x->barlen));
    x->outstart = -1;
}

// A rest the clock cannot count: the note starts the count again, as the
// first note of bar 1.
void quirnel_barclock_restart(t_quirnel_barclock *x) {
    x->ndurs = 0;
    x->allcount = 0;
    x->barcount = 0;
    quirnel_barclock_begin(x);
}

// How many bar lines a rest of ndurs divisions crosses from the place in
// the bar: every whole bar in it, and one more if what is left reaches the
// bar's end. Counting stops past the limit, so a bar of one division costs
// no more than the limit either.
int barscrossed(t_float32 barcount, int ndurs, t_float32 barlen) {
    int bars = 0;
    t_float32 newcount = static_cast<t_float32>(ndurs);
    while (newcount >= barlen && bars <= kMaxBarsPerMessage) {
        bars = bars + 1;
        newcount = newcount - barlen;
    }
    if (bars <= kMaxBarsPerMessage && barcount + newcount >= barlen)
        bars = bars + 1;
    return bars;
}

// After a rest: the rest is counted off in divisions, the bars it spans
// are counted, and the note is placed in its bar.
void quirnel_barclock_gap(t_quirnel_barclock *x) {
    const t_float32 gap = x->tdiff;
    x->ndurs = 1;
    do {
        x->tdiff = x->tdiff - x->divtime;
        x->ndurs = x->ndurs + 1;
    } while (x->tdiff > kRestMs && x->ndurs <= kMaxGapDivisions);
    if (x->tdiff > kRestMs) {
        pd_error(x, "quirnel_barclock: rest of %g ms too long to count, counting starts again",
                 static_cast<double>(gap));
        quirnel_barclock_restart(x);
        return;
    }
    // counted before any bar number goes out, so that none of them do
    const int bars = barscrossed(x->barcount, x->ndurs, x->barlen);
    if (bars > kMaxBarsPerMessage) {
        pd_error(x,
                 "quirnel_barclock: rest of %g ms crosses more than %d bar lines, counting "
                 "starts again",
                 static_cast<double>(gap), kMaxBarsPerMessage);
        quirnel_barclock_restart(x);
        return;
    }
    x->allcount = x->allcount + static_cast<t_float32>(x->ndurs);
    for (int i = 0; i < bars; i++)
        quirnel_barclock_sendbar(x);
    x->barcount = barplace(x->barcount + static_cast<t_float32>(x->ndurs), x->barlen);
    x->outstart = x->barcount;
    if (x->debug == 1)
        post("barcount = %d, barlen = %d - floatstart", toint(x->barcount), toint(x->barlen));
}

}  // namespace

// ---- methods, in the order of the message table ----

static void quirnel_barclock_note(t_quirnel_barclock *x, t_symbol *, int argc, t_atom *argv) {
    if (argc != 5)
        return;
    const t_float32 onset = floatarg(4, argc, argv);
    if (quirnel::is_nan(onset)) {
        // A note without a time cannot be placed, and its onset would spoil
        // the distance to the next one too.
        pd_error(x, "quirnel_barclock: note onset is not a number, note ignored");
        return;
    }
    x->prevdur = x->dur;
    x->prevstart = x->start;
    x->pitch = floatarg(0, argc, argv);
    x->rhythm = floatarg(1, argc, argv);
    x->dur = floatarg(2, argc, argv);
    x->vel = floatarg(3, argc, argv);
    x->start = onset;
    x->prevdurt = x->notedur;
    x->notedur = x->divtime * x->dur;
    x->previot = x->iot;
    x->iot = x->start - x->prevstart;
    x->tdiff = x->iot - x->prevdurt;
    x->outstart = 0;
    // The onset distance in divisions is kept for inspection only: a
    // distance compared with its own whole part never differs by 2 or more,
    // so no placement is made from it.
    x->polydiff = x->iot / x->divtime;
    x->polycompare = toint(x->polydiff);

    if (x->tdiff > -kTolerance && x->tdiff < kTolerance && x->allcount > 0) {
        quirnel_barclock_followon(x);
    } else if (x->iot < kTolerance && x->allcount > 0) {
        x->outstart = -2;
        post("chord");
    } else if (x->allcount == 0) {
        quirnel_barclock_begin(x);
    } else if (x->tdiff > kRestMs) {
        quirnel_barclock_gap(x);
    } else {
        // Overlapping notes: neither a chord nor a continuation.
        post("iot:%f,tdiff:%f,prevdur:%f,previot:%f,nomethod", static_cast<double>(x->iot),
             static_cast<double>(x->tdiff), static_cast<double>(x->prevdurt),
             static_cast<double>(x->previot));
    }

    SETFLOAT(&x->outlist[0], x->outstart);
    SETFLOAT(&x->outlist[1], x->pitch);
    SETFLOAT(&x->outlist[2], x->dur);
    SETFLOAT(&x->outlist[4], x->vel);
    outlet_list(x->note, gensym("list"), 5, x->outlist);
}

// A new meter starts a new bar; the bar number runs on. A meter that could
// not time the notes is refused whole, and the old one stays.
static void quirnel_barclock_bar(t_quirnel_barclock *x, t_symbol *, int argc, t_atom *argv) {
    if (argc < 1)
        return;
    const t_float32 numer = floatarg(0, argc, argv);
    const t_float32 denom = argc >= 2 ? floatarg(1, argc, argv) : x->denom;
    const t_float32 bardiv = argc >= 3 ? floatarg(2, argc, argv) : x->bardiv;
    const t_float32 divtime = x->qtime / (bardiv * 0.25f);
    if (const char *why = meter_fault(numer, denom, bardiv, divtime)) {
        pd_error(x, "quirnel_barclock: bar %g/%g with %g divisions refused (%s), keeping %g/%g",
                 static_cast<double>(numer), static_cast<double>(denom),
                 static_cast<double>(bardiv), why, static_cast<double>(x->numer),
                 static_cast<double>(x->denom));
        return;
    }
    x->numer = numer;
    x->denom = denom;
    x->bardiv = bardiv;
    x->barcount = 0;
    x->barlen = x->numer / x->denom * x->bardiv;
    x->divtime = divtime;
    post("Bar of %d/%d, divisions: %d", toint(x->numer), toint(x->denom), toint(x->bardiv));
}

static void quirnel_barclock_bpm(t_quirnel_barclock *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    f = unsubnormal(f);
    if (f == x->bpm || !(f > 0))
        return;
    const t_float32 qtime = 60000 / f;
    const t_float32 divtime = qtime / (x->bardiv * 0.25f);
    if (!tempo_usable(f) || !positive_finite(divtime)) {
        pd_error(x, "quirnel_barclock: tempo %g out of range, keeping %g", static_cast<double>(f),
                 static_cast<double>(x->bpm));
        return;
    }
    post("Tempo = %f Beats Per-Minute", static_cast<double>(f));
    x->bpm = f;
    x->qtime = qtime;
    x->divtime = divtime;
    // the last note is re-timed, so that the next note's rest is measured
    // against its length at the new tempo
    x->notedur = x->divtime * x->dur;
}

static void quirnel_barclock_reset(t_quirnel_barclock *x, t_floatarg) {
    x->barcount = 0;
    x->allcount = 0;
    x->nbars = 1;
}

static void quirnel_barclock_debug(t_quirnel_barclock *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    x->debug = f == 0 ? 0 : toint(f);
}

// ---- creation and setup ----

static void *quirnel_barclock_new(t_symbol *, int argc, t_atom *argv) {
    auto *x = reinterpret_cast<t_quirnel_barclock *>(pd_new(quirnel_barclock_class));
    t_float32 bpm = argc >= 1 ? floatarg(0, argc, argv) : kDefaultBpm;
    t_float32 numer = argc >= 2 ? floatarg(1, argc, argv) : kDefaultNumer;
    t_float32 denom = argc >= 3 ? floatarg(2, argc, argv) : kDefaultDenom;
    t_float32 bardiv = argc >= 4 ? floatarg(3, argc, argv) : kDefaultBardiv;
    for (t_atom &a : x->outlist)
        SETFLOAT(&a, 0);
    x->allcount = 0;
    x->barcount = 0;
    x->previot = 0;
    x->nbars = 1;
    // The object is always created: settings that could not time the notes
    // fall back to the defaults, with a word on the console.
    if (!tempo_usable(bpm)) {
        pd_error(x, "quirnel_barclock: tempo %g out of range, using 120", static_cast<double>(bpm));
        bpm = kDefaultBpm;
    }
    x->bpm = bpm;
    x->qtime = 60000 / x->bpm;
    // at creation a beat is one note of the denominator's value
    t_float32 divtime = x->qtime / (bardiv / denom);
    if (const char *why = meter_fault(numer, denom, bardiv, divtime)) {
        pd_error(x, "quirnel_barclock: bar %g/%g with %g divisions refused (%s), using 4/4",
                 static_cast<double>(numer), static_cast<double>(denom),
                 static_cast<double>(bardiv), why);
        numer = kDefaultNumer;
        denom = kDefaultDenom;
        bardiv = kDefaultBardiv;
        divtime = x->qtime / (bardiv / denom);
    }
    x->numer = numer;
    x->denom = denom;
    x->bardiv = bardiv;
    x->divtime = divtime;
    x->barlen = x->numer / x->denom * x->bardiv;
    x->note = outlet_new(&x->x_obj, gensym("list"));
    x->bars = outlet_new(&x->x_obj, gensym("float"));
    return x;
}

QUIRNEL_EXPORT void quirnel_barclock_setup(void) {
    quirnel_barclock_class =
        class_new(gensym("quirnel_barclock"), reinterpret_cast<t_newmethod>(quirnel_barclock_new),
                  nullptr, sizeof(t_quirnel_barclock), CLASS_DEFAULT, A_GIMME, A_NULL);
    // Fixed text, "version 0.4" too: the banner is part of the class's
    // specified console output, which patches and tests compare; the
    // library's one version is PROJECT_VERSION, shown by the meta patch.
    post("quirnel_barclock - yu need this for realtime notation...");
    post("version 0.4... by the quirnel developers, 2026");
    class_addmethod(quirnel_barclock_class, reinterpret_cast<t_method>(quirnel_barclock_note),
                    gensym("note"), A_GIMME, A_NULL);
    class_addmethod(quirnel_barclock_class, reinterpret_cast<t_method>(quirnel_barclock_bar),
                    gensym("bar"), A_GIMME, A_NULL);
    class_addmethod(quirnel_barclock_class, reinterpret_cast<t_method>(quirnel_barclock_bpm),
                    gensym("bpm"), A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_barclock_class, reinterpret_cast<t_method>(quirnel_barclock_reset),
                    gensym("reset"), A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_barclock_class, reinterpret_cast<t_method>(quirnel_barclock_debug),
                    gensym("debug"), A_DEFFLOAT, A_NULL);
}
