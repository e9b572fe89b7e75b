#!/usr/bin/python3
"""Plays one score case into [quirnel_score] in the real Pd host (pd -batch)
and compares what was drawn, read back with the view's "dump" 5 ms after
the last message (as a user sees the page once the moment has passed),
with the case's expected elements; and, where the case has them, the
values of the left outlet in send order and the console's lines.

    run_case.py BUILD_DIR CASE.case             play and compare
    run_case.py BUILD_DIR CASE.case --update    write what is drawn into the
                                                case's "expect drawn", for a
                                                drawing looked at and found
                                                right
    run_case.py - CASE.case --patch OUT.pd      only write the patch that plays
                                                the case shortly after it
                                                opens, for the Pd GUI

The case file is tests/cases/case_file.py's: "at 0 MESSAGE" to the left
inlet, "at 0 pitch: N" to the right; sections "expect drawn", "expect
stream", "expect console". QUIRNEL_CASE_GOT=FILE keeps what was drawn."""
import os
import subprocess
import sys
import tempfile


# the shared case parser lies in tests/cases/, above this runner's folder
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import case_file  # noqa: E402
import pdpatch  # noqa: E402

INLETS = {None: "score-in", "pitch": "score-pitch"}
NAMED = ("pitch",)
KINDS = ("drawn", "stream", "console")
# the dump waits this long after the last moment of the case
DUMP_AFTER_MS = 5


def case_patch(case, start_ms, then):
    """a patch that plays the case into [quirnel_score], its first moment
    `start_ms` after it opens, and `then` (a message box text) once the
    last has passed. The view stands at the top left, where a render looks
    at its page, [pd play] above it and the prints under it, so that no
    wire crosses the page."""
    top = pdpatch.Canvas((0, 0, 1060, 700))
    play = top.subpatch("play", at=(20, 8))
    for name in INLETS.values():
        play.obj("outlet", play.obj("r " + name))
    score = top.obj("quirnel_score " + case.args, play[0], play[1], at=(20, 40))
    for n, name in enumerate(("out", "dump")):
        top.obj("print " + name, score[n], at=(20 + 400 * n, 660))
    play.column()
    load = play.obj("loadbang")
    last = start_ms
    for t, events in case.moments():
        at = t + start_ms
        # the first moment is the opening one itself: no delay between
        moment = load if at == 0 else play.obj(f"del {at:g}", load)
        play.msg(" ".join(f"; {INLETS[i]} {msg}" for i, msg in events), moment, width=30)
        last = at
    if then:
        play.msg(then, play.obj(f"del {last + DUMP_AFTER_MS:g}", load))
    play.layout()
    return top


def play(build, case):
    with tempfile.TemporaryDirectory() as tmp:
        patch = os.path.join(tmp, "case.pd")
        case_patch(case, 0, "; score-in dump; pd quit").save(patch)
        try:
            p = subprocess.run(["pd", "-nogui", "-batch", "-noprefs", "-stderr", "-path", build,
                                "-open", patch], capture_output=True, text=True, timeout=60,
                               stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            print(f"pd did not end on {case.name}")
            return None
    out = p.stderr.splitlines()
    if p.returncode != 0:
        print("\n".join(out))
        print(f"pd failed on {case.name}")
        return None

    def printed(name):
        return [l[len(name) + 2:] for l in out if l.startswith(name + ": ")]
    return {"drawn": printed("dump"), "stream": printed("out")}, out


def main():
    args = sys.argv[1:]
    if len(args) == 4 and args[2] == "--patch":
        case = case_file.read(args[1], NAMED, KINDS)
        case_patch(case, 200, None).save(args[3])
        return 0
    build, path = args[0], args[1]
    case = case_file.read(path, NAMED, KINDS)
    result = play(build, case)
    if result is None:
        return 1
    got, console = result
    if os.environ.get("QUIRNEL_CASE_GOT"):
        open(os.environ["QUIRNEL_CASE_GOT"], "w").write("".join(l + "\n" for l in got["drawn"]))
    if args[2:] == ["--update"]:
        case_file.rewrite(path, "drawn", got["drawn"])
        print(f"{case.name}: {len(got['drawn'])} drawn elements written")
        return 0
    if not case_file.compare(case, got, console):
        return 1
    print(f"{case.name}: {len(got['drawn'])} elements as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
