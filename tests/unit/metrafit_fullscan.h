// The quantizer's answer the long way: every allowed grid time, row by row,
// column by column, step by step, exactly as the search is defined. The
// tests hold the plug-in's quick search against it, and the benchmark times
// the two side by side. It reads a record and changes nothing in it.
#pragma once

#include "metrafit.cpp"

#include <cmath>

namespace fullscan {

// The fields that a float sets: the answer and the working values.
struct Answer {
    t_float32 bestsim, besttime, bestdiv, bestnum, bestsign, sim_sign, simile;
};

inline Answer of(const t_metrafit &x) {
    return {x.bestsim, x.besttime, x.bestdiv, x.bestnum, x.bestsign, x.sim_sign, x.simile};
}

inline Answer search(const t_metrafit &x, t_float32 f) {
    f = unsubnormal(f);   // as the object reads its input
    Answer a = of(x);
    a.bestsim = 0;
    const int first = static_cast<int>(x.dlimit);
    for (int i = 0; i < kRows && static_cast<t_float32>(i) < x.plimit; i++)
        for (int j = first; j < kColumns; j++)
            for (int k = 0; k < kSteps; k++) {
                const t_float32 t = x.tmatrix[i][j][k];
                a.sim_sign = f >= t ? 1 : -1;
                a.simile = 1 / (std::fabs(f - t) / x.sim_win + 1);
                const bool allowed = x.mode == 0 || (x.mode == 1 && a.sim_sign == -1) ||
                                     (x.mode == 2 && a.sim_sign == 1);
                if (allowed && a.simile >= a.bestsim) {
                    a.bestsim = a.simile;
                    a.besttime = t;
                    a.bestdiv = x.dmatrix[i][j];
                    a.bestnum = static_cast<t_float32>(k + 1);
                    a.bestsign = a.sim_sign;
                }
            }
    return a;
}

// The float method the long way: the same answer, sent the same way.
inline void float_method(t_metrafit *x, t_floatarg f) {
    const Answer a = search(*x, quirnel::in(f));
    x->bestsim = a.bestsim;
    x->besttime = a.besttime;
    x->bestdiv = a.bestdiv;
    x->bestnum = a.bestnum;
    x->bestsign = a.bestsign;
    x->sim_sign = a.sim_sign;
    x->simile = a.simile;
    metrafit_output(x);
}

}  // namespace fullscan
