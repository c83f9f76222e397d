#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The installer under Wine: its pages as a Japanese user sees them, a
silent install, the installed programs run, a silent uninstall, and nothing
left.

Usage: installer_test.py SETUP_EXE EXAMPLES DLLS MIME_FIXTURES PAGES LOCALES
DLLS is the build's folder of the DLLs the programs need, PAGES the program
that walks an installer's pages and says the texts they cut, LOCALES a
folder for the ja_JP.UTF-8 locale (made there when missing). WINEPREFIX
names the prefix, which scripts/test-windows has booted."""

import glob
import os
import subprocess
import sys
import tempfile
import time
import unittest

SETUP, EXAMPLES, DLLS, MIME_FIXTURES, PAGES, LOCALES = sys.argv[1:7]
PREFIX = os.environ["WINEPREFIX"]
FOLDER = os.path.join(PREFIX, "drive_c", "Program Files", "QueltaLetter")
SHORTCUT = os.path.join(PREFIX, "drive_c", "ProgramData", "Microsoft", "Windows",
                        "Start Menu", "Programs", "Queltaにラブレター.lnk")
KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QueltaLetter"


# The installed programs find their DLLs beside them, as on a user's
# machine: not in the build's folder.
ENV = {name: value for name, value in os.environ.items() if name != "WINEPATH"}
ENV["WINEDEBUG"] = "-all"


def wine(*args, **kwargs):
    return subprocess.run(["wine", *args], capture_output=True, timeout=300, env=ENV, **kwargs)


# The subject of the ISO-2022-JP fixture, decoded.
SUBJECT = " 会議の件"


def user_path():
    """The user's own PATH as the registry holds it, None where it has none."""
    query = wine("reg", "query", r"HKCU\Environment", "/v", "Path")
    if query.returncode != 0:
        return None
    line = [l for l in query.stdout.decode("utf-8", "replace").splitlines() if "REG_" in l][0]
    return line.split("REG_EXPAND_SZ" if "REG_EXPAND_SZ" in line else "REG_SZ", 1)[1].strip()


def make_locale():
    if not os.path.isdir(os.path.join(LOCALES, "ja_JP.UTF-8")):
        os.makedirs(LOCALES, exist_ok=True)
        subprocess.run(["localedef", "--no-warnings=ascii", "-i", "ja_JP", "-f", "UTF-8",
                        os.path.join(LOCALES, "ja_JP.UTF-8")], check=True)


def cut_texts(program, title, pages, dpi):
    """What PAGES says of the program's first pages at a scale, in Japanese;
    the run is cancelled. Empty when every text shows whole."""
    key = r"HKCU\Control Panel\Desktop"
    wine("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    env = dict(ENV, LOCPATH=LOCALES, LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8")
    try:
        # Its streams closed: the uninstaller goes on in a copy of itself,
        # which would hold a pipe open.
        started = subprocess.Popen(["wine", program], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        checked = subprocess.run(["wine", PAGES, title, str(pages)], env=env,
                                 capture_output=True, timeout=300)
        started.wait(timeout=120)
    finally:
        wine("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "96", "/f")
    text = (checked.stdout + checked.stderr).decode("utf-8", "replace")
    if checked.returncode not in (0, 1):
        raise AssertionError("the pages could not be walked: " + text)
    return text


def registered():
    return wine("reg", "query", KEY).returncode == 0


def wait_until(condition, what):
    """The uninstaller runs on from a copy of itself after wine returns:
    wait for what it does, not for a time."""
    deadline = time.monotonic() + 120
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("still there after two minutes: " + what)
        time.sleep(0.2)


class Installer(unittest.TestCase):
    def test_pages_show_their_whole_texts(self):
        # Laid out for a font a fresh system may not have ("インストール(I)"
        # and "アンインストール元:" were cut): the license, the parts, the
        # folder (Next says インストール there), then the uninstaller's
        # question.
        self.assertEqual(wine(SETUP, "/S").returncode, 0)
        try:
            for dpi in (96, 192):
                with self.subTest(dpi=dpi):
                    self.assertEqual(cut_texts(SETUP, "セットアップ", 3, dpi), "")
                    self.assertEqual(cut_texts(os.path.join(FOLDER, "uninstall.exe"),
                                               "アンインストール", 1, dpi), "")
        finally:
            self.assertEqual(wine(os.path.join(FOLDER, "uninstall.exe"), "/S").returncode, 0)
            wait_until(lambda: not registered(), KEY)

    def test_installs_runs_and_uninstalls_leaving_nothing(self):
        # The user's own PATH entries stay as they are.
        self.assertEqual(wine("reg", "add", r"HKCU\Environment", "/v", "Path", "/t",
                              "REG_EXPAND_SZ", "/d", r"C:\tools", "/f").returncode, 0)
        self.assertEqual(wine(SETUP, "/S").returncode, 0)
        self.assertEqual(user_path(), r"C:\tools;C:\Program Files\QueltaLetter")
        # Shipped without their debug information.
        for program in ("mail2ren.exe", "quelta-letter.exe"):
            with open(os.path.join(FOLDER, program), "rb") as shipped:
                self.assertNotIn(b".debug_info", shipped.read(), program)
        names = sorted(os.listdir(FOLDER))
        dlls = [name for name in os.listdir(DLLS) if name.endswith(".dll")]
        self.assertIn("libgmime-3.0-0.dll", dlls)
        self.assertIn("libgsf-1-114.dll", dlls)
        self.assertEqual(names, sorted(["LICENSE.txt", "README.md", "mail2ren.exe",
                                        "quelta-letter.RTF", "quelta-letter.exe",
                                        "uninstall.exe"] + dlls))
        self.assertTrue(os.path.exists(SHORTCUT))
        self.assertTrue(registered())

        version = wine(os.path.join(FOLDER, "mail2ren.exe"), "--version")
        self.assertEqual(version.returncode, 0)
        self.assertIn(b"mail2ren (quelta-letter) ", version.stdout)
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "out.ren")
            mails = sorted(glob.glob(os.path.join(EXAMPLES, "*.wml")))
            converted = wine(os.path.join(FOLDER, "mail2ren.exe"), "-o", out, *mails)
            self.assertEqual(converted.returncode, 0, converted.stderr)
            with open(out, "rb") as written:
                self.assertEqual(written.read().count(b"#E\r\n"), len(mails))
            # Decoding needs the DLLs the installer put beside the program.
            mail = os.path.join(MIME_FIXTURES, "iso2022jp.eml")
            decoded = wine(os.path.join(FOLDER, "mail2ren.exe"), "--decode", "--charset=UTF-8",
                           "-o", out, mail)
            self.assertEqual(decoded.returncode, 0, decoded.stderr)
            with open(out, "rb") as written:
                self.assertIn("#T".encode() + SUBJECT.encode(), written.read())
            # So does an Outlook message: libgsf.
            message = os.path.join(os.path.dirname(MIME_FIXTURES), "outlook", "made",
                                   "japanese_unicode.msg")
            read = wine(os.path.join(FOLDER, "mail2ren.exe"), "--decode", "--charset=UTF-8",
                        "-o", out, message)
            self.assertEqual(read.returncode, 0, read.stderr)
            with open(out, "rb") as written:
                self.assertIn("#T".encode() + SUBJECT.encode(), written.read())

        # The window program starts with its main window, and its closing
        # (WM_CLOSE, as the close box sends) ends it with status 0.
        window = subprocess.Popen(["wine", os.path.join(FOLDER, "quelta-letter.exe")], env=ENV)
        try:
            shown = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                    "Queltaにラブレター（Orvendo版）"], timeout=120,
                                   capture_output=True)
            self.assertEqual(shown.returncode, 0)
            self.assertEqual(wine("taskkill", "/IM", "quelta-letter.exe").returncode, 0)
            self.assertEqual(window.wait(timeout=120), 0)
        finally:
            window.kill()

        self.assertEqual(wine(os.path.join(FOLDER, "uninstall.exe"), "/S").returncode, 0)
        wait_until(lambda: not os.path.exists(FOLDER), FOLDER)
        wait_until(lambda: not registered(), KEY)
        self.assertFalse(os.path.exists(SHORTCUT))
        self.assertEqual(user_path(), r"C:\tools")


if __name__ == "__main__":
    make_locale()
    unittest.main(argv=sys.argv[:1])
