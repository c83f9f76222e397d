#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks mail2ren --decode against a second, independent decoder (Python's
email package, policy.default) over the corpus of real-shaped mail.

Usage: compare_corpus.py MAIL2REN CORPUS_FOLDER   (MAIL2REN may be mail2ren.exe)

For every message (each *.eml, each message of each *.mbox): the subject
must be equal after white space is normalised, the first line of the text
Python finds (plain text, else HTML without its tags) must be found in the
record, and so must every attachment's file name. Where Python is wrong, the case is listed below with the reason;
a listed case that agrees is an error too, so that the list stays true.
Prints the figures; exits 1 on any disagreement.
"""
import html
import mailbox
import os
import re
import subprocess
import sys
import tempfile
from email import policy
from email.parser import BytesParser

# (file, message number from 1, "subject", "text" or "file names") -> why
# Python is wrong.
PYTHON_WRONG = {
    ("mobile_sjis_split_char.eml", 1, "subject"):
        "a Shift_JIS character split across two encoded words: Python decodes "
        "each word alone (it joins the bytes for UTF-8 only) and loses the halves",
    ("mobile_sjis_nec.eml", 1, "subject"):
        "Python's shift_jis lacks the NEC row 13 characters (①) that Japanese "
        "mailers write under that label (it is CP932 in practice)",
    ("mobile_sjis_nec.eml", 1, "text"): "the same ① in the body",
    ("outlook_latin1_raw_subject.eml", 1, "subject"):
        "raw 8-bit bytes in a header: Python shows them as U+FFFD instead of "
        "reading them in the charset the mail declares (ISO-8859-1)",
    ("windows1252_raw_subject.eml", 1, "subject"):
        "raw 8-bit bytes in a header, as above (windows-1252 declared)",
    ("utf8_no_content_type.eml", 1, "text"):
        "an 8-bit body without a charset: Python reads it as ASCII and shows "
        "U+FFFD; the bytes are valid UTF-8, as mailers send them today",
    ("subject_space_before_colon.eml", 1, "subject"):
        "RFC 5322's obsolete syntax allows white space before the colon; Python "
        "does not take 'Subject     :' as the Subject field",
    ("subject_space_before_colon.eml", 1, "text"):
        "the same: Python ends the header there and reads the field as the text",
}


def normalise(text):
    return " ".join(text.split())


def records(ren):
    """(subject or None, body lines) of each record of the import text."""
    found = []
    subject, body, inside = None, [], False
    for line in ren.decode("utf-8").split("\r\n"):
        if line == "#S":
            subject, body, inside = None, [], True
        elif line == "#E":
            found.append((subject, body))
            inside = False
        elif inside and line.startswith("#T"):
            subject = line[2:]
        elif inside and not line.startswith("#"):
            body.append(line)
    return found


def messages(path):
    if path.endswith(".mbox"):
        box = mailbox.mbox(path, create=False)
        return [box.get_bytes(key) for key in box.keys()]
    with open(path, "rb") as f:
        return [f.read()]


def first_text_line(message):
    part = message.get_body(preferencelist=("plain", "html"))
    if part is None:
        return None
    text = part.get_content()
    if part.get_content_subtype() == "html":
        text = re.sub(r"(?is)<(script|style|head)\b.*?</\1>", "", text)
        text = html.unescape(re.sub(r"<[^>]*>", "\n", text))
    for line in text.splitlines():
        if line.strip():
            return normalise(line)
    return None


def main():
    mail2ren, corpus = sys.argv[1], sys.argv[2]
    # mail2ren.exe runs under Wine, which shows the root as drive Z:.
    windows = mail2ren.endswith(".exe")
    command = ["wine", mail2ren] if windows else [mail2ren]

    def native(path):
        return "Z:" + path.replace("/", "\\") if windows else path

    names = sorted(n for n in os.listdir(corpus) if n.endswith((".eml", ".mbox")))
    checked = agreed = 0
    failures, listed_agreeing, listed = [], [], 0
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            path = os.path.join(corpus, name)
            out = os.path.join(work, "out.ren")
            mbox = ["--mbox"] if name.endswith(".mbox") else []
            subprocess.run(command + ["--decode", "--charset", "UTF-8", *mbox, "-o", native(out),
                                      native(path)], check=True)
            with open(out, "rb") as f:
                ours = records(f.read())
            mails = messages(path)
            if len(ours) != len(mails):
                failures.append("%s: %d records for %d messages" % (name, len(ours), len(mails)))
                continue
            for number, (raw, (subject, body)) in enumerate(zip(mails, ours), 1):
                message = BytesParser(policy=policy.default).parsebytes(raw)
                files = [normalise(part.get_filename()) for part in message.walk()
                         if part.get_filename()]
                theirs = {"subject": normalise(str(message["subject"] or "")),
                          "text": first_text_line(message),
                          "file names": "\n".join(files) or None}
                record = normalise(" ".join(body))
                mine = {"subject": normalise(subject or ""), "text": record,
                        "file names": "\n".join(f for f in files if f in record)}
                for what in ("subject", "text", "file names"):
                    if what != "subject" and theirs[what] is None:
                        continue
                    checked += 1
                    same = (theirs[what] in mine[what] if what == "text"
                            else mine[what] == theirs[what])
                    key = (name, number, what)
                    if key in PYTHON_WRONG:
                        listed += 1
                        if same:
                            listed_agreeing.append("%s:%d %s agrees but is listed" % key)
                    elif same:
                        agreed += 1
                    else:
                        failures.append("%s:%d %s: mail2ren %r, Python %r"
                                        % (name, number, what, mine[what], theirs[what]))
    total = sum(len(messages(os.path.join(corpus, n))) for n in names)
    print("corpus: %d files, %d messages; %d checks, %d agree, %d listed as Python's "
          "fault, %d disagree" % (len(names), total, checked, agreed, listed, len(failures)))
    for line in failures + listed_agreeing:
        print(line)
    return 1 if failures or listed_agreeing else 0


if __name__ == "__main__":
    sys.exit(main())
