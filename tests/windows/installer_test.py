#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The installer under Wine: a silent install, the installed programs run,
a silent uninstall, and nothing left.

Usage: installer_test.py SETUP_EXE EXAMPLES DLLS MIME_FIXTURES
DLLS is the build's folder of the DLLs the programs need. WINEPREFIX names
the prefix, which scripts/test-windows has booted."""

import glob
import os
import subprocess
import sys
import tempfile
import time
import unittest

SETUP, EXAMPLES, DLLS, MIME_FIXTURES = sys.argv[1:5]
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
    unittest.main(argv=sys.argv[:1])
