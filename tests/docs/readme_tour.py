#!/usr/bin/env python3
"""Runs the README's tour and compares what it prints with what the README shows.

The tour is the README section "A five-minute tour": its ```sh
block sets the example drive up, and every other block whose first line
begins with "$ " is a run of commands, each followed by the output shown for
it. All commands run in order in one bash, as a user would type them, on a
terminal (a pseudo-terminal, UTF-8 locale), so that console output, pipes and
charsets behave as they do for the user. The tour's folder /tmp/tour is
replaced by a scratch folder, and the program under test comes first on PATH.

In the shown output a line "..." (indentation aside) stands for any number of
lines. Bells, colours and the terminal's CR are not compared. A step that
pipes into a tool this machine lacks (jq) is left out, with a note.

Usage: readme_tour.py README.md path/to/devazu
"""

import os
import pty
import re
import select
import shutil
import signal
import sys
import tempfile
import time

TOUR_HEADING = "## A five-minute tour"
TOUR_FOLDER = "/tmp/tour"
TIMEOUT_SECONDS = 120
# Tools some steps pipe into, which a machine may lack (.ci/run installs them).
OPTIONAL_TOOLS = ("jq",)


def tour_blocks(readme):
    """The setup script and the list of (command, shown output lines)."""
    start = readme.index(TOUR_HEADING)
    end = readme.find("\n## ", start + len(TOUR_HEADING))
    section = readme[start:end if end >= 0 else len(readme)]
    setup = []
    steps = []
    for kind, body in re.findall(r"^```(\w*)\n(.*?)^```$", section, re.M | re.S):
        lines = body.split("\n")[:-1]  # the body ends in a line end
        if kind == "sh":
            setup.extend(lines)
        elif lines and lines[0].startswith("$ "):
            for line in lines:
                if line.startswith("$ "):
                    steps.append((line[2:], []))
                else:
                    steps[-1][1].append(line)
    if not setup or not steps:
        sys.exit("readme_tour: no tour found in the README")
    return setup, steps


def run_on_terminal(script, env, cwd):
    """Runs bash on the script with a pseudo-terminal as its output; the bytes."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execvpe("bash", ["bash", "--noprofile", "--norc", "-c", script], env)
        finally:
            os._exit(127)
    out = bytearray()
    deadline = time.monotonic() + TIMEOUT_SECONDS
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            os.kill(pid, signal.SIGKILL)
            sys.exit("readme_tour: the tour did not end within %d s" % TIMEOUT_SECONDS)
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # EIO: the terminal's other side is closed
            break
        if not chunk:
            break
        out += chunk
    os.close(fd)
    os.waitpid(pid, 0)
    return bytes(out)


def matches(shown, actual):
    """Whether the actual lines match the shown ones, "..." lines matching any run."""
    if not shown:
        return not actual
    if shown[0].strip() == "...":
        return any(matches(shown[1:], actual[i:]) for i in range(len(actual) + 1))
    return bool(actual) and shown[0] == actual[0] and matches(shown[1:], actual[1:])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    readme_path, binary = sys.argv[1], os.path.abspath(sys.argv[2])
    # The tour's commands run from the top of the source tree.
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(readme_path, encoding="utf-8") as f:
        setup, steps = tour_blocks(f.read())

    # Steps that need a tool this machine lacks are left out, and said so.
    for tool in OPTIONAL_TOOLS:
        if shutil.which(tool) is None:
            kept = [step for step in steps if not re.search(r"(^|\|)\s*%s\b" % tool, step[0])]
            print("readme_tour: no %s here: %d command(s) left out" % (tool, len(steps) - len(kept)))
            steps = kept

    scratch = tempfile.mkdtemp(prefix="devazu-tour-")
    try:
        marker = "@@tour-step@@"
        lines = [line.replace(TOUR_FOLDER, scratch) for line in setup]
        lines.append('export PATH="%s:$PATH"' % os.path.dirname(binary))
        for command, _ in steps:
            lines.append("printf '%s\\n'" % marker)
            lines.append(command.replace(TOUR_FOLDER, scratch))
        script = "\n".join(lines) + "\n"

        # A user's terminal: UTF-8 locale, nothing of the program's set.
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("DEVAZU_") and k not in ("TMP", "TEMP", "LANGUAGE")
               and not k.startswith("LC_")}
        env["LANG"] = env["LC_ALL"] = "C.UTF-8"
        env["TERM"] = "dumb"

        out = run_on_terminal(script, env, source)
        text = out.decode("utf-8", errors="replace").replace("\r", "").replace("\x07", "")
        # Colours (jq's on a terminal) are no text.
        text = re.sub(r"\x1b\[[0-9;]*m", "", text)
        text = text.replace(scratch, TOUR_FOLDER)
        parts = text.split(marker + "\n")
        if len(parts) != len(steps) + 1:
            sys.exit("readme_tour: %d of %d commands ran; output:\n%s" % (len(parts) - 1, len(steps), text))
        if parts[0].strip():
            print("readme_tour: the setup printed:\n" + parts[0])
            return 1

        failed = 0
        for (command, shown), printed in zip(steps, parts[1:]):
            actual = printed.split("\n")
            if actual and actual[-1] == "":
                actual.pop()
            if not matches(shown, actual):
                failed += 1
                print("$ " + command)
                print("--- the README shows:")
                print("\n".join(shown))
                print("--- the program printed:")
                print("\n".join(actual))
                print()
        print("readme_tour: %d commands, %d differ from the README" % (len(steps), failed))
        return 1 if failed else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
