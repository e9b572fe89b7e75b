"""The case file that both real-host case runners read: messages played into
an abstraction at their moments, then what must come out of it.

    # what the case shows (a comment, anywhere)
    args 4 4                the abstraction's creation arguments
    at 0 bar 4 4 4 4        at 0 ms of logical time, MESSAGE to the left inlet
    at 0 pitch: 60          ... to the inlet named "pitch" (the runner names
                            its inlets other than the left one)
    at 500 tempo 90         messages of one moment keep their order
    expect drawn            then one section for each thing compared, one
    staff 8 80 744          expected line a line, as the runner shows it
    expect console          the error lines the console prints, in order
    error: ...              (Pd's "error: " may be left out); any other
                            error line fails the case

Each runner says which sections it knows (the score's view: drawn,
stream, console; the transcriber: music, pieces, written, console)."""
import difflib
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))

# what Pd prints when something went wrong in a patch
ERROR_WORDS = ("error", "couldn't create", "bad arguments", "no method", "nomethod", "stale")


class CaseError(SystemExit):
    """a case that cannot be read: its runner ends with the line"""


class Case:
    """`events` is [(ms, inlet, message)] in the file's order, `inlet` None
    for the left one; `expect` maps each section's kind to its lines"""

    def __init__(self, path):
        self.path, self.name = path, os.path.basename(path)
        self.args, self.events, self.expect = "", [], {}

    def moments(self):
        """the events gathered by moment, earliest first: [(ms, [(inlet,
        message)])]"""
        at = {}
        for t, inlet, msg in self.events:
            at.setdefault(t, []).append((inlet, msg))
        return sorted(at.items())


def read(path, inlets=(), kinds=()):
    """reads a case; `inlets` names the runner's inlets past the left one,
    `kinds` the sections it compares"""
    case, section = Case(path), None
    with open(path) as f:
        text = f.read()
    for n, line in enumerate(text.split("\n"), 1):
        s = line.strip()
        if not s or s.startswith("#"):
            continue
        where = f"{case.name}:{n}"
        if s.startswith("expect"):
            section = s[len("expect"):].strip()
            if section not in kinds:
                raise CaseError(f"{where}: 'expect {section}': this runner compares {', '.join(kinds)}")
            case.expect.setdefault(section, [])
        elif section is not None:
            case.expect[section].append(s)
        elif s.startswith("args"):
            case.args = s[len("args"):].strip()
        elif s.startswith("at "):
            words = s.split(None, 2)
            if len(words) < 3:
                raise CaseError(f"{where}: 'at MS MESSAGE' wants a message")
            _, t, msg = words
            inlet, rest = msg.split(None, 1) if " " in msg else (msg, "")
            if inlet.endswith(":"):
                if inlet[:-1] not in inlets:
                    raise CaseError(f"{where}: no inlet {inlet[:-1]!r} (named inlets: {', '.join(inlets) or 'none'})")
                inlet, msg = inlet[:-1], rest
            else:
                inlet = None
            case.events.append((float(t), inlet, msg))
        else:
            raise CaseError(f"{where}: {s!r} is not 'args', 'at MS MESSAGE' or 'expect KIND'")
    if not case.expect:
        raise CaseError(f"{case.name}: expects nothing")
    return case


def error_lines(lines):
    return [l for l in lines if any(w in l.lower() for w in ERROR_WORDS)]


def _bare(line):
    return line[len("error: "):] if line.startswith("error: ") else line


def compare(case, got, console=()):
    """compares each expected section with the lines `got` gives for its
    kind, and the console's error lines with 'expect console'; prints a
    diff for each that differs and gives whether all held"""
    ok = True
    for kind, expected in case.expect.items():
        if kind == "console":
            expected = [_bare(l) for l in expected]
            shown = [_bare(l) for l in error_lines(console)]
        else:
            shown = got[kind]
        if shown != expected:
            ok = False
            print(f"{case.name}: {kind} differs (- expected, + got)")
            sys.stdout.writelines(difflib.unified_diff(
                [l + "\n" for l in expected], [l + "\n" for l in shown], "expected", "got", n=2))
    if "console" not in case.expect and error_lines(console):
        ok = False
        print(f"{case.name}: error lines the case does not expect:")
        print("\n".join(error_lines(console)))
    return ok


def rewrite(path, kind, lines):
    """puts `lines` in place of section `expect KIND` of the case file;
    everything else stays as written"""
    with open(path) as f:
        text = f.read().split("\n")
    start = text.index(f"expect {kind}")
    end = start + 1
    while end < len(text) and not text[end].startswith("expect"):
        end += 1
    keep = text[:start + 1] + lines + text[end:]
    with open(path, "w") as f:
        f.write("\n".join(keep).rstrip("\n") + "\n")

