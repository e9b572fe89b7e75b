#!/usr/bin/python3
"""Writes demo/quirnel_live.pd: the live demo, with its tune and its timing."""
import os, random, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdgen import Canvas  # noqa: E402

TUNE = [
 (0,1,[60,64,67]),(1,.5,[64]),(1.5,.5,[65]),(2,1,[67]),(3,.5,[67]),
 (4,1,[69]),(5,1,[67]),(6,1/3,[65]),(6+1/3,1/3,[64]),(6+2/3,1/3,[62]),(7,1,[60]),
 (8,1.5,[64,67]),(9.5,.5,[65]),(10,2,[67]),
 (12,.5,[69]),(12.5,.5,[71]),(13,1,[72]),(14,1,[67]),
 (16,1,[60,65,69]),(17,.5,[69]),(17.5,.5,[67]),(18,1,[65]),(19,1,[64]),
 (20,.25,[62]),(20.25,.25,[64]),(20.5,.5,[65]),(21,1,[67]),(22,2,[55,59,62,67]),
 (24,1,[64]),(25,1,[62]),(26,1/3,[60]),(26+1/3,1/3,[62]),(26+2/3,1/3,[64]),(27,1.5,[62]),
 (28.5,.5,[59]),(29,3,[48,55,60,64]),
]
BEAT = 625.0   # 96 beats per minute
rnd = random.Random(10)
ev = []
for on, dur, ps in TUNE:
    t0 = 30 + on * BEAT + rnd.gauss(0, 8)
    for k, p in enumerate(sorted(ps)):
        t = t0 + (rnd.uniform(0, 25) if k else 0)
        vel = int(100 if on % 1 == 0 else 80) - rnd.randint(0, 12)
        end = t0 + dur * BEAT - rnd.uniform(20, 50)
        ev.append((t, p, vel)); ev.append((end, p, 0))
ev.sort()
lines, now = [], 0.0
for t, p, v in ev:
    lines.append(f"{round(t - now)} {p} {v}")
    now += round(t - now)

# The window is about 1000 x 800: the score view (780 x 500) below a band
# of three small blocks (the tune, a MIDI keyboard, the sound), its
# [print]s under its outlets, the notes in the column on its right. The
# blocks talk through sends, so each wire is short and crosses nothing.
cv = Canvas(None, 40, 30, 1000, 756)
cv.text(20, 4, "quirnel_live - a tune played with a human touch, written down as it sounds", 90)
cv.text(20, 22, "The tune plays as soon as the patch opens: [quirnel_transcribe] writes each note when the next one begins and the score view draws it. Switch DSP on to hear it. Tick 'keyboard' to play yourself from a MIDI keyboard (Pd's MIDI settings): the tune stops and a new score begins.", 132)
TOP, ROW = 22 + 15 * 3 + 6, 25

# the tune: at load, and again (on a new score) with the bang
tune = Canvas("tune", 80, 80, 600, 400)
tune.text(20, 10, "each line: wait in ms, then 'pitch velocity' (velocity 0 lets the key go); timing, velocities and chord spreads as a hand plays them", 80)
rp = tune.obj(20, 70, "inlet")
tt = tune.obj(20, 100, "t b b")
tune.c(rp, 0, tt)
au = tune.msg(20, 130, "line 0, auto")
tune.c(tt, 0, au)
rs = tune.msg(140, 130, "start")
tune.c(tt, 1, rs)
rss = tune.obj(140, 160, "s $0-perf")
tune.c(rs, 0, rss)
st_in = tune.obj(300, 70, "r $0-stop")
stm = tune.msg(300, 160, "stop")
tune.c(st_in, 0, stm)
seq = tune.obj(20, 210, "text sequence $0-tune -w 1")
tune.c(au, 0, seq); tune.c(stm, 0, seq)
po = tune.obj(20, 250, "s $0-played")
tune.c(seq, 0, po)
endt = tune.obj(230, 250, "t b b")
tune.c(seq, 2, endt)
fl = tune.msg(330, 280, "flush")
tune.c(endt, 1, fl)
fls = tune.obj(330, 310, "s $0-perf")
tune.c(fl, 0, fls)
dn = tune.obj(230, 350, "s quirnel-demo-done")
tune.c(endt, 0, dn)
td = tune.obj(20, 300, "text define -k $0-tune")
tune.text(20, 326, "double-click it to read the lines", 26)
SEP = " \\; "
tune.items[td] = ("line", "#X obj 20 300 text define -k \\$0-tune;\n#A set " + SEP.join(lines) + SEP + ";")
lb = cv.obj(20, TOP, "loadbang")
play = cv.obj(100, TOP, "bng 19 250 50 0 empty empty play\\ again 24 10 0 12 #fcfcfc #000000 #000000", raw=True)
pat = cv.obj(100, TOP + ROW + 2, "t b b")
again = cv.msg(143, TOP + 2 * ROW + 4, "reset")
ags = cv.obj(143, TOP + 3 * ROW + 4, "s $0-perf")
ts = cv.sub(20, TOP + 2 * ROW + 4, tune)
cv.c(lb, 0, ts, 0)
cv.c(play, 0, pat); cv.c(pat, 1, again); cv.c(again, 0, ags); cv.c(pat, 0, ts, 0)

# a MIDI keyboard: on, the tune stops and a new score begins
KX = 260
ni = cv.obj(KX, TOP, "notein")
pk = cv.obj(KX, TOP + ROW, "pack f f")
cv.c(ni, 0, pk, 0); cv.c(ni, 1, pk, 1)
kb = cv.obj(KX + 85, TOP + ROW, "tgl 19 0 empty empty keyboard 24 10 0 12 #fcfcfc #000000 #000000 0 1", raw=True)
sp = cv.obj(KX, TOP + 2 * ROW + 2, "spigot")
cv.c(pk, 0, sp)
cv.c(kb, 0, sp, 1)
spo = cv.obj(KX, TOP + 3 * ROW + 2, "s $0-played")
cv.c(sp, 0, spo)
kt = cv.obj(KX + 85, TOP + 2 * ROW + 2, "sel 1")
cv.c(kb, 0, kt)
kst = cv.obj(KX + 85, TOP + 3 * ROW + 2, "t b b")
cv.c(kt, 0, kst)
kstop = cv.obj(KX + 142, TOP + 4 * ROW + 2, "s $0-stop")
kr = cv.msg(KX + 85, TOP + 4 * ROW + 2, "reset")
cv.c(kst, 1, kstop); cv.c(kst, 0, kr)
krs = cv.obj(KX + 85, TOP + 5 * ROW + 2, "s $0-perf")
cv.c(kr, 0, krs)
cv.text(KX + 220, TOP + ROW + 2, "keyboard on: the tune stops, the score starts again, [notein] plays", 36)

# performance -> transcription
BOX = TOP + 6 * ROW + 6
rpl = cv.obj(20, BOX - 30, "r $0-played")
rpf = cv.obj(120, BOX - 22, "r $0-perf")
tr = cv.obj(20, BOX, "quirnel_transcribe 96 4 4 2")
cv.c(rpl, 0, tr); cv.c(rpf, 0, tr)
# a [print] under each of its three outlets, which Pd spreads over the page
pr = cv.obj(20, BOX + 508, "print score")
cv.c(tr, 0, pr)
pb = cv.obj(403, BOX + 508, "print bar")
cv.c(tr, 1, pb)
pn = cv.obj(713, BOX + 508, "print notes")
cv.c(tr, 2, pn)
cv.h = BOX + 528

syn = Canvas("synth", 120, 120, 680, 440)
syn.text(20, 10, "a small organ: four sine voices, each with a short attack and release", 60)
si = syn.obj(20, 60, "inlet")
up = syn.obj(20, 90, "unpack f f")
pl = syn.obj(20, 120, "poly 4 1")
syn.c(si, 0, up); syn.c(up, 0, pl, 0); syn.c(up, 1, pl, 1)
pl3 = syn.obj(20, 150, "pack f f f")
syn.c(pl, 0, pl3, 0); syn.c(pl, 1, pl3, 1); syn.c(pl, 2, pl3, 2)
rt = syn.obj(20, 180, "route 1 2 3 4")
syn.c(pl3, 0, rt)
dac = syn.obj(260, 400, "dac~")
for v in range(4):
    x = 20 + 160 * v
    u = syn.obj(x, 220, "unpack f f")
    syn.c(rt, v, u)
    m = syn.obj(x, 250, "mtof")
    syn.c(u, 0, m)
    o = syn.obj(x, 280, "osc~")
    syn.c(m, 0, o)
    e = syn.obj(x + 60, 250, "/ 800")   # velocity to amplitude (0 lets go)
    syn.c(u, 1, e)
    l = syn.msg(x + 60, 280, "$1 15")
    syn.c(e, 0, l)
    vl = syn.obj(x + 60, 310, "vline~")
    syn.c(l, 0, vl)
    mul = syn.obj(x, 350, "*~")
    syn.c(o, 0, mul, 0); syn.c(vl, 0, mul, 1)
    syn.c(mul, 0, dac, 0); syn.c(mul, 0, dac, 1)

# the sound and the notes, in the column on the right
X2 = 812
dsp1 = cv.msg(X2, TOP, "; pd dsp 1")
dsp0 = cv.msg(X2 + 90, TOP, "; pd dsp 0")
cv.text(X2, TOP + 40, "sound on / off", 16)
rpl2 = cv.obj(X2, TOP + 3 * ROW + 2, "r $0-played")
sy = cv.sub(X2, TOP + 4 * ROW + 4, syn)
cv.c(rpl2, 0, sy)
cv.text(X2, BOX, "tempo 96, 4/4, triplets allowed", 24)
cv.text(X2, BOX + 46, "the score draws in [quirnel_transcribe]; the console shows every score object and each written note (notes: note BAR PLACE VALUE PITCH VELOCITY, fractions of a whole note)", 24)
cv.save(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo/quirnel_live.pd"))
