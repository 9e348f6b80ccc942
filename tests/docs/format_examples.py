#!/usr/bin/env python3
"""Runs the program on the hex examples of devazu(5) and compares.

The input examples (KORU.DIF, KORUTREE.DAT, the .CPL list, the .IFF file)
are rebuilt from their dumps in devazu.5 into a scratch drive C:, the
program runs on them, and what it writes must be the bytes of the page's
report examples (the DEVAZU.txt lines, the start of DEVAZU_T.txt, the .eck
report) and of the merge the page describes.

Usage: format_examples.py SOURCE-FOLDER path/to/devazu
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile


def examples(page):
    """Each section's hex dumps, as bytes, by section title."""
    with open(page, encoding="ascii") as f:
        text = f.read()
    found = {}
    for section in re.split(r"^\.SH ", text, flags=re.M)[1:]:
        title = section.split("\n", 1)[0].strip('"')
        dumps = []
        for block in re.findall(r"^\.nf\n(.*?)^\.fi$", section, re.M | re.S):
            data = b""
            for line in block.splitlines():
                m = re.match(r"^[0-9a-f]{4} ((?:[0-9a-f]{2} ){0,15}[0-9a-f]{2})", line)
                if not m:
                    sys.exit("format_examples: not a dump line in %s: %r" % (title, line))
                data += bytes.fromhex(m.group(1))
            dumps.append(data)
        if dumps:
            found[title] = dumps
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    source, binary = sys.argv[1], os.path.abspath(sys.argv[2])
    ex = examples(os.path.join(source, "devazu.5"))
    dif, = ex["KORU.DIF"]
    tree, = ex["KORUTREE.DAT"]
    cpl, = ex["CATALOGUE LISTS (.CPL)"]
    iff, = ex["DESCRIPTION FILES (.IFF)"]
    line, footer = ex["DEVAZU.txt"]
    heading, = ex["DEVAZU_T.txt"]
    eck, = ex["THE .eck REPORT"]

    scratch = tempfile.mkdtemp(prefix="devazu-formats-")
    faults = []
    try:
        c = os.path.join(scratch, "c")
        a = os.path.join(scratch, "a")
        t = os.path.join(scratch, "t")
        for folder in (c + "/DOC/MEMO", c + "/TOOLS", c + "/PLAN", a + "/DATA", t):
            os.makedirs(folder)
        files = {c + "/KORUTREE.DAT": tree, c + "/DOC/KORU.DIF": dif, c + "/LIST.CPL": cpl,
                 c + "/PLAN/PLAN.IFF": iff}
        # A catalogue for the description: the header of the example and a
        # record PLAN TXT of kind 3, flag 0x01, mark 0x00.
        plan_record = b"PLAN\nTXT\nold title\n" + bytes(8) + b"\x01\x03\x00\x00"
        files[c + "/PLAN/KORU.DIF"] = dif[:107] + plan_record
        for path, data in files.items():
            with open(path, "wb") as f:
                f.write(data)

        env = {k: v for k, v in os.environ.items() if not k.startswith("DEVAZU_") and k not in ("TMP", "TEMP")}
        env.update(DEVAZU_DRIVE_C=c, DEVAZU_DRIVE_A=a, DEVAZU_DRIVE_T=t, TMP="T:\\",
                   DEVAZU_CONSOLE_CHARSET="cp932")

        def run(folder, *args):
            done = subprocess.run([binary, *args], cwd=folder, env=env, capture_output=True)
            if done.returncode != 0:
                faults.append("devazu %s in %s: status %d, %r" % (" ".join(args), folder, done.returncode, done.stderr))

        def read(path):
            with open(path, "rb") as f:
                return f.read()

        run(c + "/DOC")
        lines = read(c + "/DOC/DEVAZU.txt").split(b"\r\n")
        if lines[3] + b"\r\n" != line or lines[5] + b"\r\n" != footer:
            faults.append("DEVAZU.txt of the KORU.DIF example: %r" % lines)

        run(c, "/T=C")
        if not read(c + "/DEVAZU_T.txt").startswith(heading):
            faults.append("DEVAZU_T.txt does not begin as shown: %r" % read(c + "/DEVAZU_T.txt")[:80])

        run(c, "/CHK=LIST.CPL")
        if not os.path.exists(c + "/LIST.eck") or read(c + "/LIST.eck") != eck:
            faults.append("LIST.eck is not as shown")

        run(c + "/PLAN", "/IFF")
        merged = dif[:107] + b"PLAN\nTXT\nNext year's plan\n" + bytes(8) + b"\x61\x03\x00\x05"
        if read(c + "/PLAN/KORU.DIF") != merged:
            faults.append("the merge of the .IFF example: %r" % read(c + "/PLAN/KORU.DIF")[107:])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    for fault in faults:
        print(fault)
    print("format_examples: %d fault(s)" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
