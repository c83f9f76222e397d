#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""mail2ren.exe under Wine, against the Linux mail2ren on the same inputs.

Usage: mail2ren_exe_test.py MAIL2REN_EXE LINUX_MAIL2REN LOCALES
LOCALES is a folder for the ja_JP.UTF-8 locale Wine takes the user's
language from (made there when missing)."""

import base64
import glob
import os
import pty
import random
import re
import signal
import shutil
import subprocess
import sys
import tempfile
import unittest

EXE, LINUX, LOCALES = sys.argv[1:4]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAILS = 3000

# Every line end and every escape case the records know: lines beginning
# with "#" (tags, "#E", "# "), Ctrl+Z (0x1A) before and after them, CR LF,
# bare LF, bare CR, NUL, header names in other cases, folded and empty
# header fields, 8-bit bytes, a last line without its end.
HEADERS = ["Subject: s{n}", "SUBJECT: upper {n}", "subject:", "From: a@example.jp",
           "To: b@example.jp", "Date: Mon, 1 Jan 2024 00:00:00 +0900", "Reply-To: r@x",
           "Cc: c@x", "CC: d@x", "Subject: \x1b$B%F%9%H\x1b(B", "X-Folded: a\r\n b",
           "Subject: \x82\xa0\x82\xa2 sjis", "From:"]
BODY = ["#E", "#S", "#", "# x", "\x1a#E", "\x1a", "a\x1ab\x1a", "##", " #E", "\x00nul",
        "text", "", "\xff\xfe bytes", "#W 76", "From the start", ">From quoted", "." * 300]
ENDS = ["\r\n", "\n", "\r"]


def generated_mail(rng, n):
    end = rng.choice(ENDS) if rng.random() < 0.3 else None
    lines = [h.format(n=n) for h in rng.sample(HEADERS, rng.randint(0, 6))] + [""]
    lines += [rng.choice(BODY) for _ in range(rng.randint(0, 12))]
    text = "".join(line + (end or rng.choice(ENDS)) for line in lines)
    if rng.random() < 0.1:
        text = text.rstrip("\r\n")
    return text.encode("latin-1")


# Charsets mails are written in, with a text each: the records decoded by
# Windows' code pages must be those of glibc's iconv. Left out, as Wine 8
# has no code page for them: GB18030, ISO-2022-KR, TIS-620, ISO-8859-16,
# UTF-7 (README).
TEXTS = {"ja": "会議の件です。～①ｶﾀｶﾅ髙﨑", "en": "naïve café – “quotes” €",
         "ru": "Привет мир", "el": "Γειά σου κόσμε", "zh": "你好世界，会议", "tw": "你好世界，會議",
         "ko": "안녕하세요 세계", "th": "สวัสดีชาวโลก", "he": "שלום עולם", "ar": "مرحبا بالعالم",
         "pl": "Zażółć gęślą jaźń", "tr": "İstanbul ğüşöç", "vi": "Tiếng Việt"}
CHARSETS = [("iso-2022-jp", "ja", "iso-2022-jp"), ("shift_jis", "ja", "cp932"),
            ("euc-jp", "ja", "euc-jp"), ("windows-31j", "ja", "cp932"), ("utf-8", "ja", "utf-8"),
            ("iso-8859-1", "en", "latin-1"), ("windows-1252", "en", "cp1252"),
            ("iso-8859-15", "en", "iso-8859-15"), ("koi8-r", "ru", "koi8-r"),
            ("koi8-u", "ru", "koi8-u"), ("windows-1251", "ru", "cp1251"),
            ("iso-8859-5", "ru", "iso-8859-5"), ("iso-8859-7", "el", "iso-8859-7"),
            ("gb2312", "zh", "gb2312"), ("gbk", "zh", "gbk"), ("big5", "tw", "big5"),
            ("euc-kr", "ko", "euc-kr"), ("ks_c_5601-1987", "ko", "cp949"),
            ("windows-874", "th", "cp874"), ("iso-8859-8", "he", "iso-8859-8"),
            ("windows-1255", "he", "cp1255"), ("windows-1256", "ar", "cp1256"),
            ("iso-8859-2", "pl", "iso-8859-2"), ("windows-1250", "pl", "cp1250"),
            ("iso-8859-9", "tr", "iso-8859-9"), ("windows-1254", "tr", "cp1254"),
            ("windows-1258", "vi", "cp1258"), ("us-ascii", "en", "ascii"),
            ("macintosh", "en", "mac_roman")]


def charset_mail(charset, language, codec, encoding):
    """A mail in charset: its subject an encoded word, its text 8-bit or base64."""
    text = TEXTS[language].encode(codec, errors="replace")
    body = text if encoding == "8bit" else base64.encodebytes(text)
    word = "=?%s?B?%s?=" % (charset, base64.b64encode(text).decode())
    head = ("From: a@example.jp\nSubject: %s\nMIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=%s\nContent-Transfer-Encoding: %s\n\n"
            % (word, charset, encoding))
    return head.encode() + body + b"\n"


def wine_env(language="C"):
    env = dict(os.environ, WINEDEBUG="-all", LOCPATH=LOCALES, LANG=language, LC_ALL=language)
    return env


def run(program, args, cwd, language="C", stdin=None):
    command = (["wine", program] if program.endswith(".exe") else [program]) + args
    return subprocess.run(command, cwd=cwd, env=wine_env(language), input=stdin,
                          capture_output=True, timeout=600)


class Inputs:
    """A folder of mails both programs read by the same relative names."""

    def __init__(self, root):
        self.root = root
        rng = random.Random(20261213)
        os.makedirs(os.path.join(root, "generated"))
        for n in range(MAILS):
            with open(os.path.join(root, "generated", "%05d.eml" % n), "wb") as out:
                out.write(generated_mail(rng, n))
        with open(os.path.join(root, "generated.mbox"), "wb") as out:
            for n in range(200):
                out.write(b"From sender@example.jp Mon Jan  1 00:00:00 2024\n")
                out.write(generated_mail(rng, n).replace(b"\nFrom ", b"\n>From ") + b"\n")
        shutil.copytree(os.path.join(SOURCE, "tests", "fixtures", "corpus"),
                        os.path.join(root, "corpus"))
        shutil.copytree(os.path.join(SOURCE, "examples"), os.path.join(root, "examples"))
        shutil.copytree(os.path.join(SOURCE, "tests", "fixtures", "mime"),
                        os.path.join(root, "mime"), ignore=shutil.ignore_patterns("*.py"))
        os.makedirs(os.path.join(root, "charsets"))
        for n, (charset, language, codec) in enumerate(CHARSETS):
            for encoding in ("8bit", "base64"):
                name = "%02d_%s_%s.eml" % (n, charset, encoding)
                with open(os.path.join(root, "charsets", name), "wb") as out:
                    out.write(charset_mail(charset, language, codec, encoding))
        with open(os.path.join(root, "list0"), "wb") as out:
            out.write(b"".join(b"generated/%05d.eml\0" % n for n in range(0, MAILS, 7)))


def first_difference(expected, got):
    """The record where two outputs part, for the failure's message."""
    at = next((i for i, (a, b) in enumerate(zip(expected, got)) if a != b),
              min(len(expected), len(got)))
    start = max(expected.rfind(b"#S", 0, at), 0)
    return "records differ:\nLinux:   %r\nWindows: %r" % (expected[start:at + 80],
                                                         got[start:at + 80])


class SameRecordsAsLinux(unittest.TestCase):
    OPTIONS = [
        ["-r", "generated", "corpus", "examples"],
        ["-k", "from,to,date,reply-to,cc", "-w", "64", "-r", "generated"],
        ["-k", "", "-w", "", "--no-file-name", "-r", "generated", "examples"],
        ["--mbox", "generated.mbox", "corpus/gmail_takeout.mbox"],
        ["-0", "-T", "list0", "examples/0001.wml"],
        # Decoded: the same mime/ code, GMime and GLib built for Windows, iconv
        # by Windows' code pages.
        ["--decode", "-r", "mime", "corpus", "charsets"],
        ["--decode", "--charset=UTF-8", "-k", "from,to,date,reply-to,cc", "-r", "mime", "corpus",
         "examples", "charsets"],
        ["--decode", "--mbox", "corpus/gmail_takeout.mbox"],
    ]

    def test_every_option_set_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as root:
            Inputs(root)
            for options in self.OPTIONS:
                with self.subTest(options=options):
                    linux = run(LINUX, ["-q", "-o", "linux.ren"] + options, root)
                    windows = run(EXE, ["-q", "-o", "windows.ren"] + options, root)
                    self.assertEqual(linux.returncode, 0, linux.stderr)
                    self.assertEqual(windows.returncode, 0, windows.stderr)
                    with open(os.path.join(root, "linux.ren"), "rb") as a:
                        expected = a.read()
                    with open(os.path.join(root, "windows.ren"), "rb") as b:
                        got = b.read()
                    self.assertTrue(got == expected, first_difference(expected, got))
            # Standard output carries the same bytes: binary, no CR added.
            linux = run(LINUX, ["-q", "-o", "-", "-r", "generated"], root)
            windows = run(EXE, ["-q", "-o", "-", "-r", "generated"], root)
            self.assertTrue(len(linux.stdout) > 100000)
            self.assertTrue(windows.stdout == linux.stdout, "standard output differs")


def msg_folders():
    """The .msg files the Linux tests read: the fixtures and the cache
    tests/outlook/msg-corpus fills, when it is there."""
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    folders = {"outlook": os.path.join(SOURCE, "tests", "fixtures", "outlook"),
               "msg-corpus": os.path.join(cache, "quelta-letter", "msg-corpus")}
    return {name: path for name, path in folders.items() if os.path.isdir(path)}


class SameMsgRecordsAsLinux(unittest.TestCase):
    """Outlook's .msg files: libgsf built for Windows, the same outlook/ code."""

    def test_msg_files_give_the_same_records_or_the_same_refusal(self):
        with tempfile.TemporaryDirectory() as root:
            names = []
            for name, path in msg_folders().items():
                shutil.copytree(path, os.path.join(root, name))
                names += sorted(os.path.relpath(found, root) for found in
                                glob.glob(os.path.join(root, name, "**", "*.msg"), recursive=True))
            refused = [name for name in names if run(LINUX, ["-q", "-o", "-", name], root).returncode]
            readable = [name for name in names if name not in refused]
            self.assertGreaterEqual(len(readable), 25)
            self.assertGreaterEqual(len(refused), 5)
            for options in ([], ["-k", "from,to,date,reply-to,cc"], ["--decode"],
                            ["--decode", "--charset=UTF-8", "-k", "from,to,date,reply-to,cc"]):
                with self.subTest(options=options):
                    linux = run(LINUX, ["-q", "-o", "-"] + options + readable, root)
                    windows = run(EXE, ["-q", "-o", "-"] + options + readable, root)
                    self.assertEqual(linux.returncode, 0, linux.stderr)
                    self.assertEqual(windows.returncode, 0, windows.stderr)
                    self.assertTrue(windows.stdout == linux.stdout,
                                    first_difference(linux.stdout, windows.stdout))
            for name in refused:
                with self.subTest(refused=name):
                    linux = run(LINUX, ["-q", "-o", "out.ren", name], root)
                    windows = run(EXE, ["-q", "-o", "out.ren", name], root)
                    self.assertEqual(windows.returncode, linux.returncode)
                    self.assertEqual(windows.stderr, linux.stderr)
                    self.assertFalse(os.path.exists(os.path.join(root, "out.ren")))


class WindowsBehaviour(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.write("a.eml", b"Subject: a\r\n\r\nbody\r\n")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)

    def read(self, name):
        with open(os.path.join(self.root, name), "rb") as source:
            return source.read()

    def test_attachment_text_is_refused_not_ignored(self):
        result = run(EXE, ["--decode", "--attachment-text", "-o", "out.ren", "a.eml"], self.root)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"--attachment-text is not in this build", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "out.ren")))

    def test_messages_in_the_users_language(self):
        self.write("out.ren", b"old")
        # The program's text, then the system's own reason (FormatMessageW).
        for language, expected in (("C", "cannot open missing.eml: File not found\n"),
                                   ("ja_JP.UTF-8", "開けないファイルがあります。 missing.eml: "
                                                   "ファイルが見つかりません\n")):
            with self.subTest(language=language):
                result = run(EXE, ["-o", "out.ren", "a.eml", "missing.eml"], self.root, language)
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected.encode(), result.stderr)
                self.assertEqual(self.read("out.ren"), b"old")
                self.assertEqual(sorted(os.listdir(self.root)), ["a.eml", "out.ren"])

    def test_the_cores_reasons_in_the_users_language_too(self):
        self.write("out.ren", b"old")
        os.chmod(os.path.join(self.root, "out.ren"), 0o444)
        for language, expected in (("C", "the file is read-only"),
                                   ("ja_JP.UTF-8", "読み取り専用のファイルです")):
            with self.subTest(language=language):
                result = run(EXE, ["-o", "out.ren", "a.eml"], self.root, language)
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected.encode(), result.stderr)
                self.assertEqual(self.read("out.ren"), b"old")

    def test_the_output_among_the_inputs_is_refused_whatever_its_name_case(self):
        result = run(EXE, ["-o", "A.EML", "a.eml"], self.root)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(b"same file", result.stderr)
        self.assertEqual(self.read("a.eml"), b"Subject: a\r\n\r\nbody\r\n")

    # Wine shows a Unix link to a folder as a reparse point; one to a file it
    # shows as the file, as no Windows program could tell.
    def test_links_met_in_a_folder_are_not_followed(self):
        self.write("box/b.eml", b"Subject: b\r\n\r\n")
        self.write("secret/key.eml", b"Subject: secret\r\n\r\n")
        os.symlink(os.path.join(self.root, "secret"), os.path.join(self.root, "box", "dir"))
        result = run(EXE, ["-r", "-o", "out.ren", "box"], self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"#T b\r\n", self.read("out.ren"))
        self.assertNotIn(b"secret", self.read("out.ren"))

    def test_an_interrupted_run_leaves_the_old_output_and_no_temporary_file(self):
        self.write("out.ren", b"old")
        for n in range(20000):
            self.write("many/%05d.eml" % n, b"Subject: x\r\n\r\n" + b"text\r\n" * 100)
        # Wine gives SIGINT to the program as Ctrl+C, once the run has begun
        # writing its temporary file.
        command = ["wine", EXE, "-q", "-o", "out.ren", "-r", "many"]
        with subprocess.Popen(command, cwd=self.root, env=wine_env(),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as program:
            while not glob.glob(os.path.join(self.root, ".out.ren.*")):
                self.assertIsNone(program.poll(), "the run ended before it could be interrupted")
            program.send_signal(signal.SIGINT)
            self.assertNotEqual(program.wait(timeout=60), 0)
        self.assertEqual(self.read("out.ren"), b"old")
        self.assertEqual(sorted(os.listdir(self.root)), ["a.eml", "many", "out.ren"])

    def test_paths_past_max_path_on_the_command_line_and_in_a_list(self):
        deep = "/".join(c * 60 for c in "bcdef")
        self.write(deep + "/long.eml", b"Subject: long\r\n\r\n")
        self.write("list", (deep + "/long.eml\r\n").encode())
        result = run(EXE, ["-o", deep + "/out.ren", "-T", "list", deep.replace("/", "\\") +
                           "\\long.eml"], self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read(deep + "/out.ren").count(b"#T long\r\n"), 2)

    def test_a_japanese_name_reaches_the_record_in_code_page_932(self):
        self.write("受信/メール①.eml", b"Subject: x\r\n\r\n")
        result = run(EXE, ["-o", "出力.ren", "受信\\メール①.eml"], self.root, "ja_JP.UTF-8")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("#Fメール①.eml\r\n".encode("cp932"), self.read("出力.ren"))


class WindowsUsersWay(unittest.TestCase):
    """mail2ren as Windows users type it: wildcards no shell expands, lists as
    dir, Notepad and PowerShell write them, help for this build, and every
    message in one language."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        names = ["b.wml", "a.wml", "C.wml", "日本.wml", "日.wml", "😀.wml", "x.wmlx", ".dot.wml",
                 "mails/2.eml", "mails/10.eml", "mails/受信.eml", "mails/.hidden.eml",
                 "mails/note.txt", "受信/メール①.wml"]
        for name in names:
            self.write(name, ("Subject: %s\r\n\r\nbody\r\n" % name).encode())

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)

    def read(self, name):
        with open(os.path.join(self.root, name), "rb") as source:
            return source.read()

    def windows_path(self, name):
        """The test folder as Windows programs under Wine name it (drive Z:)."""
        return "Z:" + os.path.join(self.root, name).replace("/", "\\")

    # "#F" is in code page 932 on Windows, so the records are compared
    # without it; each mail's subject is its name. Wine reads Unix names in
    # the locale's character set: C.UTF-8 shows the Japanese ones.
    def linux_records(self, args):
        result = run(LINUX, ["-q", "--no-file-name", "-o", "linux.ren"] + args, self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.read("linux.ren")

    def windows_records(self, args, language="C.UTF-8"):
        result = run(EXE, ["-q", "--no-file-name", "-o", "windows.ren"] + args, self.root,
                     language)
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.read("windows.ren")

    def test_wildcards_give_what_a_shell_gives_on_linux(self):
        # Each pattern as typed in cmd, and as bash in the C locale expands it:
        # sorted by bytes, dot-files left out unless the pattern names them.
        cases = [(["*.wml"], None), (["mails\\*.eml"], "mails/*.eml"), (["?.wml"], None),
                 (["mails/*"], None), ([".*.wml"], None), (["a.wml", "*.wml", "b.wml"], None),
                 (["??.wml"], None), (["*.wml*"], None),
                 # The current folder of drive Z:, where Wine puts the test's.
                 (["Z:*.wml"], "*.wml"),
                 ([self.windows_path("mails") + "\\*.eml"], "mails/*.eml")]
        for patterns, linux_pattern in cases:
            with self.subTest(patterns=patterns):
                linux_args = []
                for pattern in patterns:
                    if "*" in pattern or "?" in pattern:
                        linux_args += sorted(glob.glob(linux_pattern or pattern, root_dir=self.root))
                    else:
                        linux_args.append(pattern)
                expected = self.linux_records(linux_args)
                self.assertTrue(expected.count(b"#S\r\n") >= 1)
                self.assertEqual(self.windows_records(patterns), expected)

    def test_wildcards_pass_over_hidden_files_as_dir_does(self):
        subprocess.run(["wine", "cmd", "/c", "attrib", "+h", "b.wml"], cwd=self.root,
                       env=wine_env(), stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        shown = subprocess.run(["wine", "cmd", "/c", "attrib", "b.wml"], cwd=self.root,
                               env=wine_env(), stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=60).stdout
        if b" H " not in shown:
            self.skipTest("this file system keeps no DOS attributes")
        visible = [name for name in sorted(glob.glob("*.wml", root_dir=self.root))
                   if name != "b.wml"]
        self.assertEqual(self.windows_records(["*.wml"]), self.linux_records(visible))
        # Named, a hidden file is read as any other.
        self.assertEqual(self.windows_records(["b.wml"]), self.linux_records(["b.wml"]))

    def test_wildcards_match_names_in_any_case(self):
        self.assertEqual(self.windows_records(["*.WML"]), self.windows_records(["*.wml"]))
        self.assertEqual(self.windows_records(["MAILS\\*.EML"]),
                         self.windows_records(["mails\\*.eml"]))

    def test_a_pattern_matching_nothing_is_an_input_error_naming_it(self):
        self.write("out.ren", b"old")
        cases = [("*.none", "C", "mail2ren: cannot open *.none: no file matches the pattern\n"),
                 ("*.none", "ja_JP.UTF-8", "mail2ren: 開けないファイルがあります。 *.none: "
                                           "パターンに一致するファイルがありません\n"),
                 (".*.eml", "C", "mail2ren: cannot open .*.eml: no file matches the pattern\n"),
                 ("none\\*.eml", "C", "mail2ren: cannot open none\\*.eml: Path not found\n"),
                 # Only the last part is a pattern, as in cmd's own commands.
                 ("*\\*.wml", "C", "mail2ren: cannot open *\\*.wml: Invalid name\n")]
        for pattern, language, message in cases:
            with self.subTest(pattern=pattern, language=language):
                result = run(EXE, ["-o", "out.ren", "a.wml", pattern], self.root, language)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.decode(), message)
                self.assertEqual(self.read("out.ren"), b"old")

    def test_lists_as_windows_programs_write_them(self):
        names = ["受信\\メール①.wml", "a.wml", "日本.wml"]
        text = "".join(name + "\r\n" for name in names)
        # The same records as the names given on the command line.
        expected = self.windows_records(names)
        self.assertEqual(expected.count(b"#S\r\n"), 3)
        cases = [("dir /b in Japanese Windows' code page", "ja_JP.UTF-8", text.encode("cp932")),
                 ("Notepad's UTF-8 with a BOM", "C.UTF-8", b"\xef\xbb\xbf" + text.encode()),
                 ("PowerShell 5's UTF-16 with a BOM", "C.UTF-8",
                  b"\xff\xfe" + text.encode("utf-16-le")),
                 ("UTF-16 big-endian with a BOM", "C.UTF-8", b"\xfe\xff" + text.encode("utf-16-be")),
                 ("UTF-8", "C.UTF-8", text.encode()),
                 ("UTF-8 in Japanese Windows", "ja_JP.UTF-8", text.encode())]
        for what, language, list_bytes in cases:
            with self.subTest(what):
                self.write("list.txt", list_bytes)
                self.assertEqual(self.windows_records(["-T", "list.txt"], language), expected)
                result = run(EXE, ["-q", "--no-file-name", "-o", "windows.ren", "-T", "-"],
                             self.root, language, stdin=list_bytes)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read("windows.ren"), expected)

    def test_a_utf16_list_without_its_mark_is_told_how_to_save_it(self):
        self.write("list.txt", "a.wml\r\nb.wml\r\n".encode("utf-16-le"))
        for language, hint in (("C", "the list looks like UTF-16 without a byte order mark "
                                     "(save it as UTF-8, or as UTF-16 with a BOM)"),
                               ("ja_JP.UTF-8", "リストは BOM のない UTF-16 のようです "
                                               "(UTF-8 か、BOM 付きの UTF-16 で保存してください)")):
            with self.subTest(language=language):
                result = run(EXE, ["-o", "out.ren", "-T", "list.txt"], self.root, language)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode().splitlines()[0],
                                 "mail2ren: list.txt: " + hint)

    def test_help_says_what_this_build_does(self):
        linux = run(LINUX, ["--help"], self.root).stdout.decode()
        options = re.findall(r"^ +(-[^ ,\n]+(?:, --[^ \n]+)?)", linux, re.M)
        self.assertIn("-T, --files-from=LIST", options)
        for language in ("C", "ja_JP.UTF-8"):
            with self.subTest(language=language):
                result = run(EXE, ["--help"], self.root, language)
                self.assertEqual(result.returncode, 0)
                shown = result.stdout.decode()
                for option in options:
                    if option.startswith("--attachment-text"):
                        self.assertNotIn("--attachment-text", shown)
                    else:
                        self.assertRegex(shown, r"(?m)^ +" + re.escape(option) + " ")
                for linux_only in ("find -print0", "~/Maildir", "find ", "/home"):
                    self.assertNotIn(linux_only, shown)
                for windows in ("dir /b *.wml > list.txt", "C:\\Users\\NAME\\Maildir",
                                "*.wml", "C:\\mails\\*.eml"):
                    self.assertIn(windows, shown)
        self.assertTrue(run(EXE, ["--help"], self.root, "ja_JP.UTF-8").stdout.decode()
                        .startswith("使い方: mail2ren"))

    def test_progress_in_the_users_language(self):
        # On a terminal Wine gives the program a console, where the progress
        # line is drawn.
        for language, rate, other in (("C.UTF-8", "mails/s", "通/秒"),
                                      ("ja_JP.UTF-8", "通/秒", "mails/s")):
            with self.subTest(language=language):
                master, slave = pty.openpty()
                with subprocess.Popen(["wine", EXE, "-o", "out.ren", "a.wml", "b.wml"],
                                      cwd=self.root, env=wine_env(language), stdin=slave,
                                      stdout=subprocess.DEVNULL, stderr=slave) as program:
                    os.close(slave)
                    shown = b""
                    while True:
                        try:
                            data = os.read(master, 4096)
                        except OSError:  # the terminal's other side has closed
                            break
                        if not data:
                            break
                        shown += data
                    os.close(master)
                    self.assertEqual(program.wait(timeout=60), 0)
                # Without the console's cursor and erase sequences.
                shown = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", shown.decode())
                self.assertRegex(shown, r"\[#{30}\] 2/2 100% [0-9]+ " + rate)
                self.assertNotIn(other, shown)

    def test_every_message_in_the_users_language(self):
        cases = [(["--bogus"], "unrecognized option '--bogus'",
                  "オプション '--bogus' を認識できません"),
                 (["a.wml", "--output"], "option '--output' requires an argument",
                  "オプション '--output' には引数が必要です"),
                 (["--quiet", "-qT"], "option requires an argument -- 'T'",
                  "オプションには引数が必要です -- 'T'"),
                 (["--quiet=yes"], "option '--quiet' doesn't allow an argument",
                  "オプション '--quiet' は引数をとりません"),
                 (["--output=x", "--nu=", "a"], "option '--null' doesn't allow an argument",
                  "オプション '--null' は引数をとりません"),
                 (["--mbox=1"], "option '--mbox' doesn't allow an argument",
                  "オプション '--mbox' は引数をとりません"),
                 (["--n"], "option '--n' is ambiguous; possibilities: '--no-file-name' '--null'",
                  "オプション '--n' は曖昧です。候補: '--no-file-name' '--null'"),
                 (["--quiet", "-qcq"], "invalid option -- 'c'", "無効なオプション -- 'c'")]
        for args, english, japanese in cases:
            for language, problem, try_help in (
                    ("C", english, "Try 'mail2ren --help' for more information."),
                    ("ja_JP.UTF-8", japanese, "詳しくは 'mail2ren --help' を実行してください。")):
                with self.subTest(args=args, language=language):
                    result = run(EXE, args, self.root, language)
                    self.assertEqual(result.returncode, 2)
                    self.assertEqual(result.stderr.decode(),
                                     "mail2ren: %s\n%s\n" % (problem, try_help))
        version = run(EXE, ["--version"], self.root, "ja_JP.UTF-8").stdout.decode()
        self.assertTrue(version.startswith(
            "mail2ren (quelta-letter) 1.05\nCopyright (C) 2026 The quelta-letter authors\n"
            "ライセンス: MIT <https://spdx.org/licenses/MIT.html>\n"), version)


def make_locale():
    if not os.path.isdir(os.path.join(LOCALES, "ja_JP.UTF-8")):
        os.makedirs(LOCALES, exist_ok=True)
        subprocess.run(["localedef", "--no-warnings=ascii", "-i", "ja_JP", "-f", "UTF-8",
                        os.path.join(LOCALES, "ja_JP.UTF-8")], check=True)


if __name__ == "__main__":
    make_locale()
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
