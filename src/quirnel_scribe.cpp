// quirnel_scribe: the scribe of [quirnel_transcribe].
//
// It hears a performance, from a keyboard ("pitch velocity", velocity 0
// lets a key go) or a sequencer ("pitch velocity onset-ms length-ms"),
// and writes it down as a musician would: each onset placed in its bar on
// the beat it follows, a silence written as a rest only where it is one,
// values tied as an engraver ties them, chords where keys sound together.
// What it writes goes out as the messages that [quirnel_counter] (inside
// [quirnel_score]) understands, so the score is drawn as it is played.
//
// Outlets, left to right:
//   score  counter messages: reset, bar, group, step, bang, rest, chord, tempo
//   pitch  the MIDI pitch of each note and chord note, just before it
//   bars   the bar number each time the score enters a bar (0: a pickup)
//   notes  one list per written note or rest, when it is complete:
//          note BAR PLACE-NUM PLACE-DEN VALUE-NUM VALUE-DEN PITCH VELOCITY
//          rest BAR PLACE-NUM PLACE-DEN VALUE-NUM VALUE-DEN
//
// The decisions live in quirnel_scribe_core.h, which knows nothing of Pd.
//
// In Pd64 it writes as in Pd: each number is read as Pd reads it
// (quirnel::in), the core decides in the same doubles, and every value
// goes out as a 32-bit float (quirnel::out).

#include "quirnel_common.h"

#include <cstdio>
QUIRNEL_CORE_BEGIN
#include "quirnel_scribe_core.h"
QUIRNEL_CORE_END

#include <type_traits>

namespace core = quirnel::scribe;

// the core copies records too large for the compiler to copy inline
QUIRNEL_OWN_MEMORY_ROUTINES(scribe)

static t_class *quirnel_scribe_class;

typedef struct _quirnel_scribe {
    t_object x_obj;
    core::Core core;
    double t0;                 // logical time of creation or reset: the keyboard's clock starts there
    t_clock *wait;             // the silence after the last key let go
    t_outlet *score;
    t_outlet *pitch;
    t_outlet *bars;
    t_outlet *notes;
} t_quirnel_scribe;

static_assert(std::is_trivial_v<t_quirnel_scribe>, "the host allocates the record; no constructor runs");

namespace {

// The most creation atoms read: the five settings, a pickup and 32 beats.
constexpr int kMaxArgs = 5 + 3 + 2 * core::kMaxNumer;

t_symbol *sel_of(core::Msg m) {
    switch (m) {
    case core::Msg::reset: return gensym("reset");
    case core::Msg::bar: return gensym("bar");
    case core::Msg::group: return gensym("group");
    case core::Msg::step: return gensym("step");
    case core::Msg::bang: return gensym("bang");
    case core::Msg::rest: return gensym("rest");
    case core::Msg::chord: return gensym("chord");
    case core::Msg::tempo: return gensym("tempo");
    }
    return gensym("bang");
}

void to_counter(void *ctx, core::Msg m, int argc, const double *argv) {
    auto *x = static_cast<t_quirnel_scribe *>(ctx);
    t_atom at[4];
    const int n = argc < 0 ? 0 : (argc > 4 ? 4 : argc);
    for (int k = 0; k < n; ++k)
        SETFLOAT(at + k, quirnel::out(argv[k]));
    if (m == core::Msg::bang)
        outlet_bang(x->score);
    else
        outlet_anything(x->score, sel_of(m), n, at);
}

void to_pitch(void *ctx, int pitch) {
    outlet_float(static_cast<t_quirnel_scribe *>(ctx)->pitch, static_cast<t_float>(pitch));
}

void to_bars(void *ctx, int bar) {
    outlet_float(static_cast<t_quirnel_scribe *>(ctx)->bars, static_cast<t_float>(bar));
}

void to_notes(void *ctx, const core::Written &w) {
    auto *x = static_cast<t_quirnel_scribe *>(ctx);
    t_atom at[7];
    const int v[7] = {w.bar, w.placenum, w.placeden, w.valuenum, w.valueden, w.pitch, w.velocity};
    const int n = w.rest ? 5 : 7;
    for (int k = 0; k < n; ++k)
        SETFLOAT(at + k, static_cast<t_float>(v[k]));
    outlet_anything(x->notes, gensym(w.rest ? "rest" : "note"), n, at);
}

void to_console(void *ctx, const char *text) {
    pd_error(ctx, "quirnel_scribe: %s", text);
}

void quirnel_scribe_bind(t_quirnel_scribe *x) {
    x->core.sink.ctx = x;
    x->core.sink.counter = to_counter;
    x->core.sink.pitch = to_pitch;
    x->core.sink.barnum = to_bars;
    x->core.sink.written = to_notes;
    x->core.sink.error = to_console;
}

// The keyboard's clock: ms since creation or reset, in logical time.
double now(const t_quirnel_scribe *x) { return clock_gettimesince(x->t0); }

double floatarg(int which, int argc, const t_atom *argv) {
    return quirnel::unsubnormal(quirnel::in(atom_getfloatarg(which, argc, argv)));
}

void quirnel_scribe_create(t_quirnel_scribe *x, int argc, const t_atom *argv) {
    double v[kMaxArgs];
    int sym[kMaxArgs];
    int n = argc < kMaxArgs ? argc : kMaxArgs;
    int pickupat = -1;
    for (int k = 0; k < n; ++k) {
        sym[k] = argv[k].a_type != A_FLOAT;
        v[k] = sym[k] ? 0 : quirnel::unsubnormal(quirnel::in(argv[k].a_w.w_float));
        if (sym[k] && argv[k].a_type == A_SYMBOL && argv[k].a_w.w_symbol == gensym("pickup") && pickupat < 0)
            pickupat = k;
    }
    // pairs of zeros are arguments an abstraction passes on unset
    if (pickupat < 0)
        while (n > 5 && v[n - 1] == 0 && !sym[n - 1])
            --n;
    core::Scribe(x->core).create(n, v, sym, pickupat);
}

// ---------------------------------------------------------------- methods

void quirnel_scribe_list(t_quirnel_scribe *x, t_symbol *, int argc, t_atom *argv) {
    core::Scribe s(x->core);
    if (argc == 2) {
        const double p = floatarg(0, argc, argv), v = floatarg(1, argc, argv);
        const double t = now(x);
        if (v == 0) {
            if (s.release(p, t) && s.pending())
                clock_delay(x->wait, s.wait_ms());
            return;
        }
        clock_unset(x->wait);
        s.onset(p, v, t, -1);
        return;
    }
    if (argc == 4) {
        const double v = floatarg(1, argc, argv);
        if (v == 0)
            return;                    // a sequencer's note off: its length said it
        const double t = floatarg(2, argc, argv), len = floatarg(3, argc, argv);
        s.note(floatarg(0, argc, argv), v, t, len);
        return;
    }
    pd_error(x, "quirnel_scribe: a note is 'pitch velocity' or 'pitch velocity onset-ms length-ms', not %d numbers",
             argc);
}

void quirnel_scribe_float(t_quirnel_scribe *x, t_float f) {
    pd_error(x, "quirnel_scribe: %g: a note is 'pitch velocity' or 'pitch velocity onset-ms length-ms'",
             static_cast<double>(quirnel::in(f)));
}

void quirnel_scribe_tempo(t_quirnel_scribe *x, t_symbol *, int argc, t_atom *argv) {
    if (argc < 1) {
        pd_error(x, "quirnel_scribe: tempo needs quarter notes a minute");
        return;
    }
    core::Scribe(x->core).tempo(floatarg(0, argc, argv), now(x));
}

void quirnel_scribe_meter(t_quirnel_scribe *x, t_symbol *, int argc, t_atom *argv) {
    if (argc < 2) {
        pd_error(x, "quirnel_scribe: meter needs a numerator and a denominator");
        return;
    }
    double pairs[2 * core::kMaxNumer];
    int np = 0;
    for (int k = 2; k < argc && np < 2 * core::kMaxNumer; ++k)
        pairs[np++] = floatarg(k, argc, argv);
    core::Scribe(x->core).meter(floatarg(0, argc, argv), floatarg(1, argc, argv), np, pairs, now(x));
}

void quirnel_scribe_plimit(t_quirnel_scribe *x, t_floatarg f) {
    core::Scribe(x->core).plimit(quirnel::unsubnormal(quirnel::in(f)));
}

void quirnel_scribe_dlimit(t_quirnel_scribe *x, t_floatarg f) {
    core::Scribe(x->core).dlimit(quirnel::unsubnormal(quirnel::in(f)));
}

void quirnel_scribe_chordwin(t_quirnel_scribe *x, t_floatarg f) {
    core::Scribe(x->core).chordwin(quirnel::unsubnormal(quirnel::in(f)));
}

void quirnel_scribe_restmin(t_quirnel_scribe *x, t_floatarg f) {
    core::Scribe(x->core).restmin(quirnel::unsubnormal(quirnel::in(f)));
}

void quirnel_scribe_pickup(t_quirnel_scribe *x, t_symbol *, int argc, t_atom *argv) {
    core::Scribe(x->core).pickup(floatarg(0, argc, argv), argc > 1 ? floatarg(1, argc, argv) : 0);
}

void quirnel_scribe_start(t_quirnel_scribe *x, t_symbol *, int argc, t_atom *argv) {
    clock_unset(x->wait);
    core::Scribe(x->core).start(argc > 0 ? floatarg(0, argc, argv) : now(x));
}

void quirnel_scribe_flush(t_quirnel_scribe *x) {
    clock_unset(x->wait);
    core::Scribe(x->core).flush(now(x));
}

void quirnel_scribe_wait(t_quirnel_scribe *x) {
    core::Scribe s(x->core);
    if (s.held_keys() == 0)
        s.flush(now(x));
}

void quirnel_scribe_reset(t_quirnel_scribe *x) {
    clock_unset(x->wait);
    x->t0 = clock_getlogicaltime();
    core::Scribe(x->core).reset();
}

// "args": the settings again, as creation reads them (an abstraction
// passes its own arguments on this way).
void quirnel_scribe_args(t_quirnel_scribe *x, t_symbol *, int argc, t_atom *argv) {
    clock_unset(x->wait);
    x->t0 = clock_getlogicaltime();
    quirnel_scribe_create(x, argc, argv);
}

void *quirnel_scribe_new(t_symbol *, int argc, t_atom *argv) {
    auto *x = reinterpret_cast<t_quirnel_scribe *>(pd_new(quirnel_scribe_class));
    x->score = outlet_new(&x->x_obj, nullptr);
    x->pitch = outlet_new(&x->x_obj, gensym("float"));
    x->bars = outlet_new(&x->x_obj, gensym("float"));
    x->notes = outlet_new(&x->x_obj, nullptr);
    x->wait = clock_new(x, reinterpret_cast<t_method>(quirnel_scribe_wait));
    x->t0 = clock_getlogicaltime();
    quirnel_scribe_bind(x);
    quirnel_scribe_create(x, argc, argv);
    return x;
}

void quirnel_scribe_free(t_quirnel_scribe *x) {
    clock_free(x->wait);
}

}  // namespace

QUIRNEL_EXPORT void quirnel_scribe_setup(void) {
    quirnel_scribe_class = class_new(gensym("quirnel_scribe"), reinterpret_cast<t_newmethod>(quirnel_scribe_new),
                                     reinterpret_cast<t_method>(quirnel_scribe_free), sizeof(t_quirnel_scribe),
                                     0, A_GIMME, A_NULL);
    // Fixed banner text: the console lines, "version 0.6" with them, are
    // the class's specified behaviour that patches and tests compare; the
    // library's version is PROJECT_VERSION and the meta patch's.
    post("quirnel_scribe - writes what is played as a musician would...");
    post("...for the score counter and the score view. version 0.6");
    class_addlist(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_list));
    class_addfloat(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_float));
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_tempo), gensym("tempo"), A_GIMME,
                    A_NULL);
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_meter), gensym("meter"), A_GIMME,
                    A_NULL);
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_plimit), gensym("plimit"),
                    A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_dlimit), gensym("dlimit"),
                    A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_chordwin), gensym("chordwin"),
                    A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_restmin), gensym("restmin"),
                    A_DEFFLOAT, A_NULL);
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_pickup), gensym("pickup"),
                    A_GIMME, A_NULL);
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_start), gensym("start"), A_GIMME,
                    A_NULL);
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_flush), gensym("flush"), A_NULL);
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_reset), gensym("reset"), A_NULL);
    class_addmethod(quirnel_scribe_class, reinterpret_cast<t_method>(quirnel_scribe_args), gensym("args"), A_GIMME,
                    A_NULL);
}
