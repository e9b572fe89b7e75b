// quirnel_engrave: the engraved score, kept for later.
//
// Send it what [quirnel_score] passes on from its counter, unchanged
// ("n_obj 3", "rhy 16", "off 1.5", in send order), and the MIDI pitch of
// the notes that follow in its right inlet (as [quirnel_score]'s), and it
// keeps the whole score: bars and meters, notes and chords with their
// pitch, ties, beams, tuplets, rests, tempo marks, dynamics, hairpins and
// articulations. "write FILE" writes it as MusicXML, which MuseScore,
// Finale, Sibelius, Dorico and LilyPond read; the file name is taken from
// the patch's folder, as Pd takes file names ("write FILE FOLDER": from
// FOLDER, for an abstraction that holds this object).
//
// Arguments: the meter the counter was made with (it sends none for it),
// 3 4 when none is given.
//
// Outlet:
//   written  the number of bars written, after each write
//
// The score and its MusicXML live in quirnel_engrave_core.h, which knows
// nothing of Pd.

#include "quirnel_common.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
QUIRNEL_CORE_BEGIN
#include "quirnel_engrave_core.h"
QUIRNEL_CORE_END

namespace core = quirnel::engrave;

static t_class *quirnel_engrave_class;

typedef struct _quirnel_engrave {
    t_object x_obj;
    t_canvas *canvas;          // the patch whose folder file names start from
    t_outlet *written;
    char filebuf[4096];        // the file's buffer, so that writing allocates nothing
    core::Score score;         // an hour of playing: sizeof(core::Score), about 2.3 MiB
} t_quirnel_engrave;

static_assert(std::is_trivial_v<t_quirnel_engrave>, "the host allocates the record; no constructor runs");

namespace {

// Every value the counter sends, by its outlet's name.
constexpr const char *kCounterValues[] = {
    "off", "rhy", "dur", "grp", "gcount", "tie", "bm", "rest", "rhyrest", "bar", "slave", "numer",
    "denom", "tail", "tuple", "bpm", "g_obj", "n_obj", "debugger", "groupid", "artic", "dyn", "revise"};

// The most values of one (a hairpin: five).
constexpr int kMaxValues = 8;

void to_console(void *ctx, const char *text) { pd_error(ctx, "quirnel_engrave: %s", text); }

void to_file(void *ctx, const char *text, size_t n) { std::fwrite(text, 1, n, static_cast<FILE *>(ctx)); }

// ---------------------------------------------------------------- methods

void quirnel_engrave_value(t_quirnel_engrave *x, t_symbol *s, int argc, t_atom *argv) {
    double v[kMaxValues];
    if (argc > kMaxValues) {
        pd_error(x, "quirnel_engrave: %s: at most %d values, not %d", s->s_name, kMaxValues, argc);
        return;
    }
    for (int k = 0; k < argc; ++k) {
        if (argv[k].a_type != A_FLOAT) {
            pd_error(x, "quirnel_engrave: %s: its values are numbers", s->s_name);
            return;
        }
        v[k] = quirnel::unsubnormal(argv[k].a_w.w_float);
    }
    core::value(x->score, s->s_name, argc, v);
}

void quirnel_engrave_pitch(t_quirnel_engrave *x, t_floatarg f) { core::pitch(x->score, quirnel::unsubnormal(f)); }

// The one symbol a message carries, or the empty one.
t_symbol *symbolarg(int argc, const t_atom *argv) {
    return argc >= 1 && argv[0].a_type == A_SYMBOL ? argv[0].a_w.w_symbol : gensym("");
}

void quirnel_engrave_clef(t_quirnel_engrave *x, t_symbol *, int argc, t_atom *argv) {
    t_symbol *s = symbolarg(argc, argv);
    if (s == gensym("treble"))
        core::set_clef(x->score, core::Clef::treble);
    else if (s == gensym("bass"))
        core::set_clef(x->score, core::Clef::bass);
    else
        pd_error(x, "quirnel_engrave: clef %s: needs treble or bass", s->s_name);
}

void quirnel_engrave_key(t_quirnel_engrave *x, t_floatarg f) { core::key(x->score, quirnel::unsubnormal(f)); }

void quirnel_engrave_reset(t_quirnel_engrave *x) { core::reset(x->score); }

// A name that says its own folder (/..., \\..., C:...) is taken as it is.
bool absolute_name(const char *name) {
    return name[0] == '/' || name[0] == '\\' ||
           (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':');
}

// The file's full name: from FOLDER when one is given (itself named from
// the patch's folder), else from the patch's folder, as Pd names files.
// An abstraction inside another patch names its folder this way, so that a
// file lands beside the patch that the user saved.
bool file_name(t_quirnel_engrave *x, const char *file, int argc, const t_atom *argv, char *path) {
    if (argc < 2 || absolute_name(file)) {
        canvas_makefilename(x->canvas, file, path, MAXPDSTRING);
        return true;
    }
    if (argv[1].a_type != A_SYMBOL || !*argv[1].a_w.w_symbol->s_name) {
        pd_error(x, "quirnel_engrave: write %s: the folder after the file name is a name", file);
        return false;
    }
    char folder[MAXPDSTRING];
    canvas_makefilename(x->canvas, argv[1].a_w.w_symbol->s_name, folder, MAXPDSTRING);
    const int n = std::snprintf(path, MAXPDSTRING, "%s/%s", folder, file);
    if (n < 0 || n >= MAXPDSTRING) {
        pd_error(x, "quirnel_engrave: write %s: the folder and file name are too long together", file);
        return false;
    }
    return true;
}

void quirnel_engrave_write(t_quirnel_engrave *x, t_symbol *, int argc, t_atom *argv) {
    t_symbol *s = symbolarg(argc, argv);
    if (!*s->s_name) {
        pd_error(x, "quirnel_engrave: write needs a file name");
        return;
    }
    char path[MAXPDSTRING];
    if (!file_name(x, s->s_name, argc, argv, path))
        return;
    FILE *f = sys_fopen(path, "w");
    if (!f) {
        pd_error(x, "quirnel_engrave: write %s: cannot open %s for writing", s->s_name, path);
        return;
    }
    std::setvbuf(f, x->filebuf, _IOFBF, sizeof x->filebuf);
    core::Writer w;
    core::begin(x->score, w);
    // a few bars a call, until the score is written: an hour's score is
    // bounded by the score's own capacity
    while (!core::write_some(x->score, w, core::Out{f, to_file})) {
    }
    const bool failed = std::ferror(f) != 0;
    sys_fclose(f);
    if (failed) {
        pd_error(x, "quirnel_engrave: write %s: the file could not be written whole", s->s_name);
        return;
    }
    outlet_float(x->written, static_cast<t_float>(core::detail::written_bars(x->score)));
}

// ---------------------------------------------------------------- creation

void *quirnel_engrave_new(t_symbol *, int argc, t_atom *argv) {
    auto *x = reinterpret_cast<t_quirnel_engrave *>(pd_new(quirnel_engrave_class));
    x->canvas = canvas_getcurrent();
    core::init(x->score, core::Sink{x, to_console});
    if (argc >= 1)
        core::meter(x->score, quirnel::unsubnormal(atom_getfloatarg(0, argc, argv)),
                    argc >= 2 ? quirnel::unsubnormal(atom_getfloatarg(1, argc, argv)) : 4);
    inlet_new(&x->x_obj, &x->x_obj.ob_pd, gensym("float"), gensym("pitch"));
    x->written = outlet_new(&x->x_obj, gensym("float"));
    return x;
}

}  // namespace

QUIRNEL_EXPORT void quirnel_engrave_setup(void) {
    quirnel_engrave_class = class_new(gensym("quirnel_engrave"), reinterpret_cast<t_newmethod>(quirnel_engrave_new),
                                      nullptr, sizeof(t_quirnel_engrave), CLASS_DEFAULT, A_GIMME, A_NULL);
    post("quirnel_engrave - the engraved score, kept and written as MusicXML");
    post("version 0.6, quirnel library, 2026");
    for (const char *name : kCounterValues)
        class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_value), gensym(name),
                        A_GIMME, A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_pitch), gensym("pitch"),
                    A_FLOAT, A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_clef), gensym("clef"),
                    A_GIMME, A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_key), gensym("key"),
                    A_FLOAT, A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_reset), gensym("reset"),
                    A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_reset), gensym("clear"),
                    A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_write), gensym("write"),
                    A_GIMME, A_NULL);
}
