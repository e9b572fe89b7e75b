#!/usr/bin/python3
"""Runs every generator of patches/ into OUT_DIR and compares what it
writes with the patch kept in the repository: a patch edited by hand, or a
generator changed and not run, fails here with the file's name and its
first differing lines.
  regenerate.py OUT_DIR"""
import difflib
import os
import shutil
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "patches"))
import house  # noqa: E402

SHOWN = 12      # differing lines shown per file


def main():
    out = os.path.abspath(sys.argv[1])
    shutil.rmtree(out, ignore_errors=True)
    stale = 0
    written = 0
    for module in house.generators():
        for path in module.main(out):
            written += 1
            rel = os.path.relpath(path, out)
            kept = os.path.join(house.ROOT, rel)
            new = open(path).read().splitlines()
            old = open(kept).read().splitlines() if os.path.exists(kept) else []
            if new == old:
                continue
            stale += 1
            print(f"{rel}: differs from what patches/{module.__name__}.py writes "
                  f"(run python3 patches/{module.__name__}.py and commit both)")
            diff = difflib.unified_diff(old, new, f"{rel} (kept)", f"{rel} (generated)", n=0, lineterm="")
            for line in list(diff)[:SHOWN + 2]:
                print("   " + line[:160])
    print(f"{written} generated patches, {stale} differing")
    return 1 if stale or not written else 0


if __name__ == "__main__":
    sys.exit(main())
