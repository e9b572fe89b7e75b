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

cv = Canvas(None, 40, 30, 1060, 920)
cv.text(20, 10, "quirnel_live - a tune played with a human touch, written down as it sounds", 90)
cv.text(20, 40, "The tune plays as soon as the patch opens: [quirnel_transcribe] writes each note when the next one begins and the score view draws it. Switch DSP on to hear it. Tick 'keyboard' to play yourself from a MIDI keyboard (Pd's MIDI settings): the tune stops and a new score begins.", 100)
lb = cv.obj(20, 110, "loadbang")
play = cv.obj(20, 160, "bng 19 250 50 0 empty empty play\\ again 24 10 0 12 #fcfcfc #000000 #000000", raw=True)
kb = cv.obj(320, 160, "tgl 19 0 empty empty keyboard 24 10 0 12 #fcfcfc #000000 #000000 0 1", raw=True)
dsp1 = cv.msg(600, 110, "; pd dsp 1")
dsp0 = cv.msg(700, 110, "; pd dsp 0")
cv.text(800, 110, "sound on / off", 16)
lbi = cv.obj(100, 110, "t b")
cv.c(lb, 0, lbi)
cv.text(440, 160, "keyboard on: the tune stops, the score starts again, [notein] plays", 36)

# the tune
tune = Canvas("tune", 80, 80, 620, 420)
tune.text(20, 10, "each line: wait in ms, then 'pitch velocity' (velocity 0 lets the key go); timing, velocities and chord spreads as a hand plays them", 70)
rp = tune.obj(20, 80, "inlet")
tt = tune.obj(20, 110, "t b b b")
tune.c(rp, 0, tt)
rs = tune.msg(160, 140, "start")
tune.c(tt, 2, rs)
rss = tune.obj(160, 170, "s $0-perf")
tune.c(rs, 0, rss)
au = tune.msg(60, 200, "line 0, auto")
tune.c(tt, 1, au)
st_in = tune.obj(300, 80, "inlet")
stm = tune.msg(300, 140, "stop")
tune.c(st_in, 0, stm)
seq = tune.obj(20, 240, "text sequence $0-tune -w 1")
tune.c(au, 0, seq); tune.c(stm, 0, seq)
po = tune.obj(20, 280, "s $0-played")
tune.c(seq, 0, po)
endt = tune.obj(230, 280, "t b b")
tune.c(seq, 2, endt)
fl = tune.msg(330, 310, "flush")
tune.c(endt, 1, fl)
fls = tune.obj(330, 340, "s $0-perf")
tune.c(fl, 0, fls)
dn = tune.obj(230, 370, "s quirnel-demo-done")
tune.c(endt, 0, dn)
td = tune.obj(20, 330, "text define -k $0-tune")
SEP = " \\; "
tune.items[td] = ("line", "#X obj 20 330 text define -k \\$0-tune;\n#A set " + SEP.join(lines) + SEP + ";")
ts = cv.sub(20, 260, tune)
cv.c(lbi, 0, ts, 0)
pat = cv.obj(100, 190, "t b b")
again = cv.msg(130, 220, "reset")
ags = cv.obj(200, 220, "s $0-perf")
cv.c(play, 0, pat); cv.c(pat, 1, again); cv.c(again, 0, ags); cv.c(pat, 0, ts, 0)


# keyboard
ni = cv.obj(600, 200, "notein")
pk = cv.obj(600, 230, "pack f f")
cv.c(ni, 0, pk, 0); cv.c(ni, 1, pk, 1)
sp = cv.obj(600, 260, "spigot")
cv.c(pk, 0, sp)
cv.c(kb, 0, sp, 1)
kt = cv.obj(340, 190, "sel 1")
cv.c(kb, 0, kt)
kr = cv.msg(400, 250, "reset")
kst = cv.obj(340, 220, "t b b")
cv.c(kt, 0, kst); cv.c(kst, 1, ts, 1); cv.c(kst, 0, kr)
krs = cv.obj(400, 280, "s $0-perf")
cv.c(kr, 0, krs)
spo = cv.obj(600, 290, "s $0-played")
cv.c(sp, 0, spo)

# performance -> transcription and sound
rpl = cv.obj(20, 300, "r $0-played")
rpf = cv.obj(160, 300, "r $0-perf")
tr = cv.obj(20, 340, "quirnel_transcribe 96 4 4 2")
cv.c(rpl, 0, tr); cv.c(rpf, 0, tr)
cv.text(820, 340, "tempo 96, 4/4, triplets allowed", 22)
pr = cv.obj(20, 860, "print score")
cv.c(tr, 0, pr)
pb = cv.obj(160, 860, "print bar")
cv.c(tr, 1, pb)

syn = Canvas("synth", 120, 120, 640, 460)
syn.text(20, 10, "a small organ: four voices of sine and octave, each with a short attack and release", 60)
si = syn.obj(20, 60, "inlet")
up = syn.obj(20, 90, "unpack f f")
pl = syn.obj(20, 120, "poly 4 1")
syn.c(si, 0, up); syn.c(up, 0, pl, 0); syn.c(up, 1, pl, 1)
pl3 = syn.obj(20, 150, "pack f f f")
syn.c(pl, 0, pl3, 0); syn.c(pl, 1, pl3, 1); syn.c(pl, 2, pl3, 2)
rt = syn.obj(20, 180, "route 1 2 3 4")
syn.c(pl3, 0, rt)
dac = syn.obj(20, 420, "dac~")
for v in range(4):
    x = 20 + 150 * v
    u = syn.obj(x, 220, "unpack f f")
    syn.c(rt, v, u)
    m = syn.obj(x, 250, "mtof")
    syn.c(u, 0, m)
    o = syn.obj(x, 280, "osc~")
    syn.c(m, 0, o)
    e = syn.obj(x + 60, 250, "expr if($f1 > 0, $f1/800, 0)")
    syn.c(u, 1, e)
    l = syn.msg(x + 60, 280, "$1 15")
    syn.c(e, 0, l)
    vl = syn.obj(x + 60, 310, "vline~")
    syn.c(l, 0, vl)
    mul = syn.obj(x, 350, "*~")
    syn.c(o, 0, mul, 0); syn.c(vl, 0, mul, 1)
    syn.c(mul, 0, dac, 0); syn.c(mul, 0, dac, 1)
sy = cv.sub(820, 500, syn)
rpl2 = cv.obj(820, 470, "r $0-played")
cv.c(rpl2, 0, sy)
cv.text(820, 560, "the score draws in [quirnel_transcribe]; the console shows every score object", 24)
cv.save(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo/quirnel_live.pd"))
