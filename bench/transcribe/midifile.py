"""Just enough of the Standard MIDI File to read what abc2midi writes (its
melody, its time signatures, and controller marks put at the bar lines)
and to write a performance as a sequencer would, for another program to
import."""
import struct


def _varlen(data, i):
    v = 0
    while True:
        b = data[i]
        i += 1
        v = (v << 7) | (b & 0x7F)
        if not b & 0x80:
            return v, i


def _track(data):
    """notes (on, off, pitch, channel), time signatures (tick, n, d) and
    controller changes (tick, controller, value) of one track"""
    i, tick, status, held = 0, 0, 0, {}
    notes, meters, controls = [], [], []
    while i < len(data):
        d, i = _varlen(data, i)
        tick += d
        b = data[i]
        if b & 0x80:
            status = b
            i += 1
        if status == 0xFF:
            kind = data[i]
            i += 1
            n, i = _varlen(data, i)
            if kind == 0x58 and n >= 2:
                meters.append((tick, data[i], 2 ** data[i + 1]))
            i += n
            continue
        if status in (0xF0, 0xF7):
            n, i = _varlen(data, i)
            i += n
            continue
        kind, ch = status & 0xF0, status & 0x0F
        if kind in (0xC0, 0xD0):
            i += 1
            continue
        a, v = data[i], data[i + 1]
        i += 2
        if kind == 0xB0:
            controls.append((tick, a, v))
        elif kind == 0x90 and v > 0:
            held.setdefault((ch, a), []).append(tick)
        elif kind in (0x80, 0x90):
            starts = held.get((ch, a))
            if starts:
                on = starts.pop(0)
                if tick > on:
                    notes.append((on, tick, a, ch))
    return notes, meters, controls


def read(path):
    """{'division', 'notes': [(on, off, pitch)] of the first track that
    holds any (drums left out), 'meters': [(tick, n, d)],
    'controls': [(tick, controller, value)]} in ticks"""
    with open(path, "rb") as f:
        data = f.read()
    _, ntrk, division = struct.unpack(">HHH", data[8:14])
    i = 14
    out = {"division": division, "notes": [], "meters": [], "controls": []}
    for _ in range(ntrk):
        _, n = struct.unpack(">4sL", data[i:i + 8])
        notes, meters, controls = _track(data[i + 8:i + 8 + n])
        i += 8 + n
        out["meters"] += meters
        out["controls"] += controls
        notes = [x for x in notes if x[3] != 9]
        if notes and not out["notes"]:
            out["notes"] = sorted((on, off, p) for on, off, p, _ in notes)
    out["meters"].sort()
    out["controls"].sort()
    return out


def melody(path):
    """(notes (on, off, pitch) of the first track that holds any, division)"""
    r = read(path)
    return r["notes"], r["division"]


def _vl(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, (v & 0x7F) | 0x80)
        v >>= 7
    return bytes(out)


def write(path, events, tempo, meters, division=480):
    """A one-track file at a steady `tempo` (quarters a minute), as a
    sequencer records a performance. events: (ms from the file's start,
    pitch, velocity), velocity 0 a release; meters: (whole notes from the
    file's start, n, d), a time signature at each of those bar lines."""
    ms_per_tick = 60000.0 / tempo / division
    timed = []
    for whole, n, d in meters:
        dd = {1: 0, 2: 1, 4: 2, 8: 3, 16: 4, 32: 5}[d]
        tick = int(round(whole * 4 * division))
        timed.append((tick, 0, bytes([0xFF, 0x58, 4, n, dd, 24, 8])))
    for ms, pitch, vel in events:
        tick = max(0, int(round(ms / ms_per_tick)))
        # at one tick: the meter first, then releases, then presses
        timed.append((tick, 1 if vel == 0 else 2, bytes([0x90, pitch, vel])))
    timed.sort(key=lambda e: (e[0], e[1]))
    track = bytearray()
    track += _vl(0) + bytes([0xFF, 0x51, 3]) + int(60e6 / tempo).to_bytes(3, "big")
    last = 0
    for tick, _, msg in timed:
        track += _vl(tick - last) + msg
        last = tick
    track += _vl(0) + bytes([0xFF, 0x2F, 0])
    head = b"MThd" + struct.pack(">LHHH", 6, 0, 1, division)
    with open(path, "wb") as f:
        f.write(head + b"MTrk" + struct.pack(">L", len(track)) + bytes(track))
