#!/usr/bin/python3
"""The HTML page of a drive of 19,531 folders x 50 records in headless
Chromium: the time until the page has drawn its first view and the time a
search takes until its hits stand on the screen, both measured in the page
with performance.now(); best of three page loads and of three searches.

usage: browser_bench.py DEVAZU   (prints one row; skipped without Chromium)
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
import devazu_browser as kit  # noqa: E402


def main():
    devazu = os.path.abspath(sys.argv[1])
    try:
        kit.find_programs()
    except kit.Missing as e:
        print("%-28s %s" % ("export html (browser)", "skipped: " + str(e)))
        return 0
    scratch = tempfile.mkdtemp(prefix="devazu-bench-page-")
    try:
        root = os.path.join(scratch, "disk")
        folders = kit.write_big_drive(root)
        page = os.path.join(scratch, "d.html")
        kit.drive_page(devazu, root, page, scratch)
        size = os.path.getsize(page)
        with kit.Browser() as browser:
            opened = min(browser.open(page) for _ in range(3))
            searched = min(browser.search(q) for q in ("京都 と記録", "f00012", "京都 と記録") * 1)
        print("%-28s %-34s %9.3f %9.1f %8s %9s %9s   open (limit 2 s), page %.0f MB" % (
            "export html: open page", "%d folders x 50 records" % folders, opened / 1000, size / 1e6 / (opened / 1000),
            "-", "-", "-", size / 1e6))
        print("%-28s %-34s %9.3f %9s %8s %9s %9s   search (limit 0.5 s)" % (
            "export html: search", "%d records" % (folders * 50), searched / 1000, "-", "-", "-", "-"))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
