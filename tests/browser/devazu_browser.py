"""Shared by the browser tests and the browser benchmark: headless Chromium
driven by Selenium, catalogued drives written byte by byte, and the page
devazu makes of them.

Needs Debian's chromium, chromium-driver and python3-selenium; the latter
installs for Debian's own /usr/bin/python3. CHROMIUM and CHROMEDRIVER may
name the programs; else they are looked for on PATH.
"""

import os
import shutil
import subprocess
import tempfile

SKIP = 77  # the exit status ctest takes as "skipped"


class Missing(Exception):
    """Chromium, its driver or Selenium is not installed."""


def find_programs():
    chromium = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    driver = os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver")
    if not chromium or not driver:
        raise Missing("chromium or chromedriver not found")
    try:
        import selenium  # noqa: F401
    except ImportError as e:
        raise Missing("selenium not installed for this python: " + str(e))
    return chromium, driver


class Browser:
    """One headless Chromium with a fresh profile, closed with the object."""

    def __init__(self):
        chromium, driver = find_programs()
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.profile = tempfile.mkdtemp(prefix="devazu-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + self.profile, "--window-size=1280,900"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.driver = webdriver.Chrome(service=Service(driver), options=options)
        self.driver.set_script_timeout(60)
        self.driver.set_page_load_timeout(120)

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def open(self, path, fragment=None):
        """Opens a page from disk, at the address's `fragment` when one is
        given (written as a reader would type it); gives the milliseconds
        from the start of navigation until the page had drawn its first view."""
        url = "file://" + os.path.abspath(path)
        if fragment is not None:
            self.driver.get("about:blank")  # else only the fragment would change
            url += "#" + fragment
        self.driver.get(url)
        return self.driver.execute_script(
            "return document.body.dataset.ready === '1' ? window.devazuTimings.open : -1;")

    def search(self, text):
        """Types `text` into the search field as one input and gives the
        milliseconds until its hits stand on the screen (the next frame after
        the page answered), measured in the page with performance.now()."""
        return self.driver.execute_async_script("""
            const [text, done] = arguments;
            const field = document.getElementById('search');
            const view = document.getElementById('view');
            const start = performance.now();
            field.value = text;
            field.dispatchEvent(new Event('input', {bubbles: true}));
            (function wait() {
              if (view.dataset.query === text) {
                requestAnimationFrame(() => done(performance.now() - start));
              } else {
                setTimeout(wait, 1);
              }
            })();""", text)

    def settle(self):
        """Waits until the page shows the view its address names (a click on
        a link, Back and Forward reach the page as a hashchange event)."""
        self.driver.execute_async_script("""
            const done = arguments[0];
            (function wait() {
              const hash = location.hash === '#' ? '' : location.hash;
              if (document.body.dataset.ready === '1' && document.getElementById('view').dataset.fragment === hash) {
                requestAnimationFrame(() => done());
              } else {
                setTimeout(wait, 1);
              }
            })();""")

    def fragment(self):
        """The address's fragment as the reader sees it: its escapes undone."""
        return self.driver.execute_script("return decodeURIComponent(location.hash);")

    def rows(self, table_selector):
        """The texts of the cells of each body row of a table."""
        return self.driver.execute_script("""
            return Array.from(document.querySelectorAll(arguments[0] + ' tbody tr'),
                              tr => Array.from(tr.cells, td => td.textContent));""", table_selector)


def run_devazu(devazu, args, cwd, env):
    full = dict(os.environ)
    for name in list(full):
        if name.startswith("DEVAZU_DRIVE_"):
            del full[name]
    full.pop("TEMP", None)
    full.update(env)
    return subprocess.run([devazu] + args, cwd=cwd, env=full, capture_output=True)


# --- drives written byte by byte ---------------------------------------------

def dif_header(title):
    return b"\x01" * 25 + b"\x02\x03" + title[:80] + b"\x00" * (80 - len(title[:80]))


def dif_record(name, ext, title, flag=0x01, kind=3):
    return name + b"\n" + ext + b"\n" + title + b"\n" + b"\x00\x10\x27\x00\x5a\x1c\x21\x00" + bytes([flag, kind, 0, 0])


def tree_record(name, level):
    return name + b"\x00" * (15 - len(name)) + bytes([level])


def write_big_drive(root, depth=6, fan_out=5, records=50):
    """A drive whose folders hold `fan_out` folders each down to level
    `depth` (5 and 6: 19,531 folders), each with `records` records whose
    titles carry Japanese words. Gives the number of folders."""
    words = ["写真", "京都", "旅行", "記録", "書庫", "データ", "家族", "音楽", "資料", "報告"]
    tree = [b"\x00" * 16]
    count = [0]

    def folder(host, name, level):
        count[0] += 1
        n = count[0]
        if level > 0:
            os.mkdir(host)
        tree.append(tree_record(name, level))
        body = [dif_header(("フォルダ %d の%s" % (n, words[n % 10])).encode("cp932"))]
        for r in range(records):
            title = ("%s と%s の %d 番 (%d)" % (words[(n + r) % 10], words[(n * 7 + r) % 10], r, n)).encode("cp932")
            body.append(dif_record(b"F%05dR%02d" % (n % 100000, r), b"TXT", title, 0x01, 3 if r % 10 else 1))
        with open(os.path.join(host, "KORU.DIF"), "wb") as out:
            out.write(b"".join(body))
        if level < depth:
            for _ in range(fan_out):
                folder(os.path.join(host, "d%05d" % (count[0] + 1)), b"D%05d" % (count[0] + 1), level + 1)

    os.makedirs(root, exist_ok=True)
    folder(root, b"ROOT", 0)
    with open(os.path.join(root, "KORUTREE.DAT"), "wb") as out:
        out.write(b"".join(tree))
    return count[0]


def drive_page(devazu, drive_root, page, scratch):
    """Writes the HTML page of the drive at `drive_root` (as drive D:)."""
    temp = os.path.join(scratch, "tmp")
    os.makedirs(temp, exist_ok=True)
    with open(page, "wb") as out:
        result = run_devazu(devazu, ["--export=html", "/T=D"], drive_root,
                            {"DEVAZU_DRIVE_D": drive_root, "DEVAZU_DRIVE_T": temp, "TMP": "T:\\"})
        out.write(result.stdout)
    if result.returncode != 0 or os.listdir(temp):
        raise AssertionError("devazu --export=html failed: %r %r" % (result.returncode, result.stderr))


# --- the archive ------------------------------------------------------------

def archive_env(database, scratch):
    temp = os.path.join(scratch, "tmp")
    os.makedirs(temp, exist_ok=True)
    return {"DEVAZU_ARCHIVE": database, "DEVAZU_DRIVE_T": temp, "TMP": "T:\\"}


def archive_add(devazu, database, folder, label, scratch):
    result = run_devazu(devazu, ["--archive-add=" + folder, "--label=" + label], scratch,
                        archive_env(database, scratch))
    if result.returncode != 0:
        raise AssertionError("devazu --archive-add failed: %r %r" % (result.returncode, result.stderr))


def archive_page(devazu, database, page, scratch, form="html"):
    """Writes the archive's page (or its JSON Lines or CSV) to `page`; gives
    the peak resident memory of the run in KiB."""
    env = dict(os.environ)
    env.update(archive_env(database, scratch))
    with open(page, "wb") as out, tempfile.TemporaryFile() as err:
        child = subprocess.Popen([devazu, "--archive-export=" + form], cwd=scratch, env=env, stdout=out, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        if child.returncode != 0:
            raise AssertionError("devazu --archive-export failed: %r %r" % (child.returncode, err.read()))
    return usage.ru_maxrss


def write_archive_disks(root, disks=1000, folders=10, records=100):
    """`disks` disks under `root` (disk0000, ...), each with a tree file of
    a root and `folders` - 1 folders below it, every folder with `records`
    records whose titles carry Japanese words. Gives their host folders."""
    words = ["写真", "京都", "旅行", "記録", "書庫", "データ", "家族", "音楽", "資料", "報告"]
    made = []
    for d in range(disks):
        disk = os.path.join(root, "disk%04d" % d)
        os.makedirs(disk)
        tree = [b"\x00" * 16, tree_record(b"ROOT", 0)]
        for f in range(folders):
            host = disk if f == 0 else os.path.join(disk, "d%02d" % f)
            if f > 0:
                os.mkdir(host)
                tree.append(tree_record(b"D%02d" % f, 1))
            body = [dif_header(("ディスク %d の%s" % (d, words[f % 10])).encode("cp932"))]
            for r in range(records):
                n = (d * folders + f) * records + r
                title = ("%s と%s の %d 番" % (words[n % 10], words[(n // 10) % 10], n)).encode("cp932")
                body.append(dif_record(b"F%07d" % n, b"TXT", title, 0x01, 3))
            with open(os.path.join(host, "KORU.DIF"), "wb") as out:
                out.write(b"".join(body))
        with open(os.path.join(disk, "KORUTREE.DAT"), "wb") as out:
            out.write(b"".join(tree))
        made.append(disk)
    return made
