#!/usr/bin/env python3
"""Composes the console's face from the bitmaps in src/res/bitmaps, to look at.

Writes
  /tmp/kelvox-face.png       all four panels with every button's up face,
  /tmp/kelvox-face-down.png  the same with every button's down face,
  /tmp/kelvox-face-live.png  up faces plus the elements the console draws
                             while it runs (labels, lamps, meters, digits,
                             reels, keyboard, balance marker),
and, with --zoom N, copies of each enlarged N times (nearest neighbour).
--3d lays the mixer's switch column out as with the 3D switch.
Standard library only.
"""

import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BITMAPS = os.path.join(ROOT, "src", "res", "bitmaps")

# Panel heights as the console copies them, and each panel's top.
PANELS = [("MIXERBMP", 109), ("MIDIBMP", 50), ("WAVEBMP", 111), ("CDPLYBMP", 130)]

# (command, panel, x, y, up, down): where each child button sits.
BUTTONS = [
    (4998, "mixer", 17, 13, 144, 145),
    (5001, "mixer", 327, 21, 154, 155), (5002, "mixer", 327, 40, 152, 153),
    (5003, "mixer", 327, 59, 150, 151), (5004, "mixer", 327, 78, 164, 165),
    (5005, "mixer", 419, 24, 156, 160), (5006, "mixer", 451, 24, 157, 161),
    (5007, "mixer", 386, 24, 158, 162), (5008, "mixer", 482, 24, 159, 163),
    (5009, "mixer", 414, 69, 167, 168), (5010, "mixer", 451, 69, 169, 170),
    (6002, "midi", 334, 21, 216, 217), (6003, "midi", 365, 21, 218, 219),
    (6004, "midi", 396, 21, 220, 221), (6005, "midi", 444, 30, 222, 223),
    (6006, "midi", 473, 30, 224, 225), (6007, "midi", 499, 30, 226, 227),
    (6008, "midi", 525, 30, 228, 229),
    (7001, "wave", 370, 90, 171, 172), (7002, "wave", 400, 90, 173, 174),
    (7003, "wave", 426, 90, 175, 176), (7004, "wave", 370, 67, 177, 178),
    (7005, "wave", 398, 67, 179, 180), (7006, "wave", 424, 67, 181, 182),
    (7007, "wave", 449, 67, 183, 184), (7022, "wave", 514, 78, 299, 300),
    (7027, "wave", 514, 43, 301, 302), (7028, "wave", 370, 41, 253, 254),
    (8001, "cd", 493, 93, 102, 103), (8002, "cd", 390, 93, 104, 105),
    (8003, "cd", 441, 93, 106, 107), (8004, "cd", 335, 93, 108, 109),
    (8005, "cd", 350, 69, 113, 114), (8006, "cd", 382, 69, 113, 114),
    (8007, "cd", 414, 69, 113, 114), (8008, "cd", 446, 69, 113, 114),
    (8009, "cd", 478, 69, 113, 114), (8010, "cd", 510, 69, 113, 114),
    (8011, "cd", 70, 94, 130, 131), (8012, "cd", 123, 94, 132, 133),
    (8013, "cd", 174, 94, 135, 134), (8014, "cd", 225, 94, 136, 137),
]
Y_3D = {5001: 32, 5002: 50, 5003: 68, 5004: 86}


def read_bmp(name):
    with open(os.path.join(BITMAPS, name + ".bmp"), "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    w, h = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    assert bits == 8, name
    table = [(data[54 + 4 * i + 2], data[54 + 4 * i + 1], data[54 + 4 * i])
             for i in range(256)]
    row = (w + 3) & ~3
    px = []
    for y in range(h):
        src = offset + (h - 1 - y) * row
        px.append([table[i] for i in data[src:src + w]])
    return px


class Face:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0)] * w for _ in range(h)]

    def copy(self, name, x, y, sx=0, sw=None, rows=None):
        img = read_bmp(str(name))
        rows = rows if rows is not None else len(img)
        sw = sw if sw is not None else len(img[0]) - sx
        for yy in range(rows):
            for xx in range(sw):
                if 0 <= y + yy < self.h and 0 <= x + xx < self.w:
                    self.px[y + yy][x + xx] = img[yy][sx + xx]

    def fill(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.px[yy][xx] = c

    def save(self, path, zoom=1):
        raw = bytearray()
        for row in self.px:
            line = bytearray()
            for p in row:
                line += bytes(p) * zoom
            for _ in range(zoom):
                raw.append(0)
                raw += line

        def chunk(tag, data):
            c = struct.pack(">I", len(data)) + tag + data
            return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(
            ">IIBBBBB", self.w * zoom, self.h * zoom, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def compose(down, live, three_d):
    tops = {}
    y = 0
    for (name, h), key in zip(PANELS, ("mixer", "midi", "wave", "cd")):
        tops[key] = y
        y += h
    face = Face(577, y)
    for (name, h), key in zip(PANELS, ("mixer", "midi", "wave", "cd")):
        face.copy(name, 0, tops[key], rows=h)
    buttons = list(BUTTONS)
    if three_d:
        buttons.append((5000, "mixer", 327, 14, 264, 265))
    for cmd, panel, x, by, up, dn in buttons:
        if three_d and cmd in Y_3D:
            by = Y_3D[cmd]
        face.copy(dn if down else up, x, tops[panel] + by)
    face.copy(111 if down else 110, 8, y - 25)
    if live:
        draw_live(face, tops, three_d)
    return face


def draw_live(face, tops, three_d):
    # mixer: switch labels and lamps, selected channel, meters, balance marker
    rows = ([(276, 289, 15, 17, True)] if three_d else []) + [
        (277, 283, 33 if three_d else 24, 36 if three_d else 27, True),
        (278, 283, 51 if three_d else 42, 53 if three_d else 45, True),
        (279, 289, 69 if three_d else 60, 71 if three_d else 63, True),
        (280, 283, 87 if three_d else 78, 89 if three_d else 81, False)]
    for label, lx, ly, lampy, lit in rows:
        face.copy(label, lx, ly)
        face.copy(212 if lit else 210, 307, lampy)
    face.copy(192, 103, 91)              # MIDI channel selected
    meters = [(57, 18, 201, 12, 10), (104, 12, 204, 9, 9), (140, 12, 204, 14, 13),
              (176, 12, 204, 6, 7), (212, 12, 204, 0, 0), (253, 12, 204, 4, None)]
    for i, (mx, off, lit, left, right) in enumerate(meters):
        for bar, n in ((0, left), (1, right)):
            if n is None:
                continue
            for s in range(16):
                bid = lit + 1 if s < 16 - n else (lit + 2 if i == 3 else lit)
                face.copy(bid, mx + bar * off, 24 + 4 * s)
    face.copy(231, 427, 43)
    face.fill(450 + 9, 44, 1, 4, (0, 255, 255))
    # MIDI: picture mode, keyboard frame 3
    face.copy(241, 86, tops["midi"] + 18)
    # wave: deck 1 reels, deck 2 reels, lamps, bars, record face
    t = tops["wave"]
    face.copy(248, 48, t + 45, sx=29, sw=30)
    face.copy(248, 48 + 52, t + 45)
    face.copy(248, 193 + 15, t + 45)
    face.copy(248, 193 + 126 - 30, t + 45, sx=0, sw=30)
    face.fill(54, t + 95, 40, 3, (0, 255, 255))
    face.fill(200, t + 95, 113, 3, (255, 0, 0))
    face.copy(187, 156, t + 40)
    face.copy(259, 201, t + 40)
    face.copy(260, 370, t + 90)
    # CD: 03 12:47, play, random, repeat all
    t = tops["cd"]
    for x, d in zip((62, 82, 113, 133, 167, 187), (0, 3, 1, 2, 4, 7)):
        face.copy(990 + d, x, t + 47)
    face.copy(128, 72, t + 18)
    face.copy(126, 114, t + 20)
    face.copy(127, 174, t + 19)


def main():
    zoom = 1
    if "--zoom" in sys.argv:
        zoom = int(sys.argv[sys.argv.index("--zoom") + 1])
    three_d = "--3d" in sys.argv
    outs = [("/tmp/kelvox-face.png", False, False),
            ("/tmp/kelvox-face-down.png", True, False),
            ("/tmp/kelvox-face-live.png", False, True)]
    for path, down, live in outs:
        face = compose(down, live, three_d)
        face.save(path)
        if zoom > 1:
            face.save(path.replace(".png", "-x%d.png" % zoom), zoom)
        print(path)


if __name__ == "__main__":
    main()
