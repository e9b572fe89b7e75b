#!/usr/bin/env python3
"""Writes abstractions/quirnel_score.pd, the live score view.

The view is a thin patch of vanilla Pd: [quirnel_engrave] keeps the score,
lays it out on pages and sends the drawn elements ("head 60 96 1 1 0"), and
the patch appends each as a scalar of its template to the page
[pd $0-page], whose coordinates scale the units (8 to a staff space) to the
view's pixels. Run `python3 scripts/score_patch.py` after changing this
file and commit both.

How the view works:
- [quirnel_counter] and [quirnel_engrave] are created inside at load time
  with the abstraction's own creation arguments (so a missing argument
  stays missing); a leading bass or treble is the clef.
- Every value the counter sends is tagged with its outlet name and goes out
  of the left outlet, in send order; [quirnel_engrave] reads the same
  stream.
- "clear" reaches the page, every element after it is appended after the
  one before (a pointer that follows the last).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from pdpatch import Canvas  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(__file__), 'patchgen'))
from pdgen import holder_folder_write  # noqa: E402

SPACE = 8            # units between staff lines, as the engraved score counts them
W, H = 760, 600      # the view at creation, pixels (the engraved score's own default)
OUTS = ('off rhy dur grp gcount tie bm rest rhyrest bar slave numer denom tail tuple bpm g_obj n_obj '
        'debugger groupid artic dyn revise').split()
# the view's own messages, for the engraved score; the rest go to the counter
OWN = 'clear clef scale key write page end size staff'.split()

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
    'final': ('float x float y', ['drawpolygon 0 1 -6 0 -6 32', 'filledpolygon 0 0 0 -3 0 0 0 0 32 -3 32']),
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
    'bracket': ('float x float y float dx float h', ['drawpolygon 0 1 0 h 0 0 dx 0 dx h']),
    'tempo': ('float x float y float v float bpm float f float o float st float fl',
              ['filledpolygon -v f 0 0 1 ' + HEAD, 'drawpolygon -v o 0 2 ' + HEAD + ' 0 2',
               'drawpolygon -v st 0 1 9 -1 9 -22', 'drawpolygon -v fl 0 2 9 -22 14 -16 16 -10',
               'drawnumber bpm 20 -8 0 =']),
    'dynamic': ('float x float y float level symbol s', ['drawtext s 0 0 0']),
    'label': ('float x float y symbol s', ['drawtext s 0 0 0']),
    'hairpin': ('float x float y float dx float h float nh float cr float dc',
                ['drawpolygon -v cr 0 1 dx nh 0 0 dx h', 'drawpolygon -v dc 0 1 0 nh dx 0 0 h']),
    'artic': ('float x float y float a float s1 float s2 float s3 float s4',
              ['filledpolygon -v s1 0 0 0 -1 -2 1 -2 2 -1 2 1 1 2 -1 2 -2 1 -2 -1',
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
    'dynamic': 'x y level s', 'hairpin': 'x y dx cr', 'artic': 'x y a', 'final': 'x y', 'label': 'x y s',
}


top = Canvas(wx=60, wy=40, w=1000, h=980, font=12, coords='0 -1 1 1 %d %d 2 0 0' % (W, H))
top.maxy = 2000
page_i, page = top.sub('$0-page', 0, 0, wx=80, wy=80, w=W + 40, h=H + 40,
                       coords='0 0 %d %d %d %d 2 0 0' % (W, H, W, H))
Y = H + 20
inl = top.obj('inlet', 20, Y)
inr = top.obj('inlet', 560, Y)
outl = top.obj('outlet', 680, Y + 90)
outr = top.obj('outlet', 860, Y + 90)
top.text('Left inlet: the counter\'s messages, and the view\'s own (clear, clef, scale, key, write, page, end, size, staff, dump, reset). Right inlet: the pitch of the notes that follow. Left outlet: the counter\'s values, named. Right outlet: the drawn elements on dump. [quirnel_engrave] in [pd counter] keeps and lays out the score, [pd draw] appends what it draws to the page [pd $0-page].', 20, Y + 200, 90)
top.obj('namecanvas $0-view', 300, Y + 150)

# templates, one subpatch each, gathered in [pd templates]
_, tpl = top.sub('templates', 780, 10, wx=100, wy=100, w=900, h=640)
tpl.col_w = 300
def appender(t, name, fields):
    """The template's elements, from [pd draw] by $0-el-NAME, appended after
    the last scalar drawn ($0-ptr follows it)."""
    pairs = fields.split()
    floats = [pairs[j + 1] for j in range(0, len(pairs), 2) if pairs[j] == 'float']
    symbols = [pairs[j + 1] for j in range(0, len(pairs), 2) if pairs[j] == 'symbol']
    t.text('[pd draw] sends this kind here, to be appended after the last scalar drawn.', 440, 10, 50)
    r = t.obj('r $0-el-' + name, 440, 60)
    if not symbols:
        ap = t.obj('append $0-%s %s' % (name, ' '.join(floats)), 440, 120)
        t.c(r, 0, ap, 0)
        t.c(t.obj('r $0-ptr', 560, 70), 0, ap, len(floats))
        t.c(ap, 0, t.obj('s $0-ptr', 440, 150), 0)
        return
    # [append] sets number fields only: the text after it, by [set]
    tk = t.obj('t a a', 440, 90)
    t.c(r, 0, tk, 0)
    sp = t.obj('list split %d' % len(floats), 600, 120)
    t.c(tk, 1, sp, 0)
    ap = t.obj('append $0-%s %s' % (name, ' '.join(floats)), 600, 180)
    t.c(sp, 0, ap, 0)
    t.c(t.obj('r $0-ptr', 760, 130), 0, ap, len(floats))
    t.c(ap, 0, t.obj('s $0-ptr', 760, 220), 0)
    sp2 = t.obj('list split %d' % len(floats), 440, 120)
    t.c(tk, 0, sp2, 0)
    ls = t.obj('list prepend symbol', 440, 210)
    t.c(sp2, 1, ls, 0)
    lt = t.obj('list trim', 440, 240)
    t.c(ls, 0, lt, 0)
    st = t.obj('set -symbol $0-%s %s' % (name, symbols[0]), 440, 270)
    t.c(lt, 0, st, 0)
    t.c(ap, 0, st, 1)


for name, (fields, draws) in templates.items():
    _, t = tpl.sub('$0-' + name, w=900, h=420)
    # one box under the other, as tall as its text wraps (60 characters a line)
    y = 20
    for text in ['struct $0-%s %s' % (name, fields)] + draws:
        t.obj(text, 20, y)
        y += 18 * ((len(text) + 59) // 60) + 12
    appender(t, name, fields)

# ---- left inlet: the view's own messages to the engraved score, the rest to the counter
rt = top.obj('route dump reset', 20, Y + 30)
top.c(inl, 0, rt, 0)
top.c(rt, 0, top.obj('s $0-dump', 20, Y + 60), 0)
# reset: the counter first, then the engraved score
rst_t = top.obj('t b b', 120, Y + 60)
top.c(rt, 1, rst_t, 0)
reset_counter = top.msg('reset', 120, Y + 90)
top.c(rst_t, 1, reset_counter, 0)
top.c(reset_counter, 0, top.obj('s qs$0-cin', 120, Y + 120), 0)
reset_engraved = top.msg('reset', 210, Y + 90)
top.c(rst_t, 0, reset_engraved, 0)
top.c(reset_engraved, 0, top.obj('s qs$0-eng', 210, Y + 120), 0)
# the rest: [pd messages] sends each on whole to the one it is for
mi, ms = top.sub('messages', 300, Y + 60, w=720, h=680)
ms.text('The view\'s own messages go on whole to the engraved score (write by [pd engraved], which names its folder), every other one to the counter.', 20, 10, 90)
prev = ms.obj('inlet', 20, 60)
for k, name in enumerate(OWN):
    # five to a column, each with its name put back before it goes on
    x, y = 20 + 360 * (k // 5), 90 + 100 * (k % 5)
    rk = ms.obj('route ' + name, x, y)
    if k == 5:   # the second column goes on from the first by name
        ms.c(prev, 1, ms.obj('s $0-more', 20, 590), 0)
        prev = ms.obj('r $0-more', x, 60)
    ms.c(prev, 0 if k == 0 or k == 5 else 1, rk, 0)
    prev = rk
    if name == 'write':
        ms.c(rk, 0, ms.obj('s $0-write', x + 140, y + 24), 0)
        continue
    lp = ms.obj('list prepend ' + name, x + 140, y + 24)
    ms.c(rk, 0, lp, 0)
    lt = ms.obj('list trim', x + 140, y + 50)
    ms.c(lp, 0, lt, 0)
    ms.c(lt, 0, ms.obj('s qs$0-eng', x + 140, y + 76), 0)
ms.c(prev, 1, ms.obj('s qs$0-cin', 380, 90 + 100 * (len(OWN) - 5)), 0)
top.c(rt, 2, mi, 0)
# right inlet: the pitch of the notes that follow
top.c(inr, 0, top.obj('s qs$0-epitch', 560, Y + 30), 0)
# the stream: kept and drawn by the engraved score, then passed on
rs = top.obj('r qs$0-cout', 680, Y + 30)
tt = top.obj('t a a', 680, Y + 60)
top.c(rs, 0, tt, 0)
top.c(tt, 0, outl, 0)
top.c(tt, 1, top.obj('s qs$0-eng', 760, Y + 90), 0)
rdo = top.obj('r $0-dumpout', 860, Y + 30)
top.c(rdo, 0, outr, 0)

# ---- [pd counter]: the engraved score, and the counter made at load
ci, ctr = top.sub('counter', 20, Y + 150, w=960, h=1060)
ctr.text('The engraved score reads the arguments of the abstraction (a leading clef, the counter\'s numbers, the flags -size W H, -staff N and -scale N) and sends back the numbers for the counter, which is made here with them, so that a missing argument stays missing for it (a written $3 would be 0). The counter\'s outlets are tagged by name and leave as one stream, in send order.', 20, 10, 100)
c_lb = ctr.obj('loadbang', 20, 100)
c_m = ctr.msg('args', 20, 130)
c_args = ctr.obj('pdcontrol', 20, 160)
ctr.chain(c_lb, c_m, c_args)
c_pa = ctr.obj('list prepend args', 20, 190)
c_ta = ctr.obj('list trim', 20, 220)
ctr.chain(c_args, c_pa, c_ta)
eng = ctr.obj('quirnel_engrave', 20, 270)
ctr.c(c_ta, 0, eng, 0)
ctr.c(ctr.obj('r qs$0-eng', 180, 230), 0, eng, 0)
ctr.c(ctr.obj('r qs$0-epitch', 300, 230), 0, eng, 1)
c_rc = ctr.obj('route counter', 20, 310)
ctr.c(eng, 1, c_rc, 0)
ctr.c(c_rc, 1, ctr.obj('s qs$0-draw', 180, 340), 0)
# building the holder, right to left: clear it, its receive, the counter,
# the tags, its send, then the connections; each chain has its own send
c_b = ctr.obj('t b b b l b b', 20, 380)
ctr.c(c_rc, 0, c_b, 0)
hold_send = lambda x, y: ctr.obj('s pd-$0-holder', x, y)
c_clear = ctr.msg('clear', 860, 420)
ctr.c(c_b, 5, c_clear, 0)
ctr.c(c_clear, 0, hold_send(860, 450), 0)
c_f1 = ctr.obj('f $0', 700, 420)
ctr.c(c_b, 4, c_f1, 0)
ctr.chain(c_f1, ctr.obj('makefilename qs%d-cin', 700, 450), ctr.obj('list prepend obj 10 10 r', 700, 480),
          ctr.obj('list trim', 700, 510), hold_send(700, 540))
c_pc = ctr.obj('list prepend obj 10 40 quirnel_counter', 420, 420)
ctr.c(c_b, 3, c_pc, 0)
ctr.chain(c_pc, ctr.obj('list trim', 420, 450), hold_send(420, 480))
build = ['obj %d %d list prepend %s' % (10 + 110 * (k % 8), 80 + 30 * (k // 8), n) for k, n in enumerate(OUTS)]
build += ['obj 10 190 list trim']
c_bm = ctr.msg(' , '.join(build), 200, 600, width=90)
ctr.c(c_b, 2, c_bm, 0)
ctr.c(c_bm, 0, hold_send(200, 790), 0)
c_f2 = ctr.obj('f $0', 200, 420)
ctr.c(c_b, 1, c_f2, 0)
ctr.chain(c_f2, ctr.obj('makefilename qs%d-cout', 200, 450), ctr.obj('list prepend obj 10 220 s', 200, 480),
          ctr.obj('list trim', 200, 510), hold_send(200, 540))
conns = ['connect 0 0 1 0'] + ['connect 1 %d %d 0' % (k, 2 + k) for k in range(len(OUTS))]
conns += ['connect %d 0 25 0' % (2 + k) for k in range(len(OUTS))] + ['connect 25 0 26 0']
c_cm = ctr.msg(' , '.join(conns), 20, 830, width=110)
ctr.c(c_b, 0, c_cm, 0)
ctr.c(c_cm, 0, hold_send(20, 990), 0)
_, hold = ctr.sub('$0-holder', 700, 160, w=900, h=340)

# ---- [pd draw]: every element the engraved score draws, to its template
_, dr = top.sub('draw', 780, 40, w=1040, h=1080)
dr.text('Each element [quirnel_engrave] draws goes to its template\'s subpatch in [pd templates], which appends it after the last one drawn. clear empties the page and starts the pointer again. size sets the view and the page: the page\'s coordinates scale units to pixels.', 20, 10, 110)
kinds = list(templates)
# elements first: they come most often; clear and size last
prev = dr.obj('r qs$0-draw', 20, 70)
for k, name in enumerate(kinds + ['clear', 'size']):
    y = 100 + 36 * k
    rk = dr.obj('route ' + name, 20, y)
    dr.c(prev, 0 if k == 0 else 1, rk, 0)
    prev = rk
    if name == 'clear':
        clear_at, clear_y = rk, y
    elif name == 'size':
        size_at, size_y = rk, y
    else:
        dr.c(rk, 0, dr.obj('s $0-el-' + name, 160, y + 28), 0)
# clear: an empty page, the pointer at its head
y = clear_y + 24
t2 = dr.obj('t b b b', 640, y)
dr.c(clear_at, 0, t2, 0)
pm = dr.msg('clear', 900, y + 30)
dr.c(t2, 2, pm, 0)
dr.c(pm, 0, dr.obj('s pd-$0-page', 900, y + 60), 0)
sy = dr.obj('symbol pd-$0-page', 740, y + 30)
dr.c(t2, 1, sy, 0)
tr = dr.obj('list prepend traverse', 740, y + 60)
dr.c(sy, 0, tr, 0)
trt = dr.obj('list trim', 740, y + 90)
dr.c(tr, 0, trt, 0)
bb = dr.msg('bang', 640, y + 90)
dr.c(t2, 0, bb, 0)
po = dr.obj('pointer', 740, y + 120)
dr.c(trt, 0, po, 0)
dr.c(bb, 0, po, 0)
dr.c(po, 0, dr.obj('s $0-ptr', 740, y + 150), 0)
# size W H U V: the view's box and the page's units
m1 = dr.msg('coords 0 -1 1 1 $1 $2 2 0 0', 160, size_y + 32)
dr.c(size_at, 0, m1, 0)
dr.c(m1, 0, dr.obj('s $0-view', 160, size_y + 62), 0)
m2 = dr.msg('coords 0 0 $3 $4 $1 $2 2 0 0', 400, size_y + 32)
dr.c(size_at, 0, m2, 0)
dr.c(m2, 0, dr.obj('s pd-$0-page', 400, size_y + 62), 0)

# ---- [pd dump]: every drawn element, kind and fields, on the right outlet --
_, dp = top.sub('dump', 780, 70, w=1100, h=700)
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
    pk = dp.obj('pack ' + ' '.join('s' if n == 's' else 'f' for n in f), gx, gy + 25)
    for j in range(len(f)):
        dp.c(gt, j, pk, j)
    lp = dp.obj('list prepend %s' % kind, gx, gy + 50)
    dp.c(pk, 0, lp, 0)
    ltr = dp.obj('list trim', gx, gy + 75)
    dp.c(lp, 0, ltr, 0)
    dp.c(ltr, 0, dout, 0)

# ---- [pd engraved]: write FILE, named from the folder of the patch that
# holds this view, given as the folder after the name; "write FILE FOLDER"
# (from a patch that holds this view inside an abstraction) goes on as it
# is, and so does a write without a name, for the engraved score to refuse
_, en = top.sub('engraved', 780, 130, w=560, h=460)
en.text('write FILE names the file from the folder of the patch that holds this view, as Pd names files: the name is made whole here, where that patch is known, and goes on to the engraved score in [pd counter].', 20, 10, 70)
se = en.obj('s qs$0-eng', 20, 400)
r = en.obj('r $0-write', 20, 80)
holder_folder_write(lambda x, y, t: en.obj(t, x, y), lambda x, y, t: en.msg(t, x, y), en.c, 20, 110, r, se)


top.save(os.path.join(os.path.dirname(__file__), '..', 'abstractions', 'quirnel_score.pd'))
