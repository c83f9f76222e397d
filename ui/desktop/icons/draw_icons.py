#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the icon's PNG sizes: a letter with a heart going into a database.

The small sizes are drawn pixel by pixel, since a scaled drawing turns into
a blur there; the large ones from shapes, with strokes as wide as each size
needs. Python's standard library only, so the PNGs can be remade anywhere:
    ui/desktop/icons/draw_icons.py ui/desktop/icons
"""
import math
import struct
import sys
import zlib

COLOURS = {
    ".": (0, 0, 0, 0),
    "K": (0x5c, 0x3a, 0x0a, 255),  # the letter's outline
    "W": (0xff, 0xf7, 0xe3, 255),  # paper
    "R": (0xe0, 0x43, 0x5b, 255),  # heart
    "D": (0x1d, 0x4a, 0x80, 255),  # the database's outline
    "B": (0x2f, 0x6d, 0xb5, 255),  # the database
    "L": (0x9c, 0xc3, 0xee, 255),  # its bands
}

PIXELS = {
    16: """
................
.KKKKKKKKKKKKKK.
.KKWWWWWWWWWWKK.
.KWKKWWWWWWKKWK.
.KWWWKKWWKKWWWK.
.KWWWWRKKRWWWWK.
.KWWWRRRRRRWWWK.
.KWWWWRRRRWWWWK.
.KKKKKKRRKKKKKK.
.DBBBBBBBBBBBBD.
.DLLBBBBBBBBLLD.
.DBBLLLLLLLLBBD.
.DBBBBBBBBBBBBD.
.DBBBBBBBBBBBBD.
..DDBBBBBBBBDD..
....DDDDDDDD....
""",
    24: """
........................
..KKKKKKKKKKKKKKKKKKKK..
..KKWWWWWWWWWWWWWWWWKK..
..KWKKWWWWWWWWWWWWKKWK..
..KWWWKKWWWWWWWWKKWWWK..
..KWWWWWKKWWWWKKWWWWWK..
..KWWWWWWWKKKKWWWWWWWK..
..KWWWWWRRWWWWRRWWWWWK..
..KWWWWRRRRWWRRRRWWWWK..
..KWWWWRRRRRRRRRRWWWWK..
..KWWWWWRRRRRRRRWWWWWK..
..KWWWWWWRRRRRRWWWWWWK..
..KKKKKKKKKRRKKKKKKKKK..
.DDBBBBBBBBBBBBBBBBBBDD.
.DBBBBBBBBBBBBBBBBBBBBD.
.DLLLBBBBBBBBBBBBBBLLLD.
.DBBBLLLLLLLLLLLLLLBBBD.
.DBBBBBBBBBBBBBBBBBBBBD.
.DBBBBBBBBBBBBBBBBBBBBD.
.DLLLBBBBBBBBBBBBBBLLLD.
.DBBBLLLLLLLLLLLLLLBBBD.
..DDBBBBBBBBBBBBBBBBDD..
....DDDDDDDDDDDDDDDD....
........................
""",
    32: """
................................
................................
...KKKKKKKKKKKKKKKKKKKKKKKKKK...
...KWWWWWWWWWWWWWWWWWWWWWWWWK...
...KWKKWWWWWWWWWWWWWWWWWWKKWK...
...KWWWKKWWWWWWWWWWWWWWKKWWWK...
...KWWWWWKKWWWWWWWWWWKKWWWWWK...
...KWWWWWWWKKWWWWWWKKWWWWWWWK...
...KWWWWWWWWWKKWWKKWWWWWWWWWK...
...KWWWWWWWWWWWKKWWWWWWWWWWWK...
...KWWWWWWWRRRWWWWRRRWWWWWWWK...
...KWWWWWWRRRRRWWRRRRRWWWWWWK...
...KWWWWWWRRRRRRRRRRRRWWWWWWK...
...KWWWWWWRRRRRRRRRRRRWWWWWWK...
...KWWWWWWWRRRRRRRRRRWWWWWWWK...
...KWWWWWWWWRRRRRRRRWWWWWWWWK...
...KKKKKKKKKKRRRRRRKKKKKKKKKK...
..DDBBBBBBBBBBBRRBBBBBBBBBBBDD..
.DDBBBBBBBBBBBBBBBBBBBBBBBBBBDD.
.DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.
.DLLLBBBBBBBBBBBBBBBBBBBBBBLLLD.
.DBBLLLLBBBBBBBBBBBBBBBBLLLLBBD.
.DBBBBBLLLLLLLLLLLLLLLLLLBBBBBD.
.DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.
.DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.
.DLLLBBBBBBBBBBBBBBBBBBBBBBLLLD.
.DBBLLLLBBBBBBBBBBBBBBBBLLLLBBD.
.DBBBBBLLLLLLLLLLLLLLLLLLBBBBBD.
.DDBBBBBBBBBBBBBBBBBBBBBBBBBBDD.
..DDDBBBBBBBBBBBBBBBBBBBBBBDDD..
....DDDDDDDDDDDDDDDDDDDDDDDD....
................................
""",
}


def write_png(path, size, rgba):
    """rgba: rows of (r, g, b, a) tuples."""
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rgba)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def from_pixels(size):
    rows = [line for line in PIXELS[size].strip("\n").split("\n")]
    assert len(rows) == size and all(len(r) == size for r in rows), size
    return [[COLOURS[c] for c in row] for row in rows]


# Distances in the 128-unit drawing; negative inside.
def rounded_box(x, y, left, top, right, bottom, radius):
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - radius


def ellipse(x, y, cx, cy, rx, ry):
    px, py = (x - cx) / rx, (y - cy) / ry
    k0 = math.hypot(px, py)
    k1 = math.hypot(px / rx, py / ry)
    return k0 * (k0 - 1) / k1 if k1 > 0 else -min(rx, ry)


def segment(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def heart(x, y):
    lobes = min(math.hypot(x - 58, y - 39) - 6, math.hypot(x - 70, y - 39) - 6)
    point = max(39 - y, (abs(x - 64) - 0.9 * (53 - y)) / math.hypot(1, 0.9))
    return min(lobes, point)


def from_shapes(size, stroke, bands):
    """stroke: outline width in pixels; bands: y of each band on the database."""
    scale = size / 128

    def cylinder(x, y):
        return min(rounded_box(x, y, 26, 73, 102, 109, 0), ellipse(x, y, 64, 73, 38, 13),
                   ellipse(x, y, 64, 109, 38, 13))

    def band(x, y, cy):
        return abs(ellipse(x, y, 64, cy, 38, 13)) if y >= cy else 1e9

    def flap(x, y):
        return min(segment(x, y, 33, 12, 64, 35), segment(x, y, 64, 35, 95, 12))

    half = stroke / scale / 2
    layers = [  # (distance, colour): a filled shape, or a stroke as a thin one
        (lambda x, y: cylinder(x, y) - half, "D"),
        (lambda x, y: cylinder(x, y) + half, "B"),
        *[((lambda cy: lambda x, y: band(x, y, cy) - half)(cy), "L") for cy in bands],
        (lambda x, y: rounded_box(x, y, 30, 8, 98, 54, 4) - half, "K"),
        (lambda x, y: rounded_box(x, y, 30, 8, 98, 54, 4) + half, "W"),
        (lambda x, y: flap(x, y) - half, "K"),
        (heart, "R"),
    ]
    image = []
    for row in range(size):
        line = []
        for col in range(size):
            x, y = (col + 0.5) / scale, (row + 0.5) / scale
            r = g = b = a = 0.0
            for distance, key in layers:
                cover = max(0.0, min(1.0, 0.5 - distance(x, y) * scale))
                if cover == 0:
                    continue
                cr, cg, cb, _ = COLOURS[key]  # painted over, premultiplied
                r, g, b = (c * cover + o * (1 - cover) for c, o in ((cr, r), (cg, g), (cb, b)))
                a = cover + a * (1 - cover)
            line.append((round(r / a), round(g / a), round(b / a), round(a * 255)) if a else
                        (0, 0, 0, 0))
        image.append(line)
    return image


def main(folder):
    for size in PIXELS:
        write_png(f"{folder}/{size}.png", size, from_pixels(size))
    write_png(f"{folder}/48.png", 48, from_shapes(48, 1.5, [91]))
    write_png(f"{folder}/256.png", 256, from_shapes(256, 6, [73, 91]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
