#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""mail2ren --decode on every core against the same on one (taskset), over
every test corpus and option set: the records must be the same bytes, an
unreadable mail mid-way the same failure with the earlier output kept.

Usage: decode_threads_test.py MAIL2REN FIXTURES
Skipped (exit 77) where the process may run on one core only."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

MAIL2REN, FIXTURES = (os.path.abspath(path) for path in sys.argv[1:3])

# Option sets, each over the corpora below.
OPTIONS = [
    ["--decode"],
    ["--decode", "--charset=UTF-8", "-k", "from,to,date,reply-to,cc", "-w", "", "--no-file-name"],
    ["--decode", "--charset=ISO-2022-JP", "-k", ""],
    ["--decode", "--charset=ASCII//TRANSLIT", "-w", "＃80"],
    ["--decode", "--charset=EUC-JP"],
    # The decoding threads feed one pool of document readers.
    ["--decode", "--attachment-text", "--charset=UTF-8", "--attachment-text-limit=300"],
]
# Every file of these trees: mails, .msg files, winmail.dat mails, TNEF
# files, documents as mails.
TREES = ["corpus", "mime", "outlook", "tnef", "attachments"]


def run(args, one_core=False):
    command = [MAIL2REN, "-q"] + args
    if one_core:
        command = ["taskset", "-c", str(min(os.sched_getaffinity(0)))] + command
    return subprocess.run(command, cwd=FIXTURES, capture_output=True)


def readable(tree):
    """The tree's files that give a record: a broken .msg ends the run."""
    files = sorted(os.path.relpath(os.path.join(folder, name), FIXTURES)
                   for folder, _, names in os.walk(os.path.join(FIXTURES, tree)) for name in names)
    return [name for name in files
            if run(["--decode", "-o", "-", name], one_core=True).returncode == 0]


class DecodeThreads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        trees = [readable(tree) for tree in TREES]
        # Many mails, so that many are in flight at once; not the TNEF
        # files, of which one takes a second.
        many = sum((files for tree, files in zip(TREES, trees) if tree != "tnef"), []) * 4
        cls.corpora = trees + [["--mbox", "corpus/gmail_takeout.mbox"], many]

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="decode-threads-")

    def tearDown(self):
        shutil.rmtree(self.work)

    def test_same_records_as_one_core(self):
        ours, alone = os.path.join(self.work, "all.ren"), os.path.join(self.work, "one.ren")
        for options in OPTIONS:
            for corpus in self.corpora:
                args = options + corpus
                with self.subTest(args=" ".join(args[:12])):
                    first = run(args + ["-o", ours])
                    second = run(args + ["-o", alone], one_core=True)
                    self.assertEqual(first.returncode, 0, first.stderr)
                    self.assertEqual(second.returncode, 0, second.stderr)
                    with open(ours, "rb") as a, open(alone, "rb") as b:
                        self.assertTrue(a.read() == b.read(), "records differ")

    def test_unreadable_mail_mid_way_keeps_the_earlier_output(self):
        output = os.path.join(self.work, "out.ren")
        missing = os.path.join(self.work, "no such mail")
        mails = sum(self.corpora[:2], [])
        # With documents in flight too, whose reading is stopped at once.
        documents = self.corpora[TREES.index("attachments")]
        for decode in (["--decode"], ["--decode", "--attachment-text"]):
            for bad in (missing, "outlook/made/fat_loop.msg"):
                for before in ([], mails * 4 + documents):
                    args = decode + ["-o", output] + before + [bad] + mails
                    with self.subTest(decode=decode, bad=bad, before=len(before)):
                        results = []
                        for one_core in (False, True):
                            with open(output, "wb") as earlier:
                                earlier.write(b"earlier")
                            results.append(run(args, one_core))
                            with open(output, "rb") as kept:
                                self.assertEqual(kept.read(), b"earlier")
                        self.assertEqual(results[0].returncode, 1)
                        self.assertEqual(results[0].returncode, results[1].returncode)
                        self.assertEqual(results[0].stderr, results[1].stderr)

if __name__ == "__main__":
    if len(os.sched_getaffinity(0)) < 2:
        print("one core: nothing to compare")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1])
