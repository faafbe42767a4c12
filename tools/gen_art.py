#!/usr/bin/env python3
"""Draws every bitmap of the console, the icon and the hand cursor.

The face is a small hi-fi stack of four graphite panels 577 pixels wide.
Every bitmap is drawn here at the size the console copies it, in one
palette of 256 colours that all bitmaps share; the palette is stored in
MIXERBMP's colour table, from which the console makes its own.

Run `python3 tools/gen_art.py`; it writes
  src/res/bitmaps/<name>.bmp and manifest.txt,
  src/res/icons/KELVOICON.png (48 x 48) and KELVOICON-32.png (32 x 32),
  src/res/cursors/275.png and 275.hotspot.
Standard library only; the output is the same on every run.
"""

import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BITMAP_DIR = os.path.join(ROOT, "src", "res", "bitmaps")
ICON_DIR = os.path.join(ROOT, "src", "res", "icons")
CURSOR_DIR = os.path.join(ROOT, "src", "res", "cursors")

# --------------------------------------------------------------------------
# Palette: one table for every bitmap.

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
YELLOW = (255, 255, 0)
CYAN = (0, 255, 255)
RED = (255, 0, 0)


def ramp(hue, n=16, floor=(4, 6, 6), hot=0.35):
    """n steps from a near-black ghost to the hue, whitening a little at the top."""
    out = []
    for i in range(n):
        t = (i + 1) / n
        c = [floor[k] + (hue[k] - floor[k]) * t for k in range(3)]
        if t > 0.8:  # the hot core of a lit element leans towards white
            w = (t - 0.8) / 0.2 * hot
            c = [c[k] + (255 - c[k]) * w for k in range(3)]
        out.append(tuple(int(round(min(255, v))) for v in c))
    return out


def build_palette():
    pal = [BLACK]
    # The colours the console draws its texts and bars in, and the other
    # plain colours a 256-colour display keeps fixed.
    pal += [WHITE, YELLOW, CYAN, RED, (0, 255, 0), (0, 0, 255), (255, 0, 255),
            (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128),
            (128, 0, 128), (0, 128, 128), (128, 128, 128), (192, 192, 192)]
    # 80 cool greys for graphite and brushed metal, denser in the darks.
    for i in range(80):
        t = i / 79
        v = 4 + 246 * (t ** 1.25)
        pal.append((int(round(v)), int(round(min(255, v + 1))),
                    int(round(min(255, v + 4)))))
    pal += ramp((60, 235, 80))     # green lamps and meter segments
    pal += ramp((255, 150, 20))    # amber
    pal += ramp((255, 30, 25))     # red
    pal += ramp((40, 230, 215))    # teal of the LED digits
    pal += ramp((250, 230, 40))    # yellow
    pal += ramp((150, 96, 60), floor=(10, 7, 5), hot=0.15)  # tape brown
    # A 4 x 4 x 4 cube for everything else.
    for r in (0, 85, 170, 255):
        for g in (0, 85, 170, 255):
            for b in (0, 85, 170, 255):
                pal.append((r, g, b))
    assert len(pal) == 256, len(pal)
    return pal


PALETTE = build_palette()
_nearest_cache = {}


def nearest(c):
    idx = _nearest_cache.get(c)
    if idx is None:
        r, g, b = c
        best, idx = None, 0
        for i, (pr, pg, pb) in enumerate(PALETTE):
            d = 3 * (pr - r) ** 2 + 4 * (pg - g) ** 2 + 2 * (pb - b) ** 2
            if best is None or d < best:
                best, idx = d, i
                if d == 0:
                    break
        _nearest_cache[c] = idx
    return idx


# --------------------------------------------------------------------------
# A plain RGB canvas.

def mix(a, b, t):
    return (int(round(a[0] + (b[0] - a[0]) * t)),
            int(round(a[1] + (b[1] - a[1]) * t)),
            int(round(a[2] + (b[2] - a[2]) * t)))


def shade(c, f):
    return tuple(max(0, min(255, int(round(v * f)))) for v in c)


def add(c, d):
    return tuple(max(0, min(255, int(round(v + d)))) for v in c)


class Canvas:
    def __init__(self, w, h, fill=BLACK):
        self.w, self.h = w, h
        self.px = [fill] * (w * h)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def fill(self, x, y, w, h, c):
        for yy in range(max(0, y), min(self.h, y + h)):
            row = yy * self.w
            for xx in range(max(0, x), min(self.w, x + w)):
                self.px[row + xx] = c

    def hline(self, x, y, w, c):
        self.fill(x, y, w, 1, c)

    def vline(self, x, y, h, c):
        self.fill(x, y, 1, h, c)

    def blit(self, src, x, y):
        for yy in range(src.h):
            for xx in range(src.w):
                self.set(x + xx, y + yy, src.px[yy * src.w + xx])

    def crop(self, x, y, w, h):
        out = Canvas(w, h)
        for yy in range(h):
            for xx in range(w):
                out.px[yy * w + xx] = self.get(x + xx, y + yy)
        return out


def fill_shape(cv, inside, col, box, ss=4):
    """Fills the pixels of box (x0, y0, x1, y1) whose centre samples fall
    inside; ss > 1 blends the edge pixels by their coverage."""
    x0, y0, x1, y1 = box
    offs = [(i + 0.5) / ss for i in range(ss)]
    n_all = ss * ss
    for y in range(max(0, y0), min(cv.h, y1)):
        for x in range(max(0, x0), min(cv.w, x1)):
            n = 0
            for oy in offs:
                for ox in offs:
                    if inside(x + ox, y + oy):
                        n += 1
            if n == n_all:
                cv.set(x, y, col)
            elif n:
                cv.set(x, y, mix(cv.get(x, y), col, n / n_all))


def in_poly(pts):
    def inside(x, y):
        res = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                res = not res
            j = i
        return res
    return inside


def poly(cv, pts, col, ss=4):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    box = (int(math.floor(min(xs))), int(math.floor(min(ys))),
           int(math.ceil(max(xs))) + 1, int(math.ceil(max(ys))) + 1)
    fill_shape(cv, in_poly(pts), col, box, ss)


def disc(cv, cx, cy, r, col, ss=4, r_in=0.0):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        return r_in * r_in <= d <= r * r
    fill_shape(cv, inside, col,
               (int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 2, int(cy + r) + 2), ss)


def round_rect(cv, x, y, w, h, r, col, ss=4):
    def inside(px, py):
        qx = min(max(px, x + r), x + w - r)
        qy = min(max(py, y + r), y + h - r)
        return (px - qx) ** 2 + (py - qy) ** 2 <= r * r and x <= px <= x + w and y <= py <= y + h
    fill_shape(cv, inside, col, (int(x) - 1, int(y) - 1, int(x + w) + 2, int(y + h) + 2), ss)


# Deterministic noise for the brushed metal.
def hash01(*v):
    h = 2166136261
    for n in v:
        h = ((h ^ (n & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
        h ^= h >> 13
        h = (h * 1274126177) & 0xFFFFFFFF
    return (h & 0xFFFF) / 65535.0


def noise1(x, seed):
    i = int(math.floor(x))
    f = x - i
    f = f * f * (3 - 2 * f)
    return hash01(i, seed) * (1 - f) + hash01(i + 1, seed) * f


def brushed(cv, x, y, w, h, base, amp=7.0, seed=1):
    """Horizontal hairlines: each row has its own tone that drifts slowly along x."""
    for yy in range(y, y + h):
        row_tone = (hash01(yy, seed) - 0.5) * amp
        for xx in range(x, x + w):
            drift = (noise1(xx / 37.0 + yy * 7.31, seed + yy) - 0.5) * amp * 0.8
            cv.set(xx, yy, add(base, row_tone + drift))


# --------------------------------------------------------------------------
# Fonts drawn by hand: a 7-row condensed capital face for the legends and a
# 5-row face for the tiny legends inside the displays.

FONT7 = {
    "A": [".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"],
    "B": ["###.", "#..#", "#..#", "###.", "#..#", "#..#", "###."],
    "C": [".##.", "#..#", "#...", "#...", "#...", "#..#", ".##."],
    "D": ["###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###."],
    "E": ["####", "#...", "#...", "###.", "#...", "#...", "####"],
    "F": ["####", "#...", "#...", "###.", "#...", "#...", "#..."],
    "G": [".##.", "#..#", "#...", "#.##", "#..#", "#..#", ".###"],
    "H": ["#..#", "#..#", "#..#", "####", "#..#", "#..#", "#..#"],
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    "J": ["..##", "...#", "...#", "...#", "...#", "#..#", ".##."],
    "K": ["#..#", "#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"],
    "L": ["#...", "#...", "#...", "#...", "#...", "#...", "####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"],
    "O": [".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "P": ["###.", "#..#", "#..#", "###.", "#...", "#...", "#..."],
    "Q": [".##.", "#..#", "#..#", "#..#", "#..#", "#.#.", ".#.#"],
    "R": ["###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"],
    "S": [".##.", "#..#", "#...", ".##.", "...#", "#..#", ".##."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#..#", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["####", "...#", "..#.", "..#.", ".#..", "#...", "####"],
    "0": [".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."],
    "1": [".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"],
    "2": [".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"],
    "3": [".##.", "#..#", "...#", ".##.", "...#", "#..#", ".##."],
    "4": ["..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#."],
    "5": ["####", "#...", "###.", "...#", "...#", "#..#", ".##."],
    "6": [".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."],
    "7": ["####", "...#", "..#.", "..#.", ".#..", ".#..", ".#.."],
    "8": [".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##."],
    "9": [".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."],
    ".": [".", ".", ".", ".", ".", ".", "#"],
    ":": [".", ".", "#", ".", ".", "#", "."],
    "-": ["...", "...", "...", "###", "...", "...", "..."],
    "+": [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    "/": ["..#", "..#", ".#.", ".#.", ".#.", "#..", "#.."],
    " ": ["..", "..", "..", "..", "..", "..", ".."],
}

FONT5 = {
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"],
    "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"],
    "F": ["###", "#..", "##.", "#..", "#.."],
    "G": [".##", "#..", "#.#", "#.#", ".##"],
    "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "K": ["#.#", "#.#", "##.", "#.#", "#.#"],
    "L": ["#..", "#..", "#..", "#..", "###"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."],
    "P": ["##.", "#.#", "##.", "#..", "#.."],
    "Q": [".#.", "#.#", "#.#", "#.#", ".##"],
    "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": [".##", "#..", ".#.", "..#", "##."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#.#", "#.#", "#.#", "#.#", ".#."],
    "V": ["#.#", "#.#", "#.#", ".#.", ".#."],
    "W": ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"],
    "Y": ["#.#", "#.#", ".#.", ".#.", ".#."],
    "0": [".#.", "#.#", "#.#", "#.#", ".#."],
    "1": [".#", "##", ".#", ".#", ".#"],
    "2": ["##.", "..#", ".#.", "#..", "###"],
    "3": ["##.", "..#", ".#.", "..#", "##."],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "##.", "..#", "##."],
    "6": [".##", "#..", "##.", "#.#", ".#."],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": [".#.", "#.#", ".#.", "#.#", ".#."],
    "9": [".#.", "#.#", ".##", "..#", "##."],
    "-": ["...", "...", "###", "...", "..."],
    ".": [".", ".", ".", ".", "#"],
    " ": ["..", "..", "..", "..", ".."],
}


def text_width(s, font=FONT7, sp=1):
    return sum(len(font[ch][0]) for ch in s) + sp * (len(s) - 1) if s else 0


def text(cv, x, y, s, col, font=FONT7, sp=1):
    for ch in s:
        glyph = font[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == "#":
                    cv.set(x + gx, y + gy, col)
        x += len(glyph[0]) + sp
    return x


def text_c(cv, cx, y, s, col, font=FONT7, sp=1):
    """Centred on column cx (the centre of a span, may be a half)."""
    w = text_width(s, font, sp)
    text(cv, int(round(cx - w / 2.0)), y, s, col, font, sp)


def text_r(cv, right, y, s, col, font=FONT7, sp=1):
    text(cv, right - text_width(s, font, sp) + 1, y, s, col, font, sp)


# --------------------------------------------------------------------------
# The materials.

PANEL = (50, 52, 57)          # graphite front
PANEL_HI = (128, 131, 138)    # top and left edge of a panel
PANEL_HI2 = (80, 82, 88)
PANEL_LO = (10, 10, 12)       # bottom and right edge
PANEL_LO2 = (26, 27, 30)
LABEL = (190, 192, 198)       # legends printed on the panels
LABEL_DIM = (118, 120, 127)
RECESS = (15, 15, 17)         # the well a button sits in
RECESS_LO = (6, 6, 7)
RECESS_HI = (92, 94, 100)
PLATE = (34, 35, 39)          # the flat plate of the panel-switch column
SCREEN_LO = (8, 8, 9)         # bevel around a display window
SCREEN_HI = (96, 98, 104)

BTN_TOP = (196, 198, 204)     # raised aluminium button, top to bottom
BTN_BOT = (134, 136, 143)
BTN_DOWN_TOP = (118, 120, 126)
BTN_DOWN_BOT = (140, 142, 148)
INK = (26, 26, 30)            # symbols and words on the buttons
INK_DOWN = (18, 18, 22)

GREEN = ramp((60, 235, 80))
AMBER = ramp((255, 150, 20))
REDS = ramp((255, 30, 25))
TEAL = ramp((40, 230, 215))
TAPE = ramp((150, 96, 60), floor=(10, 7, 5), hot=0.15)

LED_ON = TEAL[13]
LED_CORE = TEAL[14]
LED_GHOST = TEAL[0]
DISPLAY_LEGEND = TEAL[6]      # tiny printed legends inside the displays
GRID_LINE = (24, 40, 40)


def panel_base(w, h, shown, seed):
    """A graphite front with a one-light bevel; rows at and below `shown`
    never show on the console."""
    cv = Canvas(w, h)
    brushed(cv, 0, 0, w, h, PANEL, 7.0, seed)
    cv.hline(0, 0, w, PANEL_HI)
    cv.hline(1, 1, w - 2, PANEL_HI2)
    cv.vline(0, 0, shown, PANEL_HI)
    cv.vline(1, 1, shown - 2, PANEL_HI2)
    cv.hline(0, shown - 1, w, PANEL_LO)
    cv.hline(1, shown - 2, w - 2, PANEL_LO2)
    cv.vline(w - 1, 0, shown, PANEL_LO)
    cv.vline(w - 2, 1, shown - 2, PANEL_LO2)
    if h > shown:
        cv.fill(0, shown, w, h - shown, PANEL_LO)
    for sx, sy in ((566, 5), (566, shown - 12)):
        screw(cv, sx, sy)
    return cv


def screw(cv, x, y):
    """A small hex-socket screw in a 7 x 7 box."""
    disc(cv, x + 3.5, y + 3.5, 3.4, (22, 22, 25))
    disc(cv, x + 3.5, y + 3.5, 2.7, (120, 122, 128))
    disc(cv, x + 3.2, y + 3.2, 1.6, (160, 162, 168))
    disc(cv, x + 3.5, y + 3.5, 1.1, (30, 30, 34))


def recess(cv, x, y, w, h, col=RECESS):
    """A sunk well whose inside is (x, y, w, h)."""
    cv.fill(x, y, w, h, col)
    cv.hline(x - 1, y - 1, w + 2, RECESS_LO)
    cv.vline(x - 1, y - 1, h + 2, RECESS_LO)
    cv.hline(x - 1, y + h, w + 2, RECESS_HI)
    cv.vline(x + w, y - 1, h + 2, RECESS_HI)


def button_well(cv, x, y, w, h):
    """The well around a button at (x, y, w, h): one dark pixel of air round it."""
    recess(cv, x - 1, y - 1, w + 2, h + 2)


def screen(cv, x, y, w, h):
    """A black display window (x, y, w, h) with a thin sunk bevel outside."""
    cv.fill(x, y, w, h, BLACK)
    cv.hline(x - 2, y - 2, w + 4, (20, 20, 23))
    cv.vline(x - 2, y - 2, h + 4, (20, 20, 23))
    cv.hline(x - 1, y - 1, w + 2, SCREEN_LO)
    cv.vline(x - 1, y - 1, h + 2, SCREEN_LO)
    cv.hline(x - 2, y + h + 1, w + 4, SCREEN_HI)
    cv.vline(x + w + 1, y - 2, h + 4, SCREEN_HI)
    cv.hline(x - 1, y + h, w + 2, (44, 46, 50))
    cv.vline(x + w, y - 1, h + 2, (44, 46, 50))


# --------------------------------------------------------------------------
# Symbols, drawn into a box centred on (cx, cy) with height s.

def tri_crisp(cv, cx, cy, s, col, flip=False):
    """A small pointing triangle drawn pixel by pixel (45-degree sides)."""
    s = int(s)
    w = (s + 1) // 2
    x0 = int(round(cx - w / 2.0))
    y0 = int(round(cy - s / 2.0))
    for r in range(s):
        n = min(r, s - 1 - r) + 1
        if flip:
            cv.hline(x0 + w - n, y0 + r, n, col)
        else:
            cv.hline(x0, y0 + r, n, col)


def sym_play(cv, cx, cy, s, col, flip=False):
    if s <= 9:
        tri_crisp(cv, cx, cy, s, col, flip)
        return
    w = s * 0.86
    x0, x1 = cx - w / 2, cx + w / 2
    if flip:
        x0, x1 = x1, x0
    poly(cv, [(x0, cy - s / 2), (x1, cy), (x0, cy + s / 2)], col)


def sym_bars(cv, cx, cy, s, col, bar=None, gap=None):
    bar = bar or max(2, int(round(s * 0.3)))
    gap = gap or max(2, int(round(s * 0.3)))
    total = 2 * bar + gap
    x = int(round(cx - total / 2.0))
    y = int(round(cy - s / 2.0))
    cv.fill(x, y, bar, int(s), col)
    cv.fill(x + bar + gap, y, bar, int(s), col)


def sym_stop(cv, cx, cy, s, col):
    s = int(s)
    cv.fill(int(round(cx - s / 2.0)), int(round(cy - s / 2.0)), s, s, col)


def sym_eject(cv, cx, cy, s, col):
    w = s * 1.2
    top = cy - s / 2
    poly(cv, [(cx - w / 2, top + s * 0.6), (cx, top), (cx + w / 2, top + s * 0.6)], col)
    bh = max(2, int(round(s * 0.2)))
    cv.fill(int(round(cx - w / 2)), int(round(top + s)) - bh, int(round(w)), bh, col)


def sym_wind(cv, cx, cy, s, col, back=False):
    w = (int(s) + 1) // 2 if s <= 9 else s * 0.62
    for k in (-1, 1):
        sym_play(cv, cx + k * w / 2.0, cy, s, col, flip=back)


def sym_skip(cv, cx, cy, s, col, back=False):
    bar = max(1, int(round(s * 0.22)))
    w = (int(s) + 1) // 2 if s <= 9 else s * 0.7
    total = w + bar + 1
    left = cx - total / 2
    if back:
        cv.fill(int(round(left)), int(round(cy - s / 2)), bar, int(s), col)
        sym_play(cv, left + bar + 1 + w / 2, cy, s, col, flip=True)
    else:
        sym_play(cv, left + w / 2, cy, s, col)
        cv.fill(int(round(left + w + 1)), int(round(cy - s / 2)), bar, int(s), col)


def sym_plus(cv, cx, cy, s, col, t=2):
    s = int(s)
    x0 = int(round(cx - s / 2.0))
    y0 = int(round(cy - s / 2.0))
    cv.fill(x0, int(round(cy - t / 2.0)), s, t, col)
    cv.fill(int(round(cx - t / 2.0)), y0, t, s, col)


def sym_minus(cv, cx, cy, s, col, t=2):
    s = int(s)
    cv.fill(int(round(cx - s / 2.0)), int(round(cy - t / 2.0)), s, t, col)


def sym_note(cv, cx, cy, s, col):
    """A quaver: oval head, stem, flag."""
    hx, hy = cx - s * 0.18, cy + s * 0.28
    def head(x, y):
        dx, dy = (x - hx) / (s * 0.22), (y - hy) / (s * 0.16)
        ddx = dx * 0.94 + dy * 0.34
        ddy = -dx * 0.34 + dy * 0.94
        return ddx * ddx + ddy * ddy <= 1.0
    fill_shape(cv, head, col, (int(cx - s), int(cy - s), int(cx + s), int(cy + s)))
    sx = int(round(hx + s * 0.13))
    top = int(round(cy - s * 0.5))
    cv.fill(sx, top, 2, int(round(hy - top)), col)
    poly(cv, [(sx + 1.5, top), (sx + 1.5 + s * 0.34, top + s * 0.36),
              (sx + 1.5 + s * 0.26, top + s * 0.52), (sx + 1.5 + s * 0.2, top + s * 0.42),
              (sx + 1.5, top + s * 0.3)], col)


def sym_power(cv, cx, cy, s, col):
    r = s / 2.0
    def ring(x, y):
        d = math.hypot(x - cx, y - cy)
        ang = math.degrees(math.atan2(x - cx, -(y - cy)))
        return r - 1.6 <= d <= r and abs(ang) > 38
    fill_shape(cv, ring, col, (int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 2, int(cy + r) + 2))
    cv.fill(int(round(cx - 0.75)), int(round(cy - r - 0.5)), 2, int(round(r + 1)), col)


# --------------------------------------------------------------------------
# Button faces.

def face_base(w, h, down, corner=RECESS, round_r=None):
    """An aluminium key: raised with a light top-left edge, or pressed with a
    dark inner shadow.  round_r makes a pill with that corner radius."""
    cv = Canvas(w, h, corner)
    top, bot = (BTN_DOWN_TOP, BTN_DOWN_BOT) if down else (BTN_TOP, BTN_BOT)
    body = Canvas(w, h)
    for y in range(h):
        base = mix(top, bot, y / max(1, h - 1))
        for x in range(w):
            body.set(x, y, add(base, (hash01(y, 77) - 0.5) * 4))
    if down:
        body.hline(0, 0, w, (40, 41, 46))
        body.vline(0, 0, h, (48, 49, 54))
        body.hline(1, 1, w - 1, (82, 84, 90))
        body.vline(1, 1, h - 1, (92, 94, 100))
        body.hline(0, h - 1, w, (156, 158, 164))
        body.vline(w - 1, 0, h, (146, 148, 154))
    else:
        body.hline(0, 0, w, (238, 239, 242))
        body.vline(0, 0, h, (214, 215, 219))
        body.hline(0, h - 1, w, (58, 59, 64))
        body.vline(w - 1, 0, h, (74, 75, 80))
        body.hline(1, h - 2, w - 2, (112, 114, 120))
        body.vline(w - 2, 1, h - 2, (120, 122, 128))
    if round_r is None:
        for y in range(h):
            for x in range(w):
                cv.set(x, y, body.get(x, y))
        for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
            cv.set(x, y, corner)
    else:
        r = round_r
        def inside(px, py):
            qx = min(max(px, r), w - r)
            qy = min(max(py, r), h - r)
            return (px - qx) ** 2 + (py - qy) ** 2 <= r * r
        for y in range(h):
            for x in range(w):
                n = 0
                for oy in (0.25, 0.75):
                    for ox in (0.25, 0.75):
                        n += inside(x + ox, y + oy)
                if n:
                    cv.set(x, y, mix(corner, body.get(x, y), n / 4))
        # the pill's rim: light above, dark below
        def rim(px, py, lo, hi):
            qx = min(max(px, r), w - r)
            qy = min(max(py, r), h - r)
            d = math.hypot(px - qx, py - qy)
            return lo <= d <= hi
        for y in range(h):
            for x in range(w):
                if rim(x + 0.5, y + 0.5, r - 1.2, r + 0.2):
                    light = (238, 239, 242) if not down else (40, 41, 46)
                    dark = (58, 59, 64) if not down else (150, 152, 158)
                    t = (y + 0.5) / h
                    cv.set(x, y, mix(cv.get(x, y), mix(light, dark, t), 0.8))
    return cv


def engrave(cv, draw, down):
    """Draws a symbol or word: a faint light line under it, then the ink.
    A pressed key moves its engraving one pixel right and down."""
    d = 1 if down else 0
    if not down:
        draw(cv, d, d + 1, (214, 216, 222))
    draw(cv, d, d, INK_DOWN if down else INK)


def make_face(w, h, down, content, corner=RECESS, round_r=None):
    cv = face_base(w, h, down, corner, round_r)
    cx, cy = w / 2.0, h / 2.0
    kind = content[0]
    arg = content[1] if len(content) > 1 else None
    s = content[2] if len(content) > 2 else None

    def at(fn):
        return lambda c, dx, dy, col: fn(c, cx + dx, cy + dy, col)

    if kind == "plain":
        pass
    elif kind == "small":  # a short word in the small face
        tw = text_width(arg, FONT5)
        engrave(cv, lambda c, dx, dy, col: text(c, int((w - tw + 1) // 2) + dx,
                                                 int((h - 5) // 2) + dy, arg, col, FONT5), down)
    elif kind == "text":
        tw = text_width(arg)
        engrave(cv, lambda c, dx, dy, col: text(c, int((w - tw) // 2) + dx,
                                                 int((h - 7) // 2) + dy, arg, col), down)
    elif kind == "symbol":
        size = s
        fns = {
            "play": lambda c, x, y, col: sym_play(c, x + 0.5, y, size, col),
            "pause": lambda c, x, y, col: sym_bars(c, x, y, size, col),
            "stop": lambda c, x, y, col: sym_stop(c, x, y, size, col),
            "eject": lambda c, x, y, col: sym_eject(c, x, y, size, col),
            "rew": lambda c, x, y, col: sym_wind(c, x, y, size, col, back=True),
            "ff": lambda c, x, y, col: sym_wind(c, x, y, size, col),
            "plus": lambda c, x, y, col: sym_plus(c, x, y, size, col),
            "minus": lambda c, x, y, col: sym_minus(c, x, y, size, col),
            "left": lambda c, x, y, col: sym_play(c, x - 0.5, y, size, col, flip=True),
            "right": lambda c, x, y, col: sym_play(c, x + 0.5, y, size, col),
            "note": lambda c, x, y, col: sym_note(c, x, y, size, col),
            "power": lambda c, x, y, col: sym_power(c, x, y, size, col),
            "min": lambda c, x, y, col: c.fill(int(x) - 4, int(y) + 2, 8, 2, col),
        }
        engrave(cv, at(fns[arg]), down)
    elif kind == "playpause":
        def draw(c, dx, dy, col):
            sym_play(c, cx - 7 + dx, cy + dy, size_pp, col)
            c.fill(int(cx) - 1 + dx, int(cy - 4) + dy, 1, 8, col)   # the slash
            sym_bars(c, cx + 7 + dx, cy + dy, size_pp, col, bar=2, gap=2)
        size_pp = 7
        engrave(cv, draw, down)
    elif kind == "record":
        lit = arg == "lit"
        d = 1 if down else 0
        if lit:
            disc(cv, cx + d, cy + d, 5.6, REDS[6])
            disc(cv, cx + d, cy + d, 4.0, REDS[15])
            disc(cv, cx + d - 1, cy + d - 1, 1.6, (255, 200, 190))
        else:
            disc(cv, cx + d, cy + d + 1, 4.0, (214, 216, 222))
            disc(cv, cx + d, cy + d, 4.0, REDS[8] if not down else REDS[7])
    elif kind == "syncrec":   # a record dot and the words, centred together
        left = (w - (6 + 3 + text_width("SYNC REC"))) // 2
        def draw(c, dx, dy, col):
            text(c, left + 9 + dx, int((h - 7) // 2) + dy, "SYNC REC", col)
        engrave(cv, draw, down)
        d = 1 if down else 0
        disc(cv, left + 3 + d, cy + d, 3.0, REDS[8])
    return cv


# Every button: command, up id, down id, width, height, face, corner colour.
# 8005 to 8010 share one plain round key; their legends are on the panel.
FACES = [
    (4998, 144, 145, 19, 13, ("symbol", "min", 0)),
    (4999, 110, 111, 28, 15, ("symbol", "power", 9)),
    (5001, 154, 155, 22, 15, ("small", "MIDI")),
    (5002, 152, 153, 22, 15, ("small", "WAVE")),
    (5003, 150, 151, 22, 15, ("small", "CD")),
    (5004, 164, 165, 22, 15, ("small", "MUTE")),
    (5000, 264, 265, 22, 15, ("small", "3D")),
    (5005, 156, 160, 32, 16, ("symbol", "plus", 8)),
    (5006, 157, 161, 31, 16, ("symbol", "minus", 8)),
    (5007, 158, 162, 33, 16, ("symbol", "left", 9)),
    (5008, 159, 163, 33, 16, ("symbol", "right", 9)),
    (5009, 167, 168, 37, 15, ("symbol", "left", 9)),
    (5010, 169, 170, 36, 15, ("symbol", "right", 9)),
    (6001, 214, 215, 35, 25, ("symbol", "note", 14)),
    (6002, 216, 217, 31, 25, ("symbol", "stop", 9)),
    (6003, 218, 219, 31, 25, ("symbol", "pause", 10)),
    (6004, 220, 221, 33, 25, ("symbol", "play", 11)),
    (6005, 222, 223, 29, 17, ("symbol", "rew", 7)),
    (6006, 224, 225, 26, 17, ("symbol", "ff", 7)),
    (6007, 226, 227, 26, 17, ("symbol", "minus", 7)),
    (6008, 228, 229, 28, 17, ("symbol", "plus", 7)),
    (7001, 171, 172, 30, 15, ("record", "dark")),
    (7002, 173, 174, 26, 15, ("symbol", "stop", 7)),
    (7003, 175, 176, 51, 15, ("playpause",)),
    (7004, 177, 178, 28, 15, ("symbol", "rew", 7)),
    (7005, 179, 180, 26, 15, ("symbol", "ff", 7)),
    (7006, 181, 182, 25, 15, ("symbol", "minus", 7)),
    (7007, 183, 184, 28, 15, ("symbol", "plus", 7)),
    (7022, 299, 300, 21, 16, ("plain",), "round"),
    (7027, 301, 302, 21, 16, ("plain",), "round"),
    (7028, 253, 254, 79, 14, ("syncrec",)),
    (8001, 102, 103, 51, 27, ("symbol", "play", 11)),
    (8002, 104, 105, 51, 27, ("symbol", "stop", 9)),
    (8003, 106, 107, 52, 27, ("symbol", "pause", 10)),
    (8004, 108, 109, 55, 27, ("symbol", "eject", 10)),
    (8005, 113, 114, 21, 16, ("plain",), "round"),
    (8011, 130, 131, 53, 25, ("text", "EDIT")),
    (8012, 132, 133, 51, 25, ("text", "PROGRAM")),
    (8013, 135, 134, 51, 25, ("text", "RANDOM")),
    (8014, 136, 137, 53, 25, ("text", "REPEAT")),
]

# Where each child button sits, relative to its panel's top (the wells of the
# backgrounds are drawn from this table).  Mixer rows without the 3D layout.
BUTTON_POS = {
    4998: ("mixer", 17, 13), 5001: ("mixer", 327, 21), 5002: ("mixer", 327, 40),
    5003: ("mixer", 327, 59), 5004: ("mixer", 327, 78), 5005: ("mixer", 419, 24),
    5006: ("mixer", 451, 24), 5007: ("mixer", 386, 24), 5008: ("mixer", 482, 24),
    5009: ("mixer", 414, 69), 5010: ("mixer", 451, 69),
    6001: ("midi", 299, 22), 6002: ("midi", 334, 21), 6003: ("midi", 365, 21),
    6004: ("midi", 396, 21), 6005: ("midi", 444, 30), 6006: ("midi", 473, 30),
    6007: ("midi", 499, 30), 6008: ("midi", 525, 30),
    7001: ("wave", 370, 90), 7002: ("wave", 400, 90), 7003: ("wave", 426, 90),
    7004: ("wave", 370, 67), 7005: ("wave", 398, 67), 7006: ("wave", 424, 67),
    7007: ("wave", 449, 67), 7022: ("wave", 514, 78), 7027: ("wave", 514, 43),
    7028: ("wave", 370, 41),
    8001: ("cd", 493, 93), 8002: ("cd", 390, 93), 8003: ("cd", 441, 93),
    8004: ("cd", 335, 93), 8011: ("cd", 70, 94), 8012: ("cd", 123, 94),
    8013: ("cd", 174, 94), 8014: ("cd", 225, 94),
}
for _i, _x in enumerate((350, 382, 414, 446, 478, 510)):
    BUTTON_POS[8005 + _i] = ("cd", _x, 69)
MIXER_3D_Y = {5000: 14, 5001: 32, 5002: 50, 5003: 68, 5004: 86}
FACE_BY_CMD = {row[0]: row for row in FACES}
for _c in range(8006, 8011):
    FACE_BY_CMD[_c] = FACE_BY_CMD[8005]


# --------------------------------------------------------------------------
# Lamps, digits, meters, labels.

def led_digit(segments):
    """A 16 x 23 seven-segment digit, slightly slanted; unlit segments are ghosts."""
    cv = Canvas(16, 23)
    L, R, T, M, B = 3.6, 12.6, 2.2, 11.5, 20.8
    t = 1.35   # half thickness
    g = 0.55   # gap at the joints
    slant = 0.09

    def sl(pts):
        return [(x + (M - y) * slant, y) for x, y in pts]

    def hseg(x0, x1, y):
        return sl([(x0 + g, y), (x0 + g + t, y - t), (x1 - g - t, y - t),
                   (x1 - g, y), (x1 - g - t, y + t), (x0 + g + t, y + t)])

    def vseg(x, y0, y1):
        return sl([(x, y0 + g), (x + t, y0 + g + t), (x + t, y1 - g - t),
                   (x, y1 - g), (x - t, y1 - g - t), (x - t, y0 + g + t)])

    segs = {"a": hseg(L, R, T), "g": hseg(L, R, M), "d": hseg(L, R, B),
            "f": vseg(L, T, M), "b": vseg(R, T, M),
            "e": vseg(L, M, B), "c": vseg(R, M, B)}
    for name, pts in segs.items():
        if name in segments:
            poly(cv, pts, LED_ON)
        else:
            poly(cv, pts, LED_GHOST)
    # a brighter core along each lit segment
    for name, pts in segs.items():
        if name in segments:
            cx = sum(p[0] for p in pts) / len(pts)
            cy = sum(p[1] for p in pts) / len(pts)
            core = [(cx + (x - cx) * 0.45, cy + (y - cy) * 0.45) for x, y in pts]
            poly(cv, core, LED_CORE, ss=2)
    return cv


DIGIT_SEGMENTS = ["abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg",
                  "abc", "abcdefg", "abcdfg"]


def lamp_bead(w, h, col, ghost, bg):
    """A small rounded light with a highlight; ghost draws the unlit version."""
    cv = Canvas(w, h, bg)
    r = min(w, h) / 2.0
    body = col
    round_rect(cv, 0, 0, w, h, r, body)
    if not ghost:
        hl = mix(col, WHITE, 0.55)
        if w >= h:
            cv.hline(int(r), 1 if h > 3 else 0, max(1, w - 2 * int(r)), hl)
        else:
            cv.vline(1 if w > 3 else 1, int(r), max(1, h - 2 * int(r)), hl)
    return cv


def meter_segment(w, col):
    cv = Canvas(w, 2)
    cv.hline(0, 0, w, col)
    cv.hline(0, 1, w, shade(col, 0.72))
    return cv


def label_bitmap(w, s, col, bg, underline=None):
    assert text_width(s) <= w, s
    cv = Canvas(w, 9, bg)
    text_c(cv, w / 2.0, 1, s, col)
    if underline:
        cv.hline(0, 8, w, underline)
    return cv


def balance_window():
    """46 x 6: black with a scale of ticks on its top and bottom rows; the
    console draws its cyan marker in rows 1 to 4."""
    cv = Canvas(46, 6)
    for x in (1, 12, 23, 34, 45):
        col = (110, 112, 118) if x == 23 else (58, 60, 64)
        cv.set(x, 0, col)
        cv.set(x, 5, col)
    for x in range(2, 45, 2):
        if x not in (12, 23, 34):
            cv.set(x, 0, (30, 31, 34))
            cv.set(x, 5, (30, 31, 34))
    return cv


# CD lamps ---------------------------------------------------------------

def cd_play_lamp(state):
    cv = Canvas(16, 14)
    if state == "play":
        sym_play(cv, 8.5, 7, 11, GREEN[13])
    elif state == "pause":
        sym_bars(cv, 8, 7, 10, AMBER[14], bar=3, gap=3)
    else:
        sym_play(cv, 8.5, 7, 11, GREEN[1])
    return cv


def cd_mode_lamp(word):
    cv = Canvas(41, 9)
    if word:
        round_rect(cv, 0, 0, 41, 9, 2.5, AMBER[12])
        round_rect(cv, 1, 1, 39, 7, 1.5, BLACK, ss=1)
        text_c(cv, 20.5, 1, word, AMBER[14])
    else:
        round_rect(cv, 0, 0, 41, 9, 2.5, AMBER[1])
        round_rect(cv, 1, 1, 39, 7, 1.5, BLACK, ss=1)
    return cv


def cd_repeat_lamp(kind):
    """24 x 11: a loop of two arrows, pixel by pixel, with a figure one
    inside for repeating one track."""
    cv = Canvas(24, 11)
    col = AMBER[1] if kind == "dark" else AMBER[13]
    dots = set()
    dots |= {(x, 2) for x in range(4, 12)} | {(x, 2) for x in range(17, 20)}
    dots |= {(x, 8) for x in range(4, 7)} | {(x, 8) for x in range(12, 20)}
    dots |= {(2, y) for y in range(4, 7)} | {(21, y) for y in range(4, 7)}
    dots |= {(3, 3), (20, 3), (3, 7), (20, 7)}
    dots |= {(12, y) for y in range(0, 5)} | {(13, y) for y in range(1, 4)} | {(14, 2)}
    dots |= {(11, y) for y in range(6, 11)} | {(10, y) for y in range(7, 10)} | {(9, 8)}
    for x, y in dots:
        cv.set(x, y, col)
    if kind == "one":
        text(cv, 16, 3, "1", AMBER[15], FONT5)
    return cv


# Deck pictures ------------------------------------------------------------

def reel_frame(k):
    """One of four frames of a turning spool, centred at column 29.5, so the
    console can cut it in half at either side of the deck's window."""
    cv = Canvas(60, 43)
    cx, cy = 29.5, 21.5
    rot = math.radians(30 * k)
    disc(cv, cx, cy, 20.6, (58, 60, 66))                 # flange
    disc(cv, cx, cy, 19.4, (30, 31, 35))
    disc(cv, cx, cy, 17.2, TAPE[5])                      # the tape pack
    disc(cv, cx, cy, 17.2, TAPE[7], r_in=16.2)
    for j in range(3):                                   # flange spokes cover the pack
        a = rot + j * 2 * math.pi / 3
        def spoke(x, y, a=a):
            dx, dy = x - cx, y - cy
            u = dx * math.cos(a) + dy * math.sin(a)
            v = -dx * math.sin(a) + dy * math.cos(a)
            return 7.5 <= u <= 19.5 and abs(v) <= 2.4 + u * 0.18
        fill_shape(cv, spoke, (86, 88, 96), (8, 0, 52, 43))
    disc(cv, cx, cy, 8.2, (196, 198, 204))               # hub
    disc(cv, cx, cy, 8.2, (120, 122, 128), r_in=7.2)
    disc(cv, cx, cy, 4.6, (22, 22, 26))
    for j in range(6):                                   # drive teeth
        a = rot + j * math.pi / 3
        def tooth(x, y, a=a):
            dx, dy = x - cx, y - cy
            u = dx * math.cos(a) + dy * math.sin(a)
            v = -dx * math.sin(a) + dy * math.cos(a)
            return 2.6 <= u <= 4.8 and abs(v) <= 0.9
        fill_shape(cv, tooth, (196, 198, 204), (20, 12, 40, 32))
    return cv


KEY_SEQUENCE = [("w", 0), ("w", 2), ("w", 4), ("w", 7), ("b", 4), ("w", 5), ("b", 1)]


def keyboard(lit):
    """34 x 17: eight white keys and five black keys; lit is (kind, index) or None."""
    cv = Canvas(34, 17)
    frame = (70, 72, 78)
    cv.hline(0, 0, 34, frame)
    cv.hline(0, 1, 34, (40, 41, 45))
    cv.vline(0, 0, 17, frame)
    cv.vline(33, 0, 17, frame)
    cv.hline(0, 16, 34, frame)
    glow = TEAL[14]
    for i in range(8):
        x = 1 + 4 * i
        col = glow if lit == ("w", i) else (200, 202, 208)
        cv.fill(x + 1, 2, 3, 14, col)
        cv.set(x + 1, 15, shade(col, 0.7))
        cv.set(x + 2, 15, shade(col, 0.7))
        cv.set(x + 3, 15, shade(col, 0.7))
    for i in (0, 1, 3, 4, 5):
        x = 1 + 4 * i + 4
        col = mix(glow, BLACK, 0.15) if lit == ("b", i) else (24, 24, 28)
        cv.fill(x, 2, 2, 9, col)
        if lit != ("b", i):
            cv.hline(x, 10, 2, (70, 72, 78))
    return cv


def midi_window(picture, kbd):
    """242 x 43: the MIDI deck's display with its bevel; the console writes
    into (7, 9, 225, 27) of it."""
    cv = Canvas(242, 43)
    cv.hline(0, 0, 242, (20, 20, 23))
    cv.vline(0, 0, 43, (20, 20, 23))
    cv.hline(1, 1, 240, SCREEN_LO)
    cv.vline(1, 1, 41, SCREEN_LO)
    cv.hline(0, 42, 242, SCREEN_HI)
    cv.vline(241, 0, 43, SCREEN_HI)
    cv.hline(1, 41, 240, (44, 46, 50))
    cv.vline(240, 1, 41, (44, 46, 50))
    if not picture:
        text(cv, 9, 3, "FILE", DISPLAY_LEGEND, FONT5)
        text_r(cv, 230, 3, "TIME", DISPLAY_LEGEND, FONT5)
        text(cv, 9, 36, "LENGTH", DISPLAY_LEGEND, FONT5)
        return cv
    cv.blit(kbd, 48, 13)
    text(cv, 9, 3, "MIDI", DISPLAY_LEGEND, FONT5)
    # a staff with a few notes running to the right of the keyboard
    staff = (36, 60, 60)
    for i in range(5):
        cv.hline(96, 12 + 4 * i, 128, staff)
    for (x, line, col) in ((106, 3, TEAL[9]), (124, 2, TEAL[10]), (142, 1, TEAL[11]),
                           (160, 0, TEAL[12]), (178, 1, TEAL[11]), (196, 2, TEAL[10]),
                           (214, 3, TEAL[9])):
        y = 12 + 4 * line + 2
        disc(cv, x, y, 2.3, col)
        cv.vline(x + 2, y - 10, 10, col)
    text_r(cv, 230, 35, "SEQUENCER", DISPLAY_LEGEND, FONT5)
    return cv


# Logos ------------------------------------------------------------------

def logo(with_emblem, bg_panel):
    """50 x 35 badge in the mixer's lower right corner."""
    cv = bg_panel.crop(518, 60, 50, 35)
    round_rect(cv, 0.5, 0.5, 49, 34, 4, (22, 22, 25))
    round_rect(cv, 1.5, 1.5, 47, 32, 3, (40, 41, 46))
    if with_emblem:
        # three stacked bars, like the console itself, in the display colours
        for i, col in enumerate((GREEN[12], TEAL[12], AMBER[12])):
            cv.fill(17, 6 + 4 * i, 16, 2, col)
        text_c(cv, 25, 20, "KELVOX", LABEL, sp=1)
    else:
        text_c(cv, 25, 14, "KELVOX", LABEL, sp=1)
    return cv


# --------------------------------------------------------------------------
# The panels.

CHANNELS = [  # label x, width, word
    (55, 35, "MASTER"), (103, 22, "MIDI"), (139, 23, "WAVE"),
    (181, 11, "CD"), (211, 23, "LINE"), (249, 17, "MIC"),
]
CH_NORMAL = (150, 152, 158)
CH_SELECTED = YELLOW
SWITCH_LABELS = [  # id, x, width, word
    (276, 289, 11, "3D"), (277, 283, 22, "MIDI"), (278, 283, 23, "WAVE"),
    (279, 289, 11, "CD"), (280, 283, 23, "MUTE"),
]


def wells(cv, panel, groups=()):
    """A well for every child button of the panel; a button inside one of the
    group wells (x, y, w, h) shares it."""
    for x, y, w, h in groups:
        recess(cv, x, y, w, h)
    for cmd, (p, bx, by) in sorted(BUTTON_POS.items()):
        row = FACE_BY_CMD[cmd]
        bw, bh = row[3], row[4]
        if p != panel or any(x <= bx and bx + bw <= x + w and y <= by and by + bh <= y + h
                             for x, y, w, h in groups):
            continue
        button_well(cv, bx, by, bw, bh)


def draw_mixer(bm):
    cv = panel_base(577, 109, 109, seed=11)
    text(cv, 48, 6, "MIXER", LABEL)
    # the level meters' display, with the channel names at its foot
    screen(cv, 48, 18, 230, 85)
    for y in range(24, 86, 8):      # a scale beside the master's bars
        cv.hline(50, y, 3, (110, 112, 118) if y == 24 else (54, 56, 60))
    for i, (x, _w, _word) in enumerate(CHANNELS):
        cv.blit(bm[str(189 + 2 * i)], x, 91)
    # the panel-switch column: a flat plate for the labels and lamps the
    # console draws, and one slot that holds the keys in either layout
    recess(cv, 282, 12, 31, 91, PLATE)
    # volume and balance
    text_c(cv, 402, 14, "BAL", LABEL)
    text_c(cv, 450, 14, "VOLUME", LABEL)
    text_c(cv, 498.5, 14, "BAL", LABEL)
    cv.fill(426, 42, 48, 8, (20, 20, 23))
    cv.hline(426, 49, 48, RECESS_HI)
    cv.vline(473, 42, 8, RECESS_HI)
    cv.blit(bm["231"], 427, 43)
    text(cv, 419, 42, "L", LABEL_DIM)
    text(cv, 477, 42, "R", LABEL_DIM)
    text_c(cv, 450.5, 59, "CHANNEL", LABEL)
    wells(cv, "mixer", [(326, 13, 24, 89), (385, 23, 131, 18), (413, 68, 75, 17)])
    cv.blit(logo(True, cv), 518, 60)
    return cv


def draw_midi(bm):
    cv = panel_base(577, 51, 50, seed=23)
    cv.blit(bm["236"], 38, 5)
    text_c(cv, 316, 11, "MIDI", LABEL)
    text_c(cv, 349.5, 11, "STOP", LABEL)
    text_c(cv, 380.5, 11, "PAUSE", LABEL)
    text_c(cv, 412.5, 11, "PLAY", LABEL)
    text_c(cv, 471.5, 20, "SEARCH", LABEL)
    text_c(cv, 526.5, 20, "VOL", LABEL)
    wells(cv, "midi", [(298, 20, 132, 27), (443, 29, 111, 19)])
    # the note key is a hot spot, not a child button: the panel shows it
    cv.blit(bm["214"], 299, 22)
    return cv


def deck_window(cv, bm, x, slot_x, lamp_x):
    """A deck's black window (display and bar) with a one-pixel sunk frame,
    and the OPEN tab above it that holds the deck's lamp."""
    cv.fill(x - 2, 45, 130, 55, BLACK)
    cv.hline(x - 3, 44, 132, SCREEN_LO)
    cv.vline(x - 3, 44, 57, SCREEN_LO)
    cv.hline(x - 3, 100, 132, SCREEN_HI)
    cv.vline(x + 128, 44, 57, SCREEN_HI)
    bx = x + 6 if x < 100 else x + 7
    frame = (40, 42, 46)
    cv.hline(bx - 1, 94, 115, frame)
    cv.hline(bx - 1, 98, 115, frame)
    cv.vline(bx - 1, 94, 5, frame)
    cv.vline(bx + 113, 94, 5, frame)
    cv.fill(slot_x - 1, 38, 40, 6, RECESS)
    cv.hline(slot_x - 1, 37, 40, RECESS_LO)
    cv.vline(slot_x - 2, 37, 7, RECESS_LO)
    cv.vline(slot_x + 39, 37, 7, RECESS_HI)
    cv.fill(slot_x, 39, 38, 4, (44, 45, 50))
    cv.hline(slot_x, 39, 38, (70, 72, 78))
    cv.hline(slot_x, 42, 38, (26, 27, 30))
    cv.blit(bm["188"], lamp_x, 40)
    text_c(cv, slot_x + 19, 29, "OPEN", LABEL)


def draw_wave(bm):
    cv = panel_base(577, 112, 111, seed=37)
    text(cv, 46, 6, "WAVE DECK", LABEL)
    deck_window(cv, bm, 48, 134, 156)
    deck_window(cv, bm, 193, 195, 201)
    text(cv, 46, 29, "TAPE I", LABEL)
    text_r(cv, 320, 29, "TAPE II", LABEL)
    text_c(cv, 396.5, 58, "SEARCH", LABEL)
    text_c(cv, 450.5, 58, "VOL", LABEL)
    text_c(cv, 524.5, 33, "REC.INPUT", LABEL)
    text_c(cv, 524.5, 68, "TAPE I/II", LABEL)
    wells(cv, "wave", [(369, 40, 81, 16), (369, 66, 109, 17), (369, 89, 109, 17)])
    return cv


def draw_cd(bm):
    cv = panel_base(577, 131, 130, seed=53)
    screen(cv, 54, 11, 226, 78)
    # printed legends and the fixed marks of the display
    text_c(cv, 80, 39, "TRACK", DISPLAY_LEGEND, FONT5)
    text_c(cv, 131, 39, "MIN", DISPLAY_LEGEND, FONT5)
    text_c(cv, 185, 39, "SEC", DISPLAY_LEGEND, FONT5)
    for y in (53, 62):
        cv.fill(156, y, 2, 2, LED_ON)
    for i in range(5):
        cv.vline(215 + 14 * i, 15, 57, GRID_LINE)
        cv.hline(215, 15 + 14 * i, 57, GRID_LINE)
    for x in (62, 82, 113, 133, 167, 187):
        cv.blit(bm["989"], x, 47)
    cv.blit(bm["139"], 72, 18)
    cv.blit(bm["140"], 114, 20)
    cv.blit(bm["141"], 174, 19)
    # the disc drawer
    cv.fill(334, 9, 211, 17, (40, 41, 46))
    cv.hline(334, 9, 211, (96, 98, 104))
    cv.hline(334, 25, 211, (12, 12, 14))
    cv.vline(334, 9, 17, (82, 84, 90))
    cv.vline(544, 9, 17, (18, 18, 21))
    cv.fill(346, 16, 187, 3, (16, 16, 18))
    cv.hline(346, 19, 187, (70, 72, 78))
    text(cv, 334, 31, "CD PLAYER", LABEL)
    text_r(cv, 544, 31, "KELVOX", LABEL_DIM)
    # the small keys share one face: their legends and symbols are printed here
    text_c(cv, 376.5, 46, "TRACK", LABEL)
    text_c(cv, 440.5, 46, "SEARCH", LABEL)
    text_c(cv, 504.5, 46, "VOL", LABEL)
    marks = {
        "prev": lambda cx, cy: sym_skip(cv, cx, cy, 7, LABEL, back=True),
        "next": lambda cx, cy: sym_skip(cv, cx, cy, 7, LABEL),
        "rew": lambda cx, cy: sym_wind(cv, cx, cy, 7, LABEL, back=True),
        "ff": lambda cx, cy: sym_wind(cv, cx, cy, 7, LABEL),
        "minus": lambda cx, cy: sym_minus(cv, cx, cy, 7, LABEL, t=1),
        "plus": lambda cx, cy: sym_plus(cv, cx, cy, 7, LABEL, t=1),
    }
    for x, name in zip((350, 382, 414, 446, 478, 510),
                       ("prev", "next", "rew", "ff", "minus", "plus")):
        marks[name](x + 10.5, 60.5)
    wells(cv, "cd", [(69, 93, 210, 27), (334, 92, 211, 29)])
    return cv


# --------------------------------------------------------------------------
# Writing.

def write_bmp(path, cv):
    """An uncompressed 8-bit indexed BMP with the shared colour table."""
    row = (cv.w + 3) & ~3
    pixels = bytearray()
    for y in range(cv.h - 1, -1, -1):
        line = bytes(nearest(cv.px[y * cv.w + x]) for x in range(cv.w))
        pixels += line + b"\0" * (row - cv.w)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h, 1, 8, 0, len(pixels),
                       2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + table + pixels)


def write_png(path, w, h, rgba_rows):
    """rgba_rows: h rows of w (r, g, b, a) tuples."""
    raw = bytearray()
    for row in rgba_rows:
        raw.append(0)
        for p in row:
            raw += bytes(p)
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# --------------------------------------------------------------------------
# Icon and cursor (RGBA, drawn on supersampled masks).

def rgba_canvas(w, h):
    return [[(0, 0, 0, 0)] * w for _ in range(h)]


def rgba_shape(img, inside, col, ss=4):
    h, w = len(img), len(img[0])
    offs = [(i + 0.5) / ss for i in range(ss)]
    for y in range(h):
        for x in range(w):
            n = sum(1 for oy in offs for ox in offs if inside(x + ox, y + oy))
            if not n:
                continue
            a = n / (ss * ss) * (col[3] / 255.0)
            r0, g0, b0, a0 = img[y][x]
            a0 /= 255.0
            out_a = a + a0 * (1 - a)
            if out_a <= 0:
                continue
            mixc = [(col[k] * a + (r0, g0, b0)[k] * a0 * (1 - a)) / out_a for k in range(3)]
            img[y][x] = (int(round(mixc[0])), int(round(mixc[1])), int(round(mixc[2])),
                         int(round(out_a * 255)))


def rr_inside(x0, y0, x1, y1, r):
    def inside(x, y):
        qx = min(max(x, x0 + r), x1 - r)
        qy = min(max(y, y0 + r), y1 - r)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - qx) ** 2 + (y - qy) ** 2 <= r * r
    return inside


def make_icon(n):
    """A small hi-fi stack: four graphite units with their displays lit."""
    img = rgba_canvas(n, n)
    k = n / 48.0
    rgba_shape(img, rr_inside(2 * k, 3 * k, 46 * k, 45 * k, 5 * k), (14, 14, 16, 255))
    rgba_shape(img, rr_inside(3 * k, 4 * k, 45 * k, 44 * k, 4 * k), (60, 62, 68, 255))
    units = [(5, 13), (15, 22), (24, 33), (35, 42)]
    colours = [GREEN[13], TEAL[13], YELLOW, AMBER[13]]
    for (y0, y1), col in zip(units, colours):
        rgba_shape(img, rr_inside(5 * k, y0 * k, 43 * k, y1 * k, 1.2 * k), (110, 113, 120, 255))
        rgba_shape(img, rr_inside(5.6 * k, (y0 + 0.6) * k, 43 * k, y1 * k, 1 * k), (44, 46, 51, 255))
        rgba_shape(img, rr_inside(8 * k, (y0 + 2) * k, 28 * k, (y1 - 2) * k, 0.6 * k), (0, 0, 0, 255))
        rgba_shape(img, rr_inside(10 * k, ((y0 + y1) / 2 - 0.9) * k, 24 * k,
                                  ((y0 + y1) / 2 + 0.9) * k, 0.5 * k), col + (255,))
        rgba_shape(img, rr_inside(32 * k, (y0 + 2.5) * k, 40 * k, (y1 - 2.5) * k, 1 * k),
                   (196, 198, 204, 255))
    return img


def hand_mask(x, y):
    """The pointing hand as a set of pixels: index finger up, three folded
    fingers, the palm and the thumb."""
    def rect(x0, y0, x1, y1, round_top=True):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        return not (round_top and y == y0 and x in (x0, x1))
    if rect(5, 0, 10, 18):                       # index finger
        return True
    if rect(10, 6, 14, 18) or rect(14, 7, 18, 18) or rect(18, 9, 21, 18):
        return True
    if 12 <= y <= 26:                            # palm, narrowing to the wrist
        left = 5 if y < 21 else 5 + (y - 20) // 2
        right = 21 if y < 20 else 21 - (y - 19) // 2
        if left <= x <= right:
            return True
    # the thumb, reaching out to the lower left
    t = (x - 0.5) * 0.6 + (y - 12.0) * 0.8
    n = -(x - 0.5) * 0.8 + (y - 12.0) * 0.6
    return 0 <= t <= 9 and -1.6 <= n <= 2.4 and x <= 6


HAND_HOTSPOT = (7, 0)


def make_cursor():
    img = rgba_canvas(32, 32)
    inside = [[hand_mask(x, y) for x in range(32)] for y in range(32)]
    for y in range(32):
        for x in range(32):
            if not inside[y][x]:
                continue
            edge = any(not (0 <= x + dx < 32 and 0 <= y + dy < 32 and inside[y + dy][x + dx])
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            img[y][x] = (0, 0, 0, 255) if edge else (255, 255, 255, 255)
    # the creases between the folded fingers and along the thumb
    for x, y0, y1 in ((10, 7, 13), (14, 8, 14), (18, 10, 14)):
        for y in range(y0, y1 + 1):
            img[y][x] = (0, 0, 0, 255)
    return img




# --------------------------------------------------------------------------

def build_all():
    bm = {}
    # button faces
    for row in FACES:
        cmd, up, down, w, h, content = row[:6]
        rounded = len(row) > 6 and row[6] == "round"
        rr = 7.5 if rounded else None
        bm[str(up)] = make_face(w, h, False, content, RECESS, rr)
        bm[str(down)] = make_face(w, h, True, content, RECESS, rr)
    bm["260"] = make_face(30, 15, False, ("record", "lit"))
    # digits
    bm["989"] = led_digit("g")
    for d in range(10):
        bm[str(990 + d)] = led_digit(DIGIT_SEGMENTS[d])
    # meter segments: lit, dark ghost, muted
    for base, w in ((201, 13), (204, 9)):
        bm[str(base)] = meter_segment(w, GREEN[12])
        bm[str(base + 1)] = meter_segment(w, GREEN[1])
        bm[str(base + 2)] = meter_segment(w, AMBER[12])
    # channel labels: normal, selected
    for i, (x, w, word) in enumerate(CHANNELS):
        bm[str(189 + 2 * i)] = label_bitmap(w, word, CH_NORMAL, BLACK)
        bm[str(190 + 2 * i)] = label_bitmap(w, word, CH_SELECTED, BLACK)
    # panel-switch labels and lamps
    for (bid, x, w, word) in SWITCH_LABELS:
        bm[str(bid)] = label_bitmap(w, word, LABEL, PLATE)
    bm["212"] = lamp_bead(4, 7, GREEN[13], False, PLATE)
    bm["210"] = lamp_bead(4, 7, GREEN[2], True, PLATE)
    # deck lamps: lit, unlit, record standby
    bm["187"] = lamp_bead(12, 4, GREEN[13], False, (44, 45, 50))
    bm["188"] = lamp_bead(12, 4, GREEN[2], True, (44, 45, 50))
    bm["259"] = lamp_bead(12, 4, REDS[14], False, (44, 45, 50))
    bm["231"] = balance_window()
    # CD lamps
    bm["128"] = cd_play_lamp("play")
    bm["129"] = cd_play_lamp("pause")
    bm["139"] = cd_play_lamp("dark")
    bm["125"] = cd_mode_lamp("PROGRAM")
    bm["126"] = cd_mode_lamp("RANDOM")
    bm["140"] = cd_mode_lamp(None)
    bm["127"] = cd_repeat_lamp("all")
    bm["138"] = cd_repeat_lamp("one")
    bm["141"] = cd_repeat_lamp("dark")
    # deck pictures
    for k in range(4):
        bm[str(247 + k)] = reel_frame(k)
    bm["237"] = keyboard(None)
    for i, lit in enumerate(KEY_SEQUENCE):
        bm[str(238 + i)] = keyboard(lit)
    bm["235"] = midi_window(False, bm["237"])
    bm["236"] = midi_window(True, bm["237"])
    # panels
    bm["MIXERBMP"] = draw_mixer(bm)
    bm["OEMLOGOBMP"] = bm["MIXERBMP"].crop(518, 60, 50, 35)
    bm["NOLOGOBMP"] = logo(False, draw_mixer_plain())
    bm["MIDIBMP"] = draw_midi(bm)
    bm["WAVEBMP"] = draw_wave(bm)
    bm["CDPLYBMP"] = draw_cd(bm)
    return bm


def draw_mixer_plain():
    return panel_base(577, 109, 109, seed=11)


DESCRIPTIONS = {}


def describe():
    d = DESCRIPTIONS
    d["MIXERBMP"] = "mixer panel background"
    d["MIDIBMP"] = "MIDI panel background (last row never shows)"
    d["WAVEBMP"] = "wave panel background (last row never shows)"
    d["CDPLYBMP"] = "CD panel background (last row never shows)"
    d["OEMLOGOBMP"] = "logo, a media panel shown"
    d["NOLOGOBMP"] = "logo, all media panels off"
    names = {4998: "minimize", 4999: "close", 5000: "3D switch", 5001: "MIDI panel switch",
             5002: "wave panel switch", 5003: "CD panel switch", 5004: "mute",
             5005: "volume up", 5006: "volume down", 5007: "balance left",
             5008: "balance right", 5009: "previous channel", 5010: "next channel",
             6001: "MIDI menu (note)", 6002: "MIDI stop", 6003: "MIDI pause",
             6004: "MIDI play", 6005: "MIDI rewind", 6006: "MIDI fast forward",
             6007: "MIDI volume down", 6008: "MIDI volume up", 7001: "record",
             7002: "wave stop", 7003: "wave play/pause", 7004: "wave rewind",
             7005: "wave fast forward", 7006: "wave volume down", 7007: "wave volume up",
             7022: "TAPE I/II switch", 7027: "REC.INPUT", 7028: "SYNC REC",
             8001: "CD play", 8002: "CD stop", 8003: "CD pause", 8004: "CD eject",
             8005: "CD small key (previous, next, rewind, fast forward, volume)",
             8011: "EDIT", 8012: "PROGRAM", 8013: "RANDOM", 8014: "REPEAT"}
    for row in FACES:
        cmd, up, down = row[:3]
        who = "buttons 8005-8010" if cmd == 8005 else "button %d" % cmd
        d[str(up)] = "%s up face: %s" % (who, names[cmd])
        d[str(down)] = "%s down face: %s" % (who, names[cmd])
    d["260"] = "record face lit (deck 2 recording)"
    d["989"] = "LED dash"
    for i in range(10):
        d[str(990 + i)] = "LED digit %d" % i
    for base, who in ((201, "master"), (204, "channel")):
        d[str(base)] = "%s meter segment lit" % who
        d[str(base + 1)] = "%s meter segment dark" % who
        d[str(base + 2)] = "%s meter segment muted" % who
    for i, (_x, _w, word) in enumerate(CHANNELS):
        d[str(189 + 2 * i)] = "channel label %s" % word
        d[str(190 + 2 * i)] = "channel label %s, selected" % word
    for (bid, _x, _w, word) in SWITCH_LABELS:
        d[str(bid)] = "panel-switch column label %s" % word
    d["210"] = "panel-switch lamp dark"
    d["212"] = "panel-switch lamp lit"
    d["187"] = "deck lamp lit"
    d["188"] = "deck lamp unlit"
    d["259"] = "deck 2 lamp, record standby"
    d["231"] = "balance window"
    d["128"] = "CD play-state lamp: play"
    d["129"] = "CD play-state lamp: pause"
    d["139"] = "CD play-state lamp: dark"
    d["125"] = "CD play-mode lamp: program"
    d["126"] = "CD play-mode lamp: random"
    d["140"] = "CD play-mode lamp: dark"
    d["127"] = "CD repeat lamp: all"
    d["138"] = "CD repeat lamp: one track"
    d["141"] = "CD repeat lamp: dark"
    for k in range(4):
        d[str(247 + k)] = "tape reel frame %d" % k
    d["235"] = "MIDI display background, information"
    d["236"] = "MIDI display background, picture"
    d["237"] = "keyboard, still"
    for i in range(7):
        d[str(238 + i)] = "keyboard frame %d" % (i + 1)


def main():
    for d in (BITMAP_DIR, ICON_DIR, CURSOR_DIR):
        os.makedirs(d, exist_ok=True)
    bm = build_all()
    describe()
    lines = []
    for name in sorted(bm):
        cv = bm[name]
        write_bmp(os.path.join(BITMAP_DIR, name + ".bmp"), cv)
        lines.append("%s %d %d  # %s" % (name, cv.w, cv.h, DESCRIPTIONS[name]))
    with open(os.path.join(BITMAP_DIR, "manifest.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    write_png(os.path.join(ICON_DIR, "KELVOICON.png"), 48, 48, make_icon(48))
    write_png(os.path.join(ICON_DIR, "KELVOICON-32.png"), 32, 32, make_icon(32))
    write_png(os.path.join(CURSOR_DIR, "275.png"), 32, 32, make_cursor())
    with open(os.path.join(CURSOR_DIR, "275.hotspot"), "w") as f:
        f.write("%d %d\n" % HAND_HOTSPOT)


if __name__ == "__main__":
    main()
