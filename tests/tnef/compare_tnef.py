#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares the project's TNEF reader with a second reader, the tnef command,
on one TNEF file: the files' names in order, each file's bytes, and the
message body as text, HTML and RTF. Prints one line of agreement; exits 1 on
a difference.

Usage: compare_tnef.py TNEF_DUMP TNEF_COMMAND FILE
"""
import os
import subprocess
import sys
import tempfile

# The interface id an OLE object's data begins with in TNEF: tnef writes it
# in front of the object's bytes, the reader leaves it out, so that what it
# gives is the compound file itself.
GUID_SIZE = 16


def ours(dump, path, folder):
    lines = subprocess.run([dump, path, folder], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    files = [line.split('\t') for line in lines if not line.startswith('problem\t')]
    return [(name, int(size)) for name, size in files]


def theirs(tnef, path, folder, body_pref):
    listed = subprocess.run([tnef, '-t', path], capture_output=True, text=True)
    names = [line.split('\t|\t')[0] for line in listed.stdout.splitlines()]
    extracted = subprocess.run([tnef, '--overwrite', '-C', folder, '--save-body=body',
                                '--body-pref=' + body_pref, path], capture_output=True)
    return listed.returncode == 0 and extracted.returncode == 0, names


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def main():
    dump, tnef, path = sys.argv[1:4]
    problems = []
    with tempfile.TemporaryDirectory() as work:
        mine = os.path.join(work, 'ours')
        os.mkdir(mine)
        files = ours(dump, path, mine)
        for body_pref in 'rht':
            folder = os.path.join(work, 'tnef-' + body_pref)
            os.mkdir(folder)
            ok, names = theirs(tnef, path, folder, body_pref)
            if not ok:
                # tnef gives up on the whole file; the reader keeps what it
                # read before the fault, and there is nothing to compare.
                if files:
                    problems.append('tnef refuses the file, the reader gives %d files' % len(files))
                break
            if [name for name, _ in files] != names:
                problems.append('names: ours %s, tnef %s' % ([n for n, _ in files], names))
                break
            for number, (name, size) in enumerate(files):
                got = read(os.path.join(mine, str(number)))
                want = read(os.path.join(folder, name))
                if got != want and want[GUID_SIZE:] != got:
                    problems.append('%s: ours %d bytes, tnef %d bytes, not the same' %
                                    (name, size, len(want)))
            for kind in ('txt', 'html', 'rtf'):
                theirs_body = os.path.join(folder, 'body.' + kind)
                if not os.path.exists(theirs_body):
                    continue
                want = read(theirs_body)
                if kind == 'txt':
                    # tnef writes a text attribute with the NUL that ends it.
                    want = want.rstrip(b'\0')
                ours_body = os.path.join(mine, 'body.' + kind)
                got = read(ours_body) if os.path.exists(ours_body) else b''
                if got != want:
                    problems.append('body.%s: ours %d bytes, tnef %d bytes' %
                                    (kind, len(got), len(want)))
    name = os.path.basename(path)
    if problems:
        print('%s: differs: %s' % (name, '; '.join(problems)))
        return 1
    print('%s: agrees: %d files%s' % (name, len(files), ''.join(
        ' %s (%d bytes)' % file for file in files)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
