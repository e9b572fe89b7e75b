#!/usr/bin/env python3
"""Writes abstractions/quirnel_score.pd, the live score view.

The view is a thin patch of vanilla Pd: [quirnel_engrave] keeps the score,
lays it out on pages and sends the drawn elements ("head 60 96 1 1 0"), and
the patch appends each as a scalar of its template to the page
[pd $0-page], whose coordinates scale the units (8 to a staff space) to the
view's pixels. Run `python3 patches/quirnel_score.py` after changing this
file and commit both.

How the view works:
- [quirnel_counter] and [quirnel_engrave] are created inside at load time
  with the abstraction's own creation arguments (so a missing argument
  stays missing); a leading bass or treble is the clef.
- Every value the counter sends is tagged with its outlet name and goes out
  of the left outlet, in send order; [quirnel_engrave] reads the same
  stream.
- "clear" reaches the page, every element after it is appended after the
  one before (a pointer that follows the last).
"""
from house import holder_folder_write, pdpatch, run, save

SPACE = 8            # units between staff lines, as the engraved score counts them
W, H = 760, 600      # the view at creation, pixels (the engraved score's own default)
# the counter's outlets, left to right
OUTLETS = ('off rhy dur grp gcount tie bm rest rhyrest bar slave numer denom tail tuple bpm g_obj n_obj '
           'debugger groupid artic dyn revise').split()
# the view's own messages, for the engraved score; the rest go to the counter
VIEW_MESSAGES = 'clear clef scale key write page end size staff'.split()

# ---- templates ---------------------------------------------------------
# the outline of a notehead, in units
NOTEHEAD = '0 1 2 -2 5 -3 8 -3 10 -1 9 1 7 3 4 3 1 3'
TEMPLATES = {
    'staff': ('float x float y float w',
              ['drawpolygon 0 1 0 %d w %d' % (k * SPACE, k * SPACE) for k in range(5)]),
    'clef': ('float x float y float c float tr float bs',
             ['drawpolygon -v tr 0 2 13 30 17 27 15 21 9 21 5 26 7 32 13 35 19 32 21 25 '
              '18 17 11 8 9 0 10 -7 13 -10 15 -6 13 2 8 10 4 18 3 26',
              'drawpolygon -v tr 0 2 11 -6 13 42 11 46 7 46 6 42',
              'drawpolygon -v bs 0 2 3 6 6 1 11 0 16 3 17 10 14 18 8 24 2 28',
              'filledpolygon -v bs 0 0 0 3 6 6 8 4 10 2 8',
              'filledpolygon -v bs 0 0 0 20 3 23 3 23 6 20 6',
              'filledpolygon -v bs 0 0 0 20 10 23 10 23 13 20 13']),
    'head': ('float x float y float n float f float o',
             ['filledpolygon -v f 0 0 1 ' + NOTEHEAD,
              'drawpolygon -v o 0 2 ' + NOTEHEAD + ' 0 2']),
    'stem': ('float x float y float dy', ['drawpolygon 0 1 0 0 0 dy']),
    'ledger': ('float x float y', ['drawpolygon 0 1 -3 0 13 0']),
    'bar': ('float x float y', ['drawpolygon 0 1 0 0 0 32']),
    'final': ('float x float y', ['drawpolygon 0 1 -6 0 -6 32', 'filledpolygon 0 0 0 -3 0 0 0 0 32 -3 32']),
    'dot': ('float x float y', ['filledpolygon 0 0 0 -1 -1 1 -1 1 1 -1 1']),
    'flag': ('float x float y float n float dir ' + ' '.join('float u%d' % k for k in range(1, 5))
             + ' ' + ' '.join('float d%d' % k for k in range(1, 5)),
             ['drawpolygon -v u%d 0 2 0 %d 5 %d 8 %d 7 %d' % (k + 1, 6 * k, 6 * k + 5, 6 * k + 10, 6 * k + 14)
              for k in range(4)] +
             ['drawpolygon -v d%d 0 2 0 %d 5 %d 8 %d 7 %d' % (k + 1, -6 * k, -6 * k - 5, -6 * k - 10, -6 * k - 14)
              for k in range(4)]),
    'beam': ('float x float y float dx float dy float dy3',
             ['filledpolygon 0 0 0 0 0 dx dy dx dy3 0 3']),
    'tie': ('float x float y float dx float h float a float b',
            ['drawcurve 0 1 0 0 a h b h dx 0']),
    'acc': ('float x float y float a float sh float fl float na',
            ['drawpolygon -v sh 0 1 2 -9 2 8', 'drawpolygon -v sh 0 1 6 -10 6 7',
             'drawpolygon -v sh 0 2 0 -2 8 -5', 'drawpolygon -v sh 0 2 0 4 8 1',
             'drawpolygon -v fl 0 1 1 -12 1 4 6 0 6 -3 4 -4 1 -2',
             'drawpolygon -v na 0 1 1 -10 1 4 7 2', 'drawpolygon -v na 0 1 7 10 7 -4 1 -2']),
    'rest': ('float x float y float n float v float r1 float r2 float r4 float r8 float r16 float r32 float r64',
             ['filledpolygon -v r1 0 0 0 0 -8 10 -8 10 -4 0 -4',
              'filledpolygon -v r2 0 0 0 0 -4 10 -4 10 0 0 0',
              'drawpolygon -v r4 0 2 3 -12 8 -6 3 -1 8 4 3 5 6 10',
              'drawpolygon -v r8 0 2 1 -5 4 -4 8 -7 4 8',
              'drawpolygon -v r16 0 2 1 -5 4 -4 8 -7 3 12',
              'drawpolygon -v r16 0 2 0 1 3 2 6 -1',
              'drawpolygon -v r32 0 2 2 -11 5 -10 9 -13 3 12',
              'drawpolygon -v r32 0 2 1 -5 4 -4 7 -7', 'drawpolygon -v r32 0 2 0 1 3 2 6 -1',
              'drawpolygon -v r64 0 2 2 -11 5 -10 9 -13 2 18',
              'drawpolygon -v r64 0 2 1 -5 4 -4 7 -7', 'drawpolygon -v r64 0 2 0 1 3 2 6 -1',
              'drawpolygon -v r64 0 2 -1 7 2 8 5 5']),
    'digit': ('float x float y float d ' + ' '.join('float z%d' % k for k in range(10)),
              ['drawpolygon -v z0 0 2 3 0 7 0 9 3 9 13 7 16 3 16 1 13 1 3 3 0',
               'drawpolygon -v z1 0 2 3 3 6 0 6 16',
               'drawpolygon -v z2 0 2 1 3 3 0 7 0 9 3 9 6 1 16 9 16',
               'drawpolygon -v z3 0 2 1 1 8 0 9 4 5 7 9 10 8 15 1 16',
               'drawpolygon -v z4 0 2 7 16 7 0 1 11 10 11',
               'drawpolygon -v z5 0 2 9 0 2 0 1 7 7 6 9 10 8 15 1 16',
               'drawpolygon -v z6 0 2 8 0 3 2 1 8 1 13 4 16 8 15 9 11 7 8 2 9',
               'drawpolygon -v z7 0 2 1 0 9 0 4 16',
               'drawpolygon -v z8 0 2 5 7 2 5 2 2 5 0 8 2 8 5 5 7 1 10 1 14 5 16 9 14 9 10 5 7',
               'drawpolygon -v z9 0 2 8 8 3 8 1 5 2 1 5 0 8 1 9 5 8 12 3 16']),
    'tuplet': ('float x float y float n', ['drawnumber n 0 0 0']),
    'bracket': ('float x float y float dx float h', ['drawpolygon 0 1 0 h 0 0 dx 0 dx h']),
    'tempo': ('float x float y float v float bpm float f float o float st float fl',
              ['filledpolygon -v f 0 0 1 ' + NOTEHEAD, 'drawpolygon -v o 0 2 ' + NOTEHEAD + ' 0 2',
               'drawpolygon -v st 0 1 9 -1 9 -22', 'drawpolygon -v fl 0 2 9 -22 14 -16 16 -10',
               'drawnumber bpm 20 -8 0 =']),
    'dynamic': ('float x float y float level symbol s', ['drawtext s 0 0 0']),
    'label': ('float x float y symbol s', ['drawtext s 0 0 0']),
    'hairpin': ('float x float y float dx float h float nh float cr float dc',
                ['drawpolygon -v cr 0 1 dx nh 0 0 dx h', 'drawpolygon -v dc 0 1 0 nh dx 0 0 h']),
    'artic': ('float x float y float a float s1 float s2 float s3 float s4',
              ['filledpolygon -v s1 0 0 0 -1 -2 1 -2 2 -1 2 1 1 2 -1 2 -2 1 -2 -1',
               'drawpolygon -v s2 0 1 -5 -3 5 0 -5 3',
               'drawpolygon -v s3 0 2 -5 0 5 0',
               'drawpolygon -v s4 0 2 -4 3 0 -4 4 3']),
}
# what the dump prints of each template: its kind name and these fields
DUMP_FIELDS = {
    'staff': 'x y w', 'clef': 'x y c', 'head': 'n x y o', 'stem': 'x y dy',
    'ledger': 'x y', 'bar': 'x y', 'dot': 'x y', 'flag': 'x y n dir',
    'beam': 'x y dx dy', 'tie': 'x y dx h', 'acc': 'x y a', 'rest': 'n x y v',
    'digit': 'x y d', 'tuplet': 'x y n', 'bracket': 'x y dx', 'tempo': 'x y v bpm',
    'dynamic': 'x y level s', 'hairpin': 'x y dx cr', 'artic': 'x y a', 'final': 'x y', 'label': 'x y s',
}


# a route ladder: the routes one under the other, this far apart, and how
# many stand in one column before the rest go on by name
RUNG, RUNGS = 30, 12


def route_ladder(cv, source, names, at, take, rung=RUNG, rungs=RUNGS, more="$0-more", column_w=360):
    """[route NAME] for each name, one under the other, each passing on
    what it does not take to the next; after `rungs` routes the rest goes
    on by [s MORE] to a column of its own. take(route, name, x, y) makes
    what the route takes, right of it. Gives the last route (its outlet 1
    has what no route took) and the place under it."""
    x, y0 = at
    prev = source
    for k, name in enumerate(names):
        if k and k % rungs == 0:
            cv.obj("s " + more, prev[1], at=(x, y0 + rung * rungs))
            x += column_w
            prev = cv.obj("r " + more, at=(x, y0 - 30))
        y = y0 + rung * (k % rungs)
        route = cv.obj("route " + name, prev if k % rungs == 0 else prev[1], at=(x, y))
        take(route, name, x, y)
        prev = route
    return prev, (x, y + rung)


def template(templates, name, fields, draws):
    """[pd $0-NAME]: the template's struct and drawing instructions, and
    what appends the elements [pd draw] sends it (by $0-el-NAME) after the
    last scalar drawn ($0-ptr follows it)"""
    cv = templates.subpatch("$0-" + name, window=(0, 0, 900, 420))
    for text in ['struct $0-%s %s' % (name, fields)] + draws:
        cv.obj(text)
    cv.column()
    cv.text("[pd draw] sends this kind here, to be appended after the last scalar drawn.", width=50)
    pairs = fields.split()
    floats = [pairs[j + 1] for j in range(0, len(pairs), 2) if pairs[j] == 'float']
    symbols = [pairs[j + 1] for j in range(0, len(pairs), 2) if pairs[j] == 'symbol']
    elements = cv.obj('r $0-el-' + name)
    last = cv.obj('r $0-ptr')
    if not symbols:
        appended = cv.obj('append $0-%s %s' % (name, ' '.join(floats)), elements)
        cv.connect(last, appended, len(floats))
        cv.obj('s $0-ptr', appended)
        return cv
    # [append] sets number fields only: the text after it, by [set]
    both = cv.obj('t a a', elements)
    numbers = cv.obj('list split %d' % len(floats), both[1])
    appended = cv.obj('append $0-%s %s' % (name, ' '.join(floats)), numbers)
    cv.connect(last, appended, len(floats))
    cv.obj('s $0-ptr', appended)
    text = cv.obj('list split %d' % len(floats), both)
    text = cv.obj('list trim', cv.obj('list prepend symbol', text[1]))
    cv.obj('set -symbol $0-%s %s' % (name, symbols[0]), text, appended)
    return cv


def templates(top):
    """[pd templates]: one subpatch a template"""
    cv = top.subpatch('templates', window=(100, 100, 900, 640))
    for name, (fields, draws) in TEMPLATES.items():
        template(cv, name, fields, draws)
    return cv.layout()


def view_messages(top, rest):
    """[pd messages]: the view's own messages go on whole to the engraved
    score (write by [pd engraved], which names its folder), every other one
    to the counter"""
    cv = top.subpatch('messages', rest, window=(0, 0, 720, 560))
    cv.text("The view's own messages go on whole to the engraved score (write by [pd engraved], which "
            "names its folder), every other one to the counter.", width=90, at=(20, 10))

    def take(route, name, x, y):
        if name == 'write':
            cv.obj('s $0-write', route, at=(x + 140, y + 24))
            return
        named = cv.obj('list prepend ' + name, route, at=(x + 140, y + 24))
        named = cv.obj('list trim', named, at=(x + 140, y + 50))
        cv.obj('s qs$0-eng', named, at=(x + 140, y + 76))

    last, under = route_ladder(cv, cv.obj('inlet', at=(20, 60)), VIEW_MESSAGES, (20, 90), take,
                               rung=100, rungs=5)
    cv.obj('s qs$0-cin', last[1], at=under)
    return cv.layout()


def holder_messages():
    """what fills [pd $0-holder] at load: the counter's outlets, each
    tagged with its name by a [list prepend], and the wires from the
    counter's receive to the counter, from each outlet to its tag, from
    each tag to the send"""
    tags = ['obj %d %d list prepend %s' % (10 + 110 * (k % 8), 80 + 30 * (k // 8), name)
            for k, name in enumerate(OUTLETS)] + ['obj 10 190 list trim']
    first_tag, trim = 2, 2 + len(OUTLETS)     # the boxes' numbers in the holder
    wires = ['connect 0 0 1 0'] + ['connect 1 %d %d 0' % (k, first_tag + k) for k in range(len(OUTLETS))]
    wires += ['connect %d 0 %d 0' % (first_tag + k, trim) for k in range(len(OUTLETS))]
    wires += ['connect %d 0 %d 0' % (trim, trim + 1)]
    return ' , '.join(tags), ' , '.join(wires)


def holder_part(cv, name, message, trigger, at):
    """[pd NAME]: one long message that fills the holder, in a subpatch of
    its own so that [pd counter] stays small"""
    sub = cv.subpatch(name, trigger, window=(0, 0, 800, 300), at=at)
    sub.obj('s pd-$0-holder', sub.msg(message, sub.obj('inlet'), width=80))
    return sub.layout()


def counter(top):
    """[pd counter]: the engraved score, and the counter it makes at load"""
    cv = top.subpatch('counter', window=(0, 0, 1000, 560))
    cv.text("The engraved score reads the arguments of the abstraction (a leading clef, the counter's numbers, "
            "the flags -size W H, -staff N and -scale N) and sends back the numbers for the counter, which is "
            "made here with them, so that a missing argument stays missing for it (a written $3 would be 0). "
            "The counter's outlets are tagged by name and leave as one stream, in send order.",
            width=100, at=(20, 10))
    args = cv.msg('args', cv.obj('loadbang', at=(20, 90)), at=(20, 115))
    args = cv.obj('list prepend args', cv.obj('pdcontrol', args, at=(20, 140)), at=(20, 165))
    args = cv.obj('list trim', args, at=(20, 190))
    engraved = cv.obj('quirnel_engrave', [args, cv.obj('r qs$0-eng', at=(180, 165))],
                      cv.obj('r qs$0-epitch', at=(300, 165)), at=(20, 230))
    answer = cv.obj('route counter', engraved[1], at=(20, 270))
    cv.obj('s qs$0-draw', answer[1], at=(180, 300))
    # building the holder, right to left: clear it, its receive, the
    # counter, the tags, its send, then the wires; each chain has its own
    # send, the long messages a subpatch each
    build = cv.obj('t b b b l b b', answer, at=(20, 330))
    tags, wires = holder_messages()
    holder_part(cv, 'wires', wires, build[0], (20, 370))
    chain = cv.obj('f $0', build[1], at=(100, 370))
    for k, text in enumerate(('makefilename qs%d-cout', 'list prepend obj 10 220 s', 'list trim',
                              's pd-$0-holder')):
        chain = cv.obj(text, chain, at=(100, 400 + 30 * k))
    holder_part(cv, 'tags', tags, build[2], (300, 370))
    chain = cv.obj('list prepend obj 10 40 quirnel_counter', build[3], at=(380, 370))
    cv.obj('s pd-$0-holder', cv.obj('list trim', chain, at=(380, 400)), at=(380, 430))
    chain = cv.obj('f $0', build[4], at=(670, 370))
    for k, text in enumerate(('makefilename qs%d-cin', 'list prepend obj 10 10 r', 'list trim',
                              's pd-$0-holder')):
        chain = cv.obj(text, chain, at=(670, 400 + 30 * k))
    cv.obj('s pd-$0-holder', cv.msg('clear', build[5], at=(870, 370)), at=(870, 400))
    cv.subpatch('$0-holder', window=(0, 0, 900, 340), at=(700, 160))
    return cv.layout()


def clear_page(draw, route):
    """[pd clear-page]: an empty page, the pointer at its head"""
    cv = draw.subpatch('clear-page', route, window=(0, 0, 500, 300))
    steps = cv.obj('t b b b', cv.obj('inlet'))
    cv.obj('s pd-$0-page', cv.msg('clear', steps[2]))
    head = cv.obj('list trim', cv.obj('list prepend traverse', cv.obj('symbol pd-$0-page', steps[1])))
    cv.obj('s $0-ptr', cv.obj('pointer', [head, cv.msg('bang', steps[0])]))
    return cv.layout()


def size_view(draw, route):
    """[pd size-view]: size W H U V, the view's box and the page's units"""
    cv = draw.subpatch('size-view', route, window=(0, 0, 500, 300))
    size = cv.obj('inlet')
    cv.obj('s $0-view', cv.msg('coords 0 -1 1 1 $1 $2 2 0 0', size))
    cv.obj('s pd-$0-page', cv.msg('coords 0 0 $3 $4 $1 $2 2 0 0', size))
    return cv.layout()


def draw(top):
    """[pd draw]: every element the engraved score draws, to its
    template's subpatch; clear and size for the page"""
    cv = top.subpatch('draw', window=(0, 0, 760, 520))
    cv.text("Each element [quirnel_engrave] draws goes to its template's subpatch in [pd templates], which "
            "appends it after the last one drawn. clear empties the page and starts the pointer again. size "
            "sets the view and the page: the page's coordinates scale units to pixels.", width=100, at=(20, 10))

    def take(route, name, x, y):
        where = (x + 140, y + 12)
        if name in ('clear', 'size'):
            sub = (clear_page if name == 'clear' else size_view)(cv, route)
            sub.box.x, sub.box.y = where
            sub.box.by_hand = True
        else:
            cv.obj('s $0-el-' + name, route, at=where)

    # elements first: they come most often; size and clear last
    route_ladder(cv, cv.obj('r qs$0-draw', at=(20, 90)), list(TEMPLATES) + ['size', 'clear'], (20, 120),
                 take, more='$0-more-draw')
    return cv.layout()


def dump_kind(dump, pointer, k, kind):
    """[pd $0-dump-KIND]: a scalar of one template, its kind name and
    fields as one list on the right outlet"""
    fields = DUMP_FIELDS[kind].split()
    cv = dump.subpatch('$0-dump-' + kind, pointer[k], window=(0, 0, 400, 200), at=(520, 20 + 30 * k))
    got = cv.obj('get $0-%s %s' % (kind, ' '.join(fields)), cv.obj('inlet'))
    packed = cv.obj('pack ' + ' '.join('s' if n == 's' else 'f' for n in fields),
                    *[got[j] for j in range(len(fields))])
    cv.obj('s $0-dumpout', cv.obj('list trim', cv.obj('list prepend ' + kind, packed)))
    return cv.layout()


def dump(top):
    """[pd dump]: every drawn element, kind and fields, on the right
    outlet, in the order drawn"""
    cv = top.subpatch('dump', window=(0, 0, 700, 680))
    steps = cv.obj('t b b', cv.obj('r $0-dump', at=(20, 20)), at=(20, 50))
    head = cv.obj('symbol pd-$0-page', steps[1], at=(20, 80))
    head = cv.obj('list trim', cv.obj('list prepend traverse', head, at=(20, 110)), at=(20, 140))
    walk = cv.obj('until', steps, at=(220, 80))
    kinds = list(DUMP_FIELDS)
    pointer = cv.obj('pointer ' + ' '.join('$0-' + k for k in kinds), [head, cv.msg('next', walk, at=(220, 110))],
                     at=(20, 180))
    cv.connect(pointer[len(kinds) + 1], walk, 1)
    for k, kind in enumerate(kinds):
        dump_kind(cv, pointer, k, kind)
    return cv.layout()


def engraved(top):
    """[pd engraved]: write FILE, named from the folder of the patch that
    holds this view, given as the folder after the name; "write FILE
    FOLDER" (from a patch that holds this view inside an abstraction) goes
    on as it is, and so does a write without a name, for the engraved score
    to refuse"""
    cv = top.subpatch('engraved', window=(0, 0, 560, 460))
    cv.text("write FILE names the file from the folder of the patch that holds this view, as Pd names files: "
            "the name is made whole here, where that patch is known, and goes on to the engraved score in "
            "[pd counter].", width=70)
    cv.obj('s qs$0-eng', list(holder_folder_write(cv, cv.obj('r $0-write'))))
    return cv.layout()


def view(top):
    """the inlets and outlets of the view, beside its page"""
    left_in = top.obj('inlet')
    right_in = top.obj('inlet')
    # the right inlet: the pitch of the notes that follow
    top.obj('s qs$0-epitch', right_in)
    # the left inlet: dump, reset, and the rest by [pd messages]
    own = top.obj('route dump reset', left_in)
    top.obj('s $0-dump', own)
    # reset: the counter first, then the engraved score
    reset = top.obj('t b b', own[1])
    top.obj('s qs$0-cin', top.msg('reset', reset[1]))
    top.obj('s qs$0-eng', top.msg('reset', reset[0]))
    view_messages(top, own[2])
    # the stream: kept and drawn by the engraved score, then passed on
    stream = top.obj('t a a', top.obj('r qs$0-cout'))
    top.obj('outlet', stream)
    top.obj('s qs$0-eng', stream[1])
    top.obj('outlet', top.obj('r $0-dumpout'))


def build():
    top = pdpatch.Canvas((60, 40, 1000, 720))
    page = top.subpatch('$0-page', window=(80, 80, W + 40, H + 40), at=(0, 0))
    page.graph(W, H, 0, 0, W, H)
    page.window[2:] = [W + 40, H + 40]
    view(top)
    top.text("Left inlet: the counter's messages, and the view's own (clear, clef, scale, key, write, page, end, "
             "size, staff, dump, reset). Right inlet: the pitch of the notes that follow. Left outlet: the "
             "counter's values, named. Right outlet: the drawn elements on dump. [quirnel_engrave] in "
             "[pd counter] keeps and lays out the score, [pd draw] appends what it draws to the page "
             "[pd $0-page].", width=60)
    top.obj('namecanvas $0-view')
    for part in (templates, counter, draw, dump, engraved):
        part(top)
    top.graph(W, H)
    return top.layout(area=(W + 20, 10, 1260, 710), deep=False)


def main(out_dir=None):
    return [save(build(), out_dir, 'abstractions/quirnel_score.pd')]


if __name__ == '__main__':
    run(main)
