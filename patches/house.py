"""What every generator shares: the patch library on the path, where the
repository is, and how a generated patch is saved (under OUT_DIR at its
place in the repository, OUT_DIR the repository itself unless given)."""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import pdpatch  # noqa: E402,F401


def save(canvas, out_dir, relpath):
    """writes the patch at OUT_DIR/RELPATH and gives that path"""
    path = os.path.join(out_dir or ROOT, relpath)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    canvas.save(path)
    return path


def run(main):
    """a generator run as a script: `python3 patches/NAME.py [OUT_DIR]`"""
    for path in main(sys.argv[1] if len(sys.argv) > 1 else None):
        print(os.path.relpath(path))


def holder_folder_write(cv, source):
    """The boxes that pass "write FILE" on as "write FILE FOLDER", FOLDER
    the folder of the patch that holds this abstraction: an object inside
    would name the file from the abstraction's own folder. A write that
    names its folder already, or no file, goes on as it is. `source` gives
    the list after "write"; the two boxes that send the message on are
    given back, to be wired to where it goes."""
    written = cv.obj("route bang", cv.obj("list", source))
    bare = cv.msg("write", written)
    name_rest = cv.obj("list split 2", written[1])
    name_only = cv.obj("t l b", name_rest[2])
    folder = cv.obj("pdcontrol", cv.msg("dir 1", name_only[1]))
    with_folder = cv.obj("list append", name_only, folder)
    return bare, cv.obj("list trim", cv.obj("list prepend write", [name_rest, with_folder]))


def generators():
    """every generator in patches/: the modules here with a main()"""
    import importlib
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    found = []
    for name in sorted(os.listdir(here)):
        if name.endswith(".py") and name not in ("house.py", "all.py"):
            module = importlib.import_module(name[:-3])
            if callable(getattr(module, "main", None)):
                found.append(module)
    return found
