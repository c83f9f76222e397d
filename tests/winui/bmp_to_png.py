#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns the 24-bit BMP pictures of the Windows forms into PNG files, with
Python's standard library only.

Usage: bmp_to_png.py FOLDER  (each NAME.bmp there becomes NAME.png)"""

import glob
import os
import struct
import sys
import zlib


def png_of(bmp):
    offset, = struct.unpack_from("<I", bmp, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", bmp, 18)
    if bits != 24:
        raise SystemExit("not a 24-bit picture")
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        # BMP rows run bottom up, in blue, green, red.
        row = y if height < 0 else height - 1 - y
        start = offset + row * stride
        line = bmp[start:start + width * 3]
        rgb = bytearray(len(line))
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::3], line[1::3], line[0::3]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


for path in glob.glob(os.path.join(sys.argv[1], "*.bmp")):
    with open(path, "rb") as picture:
        png = png_of(picture.read())
    with open(path[:-4] + ".png", "wb") as out:
        out.write(png)
    os.remove(path)
