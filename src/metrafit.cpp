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
//
// In Pd64 it answers as in Pd: the grids, their ties and the search are
// 32-bit floats, and each number is read as Pd reads it (quirnel::in).

#include "quirnel_common.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

using quirnel::t_float32;

namespace {

constexpr int kRows = 18;     // one per prime
constexpr int kColumns = 9;   // resolutions: the finest first, each half the one before
constexpr int kSteps = 64;    // grid times per grid
constexpr int kCandidates = kRows * kColumns * kSteps;

// A candidate's place in the search order (row, column, step) is kept in 16 bits.
static_assert(kCandidates <= 65535, "a candidate's place fits an uint16_t");
static_assert(sizeof(t_float32) == 4, "grid times are sorted by their 32-bit pattern");

constexpr t_float32 primes[kRows] = {2, 3, 5, 7, 11, 13, 17, 19, 23,
                                   29, 31, 37, 41, 43, 47, 53, 59, 61};

// The finest grid of each row is the prime doubled until it passes 128
// steps per whole note; every column below it halves that.
constexpr t_float32 finest(t_float32 prime) {
    t_float32 p = prime;
    while (p <= 128)
        p += p;
    return p;
}

static_assert(finest(2) == 256 && finest(3) == 192 && finest(5) == 160 && finest(61) == 244,
              "the finest grid of a row lies above 128 steps per whole note");

}  // namespace

static t_class *metrafit_class;

// Its numbers are t_float32: the t_float of Pd, and the same 32-bit float
// in Pd64, so that they hold what they hold in Pd.
typedef struct _metrafit {
    t_object x_obj;
    t_float32 dmatrix[kRows][kColumns];
    t_float32 tmatrix[kRows][kColumns][kSteps];
    t_float32 bpm;
    t_float32 qtime;
    t_float32 wtime;
    t_float32 plimit;
    t_float32 dlimit;
    t_float32 mode;
    t_float32 sim_win;
    t_float32 sim_sign;
    t_float32 simile;
    t_float32 bestsim;
    t_float32 bestdiv;
    t_float32 besttime;
    t_float32 bestnum;
    t_float32 bestsign;
    t_outlet *time;
    t_outlet *div;
    t_outlet *num;
    t_outlet *sign;
    // The search table, made again whenever the tempo or the limits change:
    // every grid time that the limits allow, once, in ascending order, and
    // for each the last candidate of the search order that lies on it.
    t_float32 times[kCandidates];
    uint16_t latest[2 * kCandidates];   // a max tree over those candidates: leaves from ntimes on
    uint16_t order[kCandidates];        // room for listing them
    int ntimes;
    int rows;       // rows in the table: those below plimit
    int firstcol;   // its first column: dlimit truncated
} t_metrafit;

static_assert(std::is_trivial_v<t_metrafit>, "the host allocates the record; no constructor runs");

namespace {

using quirnel::unsubnormal;

// Limits a setting to lo..hi. A value that is not a number reads as 0, as
// a missing argument does, so that it can never reach the search unlimited.
t_float32 limit(t_float32 f, t_float32 lo, t_float32 hi) {
    f = unsubnormal(f);
    if (quirnel::is_nan(f))
        f = 0;
    return f < lo ? lo : (f > hi ? hi : f);
}

void metrafit_settempo(t_metrafit *x, t_float32 f) {
    f = unsubnormal(f);
    x->bpm = f > 0 ? f : 120;   // not a number is not > 0: the default tempo
    x->qtime = 60000 / x->bpm;
    x->wtime = x->qtime * 4;
}

void metrafit_builddivisions(t_metrafit *x) {
    for (int i = 0; i < kRows; i++) {
        t_float32 p = finest(primes[i]);
        for (int j = 0; j < kColumns; j++, p /= 2)
            x->dmatrix[i][j] = p;
    }
}

// All grid times are computed here, so that a search only compares.
void metrafit_buildgrid(t_metrafit *x) {
    for (int i = 0; i < kRows; i++)
        for (int j = 0; j < kColumns; j++) {
            t_float32 step = x->wtime / x->dmatrix[i][j];
            for (int k = 0; k < kSteps; k++)
                x->tmatrix[i][j][k] = static_cast<t_float32>(k + 1) * step;
        }
}

void metrafit_output(t_metrafit *x) {
    outlet_float(x->sign, x->bestsign);
    outlet_float(x->num, x->bestnum);
    outlet_float(x->div, x->bestdiv);
    outlet_float(x->time, x->besttime);
}

// How near an interval lies to a grid time: 1 on it, 1/2 at sim_win ms.
// Ties between these 32-bit values decide the answer, so it is computed
// in exactly this way wherever a candidate is judged.
inline t_float32 similarity(t_float32 f, t_float32 t, t_float32 win) {
    return 1 / (std::fabs(f - t) / win + 1);
}

int rows_below(t_float32 plimit) {
    int rows = 0;
    while (rows < kRows && static_cast<t_float32>(rows) < plimit)
        rows++;
    return rows;
}

// Orders floats as their values do, by their bits alone: a table built in
// one float mode of the host serves a search in another.
uint32_t sortkey(t_float32 t) {
    uint32_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// Every candidate in the order of its grid time in exact arithmetic, a
// fraction of the whole note, (k + 1) 2^j / finest(prime); equal fractions
// in the search order. The same for every tempo, made once at setup.
uint16_t by_fraction[kCandidates];

void metrafit_buildfractions() {
    for (int c = 0; c < kCandidates; c++)
        by_fraction[c] = static_cast<uint16_t>(c);
    auto fraction = [](int c, int64_t &num, int64_t &den) {
        const int i = c / (kColumns * kSteps);
        num = static_cast<int64_t>(c % kSteps + 1) << (c / kSteps % kColumns);
        den = static_cast<int64_t>(finest(primes[i]));
    };
    std::sort(by_fraction, by_fraction + kCandidates, [&](uint16_t a, uint16_t b) {
        int64_t na, da, nb, db;
        fraction(a, na, da);
        fraction(b, nb, db);
        return na * db != nb * da ? na * db < nb * da : a < b;
    });
}

// Lists the allowed candidates by grid time, keeps the last candidate of
// each time and builds the max tree; nothing allocated. The insertion sort
// is a full sort, but a short one: distinct fractions lie at least 1/3800
// of their size apart and rounding moves a time by 2^-23 of it at most (an
// overflowed or collapsed grid only makes times equal), so the times keep
// the fractions' order except where equal fractions rounded apart, a few
// neighbours each.
void metrafit_buildtable(t_metrafit *x) {
    const int rows = rows_below(x->plimit);
    const int first = static_cast<int>(x->dlimit);   // dlimit is kept within 0..8
    const t_float32 *grid = &x->tmatrix[0][0][0];
    int n = 0;
    for (int q = 0; q < kCandidates; q++) {
        const uint16_t c = by_fraction[q];
        x->order[n] = c;   // kept when allowed; written always, for a steady pace
        n += (c / (kColumns * kSteps) < rows) & (c / kSteps % kColumns >= first);
    }
    for (int q = 1; q < n; q++) {
        const uint16_t c = x->order[q];
        const uint32_t key = sortkey(grid[c]);
        int r = q;
        for (; r > 0 && sortkey(grid[x->order[r - 1]]) > key; r--)
            x->order[r] = x->order[r - 1];
        x->order[r] = c;
    }
    int m = 0;
    for (int q = 0; q < n; q++) {
        const uint16_t c = x->order[q];
        const uint32_t key = sortkey(grid[c]);
        if (m > 0 && sortkey(x->times[m - 1]) == key) {
            if (c > x->order[m - 1])
                x->order[m - 1] = c;
            continue;
        }
        x->times[m] = grid[c];
        x->order[m++] = c;
    }
    x->ntimes = m;
    for (int q = 0; q < m; q++)
        x->latest[m + q] = x->order[q];
    for (int v = m - 1; v >= 1; v--)
        x->latest[v] = x->latest[2 * v] > x->latest[2 * v + 1] ? x->latest[2 * v] : x->latest[2 * v + 1];
    x->rows = rows;
    x->firstcol = first;
}

// The last candidate of the search order among table times lo..hi.
int latest_between(const t_metrafit *x, int lo, int hi) {
    int best = -1;
    for (int l = lo + x->ntimes, r = hi + x->ntimes + 1; l < r; l /= 2, r /= 2) {
        if (l & 1) {
            best = best > x->latest[l] ? best : x->latest[l];
            l++;
        }
        if (r & 1) {
            r--;
            best = best > x->latest[r] ? best : x->latest[r];
        }
    }
    return best;
}

// How many table times lie at or before f, by the search's own test.
int split(const t_metrafit *x, t_float32 f) {
    const t_float32 *base = x->times;
    for (int len = x->ntimes; len > 1;) {
        const int half = len / 2;
        base = f >= base[half] ? base + half : base;
        len -= half;
    }
    return static_cast<int>(base - x->times) + (f >= *base ? 1 : 0);
}

// Walks from `from` towards `end` and returns the last place where `holds`
// is still true; it is true at `from`, and along the walk it stays true for
// a stretch and then false. Looks at the neighbour and the far end first,
// then gallops and halves: a few looks, however long the stretch.
template <typename Holds>
int reach(int from, int end, int dir, Holds holds) {
    if (from == end || !holds(from + dir))
        return from;
    if (holds(end))
        return end;
    int good = from + dir;
    int bad = end;
    for (int step = 2;; step *= 2) {
        const int probe = good + dir * step;
        if ((probe - bad) * dir >= 0)
            break;
        if (!holds(probe)) {
            bad = probe;
            break;
        }
        good = probe;
    }
    while ((bad - good) * dir > 1) {
        const int mid = good + (bad - good) / 2;
        if (holds(mid))
            good = mid;
        else
            bad = mid;
    }
    return good;
}

}  // namespace

// ---- methods, in the order of the message table ----

static void metrafit_bang(t_metrafit *x) { metrafit_output(x); }

// The search. Its answer is that of examining every allowed grid time, row
// by row, column by column, step by step, a time replacing the best one when
// its similarity is greater or equal: so of equally near times the last one
// examined wins, and a time on several grids is reported on the highest
// prime that holds it, there on its coarsest grid.
//
// The table makes that quick. The similarity only falls with the distance,
// and on each side of f the distance only grows away from f; so the best
// similarity of a side is that of its time nearest to f, and the times that
// tie with it lie in one stretch from there. The tree then gives the last
// examined candidate of the stretch. A stretch of times with no similarity
// at all (not a number: an infinite window at an infinite distance, an
// infinite interval on an infinite time) lies at one end of a side.
static void metrafit_float(t_metrafit *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    f = unsubnormal(f);
    const t_float32 win = x->sim_win;
    const t_float32 *times = x->times;
    auto sim = [=](int q) { return similarity(f, times[q], win); };
    const int n = x->ntimes;
    const int p = split(x, f);
    struct Side {
        int near, far, dir;
        bool open;
        t_float32 sim;
    };
    // times at or before f (sign 1), nearest first, and the later ones (sign -1)
    Side sides[2] = {{p - 1, 0, -1, p > 0 && (x->mode == 0 || x->mode == 2), 0},
                     {p, n - 1, 1, p < n && (x->mode == 0 || x->mode == 1), 0}};
    bool found = false;
    t_float32 top = 0;
    for (Side &s : sides) {
        if (!s.open)
            continue;
        s.sim = sim(s.near);
        if (std::isnan(s.sim)) {
            const int last = reach(s.near, s.far, s.dir, [&](int q) { return std::isnan(sim(q)); });
            s.open = last != s.far;
            if (!s.open)
                continue;
            s.near = last + s.dir;
            s.sim = sim(s.near);
        }
        if (!found || s.sim > top)
            top = s.sim;
        found = true;
    }
    x->bestsim = 0;
    if (found) {
        int winner = -1;
        for (const Side &s : sides)
            if (s.open && s.sim == top) {
                const int end = reach(s.near, s.far, s.dir, [&](int q) { return sim(q) == top; });
                const int c = s.dir < 0 ? latest_between(x, end, s.near) : latest_between(x, s.near, end);
                winner = c > winner ? c : winner;
            }
        const int i = winner / (kColumns * kSteps);
        const int j = winner / kSteps % kColumns;
        const int k = winner % kSteps;
        const t_float32 t = x->tmatrix[i][j][k];
        x->bestsim = top;
        x->besttime = t;
        x->bestdiv = x->dmatrix[i][j];
        x->bestnum = static_cast<t_float32>(k + 1);
        x->bestsign = f >= t ? 1 : -1;
    }
    // the working values of the last candidate in the search order
    const t_float32 last = x->tmatrix[x->rows - 1][kColumns - 1][kSteps - 1];
    x->sim_sign = f >= last ? 1 : -1;
    x->simile = similarity(f, last, win);
    metrafit_output(x);
}

static void metrafit_bpm(t_metrafit *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    metrafit_settempo(x, f);
    metrafit_buildgrid(x);
    metrafit_buildtable(x);
}

// A limit that keeps the same rows and columns keeps the table.
static void metrafit_plimit(t_metrafit *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    x->plimit = limit(f, 1, kRows);
    if (rows_below(x->plimit) != x->rows)
        metrafit_buildtable(x);
}

static void metrafit_dlimit(t_metrafit *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    x->dlimit = limit(f, 0, kColumns - 1);
    if (static_cast<int>(x->dlimit) != x->firstcol)
        metrafit_buildtable(x);
}

// Fractions are kept: they select no rule, so the previous result repeats.
static void metrafit_mode(t_metrafit *x, t_floatarg f) { x->mode = limit(quirnel::in(f), 0, 2); }

static void metrafit_win(t_metrafit *x, t_floatarg pd_f) {
    t_float32 f = quirnel::in(pd_f);
    f = unsubnormal(f);
    x->sim_win = f > 0 ? f : 10;
}

// ---- creation and setup ----

static void *metrafit_new(t_floatarg ibpm, t_floatarg flim) {
    t_metrafit *x = reinterpret_cast<t_metrafit *>(pd_new(metrafit_class));
    x->mode = 0;
    metrafit_settempo(x, quirnel::in(ibpm));
    x->plimit = limit(quirnel::in(flim), 1, kRows);
    x->dlimit = 4;
    x->sim_win = 10;
    x->time = outlet_new(&x->x_obj, gensym("float"));
    x->div = outlet_new(&x->x_obj, gensym("float"));
    x->num = outlet_new(&x->x_obj, gensym("float"));
    x->sign = outlet_new(&x->x_obj, gensym("float"));
    metrafit_builddivisions(x);
    metrafit_buildgrid(x);
    metrafit_buildtable(x);
    return x;
}

QUIRNEL_EXPORT void metrafit_setup(void) {
    metrafit_buildfractions();
    metrafit_class = class_new(gensym("metrafit"), reinterpret_cast<t_newmethod>(metrafit_new),
                               nullptr, sizeof(t_metrafit), CLASS_DEFAULT, A_DEFFLOAT, A_DEFFLOAT,
                               A_NULL);
    // The banner's text is fixed: these console lines are part of the
    // class's specified behaviour, which patches and tests compare. The
    // library's version is PROJECT_VERSION and the meta patch's.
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
