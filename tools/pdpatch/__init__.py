"""The one Python library that writes and reads the project's Pd patches.

    import pdpatch
    top = pdpatch.Canvas((60, 40, 600, 400))
    go = top.obj("loadbang")
    top.obj("print go", top.msg("hello", go))
    top.layout().save("hello.pd")
    again = pdpatch.read("hello.pd")

escape/unescape turn a box text as typed into the atoms of the file and
back; Canvas.layout() places what was not placed by hand; read() gives a
file's canvases with every box's text, place and drawn size."""
from .escape import escape, unescape
from .patch import CHAR, LINE, MAX_WINDOW, WRAP, Box, Canvas, Outlet, abstraction_page
from .reader import parse, read, records
from .layout import all_faults, faults

__all__ = ["escape", "unescape", "Canvas", "Box", "Outlet", "read", "parse", "records",
           "abstraction_page", "faults", "all_faults", "CHAR", "LINE", "WRAP", "MAX_WINDOW"]
