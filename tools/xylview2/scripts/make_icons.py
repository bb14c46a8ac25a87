#!/usr/bin/env python3
"""Writes auto_icons.cpp: the viewer's 21 built-in icons as XPM data.

Run from tools/xylview2: python3 scripts/make_icons.py > auto_icons.cpp
The pictures are drawn here from rectangles and lines; the symbolic colours
(buttonBackground, iconColor1, iconColor2) keep their names so that
initialise_objects can give them the viewer's pixels.
"""

class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def rows(self):
        return ["".join(r) for r in self.px]


BB = "s buttonBackground c #b0b0c4c4dede"


def printer():
    cols = [(".", "c #d6d6d6"), ("a", "c #bdbdbd"), ("b", "c #9c9c9c"), ("k", "c #000000"),
            ("w", "c #ffffff"), ("g", "c #00c000"), ("G", "c #006000"), ("d", "c #737373"),
            ("e", "c #525252"), ("p", "c #f0f0e0"), ("l", "c #e6e6e6"), ("s", "c #313131"),
            (" ", "c None")]
    c = Canvas(34, 34, " ")
    c.rect(9, 3, 24, 12, "p"); c.frame(9, 3, 24, 12, "d")
    for y in (5, 7, 9):
        c.line(11, y, 22, y, "b")
    c.rect(3, 12, 30, 25, "a"); c.frame(3, 12, 30, 25, "k")
    c.rect(4, 13, 29, 14, "l"); c.rect(4, 23, 29, 24, "d")
    c.rect(6, 17, 27, 18, "e"); c.line(6, 19, 27, 19, "s")
    c.rect(24, 14, 26, 15, "g"); c.put(27, 15, "G")
    c.rect(8, 25, 25, 30, "w"); c.frame(8, 25, 25, 30, "b")
    c.rect(5, 21, 8, 21, ".")
    return cols, c


def folder_node():
    cols = [(".", "c #ffffff"), ("k", "c #000000")]
    c = Canvas(24, 24, ".")
    c.frame(2, 6, 21, 20, "k"); c.line(2, 4, 9, 4, "k"); c.line(2, 4, 2, 6, "k"); c.line(9, 4, 11, 6, "k")
    return cols, c


def small(kind, grey):
    """The 16x16 pictures: kind names the subject, grey the inactive variant."""
    ink = ("d", "c #708090") if grey else ("k", "c #000000")
    light = ("l", "c #d3d3d3") if grey else ("w", "c #ffffff")
    cols = [(".", BB)]
    c = Canvas(16, 16, ".")
    i, li = ink[0], light[0]
    if kind == "print":
        cols += [ink, light] + ([] if grey else [("y", "c #c0c0c0")])
        c.rect(4, 1, 11, 6, li); c.frame(4, 1, 11, 6, i)
        c.rect(1, 6, 14, 11, "y" if not grey else li); c.frame(1, 6, 14, 11, i)
        c.rect(4, 11, 11, 14, li); c.frame(4, 11, 11, 14, i)
    elif kind == "save":
        cols += [ink, light] + ([] if grey else [("b", "c #0000c0")])
        c.rect(1, 1, 14, 14, "b" if not grey else i); c.rect(4, 1, 11, 6, li)
        c.rect(4, 9, 11, 14, li); c.frame(1, 1, 14, 14, i)
    elif kind == "help":
        cols += [ink]
        c.line(5, 3, 10, 3, i); c.line(11, 4, 11, 6, i); c.line(4, 4, 4, 5, i)
        c.line(10, 7, 8, 8, i); c.line(8, 9, 8, 10, i); c.rect(7, 12, 8, 13, i)
    elif kind == "paste":
        cols += [ink, light] + ([("m", "c #a9a9a9")] if grey else [("o", "c #c08040"), ("y", "c #ffff00"), ("g", "c #808080")])
        c.rect(2, 2, 10, 14, "o" if not grey else li); c.frame(2, 2, 10, 14, i)
        c.rect(4, 1, 8, 3, "g" if not grey else "m")
        c.rect(7, 6, 14, 15, li); c.frame(7, 6, 14, 15, i)
        if not grey:
            c.line(9, 9, 12, 9, "y")
    elif kind == "new":
        cols += [ink, light] + ([] if grey else [("g", "c #808080")])
        c.rect(3, 1, 12, 14, li); c.frame(3, 1, 12, 14, i)
        c.line(10, 1, 12, 3, "g" if not grey else i)
        if not grey:
            for y in (5, 8, 11):
                c.line(5, y, 10, y, "g")
    elif kind == "cut":
        cols += [ink]
        c.line(4, 1, 9, 9, i); c.line(11, 1, 6, 9, i)
        c.frame(3, 10, 6, 13, i); c.frame(9, 10, 12, 13, i)
    elif kind == "copy":
        cols += [ink, light]
        c.rect(1, 1, 9, 10, li); c.frame(1, 1, 9, 10, i)
        c.rect(6, 5, 14, 14, li); c.frame(6, 5, 14, 14, i)
    elif kind == "open":
        cols += [ink, light] + ([] if grey else [("y", "c #e0c040")])
        c.rect(1, 5, 13, 13, "y" if not grey else li); c.frame(1, 5, 13, 13, i)
        c.line(1, 3, 6, 3, i); c.line(6, 3, 7, 5, i)
        c.line(8, 1, 14, 1, li); c.line(14, 1, 14, 4, li)
    return cols, c


def arrow(left):
    cols = [("k", "c #000000"), ("w", "c #ffffff"), (".", "c #C0C0C0"), ("d", "c #808080")]
    c = Canvas(32, 32, ".")
    c.line(0, 0, 31, 0, "w"); c.line(0, 0, 0, 31, "w")
    c.line(1, 1, 30, 1, "w"); c.line(1, 1, 1, 30, "w")
    c.line(0, 31, 31, 31, "k"); c.line(31, 0, 31, 31, "k")
    c.line(1, 30, 30, 30, "d"); c.line(30, 1, 30, 30, "d")
    for k in range(9):
        x = 9 + k if left else 22 - k
        c.line(x, 15 - k, x, 16 + k, "k")
    if left:
        c.rect(18, 12, 23, 19, "k")
    else:
        c.rect(8, 12, 13, 19, "k")
    return cols, c


def graph():
    cols = [(".", "c #d3d3d3"), ("w", "s iconColor2 c white"), ("k", "s iconColor1 c black"),
            ("y", "c #ffff00"), ("b", "c #0000ff"), ("r", "c #ff0000"), ("g", "c #808080")]
    c = Canvas(34, 34, ".")
    c.rect(2, 2, 31, 31, "w"); c.frame(2, 2, 31, 31, "k"); c.frame(3, 3, 30, 30, "g")
    c.line(6, 27, 28, 27, "k"); c.line(6, 6, 6, 27, "k")
    for x0, h, col in ((8, 8, "y"), (12, 14, "b"), (16, 11, "y"), (20, 17, "b"), (24, 13, "y")):
        c.rect(x0, 27 - h, x0 + 2, 26, col)
    c.line(8, 17, 13, 10, "r"); c.line(13, 10, 18, 14, "r"); c.line(18, 14, 23, 7, "r"); c.line(23, 7, 27, 9, "r")
    return cols, c


ICONS = [
    ("printer_icon", printer),
    ("folder_node_icon", folder_node),
    ("filePrintIPixmap_icon", lambda: small("print", True)),
    ("filePrintPixmap_icon", lambda: small("print", False)),
    ("fileSaveIPixmap_icon", lambda: small("save", True)),
    ("fileSavePixmap_icon", lambda: small("save", False)),
    ("helpHelpIPixmap_icon", lambda: small("help", True)),
    ("helpHelpPixmap_icon", lambda: small("help", False)),
    ("editPastePixmap_icon", lambda: small("paste", False)),
    ("fileNewPixmap_icon", lambda: small("new", False)),
    ("editCutPixmap_icon", lambda: small("cut", False)),
    ("editCopyPixmap_icon", lambda: small("copy", False)),
    ("fileOpenPixmap_icon", lambda: small("open", False)),
    ("fileNewIPixmap_icon", lambda: small("new", True)),
    ("fileOpenIPixmap_icon", lambda: small("open", True)),
    ("editCopyIPixmap_icon", lambda: small("copy", True)),
    ("editCutIPixmap_icon", lambda: small("cut", True)),
    ("editPasteIPixmap_icon", lambda: small("paste", True)),
    ("arrowLeftPixmap_icon", lambda: arrow(True)),
    ("arrowRightPixmap_icon", lambda: arrow(False)),
    ("graph_icon", graph),
]

print("// auto_icons.cpp: the viewer's 21 built-in icons as XPM data, in their")
print("// index order (written by scripts/make_icons.py; edit the script, not this).")
print('#include "auto_icons.h"')
print()
for name, make in ICONS:
    cols, c = make()
    used = {ch for row in c.rows() for ch in row}
    assert used <= {k for k, _ in cols}, name
    print(f"static const char *{name}[] = {{")
    print(f'    "{c.w} {c.h} {len(cols)} 1",')
    for k, colour in cols:
        print(f'    "{k} {colour}",')
    rows = c.rows()
    for i, row in enumerate(rows):
        print(f'    "{row}"' + ("," if i + 1 < len(rows) else ""))
    print("};")
    print()
print("const char *const *const xd_icon_data[XD_ICON_DATA_COUNT] = {")
for name, _ in ICONS:
    print(f"    {name},")
print("};")
print()
print("const char *const xd_icon_names[XD_ICON_DATA_COUNT] = {")
for name, _ in ICONS:
    print(f'    "{name}",')
print("};")
