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
//
// In Pd64 it keeps and draws as in Pd: each number is read as Pd reads it
// (quirnel::in) and each drawn value goes out as a 32-bit float
// (quirnel::out).

#include "quirnel_common.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>
QUIRNEL_CORE_BEGIN
#include "quirnel_engrave_layout.h"
QUIRNEL_CORE_END

namespace core = quirnel::engrave;
namespace lay = quirnel::engrave::layout;

// the layout clears its tables of drawn elements and copies records too
// large to copy inline
QUIRNEL_OWN_MEMORY_ROUTINES(engrave)

static t_class *quirnel_engrave_class;

typedef struct _quirnel_engrave {
    t_object x_obj;
    t_canvas *canvas;          // the patch whose folder file names start from
    t_outlet *written;
    t_outlet *draw;            // the drawn elements, for the view to append
    t_clock *catch_up;         // draws the page again once a flood has passed
    t_clock *settle;           // the moment of the last notes has passed
    double moment;             // the logical time of the elements counted
    int drawn_now;             // elements sent at that time
    uint8_t flooded;           // elements were held back: the page is drawn again
    char filebuf[4096];        // the file's buffer, so that writing allocates nothing
    core::Score score;         // an hour of playing: sizeof(core::Score)
    lay::Layout layout;        // its pages: sizeof(lay::Layout)
} t_quirnel_engrave;

static_assert(std::is_trivial_v<t_quirnel_engrave>, "the host allocates the record; no constructor runs");
static_assert(sizeof(t_quirnel_engrave) < 4 * 1024 * 1024, "an hour of score and its pages: about 3.5 MiB");

namespace {

// Every value the counter sends, by its outlet's name.
constexpr const char *kCounterValues[] = {
    "off", "rhy", "dur", "grp", "gcount", "tie", "bm", "rest", "rhyrest", "bar", "slave", "numer",
    "denom", "tail", "tuple", "bpm", "g_obj", "n_obj", "debugger", "groupid", "artic", "dyn", "revise"};

// The most values of one (a hairpin: five).
constexpr int kMaxValues = 8;

// In Pd64 the numbers of "args" go back for the view's counter as Pd reads
// them, copied: at most this many (the counter reads five).
constexpr int kMaxCounterArgs = 256;

// The flood guard: at most this many drawn elements leave in one logical
// time; what is held back is drawn with the page once the moment is over.
// A page holds at most lay::kMaxDrawn, so the page drawn again fits.
constexpr int kFloodElements = lay::kMaxDrawn;

void to_console(void *ctx, const char *text) { pd_error(ctx, "quirnel_engrave: %s", text); }

void to_file(void *ctx, const char *text, size_t n) { std::fwrite(text, 1, n, static_cast<FILE *>(ctx)); }

// ---------------------------------------------------------------- drawing

void draw_clear(void *ctx) {
    auto *x = static_cast<t_quirnel_engrave *>(ctx);
    if (x->flooded)
        return;
    outlet_anything(x->draw, gensym("clear"), 0, nullptr);
}

void draw_element(void *ctx, const lay::Element &e) {
    auto *x = static_cast<t_quirnel_engrave *>(ctx);
    const double now = clock_getlogicaltime();
    if (now != x->moment) {
        x->moment = now;
        x->drawn_now = 0;
    }
    if (x->flooded)
        return;
    if (++x->drawn_now > kFloodElements) {
        x->flooded = 1;
        pd_error(x, "quirnel_engrave: more than %d drawn elements at one moment: the page is drawn when the "
                    "moment has passed (the score keeps everything)", kFloodElements);
        clock_delay(x->catch_up, 0);
        return;
    }
    t_atom a[lay::kMaxFields + 1];
    int n = 0;
    for (int k = 0; k < e.n && k < lay::kMaxFields; k++, n++)   // (SETFLOAT names its atom twice)
        SETFLOAT(&a[n], quirnel::out(e.f[k]));
    if (e.text) {
        SETSYMBOL(&a[n], gensym(e.text));
        n++;
    }
    outlet_anything(x->draw, gensym(lay::kElName[int(e.kind)]), n, a);
}

lay::Drawer drawer(t_quirnel_engrave *x) { return lay::Drawer{x, draw_clear, draw_element}; }

// What changed is drawn, unless a flood holds the drawing back.
void redraw(t_quirnel_engrave *x) {
    if (!x->flooded)
        lay::update(x->layout, x->score, drawer(x));
    clock_delay(x->settle, 0);
}

void quirnel_engrave_settle(t_quirnel_engrave *x) {
    if (!x->flooded)
        lay::settle(x->layout, x->score, drawer(x));
}

void quirnel_engrave_catch_up(t_quirnel_engrave *x) {
    x->flooded = 0;
    x->drawn_now = 0;
    x->moment = clock_getlogicaltime();
    x->layout.settled = x->score.npieces;
    lay::break_systems(x->layout, x->score, x->layout.nsys - 1);
    lay::show(x->layout, x->score, x->layout.following ? x->layout.npages - 1 : x->layout.shown, drawer(x));
}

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
        v[k] = quirnel::unsubnormal(quirnel::in(argv[k].a_w.w_float));
    }
    if (!core::value(x->score, s->s_name, argc, v))
        return;
    // the values that end a score object draw it
    static const char *const ends[] = {"off", "rest", "bar", "numer", "slave", "bpm", "dyn"};
    for (const char *e : ends)
        if (!std::strcmp(s->s_name, e)) {
            redraw(x);
            return;
        }
}

void quirnel_engrave_pitch(t_quirnel_engrave *x, t_floatarg f) { core::pitch(x->score, quirnel::unsubnormal(quirnel::in(f))); }

// The one symbol a message carries, or the empty one.
t_symbol *symbolarg(int argc, const t_atom *argv) {
    return argc >= 1 && argv[0].a_type == A_SYMBOL ? argv[0].a_w.w_symbol : gensym("");
}

// A clef or key before the first note is the score's own: the page is
// drawn again with it; later, it is a change in the music.
void after_sign(t_quirnel_engrave *x) {
    if (x->score.npieces == 0)
        lay::relayout(x->layout, x->score, drawer(x));
    else
        redraw(x);
}

void quirnel_engrave_clef(t_quirnel_engrave *x, t_symbol *, int argc, t_atom *argv) {
    t_symbol *s = symbolarg(argc, argv);
    if (s == gensym("treble"))
        core::set_clef(x->score, core::Clef::treble);
    else if (s == gensym("bass"))
        core::set_clef(x->score, core::Clef::bass);
    else {
        pd_error(x, "quirnel_engrave: clef %s: needs treble or bass", s->s_name);
        return;
    }
    after_sign(x);
}

void quirnel_engrave_key(t_quirnel_engrave *x, t_floatarg f) {
    if (core::key(x->score, quirnel::unsubnormal(quirnel::in(f))))
        after_sign(x);
}

void quirnel_engrave_reset(t_quirnel_engrave *x) {
    core::reset(x->score);
    lay::forget(x->layout, x->score, drawer(x));
}

// clear: the page is clean, the music goes on from the bar being played
// on a new page; the score keeps what came before (page prev shows it).
void quirnel_engrave_clear(t_quirnel_engrave *x) { lay::new_page(x->layout, x->score, drawer(x)); }

void quirnel_engrave_end(t_quirnel_engrave *x) { lay::end(x->layout, x->score, drawer(x)); }

// page N (from 1), page prev, page next, page last (the live page, followed)
void quirnel_engrave_page(t_quirnel_engrave *x, t_symbol *, int argc, t_atom *argv) {
    lay::Layout &l = x->layout;
    int page = l.shown;
    if (argc >= 1 && argv[0].a_type == A_FLOAT) {
        const double f = quirnel::unsubnormal(quirnel::in(argv[0].a_w.w_float));
        if (!std::isfinite(f)) {
            pd_error(x, "quirnel_engrave: page needs a page number, 1 to %d", l.npages);
            return;
        }
        if (!(f >= 1 && f <= l.npages)) {
            pd_error(x, "quirnel_engrave: page %g: there are pages 1 to %d", f, l.npages);
            return;
        }
        page = int(f) - 1;
    } else {
        t_symbol *s = symbolarg(argc, argv);
        if (s == gensym("prev"))
            page = l.shown > 0 ? l.shown - 1 : 0;
        else if (s == gensym("next"))
            page = l.shown + 1 < l.npages ? l.shown + 1 : l.shown;
        else if (s == gensym("last"))
            page = l.npages - 1;
        else {
            pd_error(x, "quirnel_engrave: page needs a number, prev, next or last");
            return;
        }
    }
    lay::show(l, x->score, page, drawer(x));
}

// The view's size, staff space and spacing; a page shows what fits.
bool view_number(t_quirnel_engrave *x, const char *what, t_floatarg f, int lo, int hi, int &out) {
    const double v = quirnel::unsubnormal(quirnel::in(f));
    if (!(std::isfinite(v) && v >= lo && v <= hi)) {
        // (a value that is not a finite number is not printed: machines print it differently)
        if (std::isfinite(v))
            pd_error(x, "quirnel_engrave: %s %g: needs %d to %d", what, v, lo, hi);
        else
            pd_error(x, "quirnel_engrave: %s: needs a number, %d to %d", what, lo, hi);
        return false;
    }
    out = int(v + 0.5);
    return true;
}

// The view's size first (the page takes it), then the page drawn in it.
void set_view(t_quirnel_engrave *x, const lay::View &v) {
    lay::set_view(x->layout, v);
    t_atom a[4];
    SETFLOAT(&a[0], static_cast<t_float>(v.width));
    SETFLOAT(&a[1], static_cast<t_float>(v.height));
    SETFLOAT(&a[2], static_cast<t_float>(lay::detail::page_width(v)));
    SETFLOAT(&a[3], static_cast<t_float>(lay::detail::page_height(v)));
    outlet_anything(x->draw, gensym("size"), 4, a);
    lay::relayout(x->layout, x->score, drawer(x));
}

void quirnel_engrave_size(t_quirnel_engrave *x, t_floatarg w, t_floatarg h) {
    lay::View v = x->layout.view;
    if (view_number(x, "size: width", w, lay::kMinView, lay::kMaxView, v.width) &&
        view_number(x, "size: height", h, lay::kMinView, lay::kMaxView, v.height))
        set_view(x, v);
}

void quirnel_engrave_staff(t_quirnel_engrave *x, t_floatarg f) {
    lay::View v = x->layout.view;
    if (view_number(x, "staff", f, lay::kMinStaff, lay::kMaxStaff, v.staff))
        set_view(x, v);
}

void quirnel_engrave_scale(t_quirnel_engrave *x, t_floatarg f) {
    lay::View v = x->layout.view;
    if (view_number(x, "scale", f, lay::kMinQuarter, lay::kMaxQuarter, v.quarter))
        set_view(x, v);
}

// args: the arguments of a view that holds this object ([quirnel_score]):
// a leading clef (bass or treble), the counter's numbers (the first two its
// meter), and the view's flags -size W H, -staff N, -scale N. The numbers go
// back out as "counter ..." for the view to make its counter with, so that
// a missing argument stays missing.
void quirnel_engrave_args(t_quirnel_engrave *x, t_symbol *, int argc, t_atom *argv) {
    int k = 0;
    if (k < argc && argv[k].a_type == A_SYMBOL &&
        (argv[k].a_w.w_symbol == gensym("bass") || argv[k].a_w.w_symbol == gensym("treble"))) {
        core::set_clef(x->score, argv[k].a_w.w_symbol == gensym("bass") ? core::Clef::bass : core::Clef::treble);
        k++;
    }
    const int numbers = k;
    while (k < argc && argv[k].a_type == A_FLOAT)
        k++;
    const int count = k - numbers;
    if (count >= 1 && x->score.npieces == 0)
        core::meter(x->score, quirnel::unsubnormal(quirnel::in(argv[numbers].a_w.w_float)),
                    count >= 2 ? quirnel::unsubnormal(quirnel::in(argv[numbers + 1].a_w.w_float)) : 4);
    lay::View v = x->layout.view;
    bool changed = false;
    while (k < argc) {
        t_symbol *flag = argv[k].a_type == A_SYMBOL ? argv[k].a_w.w_symbol : gensym("");
        const int left = argc - k - 1;
        auto number = [&](int at) { return argv[at].a_type == A_FLOAT ? argv[at].a_w.w_float : -1; };
        if (flag == gensym("-size") && left >= 2) {
            changed |= view_number(x, "-size: width", number(k + 1), lay::kMinView, lay::kMaxView, v.width) &&
                       view_number(x, "-size: height", number(k + 2), lay::kMinView, lay::kMaxView, v.height);
            k += 3;
        } else if (flag == gensym("-staff") && left >= 1) {
            changed |= view_number(x, "-staff", number(k + 1), lay::kMinStaff, lay::kMaxStaff, v.staff);
            k += 2;
        } else if (flag == gensym("-scale") && left >= 1) {
            changed |= view_number(x, "-scale", number(k + 1), lay::kMinQuarter, lay::kMaxQuarter, v.quarter);
            k += 2;
        } else {
            pd_error(x, "quirnel_engrave: args: %s: not a flag (-size W H, -staff N, -scale N), the rest is left",
                     flag->s_name[0] ? flag->s_name : "a number");
            break;
        }
    }
    if (changed)
        set_view(x, v);
    else
        lay::relayout(x->layout, x->score, drawer(x));
    if constexpr (sizeof(t_float) == sizeof(quirnel::t_float32)) {
        outlet_anything(x->draw, gensym("counter"), count, argv + numbers);
    } else {
        t_atom back[kMaxCounterArgs];
        const int n = count < kMaxCounterArgs ? count : kMaxCounterArgs;
        for (int i = 0; i < n; ++i)
            SETFLOAT(&back[i], quirnel::in(argv[numbers + i].a_w.w_float));
        outlet_anything(x->draw, gensym("counter"), n, back);
    }
}

// bang: the live page drawn again (as a view does after loading)
void quirnel_engrave_bang(t_quirnel_engrave *x) {
    lay::show(x->layout, x->score, x->layout.following ? x->layout.npages - 1 : x->layout.shown, drawer(x));
}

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
        core::meter(x->score, quirnel::unsubnormal(quirnel::in(atom_getfloatarg(0, argc, argv))),
                    argc >= 2 ? quirnel::unsubnormal(quirnel::in(atom_getfloatarg(1, argc, argv))) : 4);
    lay::init(x->layout, x->score);
    x->catch_up = clock_new(x, reinterpret_cast<t_method>(quirnel_engrave_catch_up));
    x->settle = clock_new(x, reinterpret_cast<t_method>(quirnel_engrave_settle));
    x->moment = -1;
    inlet_new(&x->x_obj, &x->x_obj.ob_pd, gensym("float"), gensym("pitch"));
    x->written = outlet_new(&x->x_obj, gensym("float"));
    x->draw = outlet_new(&x->x_obj, gensym("anything"));
    return x;
}

void quirnel_engrave_free(t_quirnel_engrave *x) {
    clock_free(x->catch_up);
    clock_free(x->settle);
}

}  // namespace

QUIRNEL_EXPORT void quirnel_engrave_setup(void) {
    quirnel_engrave_class = class_new(gensym("quirnel_engrave"), reinterpret_cast<t_newmethod>(quirnel_engrave_new),
                                      reinterpret_cast<t_method>(quirnel_engrave_free), sizeof(t_quirnel_engrave),
                                      CLASS_DEFAULT, A_GIMME, A_NULL);
    // Its "version 0.6" is the banner's fixed text, which tests compare as
    // part of the class's console lines; it does not follow the library's
    // version (PROJECT_VERSION and the meta patch).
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
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_clear), gensym("clear"),
                    A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_end), gensym("end"), A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_page), gensym("page"),
                    A_GIMME, A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_size), gensym("size"),
                    A_FLOAT, A_FLOAT, A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_staff), gensym("staff"),
                    A_FLOAT, A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_scale), gensym("scale"),
                    A_FLOAT, A_NULL);
    class_addbang(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_bang));
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_args), gensym("args"),
                    A_GIMME, A_NULL);
    class_addmethod(quirnel_engrave_class, reinterpret_cast<t_method>(quirnel_engrave_write), gensym("write"),
                    A_GIMME, A_NULL);
}
