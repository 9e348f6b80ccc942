#!/usr/bin/env python3
"""Checks the manual pages devazu.1 and devazu.5.

- groff formats both without a warning (-ww): devazu.5 on groff's default
  device, devazu.1, whose message table is Japanese, for a UTF-8 terminal
  (-k -Tutf8), as man shows it there;
- man -l shows both (when man is installed);
- every Japanese text of the program's C++ sources (each string literal with
  a byte outside ASCII: the messages and the pieces they are made of) is in
  devazu.1, so that its table of messages keeps up with the program (the
  HTML export's page is no message, and is left out).

Usage: check_manuals.py SOURCE-FOLDER
"""

import glob
import os
import re
import shutil
import subprocess
import sys


def groff_warnings(page, *options):
    run = subprocess.run(["groff", *options, "-ww", "-man", "-z", page],
                         capture_output=True, text=True)
    return run.stderr.strip() or (run.returncode and "groff status %d" % run.returncode)


def man_shows(page):
    env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8")
    run = subprocess.run(["man", "-l", page], capture_output=True, text=True, env=env)
    return run.returncode == 0 and "NAME" in run.stdout and "SEE ALSO" in run.stdout


def literals(path):
    """The string literals of a C++ source with a byte outside ASCII."""
    with open(path, encoding="utf-8") as f:
        code = f.read()
    code = re.sub(r"//[^\n]*", "", code)
    found = []
    for text in re.findall(r'"((?:[^"\\\n]|\\.)*)"', code):
        if any(ord(c) > 127 for c in text):
            found.append(text.encode().decode("unicode_escape").encode("latin-1").decode("utf-8"))
    return found


def page_text(page):
    """The text of a man page source as its readers see it: escapes resolved,
    the quotes of macro arguments and font changes taken away."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"\\f[BIRP]|\\f\(..", "", text)
    text = text.replace("\\-", "-").replace("\\e", "\\").replace("\\ ", " ").replace("\\&", "").replace("\\:", "")
    lines = []
    for line in text.split("\n"):
        if line.startswith("."):
            # A macro's arguments as it joins them: the font alternations
            # (.BI a b) without a space, the others (.B a b) with one.
            macro = line.split()[0][1:] if line.split() else ""
            words = [q or w for q, w in re.findall(r'"([^"]*)"|(\S+)', line)[1:]]
            line = ("" if re.fullmatch(r"[BIR]{2}", macro) else " ").join(words)
        lines.append(line)
    return "\n".join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    source = sys.argv[1]
    section1 = os.path.join(source, "devazu.1")
    section5 = os.path.join(source, "devazu.5")
    faults = []

    for page, options in ((section5, ()), (section5, ("-k", "-Tutf8")), (section1, ("-k", "-Tutf8"))):
        warned = groff_warnings(page, *options)
        if warned:
            faults.append("groff %s %s:\n%s" % (" ".join(options), os.path.basename(page), warned))
    if shutil.which("man"):
        for page in (section1, section5):
            if not man_shows(page):
                faults.append("man -l %s shows no page" % os.path.basename(page))
    else:
        print("check_manuals: no man here; man -l not tried")

    text = page_text(section1)
    flat = re.sub(r"\s+", " ", text)
    sources = [p for p in glob.glob(os.path.join(source, "src", "**", "*"), recursive=True)
               if p.endswith((".cpp", ".h"))]
    for path in sorted(sources):
        for literal in literals(path):
            piece = re.sub(r"\s+", " ", literal).strip()
            if piece and piece not in flat:
                faults.append("%s: not in devazu.1: %s" % (os.path.relpath(path, source), literal))

    for fault in faults:
        print(fault)
    print("check_manuals: %d fault(s)" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
