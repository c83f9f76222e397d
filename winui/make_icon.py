#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Packs PNG images into one Windows icon (.ico), each kept as PNG, which
Windows reads since Vista.

Usage: make_icon.py OUTPUT.ico IMAGE.png..."""

import struct
import sys


def size_of(png):
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG image")
    return struct.unpack(">II", png[16:24])


def main(output, *paths):
    images = [open(path, "rb").read() for path in paths]
    icon = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for png in images:
        width, height = size_of(png)
        # 256 is written as 0: the field is one byte.
        icon += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    for png in images:
        icon += png
    with open(output, "wb") as out:
        out.write(icon)


if __name__ == "__main__":
    main(*sys.argv[1:])
