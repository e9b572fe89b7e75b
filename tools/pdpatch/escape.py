"""Box text as typed in Pd, and the atoms Pd saves it as.

Pd saves a dollar as \\$, a comma or a semicolon as an atom of its own
(\\, or \\;), and keeps a backslashed character (an IEM label's "\\ ") as it
is. One escape and its inverse serve the writer and the reader alike, so a
box text comes out one way only."""

SEPARATORS = ",;"


def _tokens(text):
    """the words of a text: a backslash keeps the next character in its
    word; a bare comma or semicolon is a word of its own"""
    words, word = [], ""
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            word += text[i:i + 2]
            i += 2
            continue
        if c.isspace() or c in SEPARATORS:
            if word:
                words.append(word)
                word = ""
            if c in SEPARATORS:
                words.append(c)
        else:
            word += c
        i += 1
    if word:
        words.append(word)
    return words


def escape(text):
    """a box text as typed -> its atoms in the file: '$0-in' -> '\\$0-in',
    'read a, bang' -> 'read a \\, bang', '; pd dsp 1' -> '\\; pd dsp 1'.
    Already escaped atoms stay as they are, so escaping twice changes
    nothing."""
    out = []
    for w in _tokens(text):
        if w in SEPARATORS:
            out.append("\\" + w)
            continue
        esc, i = "", 0
        while i < len(w):
            if w[i] == "\\":
                esc += w[i:i + 2]
                i += 2
                continue
            esc += "\\$" if w[i] == "$" else w[i]
            i += 1
        out.append(esc)
    return " ".join(out)


def unescape(atoms):
    """the atoms of a file -> the text as Pd shows it typed: a comma or a
    semicolon stands after its word ('a \\, b' -> 'a, b'), dollars lose
    their backslash; other backslashed characters stay"""
    out = ""
    for w in _tokens(atoms):
        if w in ("\\,", "\\;"):
            out = out + w[1] if out else w[1]
            continue
        if out:
            out += " "
        out += w.replace("\\$", "$")
    return out
