#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Writes the small .msg files of tests/fixtures/outlook/made/: a Japanese
# message saved with Unicode properties and its twin saved without (CP932
# strings, ISO-2022-JP HTML), bodies only in compressed RTF, attached
# messages, other items, and broken files for the reader's errors. The
# compound files are written by libgsf's writer (python3-gi), the broken
# ones patched after. Needs python3-gi and gir1.2-gsf-1.
#
# Usage: tests/outlook/make_fixtures.py [FOLDER]
import os
import struct
import sys

import gi

gi.require_version("Gsf", "1")
from gi.repository import Gsf  # noqa: E402

FOLDER = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "fixtures", "outlook", "made")

# 2026-12-07 09:00:00 UTC as a FILETIME.
SUBMIT = (1796634000 + 11644473600) * 10000000

UNICODE, ANSI, BINARY, LONG, TIME, OBJECT = 0x001F, 0x001E, 0x0102, 0x0003, 0x0040, 0x000D


def lzfu(raw):
    """Compressed RTF of literals only, ended by a reference to the write
    position, as MS-OXRTFCP allows."""
    out = bytearray()
    position = 207
    for at in range(0, len(raw), 8):
        block = raw[at:at + 8]
        control = 0 if len(block) == 8 else 1 << len(block)
        out.append(control)
        out += block
        position = (position + len(block)) % 4096
        if len(block) < 8:
            out += struct.pack(">H", position << 4)
            break
    else:
        out.append(1)
        out += struct.pack(">H", position << 4)
    return struct.pack("<IIII", len(out) + 12, len(raw), 0x75465A4C, 0) + bytes(out)


class Props:
    """The properties of one storage: fixed values in the property stream,
    the others in streams of their own."""

    def __init__(self, header, claim=None):
        self.header = header
        self.claim = claim  # a size every variable-size property claims
        self.entries = []
        self.streams = {}

    def add(self, ident, kind, value):
        tag = (ident << 16) | kind
        if kind in (UNICODE, ANSI, BINARY):
            size = len(value) + (2 if kind == UNICODE else 1 if kind == ANSI else 0)
            self.streams["__substg1.0_%04X%04X" % (ident, kind)] = value
            body = struct.pack("<II", size if self.claim is None else self.claim, 0)
        elif kind == TIME:
            body = struct.pack("<Q", value)
        elif kind == OBJECT:
            body = struct.pack("<II", 0xFFFFFFFF, 0)
        else:
            body = struct.pack("<iI", value, 0)
        self.entries.append(struct.pack("<II", tag, 6) + body)

    def text(self, ident, value, codec):
        if codec is None:
            self.add(ident, UNICODE, value.encode("utf-16-le"))
        else:
            self.add(ident, ANSI, value.encode(codec))

    def write(self, storage):
        for name, value in self.streams.items():
            stream = storage.new_child(name, False)
            stream.write(value)
            stream.close()
        stream = storage.new_child("__properties_version1.0", False)
        stream.write(bytes(self.header) + b"".join(self.entries))
        stream.close()


def message(storage, props, recipients=(), attachments=()):
    props.write(storage)
    for number, recipient in enumerate(recipients):
        folder = storage.new_child("__recip_version1.0_#%08X" % number, True)
        recipient.write(folder)
        folder.close()
    for number, (attachment, inner) in enumerate(attachments):
        folder = storage.new_child("__attach_version1.0_#%08X" % number, True)
        # None: a storage with nothing in it, which still is an attachment.
        if attachment is not None:
            attachment.write(folder)
        if inner is not None:
            data = folder.new_child("__substg1.0_3701000D", True)
            inner(data)
            data.close()
        folder.close()


def save(name, build):
    path = os.path.join(FOLDER, name)
    ole = Gsf.OutfileMSOle.new(Gsf.OutputStdio.new(path))
    build(ole)
    ole.close()
    return path


def recipient(name, address, kind, codec, smtp=None):
    props = Props(8)
    props.add(0x0C15, LONG, kind)
    props.text(0x3001, name, codec)
    props.text(0x3002, "EX" if smtp else "SMTP", codec)
    props.text(0x3003, address, codec)
    if smtp:
        props.text(0x39FE, smtp, codec)
    return props


def japanese(codec):
    """The same message saved with Unicode properties (codec None) or in
    CP932, as Outlook on a Japanese system saves it without Unicode."""
    props = Props(32)
    props.text(0x001A, "IPM.Note", codec)
    props.text(0x0037, "会議の件：来週の予定", codec)
    props.text(0x0C1A, "山田 太郎", codec)
    props.text(0x0C1E, "EX", codec)
    props.text(0x0C1F, "/O=EXAMPLE/OU=FIRST ADMINISTRATIVE GROUP/CN=RECIPIENTS/CN=YAMADA", codec)
    props.text(0x5D01, "taro@example.jp", codec)
    props.add(0x0039, TIME, SUBMIT)
    props.text(0x1000, "お疲れ様です。\r\n来週の会議は火曜日の十時からです。\r\n資料を添付します。\r\n", codec)
    html = "<html><body><p>お疲れ様です。</p><p>来週の会議は<b>火曜日</b>の十時からです。</p></body></html>"
    props.add(0x1013, BINARY, html.encode("iso-2022-jp" if codec else "utf-8"))
    props.text(0x1035, "<20261207090000.1234@example.jp>", codec)
    props.text(0x1042, "<20261130.99@example.jp>", codec)
    props.text(0x1039, "<20261129.1@example.jp> <20261130.99@example.jp>", codec)
    if codec:
        props.add(0x3FDE, LONG, 50220)
    else:
        props.add(0x3FDE, LONG, 65001)
    attachment = Props(8)
    attachment.add(0x3705, LONG, 1)
    attachment.text(0x3707, "議事録.txt", codec)
    attachment.text(0x3704, "GIJIRO~1.TXT", codec)
    attachment.text(0x370E, "text/plain", codec)
    attachment.add(0x3701, BINARY, "議事録\r\n一、予算\r\n".encode("utf-8"))
    return lambda ole: message(ole, props, [
        recipient("佐藤 花子", "hanako@example.jp", 1, codec),
        recipient("鈴木 一郎", "/O=EXAMPLE/OU=FIRST ADMINISTRATIVE GROUP/CN=RECIPIENTS/CN=SUZUKI", 2,
                  codec, smtp="ichiro@example.jp"),
    ], [(attachment, None)])


def simple(subject, body=None, rtf=None, header=32, attachments=(), item="IPM.Note", claim=None):
    def build(storage):
        props = Props(header, claim)
        props.text(0x001A, item, None)
        props.text(0x0037, subject, None)
        props.text(0x0C1A, "Ann Example", None)
        props.text(0x0C1F, "ann@example.org", None)
        props.text(0x0C1E, "SMTP", None)
        props.add(0x0039, TIME, SUBMIT)
        if body is not None:
            props.text(0x1000, body, None)
        if rtf is not None:
            props.add(0x1009, BINARY, rtf)
        message(storage, props, [recipient("Bob", "bob@example.org", 1, None)], attachments)
    return build


def embedded(depth):
    """A message that attaches a message that attaches one, depth deep."""
    def build(storage, level=0):
        attachments = []
        if level < depth:
            attachment = Props(8)
            attachment.add(0x3705, LONG, 5)
            attachment.text(0x3707, "level %d.msg" % (level + 1), None)
            attachment.add(0x3701, OBJECT, 0)
            attachments.append((attachment, lambda inner: build(inner, level + 1)))
        simple("Level %d" % level, body="Words of level %d.\r\n" % level,
               header=32 if level == 0 else 24, attachments=attachments)(storage)
    return build


def patch(path, name, change):
    """Writes a broken copy of path: change(bytes) gives its bytes."""
    data = bytearray(open(path, "rb").read())
    change(data)
    with open(os.path.join(FOLDER, name), "wb") as out:
        out.write(data)


def directory(data):
    """The directory entries (offset, name, start sector, size) of a file
    whose directory is one chain of 512-byte sectors."""
    fat_sectors = struct.unpack_from("<109I", data, 0x4C)
    fat = []
    for sector in fat_sectors:
        if sector >= 0xFFFFFFFA:
            break
        fat += struct.unpack_from("<128I", data, (sector + 1) * 512)
    entries = []
    sector = struct.unpack_from("<I", data, 0x30)[0]
    while sector < 0xFFFFFFFA:
        for i in range(4):
            at = (sector + 1) * 512 + i * 128
            length = struct.unpack_from("<H", data, at + 64)[0]
            name = data[at:at + max(0, length - 2)].decode("utf-16-le")
            start, size = struct.unpack_from("<II", data, at + 116)
            entries.append((at, name, start, size))
        sector = fat[sector]
    return entries, fat, fat_sectors[0]


def main():
    os.makedirs(FOLDER, exist_ok=True)
    save("japanese_unicode.msg", japanese(None))
    save("japanese_ansi.msg", japanese("cp932"))
    rtf_html = (b"{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                b"{\\*\\htmltag19 <html>}{\\*\\htmltag50 <body>}\\htmlrtf {\\htmlrtf0 "
                b"{\\*\\htmltag64 <p>}Caf\\'e9 menu\\htmlrtf\\par\\htmlrtf0 {\\*\\htmltag72 </p>}"
                b"{\\*\\htmltag64 <p>}Soup \\{of the day\\}{\\*\\htmltag72 </p>}"
                b"\\htmlrtf }\\htmlrtf0 {\\*\\htmltag58 </body>}{\\*\\htmltag27 </html>}}")
    save("rtf_html.msg", simple("RTF wrapping HTML", rtf=lzfu(rtf_html)))
    rtf_plain = (b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times;}}"
                 b"\\pard Plain RTF body\\par Second paragraph with \\u26085?\\u26412?\\par}")
    save("rtf_plain.msg", simple("Plain RTF", rtf=lzfu(rtf_plain)))
    save("embedded.msg", embedded(3))
    save("nested_too_deep.msg", embedded(20))
    # A compound file that holds no message: a document, not a mail.
    save("not_a_message.cfb", lambda ole: ole.new_child("WordDocument", False).write(b"x" * 100))
    save("note.msg", simple("Buy milk", body="Buy milk on the way home", item="IPM.StickyNote"))
    # 1 GiB claimed by a compressed RTF of a few bytes.
    huge = bytearray(lzfu(b"{\\rtf1 x}"))
    struct.pack_into("<I", huge, 4, 0x40000000)
    save("rtf_claims_gigabyte.msg", simple("Huge RTF", rtf=bytes(huge)))

    # A stream of 12 KiB: past the mini stream, in the file's own sectors.
    blob = Props(8)
    blob.add(0x3705, LONG, 1)
    blob.text(0x3707, "report.bin", None)
    blob.add(0x3701, BINARY, bytes(range(256)) * 48)
    blob.text(0x3712, "report@example.org", None)
    good = save("twelve_kib_attachment.msg",
                simple("Attached report", body="See the report.",
                       attachments=[(blob, None), (None, None)]))
    # Property sizes that lie: the streams are read as they are.
    save("lying_property_sizes.msg", simple("Lying sizes", body="Sizes lie", claim=0x7FFFFFFF))

    def big_stream(data):
        entries, fat, fat_sector = directory(data)
        return next(e for e in entries if e[1] == "__substg1.0_37010102"), fat, fat_sector

    def fat_loop(data):
        (at, name, start, size), fat, fat_sector = big_stream(data)
        struct.pack_into("<I", data, (fat_sector + 1) * 512 + start * 4, start)
    patch(good, "fat_loop.msg", fat_loop)

    def past_end(data):
        (at, name, start, size), fat, fat_sector = big_stream(data)
        struct.pack_into("<I", data, at + 116, 100000)
    patch(good, "stream_past_end.msg", past_end)

    def stream_size(data):
        (at, name, start, size), fat, fat_sector = big_stream(data)
        struct.pack_into("<I", data, at + 120, 0x7FFFFFF0)
    patch(good, "stream_size_lies.msg", stream_size)
    patch(good, "truncated.msg", lambda data: data.__delitem__(slice(len(data) // 2, None)))


main()
