#!/usr/bin/python3
"""Writes every generated patch: python3 patches/all.py [OUT_DIR]"""
from house import generators, run


def main(out_dir=None):
    return [path for module in generators() for path in module.main(out_dir)]


if __name__ == "__main__":
    run(main)
