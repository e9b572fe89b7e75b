// metrafit: a polyrhythmic quantizer.
//
// Send it a performed time interval in ms (one note onset to the next) and
// it finds the nearest time on a family of rhythmic grids: a whole note
// (four beats at the object's tempo) divided by a prime times a power of
// two, for the first eighteen primes. Powers of 2 are the straight values,
// 3 the triplets, 5 the quintuplets, and so on up to 61.
//
// Outlets, left to right (a result goes out right to left, sign first):
//   time  grid time of the best match, in ms
//   div   its division: steps per whole note (16, 12 for eighth triplets...)
//   num   its step number on that grid, 1 to 64
//   sign  1 when the interval lies at or after the grid time, -1 before it

#include "quirnel_common.h"

#include <cmath>
#include <type_traits>

namespace {

constexpr int kRows = 18;     // one per prime
constexpr int kColumns = 9;   // resolutions: the finest first, each half the one before
constexpr int kSteps = 64;    // grid times per grid

constexpr t_float primes[kRows] = {2, 3, 5, 7, 11, 13, 17, 19, 23,
                                   29, 31, 37, 41, 43, 47, 53, 59, 61};

// The finest grid of each row is the prime doubled until it passes 128
// steps per whole note; every column below it halves that.
constexpr t_float finest(t_float prime) {
    t_float p = prime;
    while (p <= 128)
        p += p;
    return p;
}

static_assert(finest(2) == 256 && finest(3) == 192 && finest(5) == 160 && finest(61) == 244,
              "the finest grid of a row lies above 128 steps per whole note");

}  // namespace

static t_class *metrafit_class;

typedef struct _metrafit {
    t_object x_obj;
    t_float dmatrix[kRows][kColumns];
    t_float tmatrix[kRows][kColumns][kSteps];
    t_float bpm;
    t_float qtime;
    t_float wtime;
    t_float plimit;
    t_float dlimit;
    t_float mode;
    t_float sim_win;
    t_float sim_sign;
    t_float simile;
    t_float bestsim;
    t_float bestdiv;
    t_float besttime;
    t_float bestnum;
    t_float bestsign;
    t_outlet *time;
    t_outlet *div;
    t_outlet *num;
    t_outlet *sign;
} t_metrafit;

static_assert(std::is_trivial_v<t_metrafit>, "the host allocates the record; no constructor runs");

namespace {

// Limits a setting to lo..hi. A value that is not a number reads as 0, as
// a missing argument does, so that it can never reach the search unlimited.
t_float limit(t_float f, t_float lo, t_float hi) {
    if (quirnel::is_nan(f))
        f = 0;
    return f < lo ? lo : (f > hi ? hi : f);
}

void metrafit_settempo(t_metrafit *x, t_float f) {
    x->bpm = f > 0 ? f : 120;   // not a number is not > 0: the default tempo
    x->qtime = 60000 / x->bpm;
    x->wtime = x->qtime * 4;
}

void metrafit_builddivisions(t_metrafit *x) {
    for (int i = 0; i < kRows; i++) {
        t_float p = finest(primes[i]);
        for (int j = 0; j < kColumns; j++, p /= 2)
            x->dmatrix[i][j] = p;
    }
}

// All grid times are computed here, so that a search only compares.
void metrafit_buildgrid(t_metrafit *x) {
    for (int i = 0; i < kRows; i++)
        for (int j = 0; j < kColumns; j++) {
            t_float step = x->wtime / x->dmatrix[i][j];
            for (int k = 0; k < kSteps; k++)
                x->tmatrix[i][j][k] = static_cast<t_float>(k + 1) * step;
        }
}

void metrafit_output(t_metrafit *x) {
    outlet_float(x->sign, x->bestsign);
    outlet_float(x->num, x->bestnum);
    outlet_float(x->div, x->bestdiv);
    outlet_float(x->time, x->besttime);
}

}  // namespace

// ---- methods, in the order of the message table ----

static void metrafit_bang(t_metrafit *x) { metrafit_output(x); }

// The search: every allowed grid time, row by row, column by column, step
// by step. "Greater than or equal" lets the last of equally near times win,
// so a time on several grids is reported on the highest prime that holds
// it, and there on its coarsest grid.
static void metrafit_float(t_metrafit *x, t_floatarg f) {
    x->bestsim = 0;
    const int first = static_cast<int>(x->dlimit);   // dlimit is kept within 0..8
    for (int i = 0; i < kRows && static_cast<t_float>(i) < x->plimit; i++)
        for (int j = first; j < kColumns; j++)
            for (int k = 0; k < kSteps; k++) {
                const t_float t = x->tmatrix[i][j][k];
                x->sim_sign = f >= t ? 1 : -1;
                x->simile = 1 / (std::fabs(f - t) / x->sim_win + 1);
                const bool allowed = x->mode == 0 || (x->mode == 1 && x->sim_sign == -1) ||
                                     (x->mode == 2 && x->sim_sign == 1);
                if (allowed && x->simile >= x->bestsim) {
                    x->bestsim = x->simile;
                    x->besttime = t;
                    x->bestdiv = x->dmatrix[i][j];
                    x->bestnum = static_cast<t_float>(k + 1);
                    x->bestsign = x->sim_sign;
                }
            }
    metrafit_output(x);
}

static void metrafit_bpm(t_metrafit *x, t_floatarg f) {
    metrafit_settempo(x, f);
    metrafit_buildgrid(x);
}

static void metrafit_plimit(t_metrafit *x, t_floatarg f) { x->plimit = limit(f, 1, kRows); }

static void metrafit_dlimit(t_metrafit *x, t_floatarg f) { x->dlimit = limit(f, 0, kColumns - 1); }

// Fractions are kept: they select no rule, so the previous result repeats.
static void metrafit_mode(t_metrafit *x, t_floatarg f) { x->mode = limit(f, 0, 2); }

static void metrafit_win(t_metrafit *x, t_floatarg f) { x->sim_win = f > 0 ? f : 10; }

// ---- creation and setup ----

static void *metrafit_new(t_floatarg ibpm, t_floatarg flim) {
    t_metrafit *x = reinterpret_cast<t_metrafit *>(pd_new(metrafit_class));
    x->mode = 0;
    metrafit_settempo(x, ibpm);
    x->plimit = limit(flim, 1, kRows);
    x->dlimit = 4;
    x->sim_win = 10;
    x->time = outlet_new(&x->x_obj, gensym("float"));
    x->div = outlet_new(&x->x_obj, gensym("float"));
    x->num = outlet_new(&x->x_obj, gensym("float"));
    x->sign = outlet_new(&x->x_obj, gensym("float"));
    metrafit_builddivisions(x);
    metrafit_buildgrid(x);
    return x;
}

QUIRNEL_EXPORT void metrafit_setup(void) {
    metrafit_class = class_new(gensym("metrafit"), reinterpret_cast<t_newmethod>(metrafit_new),
                               nullptr, sizeof(t_metrafit), CLASS_DEFAULT, A_DEFFLOAT, A_DEFFLOAT,
                               A_NULL);
    post("|---------->metrafit<----------|");
    post("|---->polyrhythmic quantize<----|");
    post("|-->quirnel library, 2026<--|");
    class_addbang(metrafit_class, metrafit_bang);
    class_addfloat(metrafit_class, metrafit_float);
    class_addmethod(metrafit_class, reinterpret_cast<t_method>(metrafit_bpm), gensym("bpm"),
                    A_DEFFLOAT, A_NULL);
    class_addmethod(metrafit_class, reinterpret_cast<t_method>(metrafit_plimit), gensym("plimit"),
                    A_DEFFLOAT, A_NULL);
    class_addmethod(metrafit_class, reinterpret_cast<t_method>(metrafit_dlimit), gensym("dlimit"),
                    A_DEFFLOAT, A_NULL);
    class_addmethod(metrafit_class, reinterpret_cast<t_method>(metrafit_mode), gensym("mode"),
                    A_DEFFLOAT, A_NULL);
    class_addmethod(metrafit_class, reinterpret_cast<t_method>(metrafit_win), gensym("win"),
                    A_DEFFLOAT, A_NULL);
}
