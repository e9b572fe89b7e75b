#!/usr/bin/python3
"""Plays one transcription case through [quirnel_transcribe] in the real Pd
host, in logical time, and compares the written music with the case's
expected lines.

A case file:
    # what the case shows
    args 120 4 4            creation arguments of [quirnel_transcribe]
    at 0 60 100 0 450       at logical time 0 ms, send '60 100 0 450'
    at 500 tempo 90         ... any message
    expect                  then the expected lines, as score_stream.text gives
    meter 4/4
    1 0 note 1/4
"""
import os, sys, tempfile
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score_stream


def qlist_text(timed):
    """absolute times into qlist waits; equal times keep their order"""
    out, now = [], 0.0
    for t, msg in sorted(timed, key=lambda e: e[0]):   # stable
        out.append(f"{t - now:g} transcribe-in {msg};")
        now = t
    out.append("0 transcribe-in flush;")
    return "\n".join(out) + "\n"


def read_case(path):
    args, timed, expect, in_expect = "", [], [], False
    for line in open(path):
        line = line.rstrip("\n")
        if in_expect:
            if line.strip() and not line.startswith("#"):
                expect.append(line.strip())
            continue
        s = line.strip()
        if not s or s.startswith("#"):
            continue
        if s == "expect":
            in_expect = True
        elif s.startswith("args"):
            args = s[4:].strip()
        elif s.startswith("at "):
            _, t, msg = s.split(" ", 2)
            timed.append((float(t), msg))
    return args, timed, expect


def main():
    build, case = sys.argv[1], sys.argv[2]
    args, timed, expect = read_case(case)
    with tempfile.TemporaryDirectory() as tmp:
        stream, errors = score_stream.play(build, args, qlist_text(timed), tmp, 120)
    got = score_stream.text(stream)
    ok = got == expect and not errors
    if not ok:
        print(f"case {os.path.basename(case)}:")
        for e in errors:
            print("  console:", e)
        w = max([len(x) for x in expect] + [8])
        for i in range(max(len(got), len(expect))):
            a = expect[i] if i < len(expect) else ""
            b = got[i] if i < len(got) else ""
            print(f"  {'  ' if a == b else '!!'} {a:<{w}}   {b}")
        print("  (expected left, written right)")
        sys.exit(1)
    print(f"case {os.path.basename(case)}: {len(got)} lines as expected")


if __name__ == "__main__":
    main()
