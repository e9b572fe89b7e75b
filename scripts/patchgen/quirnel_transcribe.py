#!/usr/bin/python3
"""Writes abstractions/quirnel_transcribe.pd. The abstraction is a small
program of [expr] boxes over one state table; writing it from here keeps
its slots named, its boxes laid out and its wiring checked by eye in one
place. Run: scripts/patchgen/quirnel_transcribe.py (writes the patch)."""
import os, re, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdgen import Canvas  # noqa: E402

SLOTS = """BPM WTIME NUMER DENOM BARLEN STEP64 CHORDWIN RESTMIN PENDING PEND_ON PEND_END HELD
REF_ON POS TRIPEND STATE BC_SYN BC_LASTLEN LINES BC_BAR NCH PLIMIT DLIMIT LDIV
T_NEXT NOW IVAL GAP T1 D1 N1 T2 D2 N2 LEN OPENTRIP UNIT REST64 NOTE64 INTRIP TRIPC
BC_LEFT BC_P BC_V BCPLACE BC_FIRST RATIO NEWBPM IN_P IN_V IN_T IN_E IN_LIVE RQ T3 D3 N3 COARSE TDIV TDIVC IRAW GL RPOS RLEFT RCHUNK KREST QIN SLEN DEFER DI1 DI2 DSLEN DNCH DV DOLD BNCH BV BTN DTRIP BNB""".split()
S = {n: i for i, n in enumerate(SLOTS)}
NSLOT = 96
assert len(SLOTS) <= NSLOT


def E(s):
    """expr text with {NAME} slots: st$0[i]"""
    return re.sub(r"\{(\w+)\}", lambda m: f"st$0[{S[m.group(1)]}]", s)


def X(cv, x, y, s, rev=True):
    """an [expr] whose statements run in the order written: Pd's expr runs
    them right to left, so they are written reversed; outlet 0 is the last"""
    parts = [p.strip() for p in s.split(";")]
    if rev:
        parts = parts[::-1]
    return cv.obj(x, y, "expr " + E("; ".join(parts)))


# ---------------------------------------------------------------- input
def input_sub():
    cv = Canvas("input", 60, 60, 980, 660)
    cv.text(20, 10, "a performed note: 'pitch velocity' as it happens (velocity 0 ends it), or 'pitch velocity onset-ms length-ms' from a sequencer", 110)
    r = cv.obj(20, 50, "r $0-notes")
    t = cv.obj(20, 80, "t a a")
    ln = cv.obj(120, 110, "list length")
    lp = cv.obj(20, 140, "list prepend")
    ro = cv.obj(20, 170, "route 2 4")
    cv.chain(r, t); cv.c(t, 1, ln); cv.c(ln, 0, lp, 1); cv.c(t, 0, lp); cv.c(lp, 0, ro)
    # live: pitch velocity, time from our own clock
    tl = cv.obj(20, 210, "t l b")
    cv.c(ro, 0, tl)
    nowb = cv.obj(100, 270, "s $0-tick")
    cv.c(tl, 1, nowb)
    lv = X(cv, 20, 300, "{IN_P}=min(max(int($f1), 0), 127); {IN_V}=$f2; {IN_T}={NOW}; {IN_E}=-1e+30; {IN_LIVE}=1; $f2 > 0")
    cv.c(tl, 0, lv)
    sel = cv.obj(20, 340, "sel 1 0")
    cv.c(lv, 0, sel)
    on = cv.obj(20, 380, "s $0-onset")
    rel = cv.obj(100, 380, "s $0-release")
    cv.c(sel, 0, on); cv.c(sel, 1, rel)
    # sequencer: pitch velocity onset length
    sq = X(cv, 380, 210, "{IN_P}=min(max(int($f1), 0), 127); {IN_V}=$f2; {IN_T}=$f3; {IN_E}=$f3+max($f4, 0); {IN_LIVE}=0; $f2 > 0")
    cv.c(ro, 1, sq)
    ss = cv.obj(380, 340, "sel 1")
    cv.c(sq, 0, ss); cv.c(ss, 0, on)
    # the clock: logical time since load or reset
    cv.text(560, 420, "our clock: logical ms since load or reset", 30)
    rt = cv.obj(560, 470, "r $0-tick")
    tm = cv.obj(560, 530, "timer")
    rz = cv.obj(680, 470, "r $0-clockzero")
    tw = X(cv, 560, 560, "{NOW}=$f1")
    cv.c(rt, 0, tm, 1); cv.c(rz, 0, tm, 0); cv.c(tm, 0, tw)
    # release: the chord still pending loses a held key
    rr = cv.obj(20, 430, "r $0-release")
    rc = X(cv, 20, 460, "{PENDING}==1 && on$0[{IN_P}] >= {PEND_ON}")
    rs = cv.obj(20, 490, "sel 1")
    rh = X(cv, 20, 520, "{HELD}=max({HELD}-1, 0); {PEND_END}=max({PEND_END}, {NOW}); if({HELD}==0, 120000/{BPM}, -1)")
    cv.chain(rr, rc, rs, rh)
    mo = cv.obj(20, 560, "moses 0")
    dl = cv.obj(100, 590, "delay")
    cv.c(rh, 0, mo); cv.c(mo, 1, dl)
    st = cv.obj(200, 560, "r $0-stopwait")
    sm = cv.msg(200, 590, "stop")
    cv.chain(st, sm); cv.c(sm, 0, dl)
    dc = X(cv, 100, 620, "{PENDING}==1 && {HELD}==0")
    cv.c(dl, 0, dc)
    ds = cv.obj(300, 620, "sel 1")
    cv.c(dc, 0, ds)
    fl = cv.obj(380, 620, "s $0-flush")
    cv.c(ds, 0, fl)
    return cv


# ---------------------------------------------------------------- onset
def onset_sub():
    cv = Canvas("onset", 80, 80, 980, 560)
    cv.text(20, 10, "a new onset: a chord note when it comes within the chord window of the pending note's onset; else the pending note is complete and is written, and the new note waits for its own end", 110)
    r = cv.obj(20, 60, "r $0-onset")
    ch = X(cv, 20, 90, "{PENDING}==1 && ({IN_T}-{PEND_ON}) < {CHORDWIN}")
    sel = cv.obj(20, 120, "sel 1 0")
    cv.chain(r, ch, sel)
    # chord note
    ca = X(cv, 20, 160, "pit$0[min({NCH}, 31)]={IN_P}; {NCH}=min({NCH}+1, 32); {HELD}={HELD}+{IN_LIVE}; {PEND_END}=max({PEND_END}, {IN_E}); on$0[{IN_P}]={IN_T}")
    cv.c(sel, 0, ca)
    # a new note
    t = cv.obj(300, 160, "t b b b")
    cv.c(sel, 1, t)
    sw = cv.obj(560, 200, "s $0-stopwait")
    cv.c(t, 2, sw)
    br = X(cv, 430, 240, "{T_NEXT}={IN_T}; if({PENDING}==1, 1, if({STATE}==1, 2, 3))")
    cv.c(t, 1, br)
    bs = cv.obj(430, 280, "sel 1 2 3")
    cv.c(br, 0, bs)
    cp = cv.obj(430, 320, "s $0-complete")
    ld = cv.obj(540, 350, "s $0-lead")
    fi = X(cv, 650, 380, "{REF_ON}={IN_T}; {POS}=0")
    cv.c(bs, 0, cp); cv.c(bs, 1, ld); cv.c(bs, 2, fi)
    np = X(cv, 300, 440, "{PENDING}=1; {PEND_ON}={IN_T}; pit$0[0]={IN_P}; {NCH}=1; {HELD}={IN_LIVE}; {PEND_END}={IN_E}; on$0[{IN_P}]={IN_T}; {STATE}=2")
    cv.c(t, 0, np)
    return cv


# ---------------------------------------------------------------- quantize
RESTMIN_EFF = "if({RESTMIN} > 0, {RESTMIN}, 0.6*{STEP64}*{WTIME}/64)"
# within an open triplet group every interval counts in eighth triplets
KTRIP = "max(1, min(int({IVAL}/({WTIME}/{TDIV})+0.5), int(({TRIPEND}-{POS})*{TDIV}/64+0.5)))"
# the straight value of an interval, in 64ths: the finest grid's answer, or
# the eighth grid's for an interval of a quarter or longer when it lies
# within 1.5 times (from a half note on: 3 times) the finest one's distance,
# since long notes drift the most. One rule, [r $0-quantize], fills SLEN.
STRAIGHT = "{SLEN}"
# the grid the old single-interval test measured the straight distance on
GRIDMS = "({WTIME}*pow(2, {DLIMIT})/256)"
# held back: no triplet group open, a beat, the tuplet answer one eighth
# triplet, and no rest after it
CAND = ("{DEFER}==0 && {PLIMIT} >= 2 && {TRIPEND} <= {POS}+0.01 && fmod({POS}, 16) < 0.01 && {D2}==12 && {N2}==1 && "
        "{GAP} < " + "if({RESTMIN} > 0, {RESTMIN}, 0.6*{STEP64}*{WTIME}/64)")
# the single-interval test: the triplet answer much nearer than the straight grid
OLDRULE = "abs({IRAW}-{T2}) < 0.35*abs({IRAW}-int({IRAW}/" + GRIDMS + "+0.5)*" + GRIDMS + ")"
DEFK = "0.5"
# from two onsets t1, t2 after the beat: the triplet's places W/12, W/6
# against the nearest straight places; when the second onset is nearer the
# next beat than W/6 it tells nothing and the single-interval test decides
_T1 = "{DI1}"
_T2 = "({DI1}+{DI2})"
_DT = f"(pow({_T1}-{{WTIME}}/12, 2)+pow({_T2}-{{WTIME}}/6, 2))"
_DS = (f"(pow({_T1}-int({_T1}/{GRIDMS}+0.5)*{GRIDMS}, 2)+pow({_T2}-int({_T2}/{GRIDMS}+0.5)*{GRIDMS}, 2))")
DECIDE = ("{DTRIP}=if({DI2} < 0 || " + _T2 + " > 5*{WTIME}/24, {DOLD}, " + _DT + " < " + DEFK + "*" + DEFK + "*" + _DS + "); "
          "{T_NEXT}={PEND_ON}; {INTRIP}=0; {TRIPC}={DTRIP}; {TDIVC}=12; {LEN}=if({DTRIP}, 64/12.0, {DSLEN}); "
          "{OPENTRIP}={DTRIP}; {TDIV}=if({DTRIP}, 12, {TDIV}); {UNIT}=if({DTRIP}, 64/12.0, {STEP64}); {REST64}=0; {NOTE64}={LEN}; "
          "{TRIPEND}=if({DTRIP}, {POS}+16, {TRIPEND})")
STRAIGHT_RULE = ("{COARSE}={QIN} >= {WTIME}/4 && abs({QIN}-{T3}) < if({QIN} >= {WTIME}/2, 3, 1.5)*abs({QIN}-{T1}); "
                 "{N1}=if({COARSE}, {N3}, {N1}); {D1}=if({COARSE}, {D3}, {D1}); "
                 "{SLEN}=max({STEP64}, int(64*{N1}/{D1}/{STEP64}+0.5)*{STEP64})")


def quantize_sub():
    cv = Canvas("quantize", 100, 60, 1180, 820)
    cv.text(20, 10, "each interval in ms is divided by the tempo ratio followed so far and snapped by [metrafit]: the straight one always, the tuplet one (plimit 2 or more) only opens a triplet group (eighths on a beat \\, sixteenths on an eighth) and only when it is clearly nearer (half the error)", 140)
    # the two quantizers, results into the slots
    m1 = cv.obj(900, 80, "metrafit")
    r1 = cv.obj(900, 50, "r $0-mf1")
    cv.c(r1, 0, m1)
    for o, n in enumerate(["T1", "D1", "N1"]):
        w = X(cv, 900 + 0 * o, 120 + 30 * o, "{%s}=$f1" % n)
        cv.c(m1, o, w)
    m2 = cv.obj(900, 260, "metrafit")
    r2 = cv.obj(900, 230, "r $0-mf2")
    cv.c(r2, 0, m2)
    for o, n in enumerate(["T2", "D2", "N2"]):
        w = X(cv, 900, 300 + 30 * o, "{%s}=$f1" % n)
        cv.c(m2, o, w)
    m3 = cv.obj(1060, 80, "metrafit")
    r3 = cv.obj(1060, 50, "r $0-mf3")
    cv.c(r3, 0, m3)
    for o, n in enumerate(["T3", "D3", "N3"]):
        w = X(cv, 1060, 120 + 30 * o, "{%s}=$f1" % n)
        cv.c(m3, o, w)
    rq = cv.obj(1060, 280, "r $0-quantize")
    rqt = cv.obj(1060, 310, "t b f f f")
    cv.c(rq, 0, rqt)
    rqi = X(cv, 1160, 340, "{QIN}=$f1")
    cv.c(rqt, 3, rqi)
    cv.c(rqt, 2, m3)
    cv.c(rqt, 1, m1)
    rqr = X(cv, 1060, 370, STRAIGHT_RULE)
    cv.c(rqt, 0, rqr)
    q2 = cv.obj(1000, 420, "r $0-q2")
    cv.c(q2, 0, m2)
    cv.text(880, 500, "straight: plimit 1; tuplet: the plimit given, one column finer; coarse: straight, one column coarser (eighths)", 30)

    # complete: the pending note ends where the next onset begins
    y = 60
    rc = cv.obj(20, y, "r $0-complete")
    rct = cv.obj(20, y + 30, "t b b b")
    cv.c(rc, 0, rct)
    # a note held back as a possible triplet is decided and written first
    ud = X(cv, 240, y + 60, "{DI2}=({IN_T}-{PEND_ON})/{RATIO}; {DEFER}")
    cv.c(rct, 2, ud)
    uds = cv.obj(240, y + 90, "sel 1")
    cv.c(ud, 0, uds)
    udo = cv.obj(240, y + 120, "s $0-undefer")
    cv.c(uds, 0, udo)
    # then this note: held back, or written now
    cd = X(cv, 120, y + 60, CAND)
    cv.c(rct, 0, cd)
    cds = cv.obj(120, y + 90, "sel 1 0")
    cv.c(cd, 0, cds)
    cdo = cv.obj(120, y + 120, "s $0-defer")
    cv.c(cds, 0, cdo)
    cdw = cv.obj(200, y + 120, "s $0-write")
    cv.c(cds, 1, cdw)
    rw = cv.obj(20, y + 150, "r $0-write")
    t = cv.obj(20, y + 180, "t b b b b b")
    cv.c(rw, 0, t)
    # 1 interval and gap
    a = X(cv, 20, 130, "{GAP}=if({HELD} > 0, -1, ({T_NEXT}-{PEND_END})/{RATIO}); {IRAW}=({T_NEXT}-{PEND_ON})/{RATIO}; {IVAL}=({T_NEXT}-{REF_ON})/{RATIO}")
    at = cv.obj(20, 160, "t f b")
    cv.c(a, 0, at)
    cv.c(rct, 1, a)
    ir = X(cv, 120, 190, "{IRAW}")
    cv.c(at, 1, ir)
    s2 = cv.obj(120, 220, "s $0-q2")
    cv.c(ir, 0, s2)
    s1 = cv.obj(20, 190, "s $0-quantize")
    cv.c(at, 0, s1)
    # 2 decision
    d = X(cv, 20, 230, "{INTRIP}={TRIPEND} > {POS}+0.01; {TDIVC}=if({D2}==24, 24, 12); {TRIPC}={PLIMIT} >= 2 && ({D2}==12 || {D2}==6 || {D2}==24) && fmod({POS}, 192/{TDIVC}) < 0.01 && abs({IRAW}-{T2}) < 0.35*abs({IRAW}-int({IRAW}/({WTIME}*pow(2, {DLIMIT})/256)+0.5)*{WTIME}*pow(2, {DLIMIT})/256) && 64*{N2}/{D2} < 192/{TDIVC}-0.1")
    cv.c(t, 4, d)
    d2 = X(cv, 20, 290, "{LEN}=min(8*{BARLEN}, if({INTRIP}, " + KTRIP + "*64/{TDIV}, if({TRIPC}, int({TDIVC}*{N2}/{D2}+0.5)*64/{TDIVC}, " + STRAIGHT + "))); {OPENTRIP}=!{INTRIP} && {TRIPC}; {TDIV}=if({OPENTRIP}, {TDIVC}, {TDIV}); {UNIT}=if({INTRIP} || {TRIPC}, 64/{TDIV}, {STEP64}); {REST64}=0; {TRIPEND}=if({OPENTRIP}, {POS}+192/{TDIV}, {TRIPEND})")
    cv.c(t, 3, d2)
    # 3 rest: a gap long enough becomes a rest of its own quantized length
    g = X(cv, 20, 370, "if({GAP} >= " + RESTMIN_EFF + ", if({UNIT}=={STEP64}, 1, 2), 0)")
    cv.c(t, 2, g)
    gs = cv.obj(20, 400, "sel 1 2")
    cv.c(g, 0, gs)
    gt = cv.obj(20, 430, "t b b")
    cv.c(gs, 0, gt)
    gq = X(cv, 120, 460, "{GAP}")
    cv.c(gt, 1, gq)
    gqs = cv.obj(120, 490, "s $0-quantize")
    cv.c(gq, 0, gqs)
    gr = X(cv, 20, 520, "{REST64}=max(0, min(" + STRAIGHT + ", {LEN}-{STEP64}))")
    cv.c(gt, 0, gr)
    g3 = X(cv, 240, 430, "{REST64}=max(0, min(int({GAP}/({WTIME}/{TDIV})+0.5), int({LEN}/{UNIT}+0.5)-1))*{UNIT}")
    cv.c(gs, 1, g3)
    # 4 write
    n = X(cv, 20, 560, "{NOTE64}={LEN}-{REST64}")
    cv.c(t, 1, n)
    ns = cv.obj(20, 590, "s $0-emit")
    cv.c(n, 0, ns)
    # 5 follow: tempo ratio, grid reference of the next onset, place in the bar
    u = cv.obj(20, 640, "s $0-follow")
    cv.c(t, 0, u)

    rf = cv.obj(400, 560, "r $0-follow")
    ft = cv.obj(400, 590, "t b b b")
    cv.c(rf, 0, ft)
    f1 = X(cv, 560, 620, "{RATIO}=if({LEN} >= 8*{BARLEN}-0.01, {RATIO}, min(1.25, max(0.8, {RATIO}+0.2*min(1, {LEN}/16)*(({T_NEXT}-{REF_ON})/({LEN}*{WTIME}/64)-{RATIO}))))")
    cv.c(ft, 2, f1)
    f2 = X(cv, 480, 660, "{REF_ON}={REF_ON}+{LEN}*{WTIME}/64*{RATIO}; {REF_ON}=if({LEN} >= 8*{BARLEN}-0.01, {T_NEXT}, {REF_ON}+0.2*({T_NEXT}-{REF_ON}))")
    cv.c(ft, 1, f2)
    adv = cv.obj(400, 700, "s $0-advance")
    cv.c(ft, 0, adv)

    # advance the place in the bar by LEN; a triplet group closes at its end
    ra = cv.obj(400, 740, "r $0-advance")
    aa = X(cv, 400, 770, "{TRIPEND}=if({POS}+{LEN} >= {TRIPEND}-0.01, -1, {TRIPEND}); {POS}=fmod(int(({POS}+{LEN})*3+0.5)/3, {BARLEN}); {POS}=if({POS} > {BARLEN}-0.01, 0, {POS})")
    cv.c(ra, 0, aa)
    # a tempo given while a note was pending applies from here on
    nb = X(cv, 400, 810, "{NEWBPM}")
    cv.c(aa, 0, nb)
    nbs = cv.obj(600, 810, "s $0-newtempo")
    cv.c(nb, 0, nbs)
    # note: the multi expression above runs right to left

    # flush: no next onset; the note is as long as it sounded
    rfl = cv.obj(560, 60, "r $0-flush")
    flt = cv.obj(560, 75, "t b b")
    fdf = X(cv, 660, 75, "{DI2}=-1; {DEFER}")
    fdfs = cv.obj(660, 100, "sel 1")
    fdfo = cv.obj(660, 125, "s $0-undefer")
    cv.c(rfl, 0, flt); cv.c(flt, 1, fdf); cv.chain(fdf, fdfs, fdfo)
    fc = X(cv, 560, 90, "{PENDING}==1")
    fs = cv.obj(560, 120, "sel 1")
    cv.c(flt, 0, fc); cv.chain(fc, fs)
    ftt = cv.obj(560, 150, "t b b b b")
    cv.c(fs, 0, ftt)
    fa = X(cv, 700, 180, "{IVAL}=(if({HELD} > 0 || {PEND_END} < {PEND_ON}, {NOW}, {PEND_END})-{REF_ON})/{RATIO}+0.4*{STEP64}*{WTIME}/64")
    cv.c(ftt, 3, fa)
    fas = cv.obj(700, 210, "s $0-quantize")
    cv.c(fa, 0, fas)
    fd = X(cv, 640, 280, "{INTRIP}={TRIPEND} > {POS}+0.01; {LEN}=min(8*{BARLEN}, if({INTRIP}, " + KTRIP + "*64/{TDIV}, " + STRAIGHT + ")); {UNIT}=if({INTRIP}, 64/{TDIV}, {STEP64}); {OPENTRIP}=0; {REST64}=0; {NOTE64}={LEN}")
    cv.c(ftt, 2, fd)
    fe = cv.obj(600, 320, "s $0-emit")
    cv.c(ftt, 1, fe)
    fz = X(cv, 560, 360, "{REF_ON}={REF_ON}+{LEN}*{WTIME}/64*{RATIO}; {PENDING}=0; {STATE}=1")
    cv.c(ftt, 0, fz)
    fadv = cv.obj(560, 390, "s $0-advance")
    cv.c(fz, 0, fadv)
    return cv


def defer_sub():
    cv = Canvas("triplet?", 120, 80, 980, 620)
    cv.text(20, 10, "a note on a beat whose interval may be an eighth triplet is held back until the next onset: the group is then decided from the first two onsets after the beat against the nearest straight ones; the held note is written first \, then the note that ended it", 110)
    # hold: keep what the write needs
    rd = cv.obj(20, 60, "r $0-defer")
    dt = cv.obj(20, 90, "t b b")
    cv.c(rd, 0, dt)
    ag = cv.obj(120, 120, "array get pit$0")
    as_ = cv.obj(120, 150, "array set pitd$0")
    cv.c(dt, 1, ag); cv.c(ag, 0, as_)
    ds = X(cv, 20, 190, "{DI1}={IRAW}; {DSLEN}={SLEN}; {DNCH}={NCH}; {DV}={IN_V}; {DOLD}=" + OLDRULE + "; {DEFER}=1")
    cv.c(dt, 0, ds)
    # undefer: swap the held note in, decide, write, follow, swap back
    ru = cv.obj(20, 250, "r $0-undefer")
    ut = cv.obj(20, 280, "t b b b b b b")
    cv.c(ru, 0, ut)
    # 6 keep the note pending now
    u6a = cv.obj(640, 310, "array get pit$0")
    u6b = cv.obj(640, 340, "array set pitb$0")
    cv.c(ut, 5, u6a); cv.c(u6a, 0, u6b)
    u6 = X(cv, 640, 370, "{BNCH}={NCH}; {BV}={IN_V}; {BTN}={T_NEXT}; {BNB}={NEWBPM}; {NEWBPM}=0")
    cv.c(ut, 5, u6)
    # 5 bring the held note back
    u5a = cv.obj(500, 410, "array get pitd$0")
    u5b = cv.obj(500, 440, "array set pit$0")
    cv.c(ut, 4, u5a); cv.c(u5a, 0, u5b)
    u5 = X(cv, 500, 470, "{NCH}={DNCH}; {IN_V}={DV}")
    cv.c(ut, 4, u5)
    # 4 decide and set its value
    u4 = X(cv, 360, 510, DECIDE)
    cv.c(ut, 3, u4)
    # 3 write, 2 follow (to the onset that ended it)
    u3 = cv.obj(240, 550, "s $0-emit")
    cv.c(ut, 2, u3)
    u2 = cv.obj(140, 580, "s $0-follow")
    cv.c(ut, 1, u2)
    # 1 the pending note back
    u1a = cv.obj(20, 620, "array get pitb$0")
    u1b = cv.obj(20, 650, "array set pit$0")
    cv.c(ut, 0, u1a); cv.c(u1a, 0, u1b)
    u1 = X(cv, 20, 680, "{NCH}={BNCH}; {IN_V}={BV}; {T_NEXT}={BTN}; {NEWBPM}={BNB}; {DEFER}=0")
    cv.c(ut, 0, u1)
    return cv


def lead_sub():
    cv = Canvas("lead", 120, 80, 900, 520)
    cv.text(20, 10, "a note after silence (after a flush, or the first note after 'start'): the gap from the grid time reached becomes a rest; an open triplet group is first filled with a triplet rest", 100)
    r = cv.obj(20, 60, "r $0-lead")
    t = cv.obj(20, 90, "t b b b b")
    cv.c(r, 0, t)
    # triplet group left open: fill it
    a = X(cv, 520, 130, "{INTRIP}={TRIPEND} > {POS}+0.01; {REST64}=if({INTRIP}, {TRIPEND}-{POS}, 0); {NOTE64}=0; {OPENTRIP}=0; {UNIT}=64/{TDIV}; {LEN}={REST64}; {INTRIP}")
    cv.c(t, 3, a)
    asel = cv.obj(520, 160, "sel 1")
    cv.c(a, 0, asel)
    at = cv.obj(520, 190, "t b b")
    cv.c(asel, 0, at)
    ae = cv.obj(620, 220, "s $0-emit")
    cv.c(at, 1, ae)
    aa = X(cv, 520, 250, "{REF_ON}={REF_ON}+{LEN}*{WTIME}/64*{RATIO}")
    cv.c(at, 0, aa)
    aad = cv.obj(520, 280, "s $0-advance")
    cv.c(aa, 0, aad)
    # the gap itself
    g = X(cv, 100, 170, "{IVAL}=({T_NEXT}-{REF_ON})/{RATIO}")
    cv.c(t, 2, g)
    gs = cv.obj(100, 200, "s $0-quantize")
    cv.c(g, 0, gs)
    d = X(cv, 60, 270, "{LEN}=if({IVAL} >= " + RESTMIN_EFF + ", min(8*{BARLEN}, " + STRAIGHT + "), 0); {REST64}={LEN}; {NOTE64}=0; {OPENTRIP}=0; {UNIT}={STEP64}")
    cv.c(t, 1, d)
    et = cv.obj(20, 320, "t b b")
    cv.c(t, 0, et)
    e = cv.obj(120, 350, "s $0-emit")
    cv.c(et, 1, e)
    f = X(cv, 20, 390, "{REF_ON}={REF_ON}+{LEN}*{WTIME}/64*{RATIO}; {REF_ON}=if({LEN} >= 8*{BARLEN}-0.01, {T_NEXT}, {REF_ON}+0.2*({T_NEXT}-{REF_ON}))")
    cv.c(et, 0, f)
    fa = cv.obj(20, 430, "s $0-advance")
    cv.c(f, 0, fa)
    return cv


# ---------------------------------------------------------------- emit
def emit_sub():
    cv = Canvas("emit", 140, 60, 1100, 760)
    cv.text(20, 10, "writes one quantized note (with its chord notes) and the rest after it: first to the bar clock, on a clock of written time, then to the score view; after each, the bar lines are checked", 120)
    r = cv.obj(20, 60, "r $0-emit")
    t = cv.obj(20, 90, "t b b b")
    cv.c(r, 0, t)
    # triplet group
    o = X(cv, 700, 130, "{OPENTRIP}")
    cv.c(t, 2, o)
    os_ = cv.obj(700, 160, "sel 1")
    cv.c(o, 0, os_)
    ot = X(cv, 700, 190, "{TDIV}")
    cv.c(os_, 0, ot)
    om = cv.msg(700, 220, "group 3 $1")
    cv.c(ot, 0, om)
    osc = cv.obj(700, 250, "s $0-score")
    cv.c(om, 0, osc)
    # the note
    nc = X(cv, 300, 130, "{NOTE64} > 0")
    cv.c(t, 1, nc)
    ns = cv.obj(300, 160, "sel 1")
    cv.c(nc, 0, ns)
    nt = cv.obj(300, 190, "t b b b b b")
    cv.c(ns, 0, nt)
    # bar clock first
    b1 = X(cv, 560, 260, "{BC_LEFT}={NOTE64}*1.5; {BC_P}=pit$0[0]; {BC_V}=max(1, {IN_V})")
    cv.c(nt, 4, b1)
    b1s = cv.obj(560, 290, "s $0-bcfeed")
    cv.c(b1, 0, b1s)
    # score: pitch, step, bang
    pp = X(cv, 480, 330, "pit$0[0]")
    cv.c(nt, 3, pp)
    pps = cv.obj(480, 360, "s $0-pitch")
    cv.c(pp, 0, pps)
    # a note that begins inside a beam group goes to the score in two parts,
    # to the group's end and on from there, the first tied on (the half
    # step after it writes no piece but ties the last one): the counter
    # cuts a note in passes as long as what was left of its first group
    sk = X(cv, 400, 400, "{KREST}=int({NOTE64}/{UNIT}+0.5); {RCHUNK}=if({UNIT}=={STEP64}, min({KREST}, int(({GL}-fmod({POS}, {GL}))/{UNIT}+0.5)), {KREST}); {KREST}={KREST}-{RCHUNK}; {RCHUNK}+if({KREST} > 0, 0.5, 0)")
    cv.c(nt, 2, sk)
    skm = cv.msg(400, 430, "step $1, bang")
    cv.c(sk, 0, skm)
    sks = cv.obj(400, 460, "s $0-score")
    cv.c(skm, 0, sks)
    # chord notes
    cn = X(cv, 340, 500, "{NCH}-1")
    cv.c(nt, 1, cn)
    cu = cv.obj(340, 530, "until")
    ci = cv.obj(340, 560, "f")
    cp = cv.obj(390, 560, "+ 1")
    cv.c(cu, 0, ci); cv.c(ci, 0, cp); cv.c(cp, 0, ci, 1)
    c0 = cv.msg(440, 500, "1")
    ct = cv.obj(340, 590, "t f f")
    cv.c(ci, 0, ct)
    cpt = X(cv, 440, 620, "pit$0[$f1]")
    cv.c(ct, 1, cpt)
    cpts = cv.obj(440, 650, "s $0-pitch")
    cv.c(cpt, 0, cpts)
    chm = cv.msg(340, 650, "chord")
    cv.c(ct, 0, chm)
    chs = cv.obj(340, 680, "s $0-score")
    cv.c(chm, 0, chs)
    # the chord loop starts counting at 1: set before the loop
    cn1 = cv.obj(220, 500, "t f b")
    cv.c(cn, 0, cn1); cv.c(cn1, 0, cu); cv.c(cn1, 1, c0); cv.c(c0, 0, ci, 1)
    ct2 = cv.obj(300, 720, "t b b")
    cv.c(nt, 0, ct2)
    kc = X(cv, 400, 750, "{KREST}")
    cv.c(ct2, 1, kc)
    kcm = cv.obj(400, 780, "moses 0.5")
    cv.c(kc, 0, kcm)
    kct = cv.obj(480, 810, "t f b")
    cv.c(kcm, 1, kct)
    kcp = X(cv, 560, 840, "pit$0[0]")
    cv.c(kct, 1, kcp)
    kcps = cv.obj(560, 870, "s $0-pitch")
    cv.c(kcp, 0, kcps)
    kcs = cv.msg(480, 900, "step $1, bang")
    cv.c(kct, 0, kcs)
    kcss = cv.obj(480, 930, "s $0-score")
    cv.c(kcs, 0, kcss)
    sy = cv.obj(300, 960, "s $0-sync")
    cv.c(ct2, 0, sy)
    # the rest
    rc = X(cv, 20, 130, "{REST64} > 0")
    cv.c(t, 0, rc)
    rs = cv.obj(20, 160, "sel 1")
    cv.c(rc, 0, rs)
    rt = cv.obj(20, 190, "t b b b")
    cv.c(rs, 0, rt)
    rb = X(cv, 140, 230, "{BC_LEFT}={REST64}*1.5; {BC_P}=0; {BC_V}=0")
    cv.c(rt, 2, rb)
    rbs = cv.obj(140, 260, "s $0-bcfeed")
    cv.c(rb, 0, rbs)
    # a rest goes to the score one beam group at a time: the counter cuts a
    # rest in passes as long as what was left of the group it began in
    rk = X(cv, 80, 300, "{RPOS}=fmod({POS}+{NOTE64}, {BARLEN}); {RLEFT}={REST64}; 64")
    cv.c(rt, 1, rk)
    ru = cv.obj(80, 330, "until")
    cv.c(rk, 0, ru)
    rc2 = X(cv, 80, 360, "{RCHUNK}=if({UNIT}=={STEP64}, min({RLEFT}, {GL}-fmod({RPOS}, {GL})), {RLEFT}); {RPOS}={RPOS}+{RCHUNK}; {RLEFT}={RLEFT}-{RCHUNK}; int({RCHUNK}/{UNIT}+0.5)")
    cv.c(ru, 0, rc2)
    rkt = cv.obj(80, 390, "t b f")
    cv.c(rc2, 0, rkt)
    rkm = cv.msg(160, 420, "rest $1")
    cv.c(rkt, 1, rkm)
    rks = cv.obj(160, 450, "s $0-score")
    cv.c(rkm, 0, rks)
    rst = X(cv, 80, 480, "{RLEFT} < 0.01")
    cv.c(rkt, 0, rst)
    rss = cv.obj(80, 510, "sel 1")
    cv.c(rst, 0, rss)
    cv.c(rss, 0, ru, 1)
    rsy = cv.obj(20, 400, "s $0-sync")
    cv.c(rt, 0, rsy)

    # sync: a bar counted by the bar clock that the score has not closed
    yy = 470
    cv.text(20, yy, "in step: when the bar clock has begun bar n, the score must have drawn n-1 bar lines; if not, a 'bar' closes its bar now", 40)
    sr = cv.obj(20, yy + 80, "r $0-sync")
    sc = X(cv, 20, yy + 110, "{LINES} < {BC_BAR}-1")
    ss = cv.obj(20, yy + 140, "sel 1")
    sm = cv.msg(20, yy + 170, "bar")
    sms = cv.obj(20, yy + 200, "s $0-score")
    cv.chain(sr, sc, ss, sm, sms)
    return cv


def barclock_sub():
    cv = Canvas("barclock", 160, 80, 1000, 560)
    cv.text(20, 10, "the bar clock hears the written notes and rests on a clock of written time (96 divisions to the whole note), cut at its bar lines, so each follows straight on and each bar is counted once", 110)
    r = cv.obj(20, 70, "r $0-bcfeed")
    u = cv.msg(20, 100, "64")
    uu = cv.obj(20, 130, "until")
    cv.chain(r, u, uu)
    t3 = cv.obj(20, 170, "t b b b")
    cv.c(uu, 0, t3)
    p = X(cv, 300, 210, "{BCPLACE}=if({BCPLACE} >= {BARLEN}*1.5-0.01, 0, {BCPLACE}); {BC_SYN}=if({BC_FIRST}, {BC_SYN}+{BC_LASTLEN}*60000/{BPM}/24, 0); {BC_LASTLEN}=min({BC_LEFT}, {BARLEN}*1.5-{BCPLACE}); {BC_FIRST}=1")
    cv.c(t3, 2, p)
    m = X(cv, 160, 260, "{BC_P}; {BC_LASTLEN}; {BC_V}; {BC_SYN}", rev=False)
    cv.c(t3, 1, m)
    pk = cv.obj(160, 300, "pack f f f f")
    for k in range(4):
        cv.c(m, k, pk, k)
    nm = cv.msg(160, 330, "note $1 0 $2 $3 $4")
    cv.c(pk, 0, nm)
    bs = cv.obj(160, 360, "s $0-bc")
    cv.c(nm, 0, bs)
    up = X(cv, 20, 410, "{BCPLACE}=fmod(int({BCPLACE}+{BC_LASTLEN}+0.5), int({BARLEN}*1.5+0.5)); {BC_LEFT}={BC_LEFT}-{BC_LASTLEN}; {BC_LEFT} < 0.01")
    cv.c(t3, 0, up)
    us = cv.obj(20, 450, "sel 1")
    cv.c(up, 0, us)
    cv.c(us, 0, uu, 1)
    rb = cv.obj(640, 70, "r $0-bc")
    bc = cv.obj(640, 110, "quirnel_barclock")
    cv.c(rb, 0, bc)
    bw = X(cv, 760, 150, "{BC_BAR}=$f1")
    cv.c(bc, 1, bw)
    bo = cv.obj(760, 180, "s $0-barnum")
    cv.c(bc, 1, bo)
    cv.text(640, 230, "its placement lists are not needed here: every written note follows straight on", 30)
    return cv



# ---------------------------------------------------------------- settings
def settings_sub():
    cv = Canvas("settings", 60, 40, 1180, 800)
    cv.text(20, 10, "arguments: tempo numerator denominator plimit dlimit, then beam-group pairs; at load and on reset everything starts again", 100)
    lb = cv.obj(20, 50, "loadbang")
    lt = cv.obj(20, 80, "t b b")
    cv.c(lb, 0, lt)
    ar = cv.msg(120, 110, "args")
    pc = cv.obj(120, 140, "pdcontrol")
    cv.c(lt, 1, ar); cv.c(ar, 0, pc)
    ini = cv.obj(20, 400, "s $0-init")
    cv.c(lt, 0, ini)
    rb = cv.obj(120, 170, "route bang")
    cv.c(pc, 0, rb)
    z = cv.msg(120, 200, "0")
    cv.c(rb, 0, z)
    ta = cv.obj(220, 200, "t a a")
    cv.c(rb, 1, ta)
    ap = cv.obj(340, 230, "list append 0 0 0 0 0")
    cv.c(ta, 1, ap); cv.c(z, 0, ap)
    sp = cv.obj(340, 260, "list split 5")
    cv.c(ap, 0, sp)
    up = X(cv, 340, 300, "{BPM}=if($f1 > 0, $f1, 120); {WTIME}=240000/{BPM}; {NUMER}=if($f2 > 0, $f2, 4); {DENOM}=if($f3 > 0, $f3, 4); {PLIMIT}=min(max($f4, 1), 18); {DLIMIT}=if($f5 > 0, min($f5, 8), 4); {CHORDWIN}=40; {RESTMIN}=0")
    cv.c(sp, 0, up)
    ps = cv.obj(220, 340, "list split 5")
    cv.c(ta, 0, ps)
    ls = cv.obj(220, 560, "list store")
    cv.c(ps, 1, ls, 1)

    # messages
    rm = cv.obj(20, 440, "r $0-set")
    ro = cv.obj(20, 470, "route tempo meter plimit dlimit chordwin restmin")
    cv.c(rm, 0, ro)
    tp = X(cv, 20, 510, "{NEWBPM}=if($f1 > 0, $f1, 0); if({PENDING}==1, 0, {NEWBPM})")
    cv.c(ro, 0, tp)
    tps = cv.obj(20, 540, "s $0-newtempo")
    cv.c(tp, 0, tps)
    # meter: the pending note is written first; then a new bar begins at once
    mt = cv.obj(140, 510, "t a a b b")
    cv.c(ro, 1, mt)
    mfl = cv.obj(420, 510, "s $0-uflush")
    cv.c(mt, 3, mfl)
    cv.c(mt, 2, ls, 1)  # no pairs given: back to the default group
    ms = cv.obj(300, 540, "list split 2")
    cv.c(mt, 1, ms)
    cv.c(ms, 1, ls, 1)
    mset = X(cv, 560, 560, "{NUMER}=if($f1 > 0, $f1, {NUMER}); {DENOM}=if($f2 > 0, $f2, {DENOM})")
    cv.c(ms, 0, mset); cv.c(ms, 2, mset)
    mm = cv.obj(140, 600, "s $0-meter")
    cv.c(mt, 0, mm)
    pl = X(cv, 560, 440, "{PLIMIT}=min(max($f1, 1), 18)")
    cv.c(ro, 2, pl)
    pls = cv.msg(560, 470, "plimit $1")
    cv.c(pl, 0, pls)
    plo = cv.obj(560, 500, "s $0-mf2")
    cv.c(pls, 0, plo)
    dl = X(cv, 720, 440, "{DLIMIT}=min(max($f1, 0), 8)")
    cv.c(ro, 3, dl)
    dls = cv.msg(720, 470, "dlimit $1")
    cv.c(dl, 0, dls)
    d1 = cv.obj(720, 500, "s $0-mf1")
    cv.c(dls, 0, d1)
    dl2 = X(cv, 880, 500, "max({DLIMIT}-1, 0)")
    cv.c(dl, 0, dl2)
    dl2m = cv.msg(880, 530, "dlimit $1")
    cv.c(dl2, 0, dl2m)
    d2 = cv.obj(880, 560, "s $0-mf2")
    cv.c(dl2m, 0, d2)
    dl3 = X(cv, 720, 530, "min({DLIMIT}+1, 8)")
    cv.c(dl, 0, dl3)
    dl3m = cv.msg(720, 560, "dlimit $1")
    cv.c(dl3, 0, dl3m)
    dl3s = cv.obj(820, 560, "s $0-mf3")
    cv.c(dl3m, 0, dl3s)
    cw = X(cv, 880, 440, "{CHORDWIN}=min(max($f1, 0), 1000)")
    cv.c(ro, 4, cw)
    rmn = X(cv, 880, 400, "{RESTMIN}=min(max($f1, 0), 60000)")
    cv.c(ro, 5, rmn)

    # meter applied: bar clock, score, the layout's step
    rmm = cv.obj(20, 640, "r $0-meter")
    m5 = cv.obj(20, 670, "t b b b")
    cv.c(rmm, 0, m5)
    mx = X(cv, 400, 640, "{BARLEN}={NUMER}*64/{DENOM}; {POS}=0; {TRIPEND}=-1; {BCPLACE}=0")
    cv.c(m5, 2, mx)
    nd = X(cv, 260, 700, "{NUMER}; {DENOM}", rev=False)
    cv.c(m5, 1, nd)
    ndp = cv.obj(260, 730, "pack f f")
    cv.c(nd, 0, ndp, 0); cv.c(nd, 1, ndp, 1)
    bcm = cv.msg(420, 730, "bar $1 $2 96")
    cv.c(ndp, 0, bcm)
    bcs = cv.obj(420, 760, "s $0-bc")
    cv.c(bcm, 0, bcs)
    lp = cv.obj(260, 760, "list prepend")
    cv.c(ndp, 0, lp, 1)
    cv.c(m5, 0, ls)
    lr = cv.obj(20, 600 + 100, "route bang")
    cv.c(ls, 0, lr)
    # one group per beat, in sixteenths: three eighths in 6/8, 9/8, 12/8
    dg = X(cv, 20, 730, "if({DENOM}==8 && {NUMER} > 3 && fmod({NUMER}, 3)==0, 6, max(1, 16/{DENOM}))")
    cv.c(lr, 0, dg)
    dgp = cv.msg(20, 760, "$1 16")
    cv.c(dg, 0, dgp)
    lt2 = cv.obj(140, 790, "t a a")
    cv.c(dgp, 0, lt2); cv.c(lr, 1, lt2)
    st = X(cv, 140, 820, "{LDIV}=if($f2 > 0, $f2, 16); {STEP64}=64/{LDIV}; {GL}=max({STEP64}, $f1 * {STEP64})")
    cv.c(lt2, 1, st)
    cv.c(lt2, 0, lp)
    bm = cv.obj(260, 850, "list prepend bar")
    cv.c(lp, 0, bm)
    bt = cv.obj(260, 880, "list trim")
    cv.c(bm, 0, bt)
    bsc = cv.obj(260, 910, "s $0-score")
    cv.c(bt, 0, bsc)

    # init: at load and on reset
    ri = cv.obj(700, 600, "r $0-init")
    it = cv.obj(700, 630, "t b b b b b")
    cv.c(ri, 0, it)
    i1 = X(cv, 700, 680, "{PENDING}=0; {STATE}=0; {POS}=0; {TRIPEND}=-1; {HELD}=0; {NCH}=0; {LINES}=0; {BC_BAR}=0; {BCPLACE}=0; {BC_FIRST}=0; {BC_SYN}=0; {BC_LASTLEN}=0; {RATIO}=1; {NEWBPM}=0; {TDIV}=12; {DEFER}=0")
    cv.c(it, 4, i1)
    ic = cv.obj(900, 710, "s $0-clockzero")
    cv.c(it, 3, ic)
    # the tuplet quantizer looks one column finer: sixteenth triplets
    iq = X(cv, 700, 740, "{BPM}; {PLIMIT}; {DLIMIT}; min({DLIMIT}+1, 8); max({DLIMIT}-1, 0)", rev=False)
    cv.c(it, 2, iq)
    iqp = cv.obj(700, 770, "pack f f f f f")
    for k in range(5):
        cv.c(iq, k, iqp, k)
    iqm = cv.msg(700, 800, "bpm $1, plimit 1, dlimit $3")
    iqm2 = cv.msg(900, 800, "bpm $1, plimit $2, dlimit $5")
    cv.c(iqp, 0, iqm); cv.c(iqp, 0, iqm2)
    iqm3 = cv.msg(1100, 800, "bpm $1, plimit 1, dlimit $4")
    cv.c(iqp, 0, iqm3)
    iqs3 = cv.obj(1100, 830, "s $0-mf3")
    cv.c(iqm3, 0, iqs3)
    iqs = cv.obj(700, 830, "s $0-mf1")
    iqs2 = cv.obj(900, 830, "s $0-mf2")
    cv.c(iqm, 0, iqs); cv.c(iqm2, 0, iqs2)
    ib = X(cv, 1000, 660, "{BPM}")
    cv.c(it, 2, ib)
    ibm = cv.msg(1000, 690, "reset, bpm $1")
    cv.c(ib, 0, ibm)
    ibs = cv.obj(1000, 720, "s $0-bc")
    cv.c(ibm, 0, ibs)
    im = cv.obj(560, 860, "s $0-meter")
    cv.c(it, 1, im)
    itp = X(cv, 700, 870, "{BPM}")
    cv.c(it, 0, itp)
    itm = cv.msg(700, 900, "tempo $1")
    cv.c(itp, 0, itm)
    its = cv.obj(700, 930, "s $0-score")
    cv.c(itm, 0, its)

    # a tempo applied: quantizers, bar clock and a tempo mark in the score
    rt = cv.obj(20, 960, "r $0-newtempo")
    rtm = cv.obj(20, 990, "moses 0.001")
    cv.c(rt, 0, rtm)
    rtt = cv.obj(100, 1020, "t f f f")
    cv.c(rtm, 1, rtt)
    rtx = X(cv, 300, 1050, "{BPM}=$f1; {WTIME}=240000/$f1; {RATIO}=1; {NEWBPM}=0")
    cv.c(rtt, 2, rtx)
    rtb = cv.msg(200, 1080, "bpm $1")
    cv.c(rtt, 1, rtb)
    for k, n in enumerate(["$0-mf1", "$0-mf2", "$0-mf3", "$0-bc"]):
        o_ = cv.obj(200 + 100 * k, 1110, "s " + n)
        cv.c(rtb, 0, o_)
    rts = cv.msg(100, 1140, "tempo $1")
    cv.c(rtt, 0, rts)
    rso = cv.obj(100, 1170, "s $0-score")
    cv.c(rts, 0, rso)
    return cv


def control_sub():
    cv = Canvas("control", 80, 60, 760, 420)
    cv.text(20, 10, "flush writes the pending note now; start marks a bar line now, or at the given time of the sequencer's clock (the next note's distance from it is a rest); reset begins a new score", 80)
    ru = cv.obj(20, 70, "r $0-uflush")
    ut = cv.obj(20, 100, "t b b")
    cv.c(ru, 0, ut)
    uk = cv.obj(120, 130, "s $0-tick")
    cv.c(ut, 1, uk)
    uf = cv.obj(20, 160, "s $0-flush")
    cv.c(ut, 0, uf)
    rs = cv.obj(260, 40, "r $0-start")
    rsb = cv.obj(260, 70, "route bang")
    cv.c(rs, 0, rsb)
    rst = cv.obj(400, 40, "t b b")
    cv.c(rsb, 0, rst)
    rsk = cv.obj(500, 70, "s $0-tick")
    cv.c(rst, 1, rsk)
    rsn = X(cv, 400, 100, "{NOW}")
    cv.c(rst, 0, rsn)
    st = cv.obj(260, 130, "t f b b f")
    cv.c(rsb, 1, st); cv.c(rsn, 0, st)
    sf = cv.obj(500, 130, "s $0-uflush")
    cv.c(st, 3, sf)
    sx = X(cv, 400, 170, "{STATE}=1; {REF_ON}=$f1; {POS}=0; {TRIPEND}=-1; {BCPLACE}=0")
    cv.c(st, 0, sx)
    snd = X(cv, 330, 210, "{NUMER}; {DENOM}", rev=False)
    cv.c(st, 1, snd)
    sp = cv.obj(330, 240, "pack f f")
    cv.c(snd, 0, sp, 0); cv.c(snd, 1, sp, 1)
    sbm = cv.msg(330, 270, "bar $1 $2 96")
    cv.c(sp, 0, sbm)
    sbs = cv.obj(330, 300, "s $0-bc")
    cv.c(sbm, 0, sbs)
    sb = cv.msg(260, 330, "bar")
    cv.c(st, 2, sb)
    sbo = cv.obj(260, 360, "s $0-score")
    cv.c(sb, 0, sbo)
    rr = cv.obj(560, 70, "r $0-reset")
    rt = cv.obj(560, 100, "t b b")
    cv.c(rr, 0, rt)
    rm = cv.msg(640, 130, "reset")
    cv.c(rt, 1, rm)
    rms = cv.obj(640, 160, "s $0-score")
    cv.c(rm, 0, rms)
    ri = cv.obj(560, 200, "s $0-init")
    cv.c(rt, 0, ri)
    return cv


def build():
    # the page (graph on parent, 0..780 x 0..500) holds only the score view;
    # what feeds it and what it sends sit right under it, the plumbing
    # (subpatches, tables) in a column right of the page
    top = Canvas(None, 80, 40, 1000, 800)
    i0 = top.obj(120, 625, "inlet")
    top.text(190, 625, "notes: 'pitch velocity' or 'pitch velocity onset-ms length-ms'; settings: tempo meter plimit dlimit chordwin restmin; flush start reset", 70)
    ro = top.obj(120, 685, "route list flush start reset")
    top.c(i0, 0, ro)
    for k, n in enumerate(["notes", "uflush", "start", "reset", "set"]):
        o = top.obj(20 + 105 * k, 740, "s $0-" + n)
        top.c(ro, k, o)
    # [r $0-score] stands at the left edge so its wire climbs the page's
    # margin to the left inlet; [r $0-pitch] sits by the right inlet
    rs = top.obj(2, 520, "r $0-score")
    rp = top.obj(800, 0, "r $0-pitch")
    sc = top.obj(10, 10, "quirnel_score")
    top.c(rs, 0, sc); top.c(rp, 0, sc, 1)
    top.text(20, 580, "the score view draws on the page above: this abstraction shows it where it is placed (graph on parent)", 60)
    o1 = top.obj(100, 520, "outlet")
    top.c(sc, 0, o1)
    rb = top.obj(180, 520, "route bar")
    top.c(sc, 0, rb)
    cnt = X(top, 180, 550, "{LINES}={LINES}+1")
    top.c(rb, 0, cnt)
    rn = top.obj(420, 520, "r $0-barnum")
    o2 = top.obj(420, 550, "outlet")
    top.c(rn, 0, o2)
    top.text(480, 550, "bar number", 12)
    subs1 = [settings_sub(), control_sub(), input_sub(), onset_sub()]
    subs2 = [quantize_sub(), defer_sub(), lead_sub(), emit_sub(), barclock_sub()]
    for sub in subs1 + subs2:
        sub.autolayout()
    y = 40
    for sub in subs1 + subs2:
        top.sub(800, y, sub); y += 30
    # what each slot of the state table holds
    leg = Canvas("slots", 100, 100, 700, 700)
    leg.text(20, 10, "the state lives in the table st$0 (expr reads and writes it by index):", 80)
    MEANING = {"BPM": "tempo (quarters a minute)", "WTIME": "a whole note in ms", "NUMER": "numerator",
        "DENOM": "denominator", "BARLEN": "bar length in 64ths", "STEP64": "the finest value in 64ths (the layout's division)",
        "CHORDWIN": "chord window, ms", "RESTMIN": "shortest gap written as a rest, ms (0: 0.6 of a step)",
        "PENDING": "1 while a note waits for its end", "PEND_ON": "its onset, ms", "PEND_END": "its latest release, ms",
        "HELD": "its keys still held", "REF_ON": "grid time of its onset (or of the time reached), ms",
        "POS": "its place in the bar, 64ths", "TRIPEND": "where an open triplet group ends (-1: none)",
        "STATE": "0 nothing yet, 1 silence after a bar line or a flush, 2 playing", "BC_SYN": "bar clock: last onset on written time",
        "BC_LASTLEN": "bar clock: last length, divisions", "LINES": "bar lines the score has drawn", "BC_BAR": "bar number from the bar clock",
        "NCH": "notes in the pending chord", "PLIMIT": "tuplet quantizer's plimit", "DLIMIT": "dlimit", "LDIV": "the layout's division",
        "T_NEXT": "the onset that ends the note", "NOW": "our clock, ms", "IVAL": "the interval quantized, ms", "GAP": "the gap after the note, ms (-1: held)",
        "T1": "straight answer: time", "D1": "straight: division", "N1": "straight: steps", "T2": "tuplet answer: time", "D2": "tuplet: division",
        "N2": "tuplet: steps", "LEN": "the interval written, 64ths", "OPENTRIP": "1: this note opens a triplet group", "UNIT": "the step written in, 64ths",
        "REST64": "rest after the note, 64ths", "NOTE64": "the note, 64ths", "INTRIP": "1: inside a triplet group", "TRIPC": "1: a triplet fits here",
        "BC_LEFT": "bar clock: length still to send", "BC_P": "bar clock: pitch", "BC_V": "bar clock: velocity", "BCPLACE": "bar clock: place in its bar",
        "BC_FIRST": "bar clock: 1 after its first note", "RATIO": "tempo ratio followed (played / written)", "NEWBPM": "a tempo waiting for the pending note",
        "IN_P": "input: pitch", "IN_V": "input: velocity", "IN_T": "input: onset", "IN_E": "input: end (sequencer) ", "IN_LIVE": "input: 1 from a keyboard",
        "RQ": "(unused)", "T3": "coarse answer: time", "D3": "coarse: division", "N3": "coarse: steps", "COARSE": "1: the coarse answer is taken",
        "TDIV": "division of the open triplet group (12 or 24)", "TDIVC": "division of a triplet that would fit", "IRAW": "onset-to-onset interval, ms",
        "DEFER": "1: a note on a beat is held back as a possible triplet", "DI1": "held note: its interval, ms",
        "DI2": "held note: the next interval, ms (-1: none)", "DSLEN": "held note: its straight value, 64ths",
        "DNCH": "held note: its chord notes", "DV": "held note: velocity", "DOLD": "held note: the single-interval test's answer",
        "BNCH": "pending note's chord notes, while the held one is written", "BV": "pending note's velocity, meanwhile",
        "BTN": "pending note's end, meanwhile", "DTRIP": "1: the held note opens a triplet group", "BNB": "a waiting tempo, meanwhile"}
    y = 50
    for name, i in S.items():
        leg.text(20, y, f"{i}: {MEANING.get(name, name.lower())}", 90)
        y += 22
    leg.h = min(y + 30, 900)
    top.sub(800, 320, leg)
    top.arr(800, 350, "st$0", NSLOT)
    top.arr(800, 380, "pit$0", 32)
    top.arr(800, 410, "pitd$0", 32)
    top.arr(800, 440, "pitb$0", 32)
    top.arr(800, 470, "on$0", 128)
    # the page of the score view, shown on the parent
    top.items.append(("line", "#X coords 0 -1 1 1 780 500 2 0 0;"))
    return top


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "abstractions", "quirnel_transcribe.pd")
    build().save(out)
