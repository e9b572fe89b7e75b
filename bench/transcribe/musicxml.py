"""Reads the notes of a MusicXML score (MuseScore's MIDI import): for each
written note its pitch, bar, place in the bar, written value (tied notes
joined) and the tied pieces it is written in, as fractions of a whole
note; and each bar's meter and length, meter changes included."""
import xml.etree.ElementTree as ET
from fractions import Fraction

STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def read(path):
    """{'notes': [(pitch, bar, place, value, pieces)] sorted by bar, place
    and pitch; 'bars': [(number from 1, meter n, d, length written)]}
    of the first part, all its staves and voices"""
    root = ET.parse(path).getroot()
    out, bars = [], []
    for part in root.findall("part")[:1]:
        divisions = 1
        open_ties = {}
        num, den = 4, 4
        for bar_no, measure in enumerate(part.findall("measure"), start=1):
            pos, last_pos, most = 0, 0, 0
            for el in measure:
                if el.tag == "attributes":
                    d = el.find("divisions")
                    if d is not None:
                        divisions = int(d.text)
                    t = el.find("time")
                    if t is not None and t.find("beats") is not None:
                        num, den = int(t.find("beats").text), int(t.find("beat-type").text)
                elif el.tag == "backup":
                    pos -= int(el.find("duration").text)
                elif el.tag == "forward":
                    pos += int(el.find("duration").text)
                    most = max(most, pos)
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
                        most = max(most, pos)
                    if el.find("rest") is not None:
                        continue
                    p = el.find("pitch")
                    midi = 12 * (int(p.find("octave").text) + 1) + STEPS[p.find("step").text]
                    alt = p.find("alter")
                    if alt is not None:
                        midi += int(round(float(alt.text)))
                    value = Fraction(dur, 4 * divisions)
                    ties = {t.get("type") for t in el.findall("tie")}
                    staff = el.find("staff")
                    key = (midi, staff.text if staff is not None else "1")
                    if "stop" in ties and key in open_ties:
                        n = open_ties[key]
                        n[3] += value
                        n[4].append(value)
                        if "start" not in ties:
                            del open_ties[key]
                        continue
                    n = [midi, bar_no, Fraction(at, 4 * divisions), value, [value]]
                    out.append(n)
                    if "start" in ties:
                        open_ties[key] = n
            bars.append((bar_no, num, den, Fraction(most, 4 * divisions)))
    out.sort(key=lambda n: (n[1], n[2], n[0]))
    return {"notes": [(m, b, p, v, tuple(ps)) for m, b, p, v, ps in out], "bars": bars}


def notes(path):
    """(pitch, bar, place, value, pieces) of every written note"""
    return read(path)["notes"]
