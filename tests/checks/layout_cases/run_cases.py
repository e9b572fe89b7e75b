#!/usr/bin/python3
"""Runs the layout check on small patches made to pass or to fail, and
expects each to pass, or to fail with a fault line that names the right
canvas and the right fault.
  run_cases.py CHECK_LAYOUT.py"""
import os, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))

# patch: None when it must pass, else the start of the fault line it must print
CASES = {
    "fits.pd": None,                      # subpatch, page, wires beside a comment
    "view_abstraction.pd": None,          # an abstraction's page, opened alone
    "route_outlets.pd": None,             # [route a b c] has four outlets, two wired
    "overlap.pd": 'overlap.pd: box "metro 500" overlaps message "bang"',
    "past_right.pd": 'past_right.pd: message "a message too long for its place" at 1200 20 to 1434',
    "past_bottom.pd": 'past_bottom.pd: box "print low" at 20 710 to 89 729 stands past',
    "window_too_tall.pd": "window_too_tall.pd: the window is 1000 x 800, more than 1280 x 720",
    "sub_too_large.pd": "sub_too_large.pd > pd wide: the window is 1300 x 700",
    "sub_overlap.pd": 'sub_overlap.pd > pd inner: box "route head stem" overlaps comment',
    "wire_through.pd": 'wire_through.pd: the wire from message "bang" to box "print below" crosses box "print between"',
    "page_overlap.pd": 'page_overlap.pd: box "pd page" overlaps box "print inside-the-page"',
    "semicolon_lines.pd": 'semicolon_lines.pd: comment "a comment of three lines; each semico..." overlaps',
    "view_overlap.pd": 'view_overlap.pd: box "view_abstraction" overlaps box "print inside-the-view"',
}


def main():
    check, wrong = sys.argv[1], 0
    for patch, fault in CASES.items():
        run = subprocess.run([sys.executable, check, os.path.join(HERE, patch)],
                             capture_output=True, text=True)
        lines = run.stdout.splitlines()
        if fault is None:
            ok = run.returncode == 0
        else:
            ok = run.returncode == 1 and any(l.startswith(fault) for l in lines)
        print(f"{'ok' if ok else 'WRONG'}  {patch}: expected {fault or 'no fault'}")
        if not ok:
            print("\n".join("    " + l for l in lines + run.stderr.splitlines()))
            wrong += 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
