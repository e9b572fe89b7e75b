#!/usr/bin/python3
"""Writes demo/quirnel_live.pd: the live demo, with its tune and its
timing. Run: python3 patches/quirnel_live.py"""
import random

from house import pdpatch, run, save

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
SEED = 10      # the hand that plays it: the same timing every time


def performance():
    """the tune as a hand plays it: each line a wait in ms, then 'pitch
    velocity' (velocity 0 lets the key go), onsets, velocities and chord
    spreads a little off"""
    rnd = random.Random(SEED)
    events = []
    for onset, length, pitches in TUNE:
        t0 = 30 + onset * BEAT + rnd.gauss(0, 8)
        for k, p in enumerate(sorted(pitches)):
            t = t0 + (rnd.uniform(0, 25) if k else 0)
            velocity = int(100 if onset % 1 == 0 else 80) - rnd.randint(0, 12)
            end = t0 + length * BEAT - rnd.uniform(20, 50)
            events.append((t, p, velocity))
            events.append((end, p, 0))
    events.sort()
    lines, now = [], 0.0
    for t, p, v in events:
        lines.append(f"{round(t - now)} {p} {v}")
        now += round(t - now)
    return lines


def tune(cv, start, at):
    """[pd tune]: the tune, at load and again (on a new score) with the bang"""
    sub = cv.subpatch("tune", start, window=(80, 80, 600, 400), at=at)
    sub.text("each line: wait in ms, then 'pitch velocity' (velocity 0 lets the key go); timing, velocities "
             "and chord spreads as a hand plays them", width=80, at=(20, 10))
    begin = sub.obj("t b b", sub.obj("inlet", at=(20, 70)), at=(20, 100))
    play = sub.msg("line 0, auto", begin, at=(20, 130))
    sub.obj("s $0-perf", sub.msg("start", begin[1], at=(140, 130)), at=(140, 160))
    stop = sub.msg("stop", sub.obj("r $0-stop", at=(300, 70)), at=(300, 160))
    sequence = sub.obj("text sequence $0-tune -w 1", [play, stop], at=(20, 210))
    sub.obj("s $0-played", sequence, at=(20, 250))
    ended = sub.obj("t b b", sequence[2], at=(230, 250))
    sub.obj("s $0-perf", sub.msg("flush", ended[1], at=(330, 280)), at=(330, 310))
    sub.obj("s quirnel-demo-done", ended, at=(230, 350))
    sub.obj("text define -k $0-tune", at=(20, 300)).keep("set " + "; ".join(performance()) + ";")
    sub.text("double-click it to read the lines", width=26, at=(20, 326))


def synth(cv, notes, at):
    """[pd synth]: a small organ, four sine voices, each with a short attack
    and release"""
    sub = cv.subpatch("synth", notes, window=(120, 120, 680, 440), at=at)
    sub.text("a small organ: four sine voices, each with a short attack and release", width=60, at=(20, 10))
    note = sub.obj("unpack f f", sub.obj("inlet", at=(20, 60)), at=(20, 90))
    voice = sub.obj("poly 4 1", note, note[1], at=(20, 120))
    voice = sub.obj("route 1 2 3 4", sub.obj("pack f f f", voice, voice[1], voice[2], at=(20, 150)),
                    at=(20, 180))
    dac = sub.obj("dac~", at=(260, 400))
    for v in range(4):
        x = 20 + 160 * v
        pv = sub.obj("unpack f f", voice[v], at=(x, 220))
        tone = sub.obj("osc~", sub.obj("mtof", pv, at=(x, 250)), at=(x, 280))
        # velocity to amplitude (0 lets go)
        level = sub.msg("$1 15", sub.obj("/ 800", pv[1], at=(x + 60, 250)), at=(x + 60, 280))
        sounding = sub.obj("*~", tone, sub.obj("vline~", level, at=(x + 60, 310)), at=(x, 350))
        sub.connect(sounding, dac, 0)
        sub.connect(sounding, dac, 1)


X2 = 812       # the right column: the tune, a MIDI keyboard, the sound


def keyboard(cv, y):
    """a MIDI keyboard: switched on, the tune stops and a new score begins"""
    played = cv.obj("notein", at=(X2, y))
    pressed = cv.obj("pack f f", played, played[1], at=(X2, y + 25))
    on = cv.obj("tgl 19 0 empty empty keyboard 24 10 0 12 #fcfcfc #000000 #000000 0 1", at=(X2 + 85, y + 25))
    cv.obj("s $0-played", cv.obj("spigot", pressed, on, at=(X2, y + 52)), at=(X2, y + 77))
    switched = cv.obj("t b b", cv.obj("sel 1", on, at=(X2 + 85, y + 52)), at=(X2 + 85, y + 77))
    cv.obj("s $0-stop", switched[1], at=(X2 + 142, y + 102))
    cv.obj("s $0-perf", cv.msg("reset", switched, at=(X2 + 85, y + 102)), at=(X2 + 85, y + 127))
    cv.text("keyboard on: the tune stops, the score starts again, [notein] plays", width=30, at=(X2 + 220, y + 27))


def build():
    cv = pdpatch.Canvas((20, 20, 1240, 650))
    cv.text("quirnel_live - a tune played with a human touch, written down as it sounds", width=90, at=(20, 4))
    cv.text("The tune plays as soon as the patch opens: [quirnel_transcribe] writes each note when the next one "
            "begins and the score view draws it. Switch DSP on to hear it. Tick 'keyboard' to play yourself from "
            "a MIDI keyboard (Pd's MIDI settings): the tune stops and a new score begins.", width=170, at=(20, 22))
    top = 22 + 15 * 2 + 8
    # performance -> transcription, a [print] under each of its three
    # outlets, which Pd spreads over the page
    box = top + 30
    score = cv.obj("quirnel_transcribe 96 4 4 2", [cv.obj("r $0-played", at=(20, top)),
                                                   cv.obj("r $0-perf", at=(120, top + 8))], at=(20, box))
    for k, (x, name) in enumerate(((20, "print score"), (403, "print bar"), (713, "print notes"))):
        cv.obj(name, score[k], at=(x, box + 508))
    # the tune: at load, and again (on a new score) with the bang
    start = cv.obj("loadbang", at=(X2, top))
    again = cv.obj("bng 19 250 50 0 empty empty play\\ again 24 10 0 12 #fcfcfc #000000 #000000",
                   at=(X2 + 80, top))
    again = cv.obj("t b b", again, at=(X2 + 80, top + 27))
    cv.obj("s $0-perf", cv.msg("reset", again[1], at=(X2 + 123, top + 54)), at=(X2 + 123, top + 79))
    tune(cv, [start, again], (X2, top + 54))
    keyboard(cv, top + 120)
    # the sound
    y = top + 280
    cv.msg("; pd dsp 1", at=(X2, y))
    cv.msg("; pd dsp 0", at=(X2 + 90, y))
    cv.text("sound on / off", width=16, at=(X2 + 190, y + 8))
    synth(cv, cv.obj("r $0-played", at=(X2, y + 50)), (X2, y + 80))
    cv.text("tempo 96, 4/4, triplets allowed", width=40, at=(X2, y + 130))
    cv.text("the score draws in [quirnel_transcribe]; the console shows every score object and each written "
            "note (notes: note BAR PLACE VALUE PITCH VELOCITY, fractions of a whole note)", width=58,
            at=(X2, y + 160))
    cv.window[3] = box + 540
    return cv


def main(out_dir=None):
    return [save(build(), out_dir, "demo/quirnel_live.pd")]


if __name__ == "__main__":
    run(main)
