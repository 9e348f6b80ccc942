#!/usr/bin/python3
"""The HTML pages in headless Chromium: the page of a drive of 19,531
folders x 50 records, and the page of an archive of 1,000 disks x 1,000
records. For each, the time until the page has drawn its first view and
the time a search takes until its hits stand on the screen, both measured
in the page with performance.now(); best of three page loads and of three
searches. The archive's page is also timed as it is written, with its
peak memory, beside the same archive written as JSON Lines.

usage: browser_bench.py DEVAZU   (prints its rows; skipped without Chromium)
DEVAZU_BENCH_ARCHIVE_DISKS sets the number of disks (1000).
"""

import os
import shutil
import sys
import tempfile
import time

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
    archive_rows(devazu)
    return 0


def archive_rows(devazu):
    disks = int(os.environ.get("DEVAZU_BENCH_ARCHIVE_DISKS", "1000"))
    scratch = tempfile.mkdtemp(prefix="devazu-bench-archive-")
    try:
        database = os.path.join(scratch, "archive.sqlite3")
        for n, folder in enumerate(kit.write_archive_disks(os.path.join(scratch, "disks"), disks)):
            kit.archive_add(devazu, database, folder, "DISK%04d" % n, scratch)
        records = disks * 1000
        page, rows = os.path.join(scratch, "a.html"), os.path.join(scratch, "a.jsonl")
        best = [1e30, 0, 1e30, 0]
        for _ in range(3):
            started = time.monotonic()
            peak = kit.archive_page(devazu, database, page, scratch)
            took = time.monotonic() - started
            if took < best[0]:
                best[0:2] = [took, peak]
            started = time.monotonic()
            peak = kit.archive_page(devazu, database, rows, scratch, "jsonl")
            took = time.monotonic() - started
            if took < best[2]:
                best[2:4] = [took, peak]
        size = os.path.getsize(page)
        print("%-26s %-36s %8.3f %8.3f %6.2f %7.1f %8.1f %8.1f %7s  %s" % (
            "archive html: write", "%d disks x 1000 records" % disks, best[0], best[2], best[0] / best[2],
            size / 1e6 / best[0], best[1] / 1024, best[3] / 1024, "-",
            "ref: the same as JSON Lines; %.1f bytes a record (limit 80)" % (size / records)))
        with kit.Browser() as browser:
            opened = min(browser.open(page) for _ in range(3))
            searched = min(browser.search(q) for q in ("京都 と記録", "f0001234", "ｼｬｼﾝ"))
        print("%-26s %-36s %8.3f %8s %6s %7.1f %8s %8s %7s  %s" % (
            "archive html: open page", "%d records" % records, opened / 1000, "-", "-", size / 1e6 / (opened / 1000),
            "-", "-", "-", "limit 3 s, page %.0f MB" % (size / 1e6)))
        print("%-26s %-36s %8.3f %8s %6s %7s %8s %8s %7s  %s" % (
            "archive html: search", "%d records" % records, searched / 1000, "-", "-", "-", "-", "-", "-",
            "first hits, limit 0.5 s"))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
