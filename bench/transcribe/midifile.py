"""Just enough of the Standard MIDI File to read abc2midi's melody and to
write a performance for another program to import."""
import struct


def _varlen(data, i):
    v = 0
    while True:
        b = data[i]
        i += 1
        v = (v << 7) | (b & 0x7F)
        if not b & 0x80:
            return v, i


def _track_notes(data):
    i, tick, status, held, notes = 0, 0, 0, {}, []
    while i < len(data):
        d, i = _varlen(data, i)
        tick += d
        b = data[i]
        if b & 0x80:
            status = b
            i += 1
        if status == 0xFF:
            i += 1
            n, i = _varlen(data, i)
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
        if kind == 0x90 and v > 0:
            held.setdefault((ch, a), []).append(tick)
        elif kind in (0x80, 0x90):
            starts = held.get((ch, a))
            if starts:
                on = starts.pop(0)
                if tick > on:
                    notes.append((on, tick, a, ch))
    return notes


def melody(path):
    """(notes (on, off, pitch) of the first track that holds any, division)"""
    data = open(path, "rb").read()
    _, fmt, ntrk, division = struct.unpack(">4sLHHH", data[:14])[0:1] + struct.unpack(">HHH", data[8:14])
    i = 14
    for _ in range(ntrk):
        tag, n = struct.unpack(">4sL", data[i:i + 8])
        chunk = data[i + 8:i + 8 + n]
        i += 8 + n
        notes = [x for x in _track_notes(chunk) if x[3] != 9]
        if notes:
            return sorted((on, off, p) for on, off, p, _ in notes), division
    return [], division


def _vl(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, (v & 0x7F) | 0x80)
        v >>= 7
    return bytes(out)


def write(path, events, tempo, num, den, division=480):
    """events: (ms, pitch, velocity), velocity 0 a release"""
    ms_per_tick = 60000.0 / tempo / division
    track = bytearray()
    track += _vl(0) + bytes([0xFF, 0x51, 3]) + int(60e6 / tempo).to_bytes(3, "big")
    dd = {1: 0, 2: 1, 4: 2, 8: 3, 16: 4, 32: 5}.get(den, 2)
    track += _vl(0) + bytes([0xFF, 0x58, 4, num, dd, 24, 8])
    last = 0
    for ms, pitch, vel in sorted(events, key=lambda e: (e[0], e[2] != 0)):
        t = max(0, int(round(ms / ms_per_tick)))
        track += _vl(t - last) + bytes([0x90, pitch, vel])
        last = t
    track += _vl(0) + bytes([0xFF, 0x2F, 0])
    head = b"MThd" + struct.pack(">LHHH", 6, 0, 1, division)
    open(path, "wb").write(head + b"MTrk" + struct.pack(">L", len(track)) + bytes(track))
