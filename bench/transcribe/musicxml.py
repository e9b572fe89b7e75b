"""Reads the notes of a MusicXML score (MuseScore's MIDI import): for each
written note its pitch, bar, place in the bar and written value (tied notes
joined), as fractions of a whole note."""
import xml.etree.ElementTree as ET
from fractions import Fraction

STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def notes(path):
    root = ET.parse(path).getroot()
    out = []
    for part in root.findall("part")[:1]:
        divisions = 1
        open_ties = {}
        start = Fraction(0)          # where the bar begins, from the score's start
        barlen = Fraction(1)
        for bar_no, measure in enumerate(part.findall("measure"), start=1):
            pos, last_pos = 0, 0
            for el in measure:
                if el.tag == "attributes":
                    d = el.find("divisions")
                    if d is not None:
                        divisions = int(d.text)
                    t = el.find("time")
                    if t is not None:
                        barlen = Fraction(int(t.find("beats").text), int(t.find("beat-type").text))
                elif el.tag == "backup":
                    pos -= int(el.find("duration").text)
                elif el.tag == "forward":
                    pos += int(el.find("duration").text)
                elif el.tag == "note":
                    dur_el = el.find("duration")
                    if dur_el is None:            # a grace note
                        continue
                    dur = int(dur_el.text)
                    chord = el.find("chord") is not None
                    at = last_pos if chord else pos
                    if not chord:
                        last_pos = pos
                        pos += dur
                    if el.find("rest") is not None:
                        continue
                    p = el.find("pitch")
                    midi = 12 * (int(p.find("octave").text) + 1) + STEPS[p.find("step").text]
                    alt = p.find("alter")
                    if alt is not None:
                        midi += int(float(alt.text))
                    value = Fraction(dur, 4 * divisions)
                    ties = {t.get("type") for t in el.findall("tie")}
                    staff = el.find("staff")
                    key = (midi, staff.text if staff is not None else "1")
                    if "stop" in ties and key in open_ties:
                        n = open_ties[key]
                        n[3] += value
                        if "start" not in ties:
                            del open_ties[key]
                        continue
                    n = [midi, bar_no, Fraction(at, 4 * divisions), value,
                         start + Fraction(at, 4 * divisions)]
                    out.append(n)
                    if "start" in ties:
                        open_ties[key] = n
            start += barlen
    out.sort(key=lambda n: (n[1], n[2], n[0]))
    return [tuple(n) for n in out]


def rescaled(notes, factor, num, den, first=None):
    """the same notes with every time times `factor`, in bars of num/den,
    the first note moved to `first` (MuseScore may read a performance at
    twice or half its tempo, and drops the silence before the first note)"""
    barlen = Fraction(num, den)
    shift = 0
    if first is not None and notes:
        shift = first - min(n[4] for n in notes) * factor
    out = []
    for midi, bar, place, value, onset in notes:
        t = onset * factor + shift
        b = int(t // barlen) + 1
        out.append((midi, b, t - (b - 1) * barlen, value * factor))
    return out
