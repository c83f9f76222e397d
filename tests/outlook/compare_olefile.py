#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# mail2ren's records of .msg files against a second reader: olefile reads
# each file's properties directly (subject, sender, plain or HTML body,
# attachment names) and every record must agree: the subject exactly, the
# sender's address (or name), every word of the body, every attachment's
# name. Prints one line a file and the totals; exits 1 on any disagreement.
#
# Usage: compare_olefile.py MAIL2REN FOLDER_OR_FILE...
#   (a folder missing is passed over: the corpus gathered by
#    tests/outlook/msg-corpus may not be there)
import html.parser
import os
import re
import struct
import subprocess
import sys
import tempfile

import olefile

# Broken files fuzzing found: a record of what can be read, or an input
# error that says why, nothing else.
HOSTILE = {
    "clusterfuzz-testcase-minimized-POIHSMFFuzzer-4735011465854976.msg",
    "clusterfuzz-testcase-minimized-POIHSMFFuzzer-4848576776503296.msg",
    "clusterfuzz-testcase-minimized-POIHSMFFuzzer-5336473854148608.msg",
}


def code_page(ole, prefix):
    """The code page of the 8-bit strings: PR_MESSAGE_CODEPAGE, else the one
    that goes with PR_INTERNET_CPID."""
    values = fixed(ole, prefix, 32)
    for ident in (0x3FFD, 0x3FDE):
        if ident in values:
            page = struct.unpack("<i", values[ident][:4])[0]
            if page in (50220, 50221, 50222, 51932):
                return "cp932"
            if page == 65001:
                return "utf-8"
            if page == 20127:
                return "ascii"
            if 28591 <= page <= 28599:
                return "iso8859-%d" % (page - 28590)
            if page > 0:
                return "cp%d" % page
    return "cp1252"


def fixed(ole, prefix, header):
    name = prefix + ["__properties_version1.0"]
    if not ole.exists("/".join(name)):
        return {}
    data = ole.openstream(name).read()
    values = {}
    for at in range(header, len(data) - 15, 16):
        tag = struct.unpack_from("<I", data, at)[0]
        values.setdefault(tag >> 16, data[at + 8:at + 16])
    return values


def string(ole, prefix, ident, codec):
    for kind, decode in (("001F", "utf-16-le"), ("001E", codec)):
        name = prefix + ["__substg1.0_%04X%s" % (ident, kind)]
        if ole.exists("/".join(name)):
            raw = ole.openstream(name).read()
            try:
                text = raw.decode(decode, errors="replace")
            except LookupError:
                text = raw.decode("cp1252", errors="replace")
            return text.split("\0")[0]
    return None


def binary(ole, prefix, ident):
    name = prefix + ["__substg1.0_%04X0102" % ident]
    return ole.openstream(name).read() if ole.exists("/".join(name)) else None


class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        self.skip += tag in ("script", "style", "head", "title")

    def handle_endtag(self, tag):
        self.skip -= tag in ("script", "style", "head", "title") and self.skip > 0

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def words(text):
    return set(re.findall(r"\w+", text))


def second_reading(path):
    """What olefile reads of the message: subject, sender, body words and
    attachment names (attached messages by their subjects)."""
    ole = olefile.OleFileIO(path)
    codec = code_page(ole, [])
    subject = string(ole, [], 0x0037, codec)
    headers = string(ole, [], 0x007D, codec) or ""
    if subject is None:
        match = re.search(r"^Subject:[ \t]*(.*(?:\r?\n[ \t].*)*)", headers, re.M | re.I)
        subject = re.sub(r"\r?\n[ \t]", " ", match.group(1)) if match else None
    senders = []
    for ident in (0x0C1F, 0x5D01, 0x5D02, 0x0065, 0x0C1A, 0x0042):
        value = string(ole, [], ident, codec)
        if value and not value.startswith("/"):
            senders.append(value)
    body = string(ole, [], 0x1000, codec)
    if body is None:
        raw = binary(ole, [], 0x1013)
        if raw is not None:
            parser = Text()
            parser.feed(raw.decode("utf-8", errors="replace") if codec == "utf-8"
                        else raw.decode(codec, errors="replace"))
            body = " ".join(parser.parts)
    attachments, embedded = [], []
    for entry in ole.listdir(storages=True, streams=False):
        if len(entry) != 1 or not entry[0].startswith("__attach_version1.0_#"):
            continue
        prefix = [entry[0]]
        if ole.exists("/".join(prefix + ["__substg1.0_3701000D", "__properties_version1.0"])):
            inner = prefix + ["__substg1.0_3701000D"]
            embedded.append(string(ole, inner, 0x0037, codec) or "")
            continue
        name = (string(ole, prefix, 0x3707, codec) or string(ole, prefix, 0x3704, codec)
                or string(ole, prefix, 0x3001, codec))
        attachments.append(name or "")
    return subject, senders, body, attachments, embedded


def records(text):
    """The records of an import text in UTF-8, by file name."""
    found = {}
    for record in text.split("#S\r\n")[1:]:
        lines = record.split("\r\n")
        name = next(line[2:] for line in lines if line.startswith("#F"))
        found[name] = lines
    return found


def main():
    mail2ren, inputs = sys.argv[1], sys.argv[2:]
    files = []
    for place in inputs:
        if os.path.isdir(place):
            for root, _, names in os.walk(place):
                files += [os.path.join(root, n) for n in names if n.lower().endswith(".msg")]
        elif os.path.isfile(place):
            files.append(place)
    files.sort()
    failures = 0
    totals = [0, 0, 0, 0, 0]  # files, subject, sender, body, attachments agreeing
    print("%-58s %-7s %-7s %-9s %s" % ("file", "subject", "sender", "body", "attachments"))
    for path in files:
        name = os.path.basename(path)
        with tempfile.NamedTemporaryFile(suffix=".ren") as out:
            run = subprocess.run([mail2ren, "-q", "--decode", "--charset", "UTF-8", "-k", "from",
                                  "-o", out.name, path], capture_output=True)
            text = open(out.name, "rb").read().decode("utf-8", errors="replace")
        if name in HOSTILE:
            refused = run.returncode == 1 and b"not a readable Outlook message" in run.stderr
            ok = refused or (run.returncode == 0 and not run.stderr and text.count("#E\r\n") == 1)
            print("%-58s broken: %s" % (name[:58], ("refused" if refused else "read") if ok else
                                         "FAILED %d %r" % (run.returncode, run.stderr[-200:])))
            failures += not ok
            continue
        totals[0] += 1
        if run.returncode != 0:
            print("%-58s mail2ren failed: %s" % (name[:58], run.stderr.decode(errors="replace")))
            failures += 1
            continue
        lines = records(text)[name]
        subject, senders, body, attachments, embedded = second_reading(path)
        title = next((line[3:] for line in lines if line.startswith("#T ")),
                     next((line[2:] for line in lines if line.startswith("#T")), None))
        norm = lambda s: " ".join(s.split()) if s is not None else None
        subject_ok = norm(title) == norm(subject)
        keyword = next((line for line in lines if line.startswith("#KFrom:")), "")
        sender_ok = not senders or any(s in keyword for s in senders)
        record_words = words("\n".join(lines))
        expected = words(body or "")
        shared = len(expected & record_words)
        body_share = shared / len(expected) if expected else 1.0
        attachment_lines = "\n".join(line for line in lines if line.startswith("[添付ファイル] "))
        # An attachment without a name is listed by its type alone.
        missing = [a for a in attachments
                   if ("[添付ファイル] " + a + " (" if a else "[添付ファイル] (") not in attachment_lines]
        missing += [s for s in embedded if not any(line.endswith(s) for line in lines)]
        attachments_ok = not missing
        body_ok = body_share == 1.0
        totals[1] += subject_ok
        totals[2] += sender_ok
        totals[3] += body_ok
        totals[4] += attachments_ok
        print("%-58s %-7s %-7s %-9s %s" % (
            name[:58], "yes" if subject_ok else "NO", "yes" if sender_ok else "NO",
            "%d/%d" % (shared, len(expected)),
            "%d" % (len(attachments) + len(embedded)) + ("" if attachments_ok else
                                                        " missing %r" % missing)))
        if not subject_ok:
            print("    subject: record %r, olefile %r" % (title, subject))
        if not sender_ok:
            print("    sender: record %r, olefile %r" % (keyword, senders))
        failures += not (subject_ok and sender_ok and body_ok and attachments_ok)
    print("files %d: subject %d, sender %d, body words %d, attachments %d agree" % tuple(totals))
    print("%d passed, %d failed" % (totals[0] + len([f for f in files if os.path.basename(f) in HOSTILE]) - failures, failures))
    return 1 if failures else 0


sys.exit(main())
