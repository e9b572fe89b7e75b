#!/usr/bin/env python3
"""Writes abstractions/quirnel_score.pd, the live score view.

The abstraction is plain vanilla Pd; it is kept here as Python because it
holds some 600 boxes, and named connections read better than object
indices. Run `python3 scripts/score_patch.py` after changing this file and
commit both.

How the view works:
- [quirnel_counter] is created inside at load time with the abstraction's
  own creation arguments (so a missing argument stays missing).
- Every value the counter sends is tagged with its outlet name and goes out
  of the left outlet, in send order; the drawing reads the same stream.
- The values of a burst are kept in the state array qs$0; the burst's last
  value (off, rest, bar, numer, slave, bpm, dyn) draws the object.
- Drawn elements are scalars of the templates below, appended one after the
  other into the graph-on-parent page [pd $0-page].
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from pdpatch import Canvas  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(__file__), 'patchgen'))
from pdgen import holder_folder_write  # noqa: E402

# ---- page geometry (pixels) --------------------------------------------
W = 760          # width of the view; a system wraps before its right edge
SYS_H = 120      # height of one system
NSYS = 4         # systems on a page; the next one turns the page
STAFF_TOP = 44   # top staff line, from the top of a system
SPACE = 8        # distance of two staff lines
LEFT = 40        # where the counter's position 0 of a system lands
CLEF_END = 36    # the first object of a system stands right of the clef
RIGHT = W - 24   # no object starts right of this
SCALE = 25       # default pixels per unit of counter position
FLOOD = 256      # score objects in one logical time before drawing stops

# ---- state array qs$0: one slot per value ------------------------------
names = """P CLEF SCALE SYSOFF SYSY EXTRA MINX SYSIDX SYSSET LPOS
RHY DUR GRP GCOUNT TIE BM TUPLE GOBJ ARTIC NOBJ RHYREST DENOM GID
LX LY LDIR LEY LBEAMS LLEFT LTIE LBEAMABLE LGID LVAL LD LFLAG LNOBJ LSX LDOT LHAS
X STOP NLT TACT TNUM TX0 TX1 TBEAM TGID TTOP
D ALT V DOT NEEDACC Y DIR EY SX NB BEAMED CNT TMP TMP2 TMP3 CD NV NX NY""".split()
I = {n: i for i, n in enumerate(names)}
NSTATE = 80
assert len(names) < NSTATE


def S(n):
    return 'qs$0[%d]' % I[n]


# expressions shared by several handlers
TOP = 'if(%s==1,33,45)' % S('CLEF')            # diatonic number of the top line
PITCH = 'if(%s<0,if(%s==1,50,71),%s)' % (S('P'), S('CLEF'), S('P'))


def headY(d):
    return '%s+(%s-(%s))*4' % (S('SYSY'), TOP, d)


top = Canvas(wx=60, wy=40, w=1000, h=780, font=12,
             coords='0 -1 1 1 %d %d 2 0 0' % (W, SYS_H * NSYS))
top.maxy = 2000


def write(cv, src, outlet, slot, sink):
    """Store one value into the state array."""
    lp = cv.obj('list prepend %d' % I[slot])
    cv.c(src, outlet, lp, 0)
    cv.c(lp, 0, sink, 0)


def evaluate(cv, trig, exprs, sink):
    """One expr of several outputs, each stored in its slot; exprs is a
    list of (slot, expression), all computed from the state before any is
    written."""
    e = cv.obj('expr ' + ' ; '.join(x for _, x in exprs))
    cv.c(trig[0], trig[1], e, 0)
    if len(exprs) == 1:
        write(cv, e, 0, exprs[0][0], sink)
        return e
    # [expr] works out and sends one expression at a time: the pack holds
    # every result until the last, so that no write reaches a later one
    pk = cv.obj('pack ' + ' '.join('f' for _ in exprs))
    for k in range(len(exprs)):
        cv.c(e, k, pk, k)
    up = cv.obj('unpack ' + ' '.join('f' for _ in exprs))
    cv.c(pk, 0, up, 0)
    for k, (slot, _) in enumerate(exprs):
        write(cv, up, k, slot, sink)
    return e


def draw(cv, trig, tmpl, fields, cond=None, ptr=None):
    """Append one scalar of template tmpl with the given field expressions,
    when cond (an expression) is non-zero. trig is (object, outlet) giving a
    bang. Returns the append object (its outlet gives the new pointer)."""
    src = trig
    if cond is not None:
        e = cv.obj('expr if(%s,1,0)' % cond)
        cv.c(src[0], src[1], e, 0)
        s = cv.obj('sel 1')
        cv.c(e, 0, s, 0)
        src = (s, 0)
    e = cv.obj('expr ' + ' ; '.join(x for _, x in fields))
    cv.c(src[0], src[1], e, 0)
    return append_from(cv, e, tmpl, [n for n, _ in fields])


def append_from(cv, e, tmpl, names):
    """Append a scalar whose fields are the outputs of expr e, after the
    last scalar drawn (every [append] follows $0-ptr, so the page holds its
    elements in drawing order)."""
    pk = cv.obj('pack ' + ' '.join('f' for _ in names))
    for k in range(len(names)):
        cv.c(e, k, pk, k)
    ap = cv.obj('append $0-%s %s' % (tmpl, ' '.join(names)))
    cv.c(pk, 0, ap, 0)
    cv.c(cv.obj('r $0-ptr'), 0, ap, len(names))
    cv.c(ap, 0, cv.obj('s $0-ptr'), 0)
    return ap


def counted_loop(cv, trig, count, first):
    """Run count (an object giving the number of passes) after setting the
    pass number to first; returns the object giving each pass number."""
    tz = cv.obj('t b b')
    cv.c(trig[0], trig[1], tz, 0)
    z = cv.msg(str(first))
    cv.c(tz, 1, z, 0)
    cv.c(tz, 0, count, 0)
    u = cv.obj('until')
    cv.c(count, 0, u, 0)
    kf = cv.obj('f')
    kp = cv.obj('+ 1')
    cv.c(u, 0, kf, 0)
    cv.c(kf, 0, kp, 0)
    cv.c(kp, 0, kf, 1)
    cv.c(z, 0, kf, 1)
    return kf


def trig_chain(cv, src, n):
    """A [t b b ...] of n bangs; returns list of (obj, outlet) in firing
    order (the rightmost outlet fires first)."""
    t = cv.obj('t ' + ' '.join(['b'] * n))
    cv.c(src[0], src[1], t, 0)
    return [(t, n - 1 - k) for k in range(n)]


# ---- templates ---------------------------------------------------------
HEAD = '0 1 2 -2 5 -3 8 -3 10 -1 9 1 7 3 4 3 1 3'
templates = {
    'staff': ('float x float y float w',
              ['drawpolygon 0 1 0 %d w %d' % (k * SPACE, k * SPACE) for k in range(5)]),
    'clef': ('float x float y float c float tr float bs',
             ['drawpolygon -v tr 0 2 13 30 17 27 15 21 9 21 5 26 7 32 13 35 19 32 21 25 '
              '18 17 11 8 9 0 10 -7 13 -10 15 -6 13 2 8 10 4 18 3 26',
              'drawpolygon -v tr 0 2 11 -6 13 42 11 46 7 46 6 42',
              'drawpolygon -v bs 0 2 3 6 6 1 11 0 16 3 17 10 14 18 8 24 2 28',
              'filledpolygon -v bs 0 0 0 3 6 6 8 4 10 2 8',
              'filledpolygon -v bs 0 0 0 20 3 23 3 23 6 20 6',
              'filledpolygon -v bs 0 0 0 20 10 23 10 23 13 20 13']),
    'head': ('float x float y float n float f float o',
             ['filledpolygon -v f 0 0 1 ' + HEAD,
              'drawpolygon -v o 0 2 ' + HEAD + ' 0 2']),
    'stem': ('float x float y float dy', ['drawpolygon 0 1 0 0 0 dy']),
    'ledger': ('float x float y', ['drawpolygon 0 1 -3 0 13 0']),
    'bar': ('float x float y', ['drawpolygon 0 1 0 0 0 32']),
    'dot': ('float x float y', ['filledpolygon 0 0 0 -1 -1 1 -1 1 1 -1 1']),
    'flag': ('float x float y float n float dir ' + ' '.join('float u%d' % k for k in range(1, 5))
             + ' ' + ' '.join('float d%d' % k for k in range(1, 5)),
             ['drawpolygon -v u%d 0 2 0 %d 5 %d 8 %d 7 %d' % (k + 1, 6 * k, 6 * k + 5, 6 * k + 10, 6 * k + 14)
              for k in range(4)] +
             ['drawpolygon -v d%d 0 2 0 %d 5 %d 8 %d 7 %d' % (k + 1, -6 * k, -6 * k - 5, -6 * k - 10, -6 * k - 14)
              for k in range(4)]),
    'beam': ('float x float y float dx float dy float dy3',
             ['filledpolygon 0 0 0 0 0 dx dy dx dy3 0 3']),
    'tie': ('float x float y float dx float h float a float b',
            ['drawcurve 0 1 0 0 a h b h dx 0']),
    'acc': ('float x float y float a float sh float fl float na',
            ['drawpolygon -v sh 0 1 2 -9 2 8', 'drawpolygon -v sh 0 1 6 -10 6 7',
             'drawpolygon -v sh 0 2 0 -2 8 -5', 'drawpolygon -v sh 0 2 0 4 8 1',
             'drawpolygon -v fl 0 1 1 -12 1 4 6 0 6 -3 4 -4 1 -2',
             'drawpolygon -v na 0 1 1 -10 1 4 7 2', 'drawpolygon -v na 0 1 7 10 7 -4 1 -2']),
    'rest': ('float x float y float n float v float r1 float r2 float r4 float r8 float r16 float r32 float r64',
             ['filledpolygon -v r1 0 0 0 0 -8 10 -8 10 -4 0 -4',
              'filledpolygon -v r2 0 0 0 0 -4 10 -4 10 0 0 0',
              'drawpolygon -v r4 0 2 3 -12 8 -6 3 -1 8 4 3 5 6 10',
              'drawpolygon -v r8 0 2 1 -5 4 -4 8 -7 4 8',
              'drawpolygon -v r16 0 2 1 -5 4 -4 8 -7 3 12',
              'drawpolygon -v r16 0 2 0 1 3 2 6 -1',
              'drawpolygon -v r32 0 2 2 -11 5 -10 9 -13 3 12',
              'drawpolygon -v r32 0 2 1 -5 4 -4 7 -7', 'drawpolygon -v r32 0 2 0 1 3 2 6 -1',
              'drawpolygon -v r64 0 2 2 -11 5 -10 9 -13 2 18',
              'drawpolygon -v r64 0 2 1 -5 4 -4 7 -7', 'drawpolygon -v r64 0 2 0 1 3 2 6 -1',
              'drawpolygon -v r64 0 2 -1 7 2 8 5 5']),
    'digit': ('float x float y float d ' + ' '.join('float z%d' % k for k in range(10)),
              ['drawpolygon -v z0 0 2 3 0 7 0 9 3 9 13 7 16 3 16 1 13 1 3 3 0',
               'drawpolygon -v z1 0 2 3 3 6 0 6 16',
               'drawpolygon -v z2 0 2 1 3 3 0 7 0 9 3 9 6 1 16 9 16',
               'drawpolygon -v z3 0 2 1 1 8 0 9 4 5 7 9 10 8 15 1 16',
               'drawpolygon -v z4 0 2 7 16 7 0 1 11 10 11',
               'drawpolygon -v z5 0 2 9 0 2 0 1 7 7 6 9 10 8 15 1 16',
               'drawpolygon -v z6 0 2 8 0 3 2 1 8 1 13 4 16 8 15 9 11 7 8 2 9',
               'drawpolygon -v z7 0 2 1 0 9 0 4 16',
               'drawpolygon -v z8 0 2 5 7 2 5 2 2 5 0 8 2 8 5 5 7 1 10 1 14 5 16 9 14 9 10 5 7',
               'drawpolygon -v z9 0 2 8 8 3 8 1 5 2 1 5 0 8 1 9 5 8 12 3 16']),
    'tuplet': ('float x float y float n', ['drawnumber n 0 0 0']),
    'bracket': ('float x float y float dx', ['drawpolygon 0 1 0 5 0 0 dx 0 dx 5']),
    'tempo': ('float x float y float v float bpm float f float o float st float fl',
              ['filledpolygon -v f 0 0 1 ' + HEAD, 'drawpolygon -v o 0 2 ' + HEAD + ' 0 2',
               'drawpolygon -v st 0 1 9 -1 9 -22', 'drawpolygon -v fl 0 2 9 -22 14 -16 16 -10',
               'drawnumber bpm 20 -8 0 =']),
    'dynamic': ('float x float y float level symbol s', ['drawtext s 0 0 0']),
    'hairpin': ('float x float y float dx float h float nh float cr float dc',
                ['drawpolygon -v cr 0 1 dx nh 0 0 dx h', 'drawpolygon -v dc 0 1 0 nh dx 0 0 h']),
    'artic': ('float x float y float a float s1 float s2 float s3 float s4',
              ['filledpolygon -v s1 0 0 -2 -2 2 -2 2 2 -2 2',
               'drawpolygon -v s2 0 1 -5 -3 5 0 -5 3',
               'drawpolygon -v s3 0 2 -5 0 5 0',
               'drawpolygon -v s4 0 2 -4 3 0 -4 4 3']),
}
# what the dump prints of each template: its kind name and these fields
dumpfields = {
    'staff': 'x y w', 'clef': 'x y c', 'head': 'n x y o', 'stem': 'x y dy',
    'ledger': 'x y', 'bar': 'x y', 'dot': 'x y', 'flag': 'x y n dir',
    'beam': 'x y dx dy', 'tie': 'x y dx h', 'acc': 'x y a', 'rest': 'n x y v',
    'digit': 'x y d', 'tuplet': 'x y n', 'bracket': 'x y dx', 'tempo': 'x y v bpm',
    'dynamic': 'x y level s', 'hairpin': 'x y dx cr', 'artic': 'x y a',
}

def grid(k):
    """where the k-th handler subpatch stands: two columns right of the page"""
    return 780 + 100 * (k % 2), 10 + 30 * (k // 2)


# ---- the page ------------------------------------------------------------
page_i, page = top.sub('$0-page', 0, 0, wx=80, wy=80, w=W + 40, h=SYS_H * NSYS + 40,
                       coords='0 0 %d %d %d %d 2 0 0' % (W, SYS_H * NSYS, W, SYS_H * NSYS))

top.column(20, SYS_H * NSYS + 30)
top.col_w = 230
inl = top.obj('inlet', 20, SYS_H * NSYS + 10)
inr = top.obj('inlet', 560, SYS_H * NSYS + 10)
outl = top.obj('outlet', 680, SYS_H * NSYS + 110)
outr = top.obj('outlet', 860, SYS_H * NSYS + 40)
top.text('Left inlet: the counter\'s messages, and clear, clef, scale, dump, write and key. Right inlet: the pitch of the notes that follow. Left outlet: the counter\'s values, named. Right outlet: the drawn elements on dump. The page above is [pd $0-page], and each subpatch to its right handles one kind of score object ([pd engraved]: the kept score).', 680, SYS_H * NSYS + 150, 40)

# templates, one subpatch each, gathered in [pd templates]
_, tpl = top.sub('templates', 780, 330, wx=100, wy=100, w=900, h=600)
tpl.col_w = 300
for name, (fields, draws) in templates.items():
    _, t = tpl.sub('$0-' + name, w=700, h=300)
    t.obj('struct $0-%s %s' % (name, fields))
    for dline in draws:
        t.obj(dline)

# state array and accidentals in force in the bar (by diatonic step)
top.obj('array define qs$0 %d' % NSTATE, 780, 360)
top.obj('array define qa$0 128', 780, 390)

# ---- [pd counter]: the counter, created at load with our arguments --------
OUTS = 'off rhy dur grp gcount tie bm rest rhyrest bar slave numer denom tail tuple bpm g_obj n_obj debugger groupid artic dyn revise'.split()
ci, ctr = top.sub('counter', 257, SYS_H * NSYS + 260, w=760, h=560)
ctr.text('The counter is created here at load time with the arguments of the abstraction, so that a missing argument stays missing for it (a written $3 would be 0). A leading bass or treble is the clef, not a counter argument. Its outlets are tagged by name and leave as one stream, in send order.', 20, 10, 90)
c_lb = ctr.obj('loadbang', 20, 70)
c_lt = ctr.obj('t b b', 20, 100)
ctr.c(c_lb, 0, c_lt, 0)
c_df = ctr.msg('%d -1 , %d 0 , %d %d' % (I['P'], I['CLEF'], I['SCALE'], SCALE), 100, 130)
ctr.c(c_lt, 1, c_df, 0)
ctr.c(c_df, 0, ctr.obj('s qs$0', 100, 160), 0)
c_m = ctr.msg('args', 20, 130)
c_args = ctr.obj('pdcontrol', 20, 160)
ctr.chain(c_lt, c_m, c_args)
c_t = ctr.obj('t l l b', 20, 190)
ctr.c(c_args, 0, c_t, 0)
c_0 = ctr.msg('0', 300, 190)
ctr.c(c_t, 2, c_0, 0)
c_sp = ctr.obj('list split 1', 160, 190)
ctr.c(c_t, 1, c_sp, 0)
c_tr = ctr.obj('list trim', 160, 220)
ctr.c(c_sp, 0, c_tr, 0)
c_rt = ctr.obj('route bass treble', 160, 250)
ctr.c(c_tr, 0, c_rt, 0)
c_b1 = ctr.msg('%d 1' % I['CLEF'], 160, 280)
c_b0 = ctr.msg('%d 0' % I['CLEF'], 230, 280)
ctr.c(c_rt, 0, c_b1, 0)
ctr.c(c_rt, 1, c_b0, 0)
c_sq = ctr.obj('s qs$0', 160, 310)
ctr.c(c_b1, 0, c_sq, 0)
ctr.c(c_b0, 0, c_sq, 0)
c_1 = ctr.msg('1', 300, 280)
ctr.c(c_rt, 0, c_1, 0)
ctr.c(c_rt, 1, c_1, 0)
c_tf = ctr.obj('t f f', 300, 340)
ctr.c(c_0, 0, c_tf, 0)
ctr.c(c_1, 0, c_tf, 0)
c_not = ctr.obj('== 0', 300, 370)
ctr.c(c_tf, 1, c_not, 0)
c_t2 = ctr.obj('t l l', 20, 340)
ctr.c(c_t, 0, c_t2, 0)
c_ga = ctr.obj('spigot 1', 20, 400)
c_sp2 = ctr.obj('list split 1', 120, 370)
ctr.c(c_t2, 1, c_sp2, 0)
c_gb = ctr.obj('spigot', 120, 400)
ctr.c(c_sp2, 1, c_gb, 0)
ctr.c(c_t2, 0, c_ga, 0)
ctr.c(c_not, 0, c_ga, 1)
ctr.c(c_tf, 0, c_gb, 1)
# building the holder: clear, r, counter, tags, s, the engraved score and
# its two receives, connections, then the clef to the engraved score and a
# clean page
c_b = ctr.obj('t b b l b b l b b', 20, 440)
ctr.c(c_ga, 0, c_b, 0)
ctr.c(c_gb, 0, c_b, 0)
c_hs = ctr.obj('s pd-$0-holder', 20, 660)
c_clear = ctr.msg('clear', 560, 470)
ctr.c(c_b, 7, c_clear, 0)
ctr.c(c_clear, 0, c_hs, 0)
c_f1 = ctr.obj('f $0', 460, 470)
ctr.c(c_b, 6, c_f1, 0)
c_n1 = ctr.obj('makefilename qs%d-cin', 460, 500)
c_p1 = ctr.obj('list prepend obj 10 10 r', 460, 530)
c_t1 = ctr.obj('list trim', 460, 560)
ctr.chain(c_f1, c_n1, c_p1, c_t1, c_hs)
c_pc = ctr.obj('list prepend obj 10 40 quirnel_counter', 220, 500)
c_tc = ctr.obj('list trim', 220, 530)
ctr.c(c_b, 5, c_pc, 0)
ctr.chain(c_pc, c_tc, c_hs)
build = ['obj %d %d list prepend %s' % (10 + 110 * (k % 8), 80 + 30 * (k // 8), n) for k, n in enumerate(OUTS)]
build += ['obj 10 190 list trim']
c_bm = ctr.msg(' , '.join(build), 20, 600)
ctr.c(c_b, 4, c_bm, 0)
ctr.c(c_bm, 0, c_hs, 0)
c_f2 = ctr.obj('f $0', 600, 530)
ctr.c(c_b, 3, c_f2, 0)
c_n2 = ctr.obj('makefilename qs%d-cout', 600, 560)
c_p2 = ctr.obj('list prepend obj 10 220 s', 600, 590)
c_t2b = ctr.obj('list trim', 600, 620)
ctr.chain(c_f2, c_n2, c_p2, c_t2b, c_hs)
# the engraved score is made with the counter's arguments, so that both
# count in the same meter; it hears the stream and the pitches by name
c_pe = ctr.obj('list prepend obj 10 250 quirnel_engrave', 740, 500)
c_te = ctr.obj('list trim', 740, 530)
ctr.c(c_b, 2, c_pe, 0)
ctr.chain(c_pe, c_te, c_hs)
c_f3 = ctr.obj('f $0', 740, 590)
ctr.c(c_b, 1, c_f3, 0)
c_n3 = ctr.obj('makefilename qs%d', 740, 620)
c_m3 = ctr.msg('obj 10 280 r $1-eng , obj 200 280 r $1-epitch', 740, 650)
ctr.chain(c_f3, c_n3, c_m3, c_hs)
ENG = 2 + len(OUTS) + 2
conns = ['connect 0 0 1 0'] + ['connect 1 %d %d 0' % (k, 2 + k) for k in range(len(OUTS))]
conns += ['connect %d 0 25 0' % (2 + k) for k in range(len(OUTS))] + ['connect 25 0 26 0']
conns += ['connect %d 0 %d 0' % (ENG + 1, ENG), 'connect %d 0 %d 1' % (ENG + 2, ENG)]
c_ready = ctr.obj('t b b b', 20, 690)
ctr.c(c_b, 0, c_ready, 0)
c_cm = ctr.msg(' , '.join(conns), 20, 720)
ctr.c(c_ready, 2, c_cm, 0)
ctr.c(c_cm, 0, c_hs, 0)
# a clef given as argument reaches the engraved score once it is there
c_ci = ctr.msg(str(I['CLEF']), 340, 690)
ctr.c(c_ready, 1, c_ci, 0)
c_cr = ctr.obj('tabread qs$0', 340, 720)
c_cs = ctr.obj('sel 1', 340, 750)
c_cb = ctr.msg('clef bass', 340, 780)
ctr.chain(c_ci, c_cr, c_cs, c_cb)
ctr.c(c_cb, 0, ctr.obj('s qs$0-eng', 340, 810), 0)
ctr.c(c_ready, 0, ctr.obj('s $0-clear', 200, 690), 0)
_, hold = ctr.sub('$0-holder', 560, 70, w=900, h=260)
c_inx = ctr.obj('inlet', 400, 70)
c_sin = ctr.obj('s qs$0-cin', 400, 100)
ctr.c(c_inx, 0, c_sin, 0)

# ---- defaults, before the counter exists --------------------------------
top.column(20, SYS_H * NSYS + 90)
SQ = top.obj('s qs$0', 560, SYS_H * NSYS + 180)
# ---- left inlet: our own messages, the rest to the counter ---------------
rt = top.obj('route clear clef scale dump reset', 20, SYS_H * NSYS + 40)
top.c(inl, 0, rt, 0)
# write and key only for the engraved score; the rest (and reset) to the counter
rt2 = top.obj('route write key', 257, SYS_H * NSYS + 200)
top.c(rt, 5, rt2, 0)
top.c(rt2, 2, ci, 0)
# the view's own messages, each to the subpatch that does it
for k, (name, x, dy) in enumerate([('clear', 20, 170), ('clef', 80, 90), ('scale', 160, 90), ('dump', 280, 90)]):
    snd = top.obj('s $0-' + name, x, SYS_H * NSYS + dy)
    top.c(rt, k, snd, 0)
    if name == 'clear':
        sclear = snd
for k, (name, x) in enumerate([('write', 100), ('key', 180)]):
    top.c(rt2, k, top.obj('s $0-' + name, x, SYS_H * NSYS + 260), 0)
rst = top.obj('t a b b', 370, SYS_H * NSYS + 90)
top.c(rt, 4, rst, 0)
top.c(rst, 2, top.obj('s $0-reset', 440, SYS_H * NSYS + 120), 0)
top.c(rst, 1, sclear, 0)
gz = top.msg('%d 0' % I['GID'], 480, SYS_H * NSYS + 160)
top.c(rst, 1, gz, 0)
top.c(gz, 0, SQ, 0)
rsm = top.obj('list prepend reset', 300, SYS_H * NSYS + 140)
top.c(rst, 0, rsm, 0)
rst2 = top.obj('list trim', 300, SYS_H * NSYS + 170)
top.c(rsm, 0, rst2, 0)
top.c(rst2, 0, rt2, 0)
# right inlet: the pitch of the notes that follow
pw = top.obj('list prepend %d' % I['P'], 560, SYS_H * NSYS + 40)
top.c(inr, 0, pw, 0)
top.c(pw, 0, SQ, 0)
top.c(inr, 0, top.obj('s qs$0-epitch', 460, SYS_H * NSYS + 70), 0)
# the stream: drawn first, then kept by the engraved score, then passed on
rs = top.obj('r qs$0-cout', 680, SYS_H * NSYS + 10)
tt = top.obj('t a a a', 680, SYS_H * NSYS + 40)
top.c(rs, 0, tt, 0)
top.c(tt, 0, outl, 0)
top.c(tt, 1, top.obj('s qs$0-eng', 720, SYS_H * NSYS + 76), 0)
sdraw = top.obj('s $0-ev', 840, SYS_H * NSYS + 76)
top.c(tt, 2, sdraw, 0)
rdo = top.obj('r $0-dumpout', 860, SYS_H * NSYS + 10)
top.c(rdo, 0, outr, 0)

# ---- [pd events]: the burst's values into the state, the last one draws --
_, ev = top.sub('events', *grid(0), w=1000, h=700)
r = ev.obj('r $0-ev')
sq = ev.obj('s qs$0', 600, 640)
ev.text('n_obj opens every burst and counts the flood guard', 20, 40)
rtv = ev.obj('route n_obj off rest bar numer slave bpm dyn revise groupid rhy dur grp gcount tie bm tuple g_obj artic rhyrest denom', 20, 70)
ev.c(r, 0, rtv, 0)
stores = 'rhy dur grp gcount tie bm tuple g_obj artic rhyrest denom'.split()
for k, n in enumerate(stores):
    slot = {'g_obj': 'GOBJ'}.get(n, n.upper())
    lp = ev.obj('list prepend %d' % I[slot], 20 + 90 * (k % 6), 400 + 30 * (k // 6))
    ev.c(rtv, 10 + k, lp, 0)
    ev.c(lp, 0, sq, 0)
# n_obj: the object number, a clean burst, and the flood guard
ev.column(20, 110)
tn = ev.obj('t f b f')
ev.c(rtv, 0, tn, 0)
write(ev, tn, 2, 'NOBJ', sq)
clr = ev.msg('%d 0 , %d 0' % (I['GOBJ'], I['ARTIC']))
ev.c(tn, 1, clr, 0)
ev.c(clr, 0, sq, 0)
ev.column(300, 110)
fl = ev.obj('expr %s+1 ; %s==0 && %s+1>%d' % (S('NLT'), S('STOP'), S('NLT'), FLOOD))
ev.c(tn, 0, fl, 0)
write(ev, fl, 0, 'NLT', sq)
fsel = ev.obj('sel 1')
ev.c(fl, 1, fsel, 0)
fmsg = ev.msg('%d 1' % I['STOP'])
ev.c(fsel, 0, fmsg, 0)
ev.c(fmsg, 0, sq, 0)
fwarn = ev.msg('more than %d score objects at one moment: the score stops drawing until clear or reset' % FLOOD)
ev.c(fsel, 0, fwarn, 0)
fpr = ev.obj('print quirnel_score')
ev.c(fwarn, 0, fpr, 0)
# the count starts again at the next moment
fd = ev.obj('del 0')
ev.c(tn, 1, fd, 0)
fz = ev.msg('%d 0' % I['NLT'])
ev.c(fd, 0, fz, 0)
ev.c(fz, 0, sq, 0)
# drawing kinds, silenced while the guard holds
ev.column(560, 110)
gate_names = ['note', 'rest', 'bar', 'meter', 'chord', 'tempo', 'dyn', 'revise', 'group']
for k, n in enumerate(gate_names):
    ex = ev.obj('expr %s==0' % S('STOP'))
    ev.obj  # noqa
    t = ev.obj('t a b')
    ev.c(rtv, 1 + k, t, 0)
    ev.c(t, 1, ex, 0)
    sp = ev.obj('spigot')
    ev.c(ex, 0, sp, 1)
    ev.c(t, 0, sp, 0)
    s = ev.obj('s $0-%s' % n)
    ev.c(sp, 0, s, 0)
    if ev.cy > 560:
        ev.column()

# ---- [pd place]: counter position to pixels, wrapping to a new system ----
# in: pos lw upd bar rw. lw: room needed left of x; upd 0 for marks, which
# may not push the music to the right; bar 1 for a bar line; rw: room needed
# right of x. Leaves x in X.
_, pl = top.sub('place', *grid(1), w=900, h=600)
sq = pl.obj('s qs$0', 700, 560)
r = pl.obj('r $0-place')
t = pl.obj('t l l')
pl.c(r, 0, t, 0)
X0 = '%d+($f1-%s)*%s+%s' % (LEFT, S('SYSOFF'), S('SCALE'), S('EXTRA'))
XL = 'max(%s, %s+$f2)' % (X0, S('MINX'))
# a bar line never opens a system: past the edge it closes this one
wr = pl.obj('expr %s==0 || ((%s>%d || %s+$f5>%d) && $f4==0) ; $f1' % (S('SYSSET'), XL, RIGHT, XL, W - 8))
pl.c(t, 1, wr, 0)
wf = pl.obj('f')
pl.c(wr, 1, wf, 1)
ws = pl.obj('sel 1')
pl.c(wr, 0, ws, 0)
pl.c(ws, 0, wf, 0)
wsn = pl.obj('s $0-newsys')
pl.c(wf, 0, wsn, 0)
evaluate(pl, (t, 0), [('X', 'floor(if($f4, min(%s, %d), %s)+0.5)' % (XL, W - 8, XL)),
                      ('EXTRA', 'if($f3, %s+max(0, %s-(%s)), %s)' % (S('EXTRA'), XL, X0, S('EXTRA'))),
                      ('LPOS', 'if($f3, $f1, %s)' % S('LPOS'))], sq)

# ---- [pd newsys]: a new system (and a new page past the last one) --------
_, ns = top.sub('newsys', *grid(2), w=900, h=600)
sq = ns.obj('s qs$0', 700, 560)
r = ns.obj('r $0-newsys')
t = ns.obj('t b b f b')
ns.c(r, 0, t, 0)
# the tuplet bracket of the old system is closed first
tf = ns.obj('s $0-tflush')
ns.c(t, 3, tf, 0)
ns.c(t, 3, ns.obj('s $0-flushflag'), 0)
pt = ns.obj('expr %s+1>=%d' % (S('SYSIDX'), NSYS))
ns.c(t, 2, pt, 0)
pts = ns.obj('sel 1')
ns.c(pt, 0, pts, 0)
pc = ns.obj('s $0-pageclear')
ns.c(pts, 0, pc, 0)
# (t: f is pos) state of the new system
e = ns.obj('expr if(%s+1>=%d, 0, %s+1) ; %s ; $f1 ; 0 ; %d ; 1 ; 0' % (
    S('SYSIDX'), NSYS, S('SYSIDX'), '0', CLEF_END))
ns.c(t, 2, e, 0)
for k, slot in enumerate(['SYSIDX', 'TMP', 'SYSOFF', 'EXTRA', 'MINX', 'SYSSET', 'LBEAMABLE']):
    write(ns, e, k, slot, sq)
# the page clear above restarted the index; sysy from the index
e2 = ns.obj('expr %s*%d+%d ; if(%s, %s*%d+%d+(%s-%s)*4, %s) ; if(%s, 24, %s)' % (
    S('SYSIDX'), SYS_H, STAFF_TOP, S('LTIE'), S('SYSIDX'), SYS_H, STAFF_TOP, TOP, S('LD'), S('LY'),
    S('LTIE'), S('LX')))
ns.c(t, 1, e2, 0)
write(ns, e2, 0, 'SYSY', sq)
write(ns, e2, 1, 'LY', sq)
write(ns, e2, 2, 'LX', sq)
tt = ns.obj('t b b b')
ns.c(t, 0, tt, 0)
accz = ns.msg('const 0')
ns.c(tt, 2, accz, 0)
ns.c(accz, 0, ns.obj('s qa$0'), 0)
draw(ns, (tt, 1), 'staff', [('x', '8'), ('y', S('SYSY')), ('w', str(W - 16))])
draw(ns, (tt, 0), 'clef', [('x', '10'), ('y', S('SYSY')), ('c', S('CLEF')),
                           ('tr', '%s==0' % S('CLEF')), ('bs', '%s==1' % S('CLEF'))])

# ---- [pd clear]: a clean page ------------------------------------------
_, cl = top.sub('clear', *grid(3), w=900, h=600)
sq = cl.obj('s qs$0', 700, 560)
r = cl.obj('r $0-clear')
t = cl.obj('t b b')
cl.c(r, 0, t, 0)
z = cl.msg(' , '.join('%d %s' % (I[n], v) for n, v in [
    ('SYSIDX', -1), ('SYSSET', 0), ('STOP', 0), ('NLT', 0), ('LBEAMABLE', 0), ('LTIE', 0),
    ('TACT', 0), ('EXTRA', 0), ('MINX', 0), ('LHAS', 0), ('LFLAG', 0), ('LPOS', 0)]))
cl.c(t, 0, z, 0)
cl.c(z, 0, sq, 0)
pcs = cl.obj('s $0-pageclear')
cl.c(t, 1, pcs, 0)
r2 = cl.obj('r $0-pageclear')
t2 = cl.obj('t b b b')
cl.c(r2, 0, t2, 0)
pm = cl.msg('clear')
cl.c(t2, 2, pm, 0)
cl.c(pm, 0, cl.obj('s pd-$0-page'), 0)
sy = cl.obj('symbol pd-$0-page')
cl.c(t2, 1, sy, 0)
tr = cl.obj('list prepend traverse')
cl.c(sy, 0, tr, 0)
trt = cl.obj('list trim')
cl.c(tr, 0, trt, 0)
po = cl.obj('pointer')
cl.c(trt, 0, po, 0)
cl.c(t2, 1, cl.obj('t b'), 0)
bb = cl.msg('bang')
cl.c(t2, 0, bb, 0)
cl.c(bb, 0, po, 0)
cl.c(po, 0, cl.obj('s $0-ptr'), 0)
acz = cl.msg('const 0')
cl.c(t2, 0, acz, 0)
cl.c(acz, 0, cl.obj('s qa$0'), 0)
lf = cl.msg('%d 0' % I['LFLAG'])
cl.c(t2, 0, lf, 0)
cl.c(lf, 0, sq, 0)


def seq(cv, src, kinds, x=None, y=None):
    """A trigger whose outlets, in firing order, have the given kinds."""
    t = cv.obj('t ' + ' '.join(reversed(kinds.split())), x, y)
    cv.c(src[0], src[1], t, 0)
    n = len(kinds.split())
    return [(t, n - 1 - k) for k in range(n)]


def send_list(cv, trig, exprs, dest):
    """Evaluate expressions into one list and send it to dest."""
    e = cv.obj('expr ' + ' ; '.join(exprs))
    cv.c(trig[0], trig[1], e, 0)
    pk = cv.obj('pack ' + ' '.join('f' for _ in exprs))
    for k in range(len(exprs)):
        cv.c(e, k, pk, k)
    cv.c(pk, 0, cv.obj(dest), 0)
    return e


def sub(name, k):
    k += 4
    _, cv = top.sub(name, *grid(k), w=1100, h=700)
    cv.maxy = 660
    cv.col_w = 300
    sq = cv.obj('s qs$0', 900, 660)
    return cv, sq


# pitch and written value of a note, and whether it needs an accidental
PR = 'max(0, min(127, floor(%s+0.5)))' % PITCH
PC = '(%s-12*floor(%s/12))' % (PR, PR)
STEP = 'floor((7*%s+3)/12)' % PC
ALT = '(%s-(2*%s-(%s>=3)))' % (PC, STEP, STEP)
# a head stands at most five ledger lines beyond the staff, inside its system
DIA = 'max(%s-18, min(%s+10, floor(%s/12)*7+%s))' % (TOP, TOP, PR, STEP)


def pitch_eval(cv, trig, sq):
    evaluate(cv, trig, [('D', DIA), ('ALT', ALT),
                        ('NEEDACC', '%s!=qa$0[%s]' % (ALT, DIA))], sq)


def value_of(rhy):
    return 'max(1, min(64, %s/pow(2, floor(log(max(1, %s))/log(2)+0.0001))))' % (rhy, S('DUR'))


def ledgers(cv, trig, xexpr):
    send_list(cv, trig, [xexpr, S('D')], 's $0-ledgers')


def accidental(cv, trig, xexpr, sq):
    draw(cv, trig, 'acc', [('x', xexpr), ('y', S('Y')), ('a', S('ALT')),
                           ('sh', '%s==1' % S('ALT')), ('fl', '%s==-1' % S('ALT')), ('na', '%s==0' % S('ALT'))],
         cond=S('NEEDACC'))
    send_list(cv, trig, [S('D'), S('ALT')], 's qa$0')


# ---- [pd note] ------------------------------------------------------------
nt, sq = sub('note', 0)
r = nt.obj('r $0-note')
o = seq(nt, (r, 0), 'b b f b b b b b b b b b b b b b b')
wb = nt.obj('expr !(%s==1 && %s && %s==%s && %s>=8 && %s)' % (
    S('BM'), S('LBEAMABLE'), S('LGID'), S('GID'), value_of(S('RHY')), S('LHAS')))
nt.c(o[1][0], o[1][1], wb, 0)
wbs = nt.obj('sel 1')
nt.c(wb, 0, wbs, 0)
nt.c(wbs, 0, nt.obj('s $0-flushflag'), 0)
o = o[:1] + o[2:]
nt.text('a note piece: its value and pitch, its place, then head, accidentals, ledger lines, stem, beam or flag, tie, dot, articulation', 20, 60, 40)
evaluate(nt, o[0], [('V', value_of(S('RHY'))),
                    ('DOT', '%s==3 || %s==6' % (S('DUR'), S('DUR')))], sq)
pitch_eval(nt, o[0], sq)
send_list(nt, o[1], ['$f1', 'if(%s, 13, 2)' % S('NEEDACC'), '1', '0', '0'], 's $0-place')
BEAMED = '(%s==1 && %s && %s==%s && %s>=8 && %s)' % (S('BM'), S('LBEAMABLE'), S('LGID'), S('GID'), S('V'), S('LHAS'))
evaluate(nt, o[2], [('BEAMED', BEAMED),
                    ('DIR', 'if(%s, %s, if(%s>=%s-4, -1, 1))' % (BEAMED, S('LDIR'), S('D'), TOP)),
                    ('Y', headY(S('D'))),
                    ('NB', 'if(%s>=8, floor(log(%s)/log(2)+0.0001)-2, 0)' % (S('V'), S('V')))], sq)
NAT = '(%s-%s*(28+5*max(0, %s-2)))' % (S('Y'), S('DIR'), S('NB'))
EYB = '(%s+max(-6, min(6, %s-%s)))' % (S('LEY'), NAT, S('LEY'))
evaluate(nt, o[3], [('SX', '%s+if(%s==1, 9, 1)' % (S('X'), S('DIR'))),
                    ('EY', 'if(%s, if(%s==1, min(%s, %s-20), max(%s, %s+20)), %s)' % (
                        S('BEAMED'), S('DIR'), EYB, S('Y'), EYB, S('Y'), NAT))], sq)
# a tie from the piece before, on the side away from its stem
TX = '%s+7' % S('LX')
TDX = 'max(6, %s+3-(%s))' % (S('X'), TX)
draw(nt, o[4], 'tie', [('x', TX), ('y', '%s+if(%s==1, 5, -5)' % (S('LY'), S('LDIR'))), ('dx', TDX),
                       ('h', 'if(%s==1, 6, -6)' % S('LDIR')), ('a', 'floor(%s/4)' % TDX), ('b', 'floor(3*%s/4)' % TDX)],
     cond='%s && %s' % (S('LTIE'), S('LHAS')))
ledgers(nt, o[5], S('X'))
accidental(nt, o[6], '%s-12' % S('X'), sq)
draw(nt, o[7], 'head', [('x', S('X')), ('y', S('Y')), ('n', S('NOBJ')),
                        ('f', '%s>=4' % S('V')), ('o', '%s<4' % S('V'))])
draw(nt, o[8], 'dot', [('x', '%s+14' % S('X')), ('y', '%s-if(fmod(%s-%s, 2)==0, 4, 0)' % (S('Y'), TOP, S('D')))],
     cond=S('DOT'))
draw(nt, o[9], 'stem', [('x', S('SX')), ('y', S('Y')), ('dy', '%s-%s' % (S('EY'), S('Y')))],
     cond='%s>=2' % S('V'))
# beams to the note before: full beams, then stubs of the extra ones
send_list(nt, o[10], ['0', 'min(%s, %s)' % (S('NB'), S('LBEAMS')), '0'], 's $0-beams')
nt.items[-1]  # noqa
send_list(nt, o[10], ['%s' % S('LBEAMS'), 'if(%s > %s, %s, 0)' % (S('NB'), S('LBEAMS'), S('NB')), '1'], 's $0-beams')
send_list(nt, o[10], ['max(%s, %s)' % (S('NB'), S('LLEFT')),
                      'if(%s > %s, %s, 0)' % (S('LBEAMS'), S('NB'), S('LBEAMS')), '2'], 's $0-beams')
AY = '%s+if(%s==1, 11, -11)' % (S('Y'), S('DIR'))
draw(nt, o[13], 'artic', [('x', '%s+5' % S('X')), ('y', AY), ('a', S('ARTIC'))] +
     [('s%d' % k, '%s==%d' % (S('ARTIC'), k)) for k in range(1, 5)],
     cond='%s>=1 && %s<=4' % (S('ARTIC'), S('ARTIC')))
send_list(nt, o[14], [S('X'), '%s+10' % S('X'), 'min(%s-5, %s)' % (S('Y'), S('EY')), S('BEAMED')], 's $0-tup')
evaluate(nt, o[15], [('LX', S('X')), ('LY', S('Y')), ('LDIR', S('DIR')), ('LEY', S('EY')),
                     ('LBEAMS', S('NB')), ('LLEFT', 'if(%s, min(%s, %s), 0)' % (S('BEAMED'), S('NB'), S('LBEAMS'))),
                     ('LTIE', S('TIE')), ('LBEAMABLE', '%s>=8' % S('V')), ('LGID', S('GID')),
                     ('LVAL', S('V')), ('LD', S('D')),
                     ('LFLAG', '!%s && %s>0' % (S('BEAMED'), S('NB'))), ('LNOBJ', S('NOBJ')),
                     ('LSX', S('SX')), ('LDOT', S('DOT')), ('LHAS', '1'),
                     ('MINX', '%s+12+6*%s' % (S('X'), S('DOT')))], sq)

# ---- [pd beams]: beams from the note before (mode 0), stubs (1 left of this, 2 right of that)
bm, sq = sub('beams', 1)
r = bm.obj('r $0-beams')
t = bm.obj('t b l')
bm.c(r, 0, t, 0)
unp = bm.obj('unpack f f f')
bm.c(t, 1, unp, 0)
write(bm, unp, 0, 'TMP', sq)
write(bm, unp, 1, 'TMP2', sq)
write(bm, unp, 2, 'TMP3', sq)
cnt = bm.obj('expr if(%s, max(0, min(4, %s-%s)), 0)' % (S('BEAMED'), S('TMP2'), S('TMP')))
kf = counted_loop(bm, (t, 0), cnt, 0)
tk = bm.obj('t f')
bm.c(kf, 0, tk, 0)
K = '(%s+$f1)' % S('TMP')
OFF = 'if(%s==1, 5*%s, -5*%s-3)' % (S('LDIR'), K, K)
e = bm.obj('expr ' + ' ; '.join([
    'if(%s==2, %s, if(%s==1, %s-7, %s))' % (S('TMP3'), S('LSX'), S('TMP3'), S('SX'), S('LSX')),
    'if(%s==1, %s, %s)+%s' % (S('TMP3'), S('EY'), S('LEY'), OFF),
    'if(%s==0, %s-%s, 7)' % (S('TMP3'), S('SX'), S('LSX')),
    'if(%s==0, %s-%s, 0)' % (S('TMP3'), S('EY'), S('LEY')),
    'if(%s==0, %s-%s, 0)+3' % (S('TMP3'), S('EY'), S('LEY'))]))
bm.c(tk, 0, e, 0)
append_from(bm, e, 'beam', 'x y dx dy dy3'.split())

# ---- [pd ledgers]: ledger lines above or below the staff ------------------
lg, sq = sub('ledgers', 2)
r = lg.obj('r $0-ledgers')
t = lg.obj('t b l')
lg.c(r, 0, t, 0)
unp = lg.obj('unpack f f')
lg.c(t, 1, unp, 0)
write(lg, unp, 0, 'TMP', sq)
write(lg, unp, 1, 'TMP2', sq)
# TMP3: +1 above, -1 below
cnt = lg.obj('expr if(%s>=%s+2, min(10, floor((%s-%s)/2)), if(%s<=%s-10, min(10, floor((%s-8-%s)/2)), 0)) ; %s>=%s+2' % (
    S('TMP2'), TOP, S('TMP2'), TOP, S('TMP2'), TOP, TOP, S('TMP2'), S('TMP2'), TOP))
write(lg, cnt, 1, 'TMP3', sq)
# the first ledger line is one space beyond the staff
kf = counted_loop(lg, (t, 0), cnt, 1)
e = lg.obj('expr %s ; if(%s, %s-8*$f1, %s+32+8*$f1)' % (S('TMP'), S('TMP3'), S('SYSY'), S('SYSY')))
lg.c(kf, 0, e, 0)
append_from(lg, e, 'ledger', ['x', 'y'])

# ---- [pd tuplets]: the tuplet number over a group, a bracket where no beam
tp, sq = sub('tuplets', 3)
r = tp.obj('r $0-tup')
t = tp.obj('t l b')
tp.c(r, 0, t, 0)
fc = tp.obj('expr %s && (%s<=0 || %s!=%s || %s!=%s)' % (S('TACT'), S('TUPLE'), S('TGID'), S('GID'), S('TNUM'), S('TUPLE')))
tp.c(t, 1, fc, 0)
fs = tp.obj('sel 1')
tp.c(fc, 0, fs, 0)
tp.c(fs, 0, tp.obj('s $0-tflush'), 0)
NEW = '(%s>0 && %s==0)' % (S('TUPLE'), S('TACT'))
evaluate(tp, (t, 0), [
    ('TX0', 'if(%s, $f1, %s)' % (NEW, S('TX0'))),
    ('TGID', 'if(%s, %s, %s)' % (NEW, S('GID'), S('TGID'))),
    ('TNUM', 'if(%s, %s, %s)' % (NEW, S('TUPLE'), S('TNUM'))),
    ('TBEAM', 'if(%s>0, if(%s==0, $f4, %s || $f4), %s)' % (S('TUPLE'), S('TACT'), S('TBEAM'), S('TBEAM'))),
    ('TTOP', 'if(%s>0, if(%s==0, min(%s-6, $f3), min(%s, $f3)), %s)' % (S('TUPLE'), S('TACT'), S('SYSY'), S('TTOP'), S('TTOP'))),
    ('TX1', 'if(%s>0, $f2, %s)' % (S('TUPLE'), S('TX1'))),
    ('TACT', 'if(%s>0, 1, %s)' % (S('TUPLE'), S('TACT')))], sq)
r2 = tp.obj('r $0-tflush')
o = seq(tp, (r2, 0), 'b b b')
draw(tp, o[0], 'tuplet', [('x', 'floor((%s+%s)/2)-3' % (S('TX0'), S('TX1'))), ('y', '%s-24' % S('TTOP')),
                          ('n', S('TNUM'))], cond=S('TACT'))
draw(tp, o[1], 'bracket', [('x', S('TX0')), ('y', '%s-9' % S('TTOP')), ('dx', '%s-%s' % (S('TX1'), S('TX0')))],
     cond='%s && !%s' % (S('TACT'), S('TBEAM')))
zm = tp.msg('%d 0' % I['TACT'])
tp.c(o[2][0], o[2][1], zm, 0)
tp.c(zm, 0, sq, 0)

# ---- [pd rest] ------------------------------------------------------------
rs_, sq = sub('rest', 4)
r = rs_.obj('r $0-rest')
o = seq(rs_, (r, 0), 'b b f b b b b')
rs_.c(o[0][0], o[0][1], rs_.obj('s $0-flushflag'), 0)
o = o[1:]
evaluate(rs_, o[0], [('V', value_of(S('RHYREST'))), ('DOT', '%s==3 || %s==6' % (S('DUR'), S('DUR')))], sq)
send_list(rs_, o[1], ['$f1', '2', '1', '0', '0'], 's $0-place')
draw(rs_, o[2], 'rest', [('x', S('X')), ('y', '%s+16' % S('SYSY')), ('n', S('NOBJ')), ('v', S('V'))] +
     [('r%d' % k, '%s==%d' % (S('V'), k)) for k in (1, 2, 4, 8, 16, 32, 64)])
draw(rs_, o[3], 'dot', [('x', '%s+13' % S('X')), ('y', '%s+12' % S('SYSY'))], cond=S('DOT'))
send_list(rs_, o[4], [S('X'), '%s+10' % S('X'), S('SYSY'), '0'], 's $0-tup')
evaluate(rs_, o[5], [('LBEAMABLE', '0'), ('LTIE', '0'), ('MINX', '%s+12+6*%s' % (S('X'), S('DOT')))], sq)

# ---- [pd bar] ---------------------------------------------------------------
br, sq = sub('bar', 5)
r = br.obj('r $0-bar')
o = seq(br, (r, 0), 'b b f b b b')
br.c(o[0][0], o[0][1], br.obj('s $0-flushflag'), 0)
o = o[1:]
br.c(o[0][0], o[0][1], br.obj('s $0-tflush'), 0)
send_list(br, o[1], ['$f1', '3', '1', '1', '0'], 's $0-place')
draw(br, o[2], 'bar', [('x', S('X')), ('y', S('SYSY'))])
am = br.msg('const 0')
br.c(o[3][0], o[3][1], am, 0)
br.c(am, 0, br.obj('s qa$0'), 0)
evaluate(br, o[4], [('LBEAMABLE', '0'), ('MINX', 'if(%s>=%d, %d, %s+8)' % (S('X'), RIGHT, W, S('X')))], sq)

# ---- [pd meter]: a time signature in drawn digits ---------------------------
mt, sq = sub('meter', 6)
r = mt.obj('r $0-meter')
o = seq(mt, (r, 0), 'f b b b b')
write(mt, o[0][0], o[0][1], 'TMP3', sq)
# a time signature needs room for itself and the note after it, or it
# opens the next system
send_list(mt, o[1], [S('LPOS'), '2', '1', '0', '50'], 's $0-place')
ND = lambda v: 'if(%s>=10, 2, 1)' % v
WD = '10*max(%s, %s)' % (ND(S('TMP3')), ND(S('DENOM')))
send_list(mt, o[2], [S('TMP3'), '%s+(%s-10*%s)/2' % (S('X'), WD, ND(S('TMP3'))), S('SYSY')], 's $0-num')
send_list(mt, o[3], [S('DENOM'), '%s+(%s-10*%s)/2' % (S('X'), WD, ND(S('DENOM'))), '%s+16' % S('SYSY')], 's $0-num')
evaluate(mt, o[4], [('MINX', '%s+%s+10' % (S('X'), WD))], sq)
# a number of one or two digits
r = mt.obj('r $0-num')
o = seq(mt, (r, 0), 'l b b')
evaluate(mt, o[0], [('NV', 'max(0, min(99, floor($f1)))'), ('NX', '$f2'), ('NY', '$f3')], sq)
DG = lambda v, x: [('x', x), ('y', S('NY')), ('d', v)] + [('z%d' % k, '%s==%d' % (v, k)) for k in range(10)]
draw(mt, o[1], 'digit', DG('floor(%s/10)' % S('NV'), S('NX')), cond='%s>=10' % S('NV'))
draw(mt, o[2], 'digit', DG('fmod(%s, 10)' % S('NV'), 'if(%s>=10, %s+10, %s)' % (S('NV'), S('NX'), S('NX'))))

# ---- [pd chord]: a chord note on the stem of the last note -----------------
ch, sq = sub('chord', 7)
r = ch.obj('r $0-chord')
g = ch.obj('expr %s' % S('LHAS'))
ch.c(r, 0, g, 0)
gs = ch.obj('sel 1')
ch.c(g, 0, gs, 0)
o = seq(ch, (gs, 0), 'b b b b b b b')
pitch_eval(ch, o[0], sq)
evaluate(ch, o[1], [('Y', headY(S('D'))),
                    ('TMP', '%s+if(abs(%s-%s)==1, if(%s==1, 9, -9), 0)' % (S('LX'), S('D'), S('LD'), S('LDIR')))], sq)
ledgers(ch, o[2], S('TMP'))
accidental(ch, o[3], 'min(%s, %s)-12' % (S('TMP'), S('LX')), sq)
draw(ch, o[4], 'head', [('x', S('TMP')), ('y', S('Y')), ('n', S('NOBJ')),
                        ('f', '%s>=4' % S('LVAL')), ('o', '%s<4' % S('LVAL'))])
draw(ch, o[5], 'dot', [('x', 'max(%s, %s)+14' % (S('TMP'), S('LX'))),
                       ('y', '%s-if(fmod(%s-%s, 2)==0, 4, 0)' % (S('Y'), TOP, S('D')))], cond=S('LDOT'))
draw(ch, o[6], 'stem', [('x', S('LSX')), ('y', S('Y')), ('dy', '%s-%s' % (S('LY'), S('Y')))],
     cond='%s>=2' % S('LVAL'))

# ---- [pd tempo]: a note value and "= 96" above the staff -------------------
te, sq = sub('tempo', 8)
r = te.obj('r $0-tempo')
o = seq(te, (r, 0), 'l b b')
unp = te.obj('unpack f f f')
te.c(o[0][0], o[0][1], unp, 0)
write(te, unp, 1, 'TMP2', sq)
write(te, unp, 2, 'TMP3', sq)
send_list(te, o[1], [S('LPOS'), '0', '0', '0', '0'], 's $0-place')
TV = 'max(1, min(64, %s))' % S('TMP3')
draw(te, o[2], 'tempo', [('x', S('X')), ('y', '%s-22' % S('SYSY')), ('v', TV), ('bpm', S('TMP2')),
                         ('f', '%s>=4' % TV), ('o', '%s<4' % TV), ('st', '%s>=2' % TV), ('fl', '%s>=8' % TV)])

# ---- [pd dyn]: dynamics letters and hairpins below the staff ---------------
dy, sq = sub('dyn', 9)
r = dy.obj('r $0-dyn')
t = dy.obj('t l l')
dy.c(r, 0, t, 0)
ln = dy.obj('list length')
dy.c(t, 1, ln, 0)
pre = dy.obj('list prepend')
dy.c(ln, 0, pre, 1)
dy.c(t, 0, pre, 0)
r2 = dy.obj('route 2 5')
dy.c(pre, 0, r2, 0)
# terraced: pos level
o = seq(dy, (r2, 0), 'l b')
unp = dy.obj('unpack f f')
dy.c(o[0][0], o[0][1], unp, 0)
write(dy, unp, 0, 'TMP', sq)
write(dy, unp, 1, 'TMP2', sq)
o2 = seq(dy, o[1], 'b b')
send_list(dy, o2[0], [S('TMP'), '0', '0', '0', '0'], 's $0-place')
send_list(dy, o2[1], [S('X'), '%s+48' % S('SYSY'), S('TMP2')], 's $0-dyntext')
# hairpin: pos first len last rising
o = seq(dy, (r2, 1), 'l b b b b', 320, 300)
unp = dy.obj('unpack f f f f f', 320, 360)
dy.c(o[0][0], o[0][1], unp, 0)
for k, slot in enumerate(['TMP', 'TMP2', 'CNT', 'TMP3', 'CD']):
    write(dy, unp, k, slot, sq)
send_list(dy, o[1], [S('TMP'), '0', '0', '0', '0'], 's $0-place')
IDX = lambda lv: 'if(floor(%s+0.5)<=8, max(1, floor(%s+0.5))-1, min(7, floor(%s/16)))' % (lv, lv, lv)
NCH = lambda lv: 'if(%s==0 || %s==7, 3, if(%s==2 || %s==5, 1, 2))' % ((IDX(lv),) * 4)
XS = '(%s+7*%s+6)' % (S('X'), NCH(S('TMP2')))
DXH = 'max(16, min(%s+%s*%s, %d)-%s)' % (S('X'), S('CNT'), S('SCALE'), RIGHT, XS)
send_list(dy, o[2], [S('X'), '%s+48' % S('SYSY'), S('TMP2')], 's $0-dyntext')
draw(dy, o[3], 'hairpin', [('x', XS), ('y', '%s+54' % S('SYSY')), ('dx', DXH), ('h', '5'), ('nh', '-5'),
                           ('cr', S('CD')), ('dc', '!%s' % S('CD'))])
send_list(dy, o[4], ['%s+%s+4' % (XS, DXH), '%s+48' % S('SYSY'), S('TMP3')], 's $0-dyntext')
# a dynamics letter: levels 1 to 8 are ppp to fff, larger ones MIDI velocities
r3 = dy.obj('r $0-dyntext', 620, 20)
t3 = dy.obj('t l l', 620, 50)
dy.c(r3, 0, t3, 0)
ix = dy.obj('expr ' + IDX('$f3'), 700, 80)
dy.c(t3, 1, ix, 0)
nm = dy.msg('list ppp pp p mp mf f ff fff', 700, 140)
spl = dy.obj('list split', 700, 170)
dy.c(ix, 0, spl, 1)
bng = dy.obj('t b', 700, 110)
dy.c(ix, 0, bng, 0)
dy.c(bng, 0, nm, 0)
dy.c(nm, 0, spl, 0)
spl2 = dy.obj('list split 1', 700, 200)
dy.c(spl, 1, spl2, 0)
sym = dy.obj('symbol', 700, 230)
dy.c(spl2, 0, sym, 1)
pk = dy.obj('pack f f f', 620, 260)
unp3 = dy.obj('unpack f f f', 620, 80)
dy.c(t3, 0, unp3, 0)
for k in range(3):
    dy.c(unp3, k, pk, k)
ap = dy.obj('append $0-dynamic x y level', 620, 290)
dy.c(pk, 0, ap, 0)
dy.c(dy.obj('r $0-ptr', 800, 260), 0, ap, 3)
dy.c(ap, 0, dy.obj('s $0-ptr', 800, 320), 0)
tp2 = dy.obj('t b p', 620, 320)
dy.c(ap, 0, tp2, 0)
st = dy.obj('set -symbol $0-dynamic s', 620, 380)
dy.c(tp2, 1, st, 1)
dy.c(tp2, 0, sym, 0)
dy.c(sym, 0, st, 0)

# ---- [pd flags]: a flag is drawn once its note is known to stand alone ---
# (the next object does not hang on its beam, its group ends, or revise
# names it); a drawn scalar is never changed afterwards
rv, sq = sub('flags', 10)
r = rv.obj('r $0-flushflag')
o = seq(rv, (r, 0), 'b b')
draw(rv, o[0], 'flag', [('x', S('LSX')), ('y', S('LEY')), ('n', S('LBEAMS')), ('dir', S('LDIR'))] +
     [('u%d' % k, '%s==1 && %s>=%d' % (S('LDIR'), S('LBEAMS'), k)) for k in range(1, 5)] +
     [('d%d' % k, '%s==-1 && %s>=%d' % (S('LDIR'), S('LBEAMS'), k)) for k in range(1, 5)],
     cond='%s && %s && %s>0' % (S('LHAS'), S('LFLAG'), S('LBEAMS')))
fm = rv.msg('%d 0' % I['LFLAG'])
rv.c(o[1][0], o[1][1], fm, 0)
rv.c(fm, 0, sq, 0)
r = rv.obj('r $0-revise')
c = rv.obj('expr $f1==%s' % S('LNOBJ'))
rv.c(r, 0, c, 0)
cs = rv.obj('sel 1')
rv.c(c, 0, cs, 0)
rv.c(cs, 0, rv.obj('s $0-flushflag'), 0)

# ---- [pd group]: a new beam group closes a tuplet ---------------------------
gp, sq = sub('group', 11)
r = gp.obj('r $0-group')
o = seq(gp, (r, 0), 'f f')
c = gp.obj('expr $f1!=%s && %s' % (S('GID'), S('TACT')))
gp.c(o[0][0], o[0][1], c, 0)
cs = gp.obj('sel 1')
gp.c(c, 0, cs, 0)
gp.c(cs, 0, gp.obj('s $0-tflush'), 0)
gc = gp.obj('expr $f1!=%s' % S('GID'))
gp.c(o[0][0], o[0][1], gc, 0)
gcs = gp.obj('sel 1')
gp.c(gc, 0, gcs, 0)
gp.c(gcs, 0, gp.obj('s $0-flushflag'), 0)
write(gp, o[1][0], o[1][1], 'GID', sq)

# ---- [pd clef] and [pd scale] -----------------------------------------------
cf, sq = sub('clef', 12)
r = cf.obj('r $0-clef')
rt2 = cf.obj('route bass treble')
cf.c(r, 0, rt2, 0)
m1 = cf.msg('%d 1' % I['CLEF'])
m0 = cf.msg('%d 0' % I['CLEF'])
cf.c(rt2, 0, m1, 0)
cf.c(rt2, 1, m0, 0)
cf.c(m1, 0, sq, 0)
cf.c(m0, 0, sq, 0)
tb = cf.obj('t b')
cf.c(m1, 0, tb, 0)
cf.c(m0, 0, tb, 0)
o = seq(cf, (tb, 0), 'b b')
draw(cf, o[0], 'clef', [('x', S('MINX')), ('y', S('SYSY')), ('c', S('CLEF')),
                        ('tr', '%s==0' % S('CLEF')), ('bs', '%s==1' % S('CLEF'))], cond=S('SYSSET'))
evaluate(cf, o[1], [('MINX', 'if(%s, %s+28, %s)' % (S('SYSSET'), S('MINX'), S('MINX')))], sq)
sc, sq = sub('scale', 13)
r = sc.obj('r $0-scale')
# a new scale keeps the place reached: the shift takes up the difference
evaluate(sc, (r, 0), [('SCALE', 'max(1, min(1000, $f1))'),
                      ('EXTRA', '%s+(%s-%s)*(%s-max(1, min(1000, $f1)))' % (S('EXTRA'), S('LPOS'), S('SYSOFF'), S('SCALE')))], sq)

# ---- [pd dump]: every drawn element, kind and fields, on the right outlet --
dp, sq = sub('dump', 14)
r = dp.obj('r $0-dump')
t = dp.obj('t b b')
dp.c(r, 0, t, 0)
sy = dp.obj('symbol pd-$0-page')
dp.c(t, 1, sy, 0)
tr = dp.obj('list prepend traverse')
dp.c(sy, 0, tr, 0)
trt = dp.obj('list trim')
dp.c(tr, 0, trt, 0)
kinds = list(dumpfields)
po = dp.obj('pointer ' + ' '.join('$0-' + k for k in kinds), 20, 300)
dp.c(trt, 0, po, 0)
u = dp.obj('until', 20, 240)
dp.c(t, 0, u, 0)
nx = dp.msg('next', 20, 270)
dp.c(u, 0, nx, 0)
dp.c(nx, 0, po, 0)
dp.c(po, len(kinds) + 1, u, 1)
dout = dp.obj('s $0-dumpout', 600, 660)
for k, kind in enumerate(kinds):
    f = dumpfields[kind].split()
    gx, gy = 20 + 160 * (k % 6), 340 + 100 * (k // 6)
    gt = dp.obj('get $0-%s %s' % (kind, ' '.join(f)), gx, gy)
    dp.c(po, k, gt, 0)
    pk = dp.obj('pack ' + ' '.join('s' if (kind == 'dynamic' and n == 's') else 'f' for n in f), gx, gy + 25)
    for j in range(len(f)):
        dp.c(gt, j, pk, j)
    lp = dp.obj('list prepend %s' % kind, gx, gy + 50)
    dp.c(pk, 0, lp, 0)
    ltr = dp.obj('list trim', gx, gy + 75)
    dp.c(lp, 0, ltr, 0)
    dp.c(ltr, 0, dout, 0)

# ---- [pd engraved]: the view's messages for the engraved score kept inside
# (made in [pd counter] with the counter's arguments). clear only cleans the
# page: the counter counts on, so the kept score goes on too; reset starts
# both again.
_, en = top.sub('engraved', *grid(19), w=780, h=420)
en.text('The engraved score is made in [pd counter] with the counter. write FILE names the file from the folder of the patch that holds this view, as Pd names files: the name is made whole here, where that patch is known.', 20, 10, 90)
se = en.obj('s qs$0-eng', 20, 370)
# clef: the same word the view takes
r = en.obj('r $0-clef', 20, 60)
lp = en.obj('list prepend clef', 20, 90)
en.chain(r, lp, en.obj('list trim', 20, 120), se)
# key: the number of sharps or flats
r = en.obj('r $0-key', 170, 60)
lp = en.obj('list prepend key', 170, 90)
en.chain(r, lp, en.obj('list trim', 170, 120), se)
# reset: forget the kept score
r = en.obj('r $0-reset', 320, 60)
en.chain(r, en.msg('reset', 320, 90), se)
# write FILE: the file named from the holding patch's folder, given as the
# folder after the name; "write FILE FOLDER" (from a patch that holds this
# view inside an abstraction) goes on as it is, and so does a write without
# a name, for the engraved score to refuse
r = en.obj('r $0-write', 440, 60)
holder_folder_write(lambda x, y, t: en.obj(t, x, y), lambda x, y, t: en.msg(t, x, y), en.c, 440, 90, r, se)

top.save(os.path.join(os.path.dirname(__file__), '..', 'abstractions', 'quirnel_score.pd'))
