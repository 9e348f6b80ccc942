#!/usr/bin/python3
"""The HTML page of --export=html in a real browser (headless Chromium):
the example drive's tree, a folder's rows, the search by name and by a
Japanese title word, the address following the view (Back, Forward, a
reload, a link), the search's folding table, titles holding markup, long
unbroken texts, a 420 px window, and a drive of 19,531 folders.

usage: page_test.py DEVAZU SOURCE-DIR
Exit status 77 (skipped) when Chromium, its driver or Selenium is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devazu_browser as kit  # noqa: E402

FAILURES = []


def check(what, got, expected):
    if got != expected:
        FAILURES.append("%s:\n  got      %r\n  expected %r" % (what, got, expected))


def example_page(browser, devazu, source, scratch):
    subprocess.run([sys.executable, os.path.join(source, "examples", "make_example.py"), scratch], check=True)
    page = os.path.join(scratch, "d.html")
    kit.drive_page(devazu, os.path.join(scratch, "drive_d"), page, scratch)
    with open(page, "rb") as f:
        html = f.read()
    # One file: nothing fetched from anywhere.
    for outside in (b"http:", b"https:", b"<link", b"src="):
        check("page holds %r" % outside, outside in html, False)

    opened = browser.open(page)
    check("page drew its first view", opened >= 0, True)
    d = browser.driver
    tree = d.execute_script("""
        return Array.from(document.querySelectorAll('#tree .label'), b => b.textContent);""")
    check("tree at first", tree, [
        "D:\\データディスク Ｄ（例）",
        "PHOTOS写真の整理 1998年から2001年",
        "文書仕事の文書",
        "MUSIC音楽 MIDI ファイル",
        "TOOLS"])
    check("summary", d.find_element("id", "summary").text, "7 フォルダ・26 レコード")

    # PHOTOS opens: its folder below it in the tree, its records in the table.
    d.execute_script("document.querySelectorAll('#tree .toggle')[1].click();")
    d.execute_script("document.querySelector('#tree .label[data-folder=\"1\"]').click();")
    check("ALBUM in the tree", "ALBUMアルバム（フォルダ）" in d.find_element("id", "tree").text or
          "ALBUM家族のアルバム" in d.find_element("id", "tree").text, True)
    browser.settle()
    check("address of PHOTOS", browser.fragment(), "#D:\\PHOTOS\\")
    check("tab title names the drive and folder", d.title, "D:\\PHOTOS\\ – DEVAZU カタログ D:")
    listed = "（レポート対象）"
    rows = browser.rows("#view table")
    check("PHOTOS rows", rows, [
        ["KYOTO", "JPG", " D   ", "京都　清水寺の夕暮れ", "3" + listed],
        ["NARA", "JPG", " DH  ", "奈良公園の鹿\t（春）", "3" + listed],
        ["ALBUM", "", "     ", "アルバム（フォルダ）", "1（レポート外）"],
        ["旅行記", "TXT", "W  OI", "旅の記録　　", "3" + listed],
        ["OLDPHOTO", "LZH", "D    ", "古い写真をまとめた書庫", "4" + listed],
        ["ABCDEFG字", "DAT", "     ", "Long name", "3" + listed],
        ["MEMO", "DOC", "   OI", "北海道の旅行で撮った写真についての覚え書き、場所と日付の一覧つき", "3" + listed],
        ["", "", "     ", "", "0（レポート外）"],
        ["README", "", "DDHOI", "Read me first", "3" + listed]])
    legend = d.execute_script("return document.getElementById('legend').textContent;")
    for meaning in ("1 桁目 W", "ビット 2（0x04）", "5 桁目 I", "3、4", "レポート外"):
        check("legend tells " + meaning, meaning in legend, True)
    check("kinds the reports leave out marked", d.execute_script(
        "return document.querySelectorAll('#view tr.unlisted').length;"), 2)

    # TOOLS has no catalogue.
    d.execute_script("document.querySelector('#tree .label[data-folder=\"6\"]').click();")
    browser.settle()
    check("TOOLS", d.find_element("id", "view").text, "D:\\TOOLS\\\nこのフォルダには KORU.DIF がありません。")

    # Search by a name, any case, then by a Japanese title word.
    browser.search("kyoto")
    check("hits for kyoto", browser.rows("#hits"), [["D:\\PHOTOS\\", "KYOTO", "JPG", "京都　清水寺の夕暮れ"]])
    browser.search("写真")
    check("hits for 写真", browser.rows("#hits"), [
        ["D:\\", "PHOTOS", "", "写真"],
        ["D:\\PHOTOS\\", "OLDPHOTO", "LZH", "古い写真をまとめた書庫"],
        ["D:\\PHOTOS\\", "MEMO", "DOC", "北海道の旅行で撮った写真についての覚え書き、場所と日付の一覧つき"],
        ["D:\\PHOTOS\\ALBUM\\", "FAMILY", "JPG", "家族写真　正月"]])
    check("hit heading", d.find_element("css selector", "#view h2").text, "「写真」 4 件")
    check("address of the search", browser.fragment(), "#find=写真")
    # A hit leads to its folder, the row picked out, the search kept.
    d.execute_script("document.querySelectorAll('#hits .where')[3].click();")
    browser.settle()
    picked = "return Array.from(document.querySelector('#view tr.picked').cells, c => c.textContent);"
    family = ["FAMILY", "JPG", " D   ", "家族写真　正月", "3" + listed]
    check("picked row", d.execute_script(picked), family)
    check("address of the hit", browser.fragment(), "#find=写真&at=D:\\PHOTOS\\ALBUM\\FAMILY.JPG")
    check("search kept", d.find_element("id", "search").get_attribute("value"), "写真")
    # Back shows the hits again, Forward the hit, a reload the same view.
    d.back()
    browser.settle()
    check("hits after Back", d.find_element("css selector", "#view h2").text, "「写真」 4 件")
    check("hit rows after Back", len(browser.rows("#hits")), 4)
    d.forward()
    browser.settle()
    check("picked row after Forward", d.execute_script(picked), family)
    d.refresh()
    browser.settle()
    check("picked row after a reload", d.execute_script(picked), family)
    check("search after a reload", d.find_element("id", "search").get_attribute("value"), "写真")
    # The link back to the hits.
    d.execute_script("document.querySelector('#view a.back').click();")
    browser.settle()
    check("hits by the link back", len(browser.rows("#hits")), 4)
    # A link to a record picked in its folder, sent on and opened anew.
    d.execute_script("document.querySelector('#tree .label[data-folder=\"1\"]').click();")
    browser.settle()
    d.execute_script("document.querySelectorAll('#records tbody tr')[1].cells[3].click();")
    browser.settle()
    check("address of a picked record", browser.fragment(), "#D:\\PHOTOS\\NARA.JPG")
    browser.open(page, "D:\\PHOTOS\\NARA.JPG")
    browser.settle()
    check("record link opened", d.execute_script(picked)[0], "NARA")
    browser.open(page, "D:\\文書\\")
    browser.settle()
    check("folder link typed by hand", d.find_element("css selector", "#view h2").text, "D:\\文書\\　仕事の文書")
    browser.open(page, "find=清水")
    browser.settle()
    check("search link", browser.rows("#hits"), [["D:\\PHOTOS\\", "KYOTO", "JPG", "京都　清水寺の夕暮れ"]])
    browser.open(page, "D:\\NOWHERE\\")
    browser.settle()
    check("a link to nothing says so", d.find_element("css selector", "#view p.warn").text,
          "「D:\\NOWHERE\\」はこのページにありません。")
    browser.search("表計算")
    check("hits for 表計算", browser.rows("#hits"), [["D:\\文書\\", "表計算", "", "表計算のデータ"]])
    browser.search("no such thing")
    check("no hits", browser.rows("#hits"), [])
    d.save_screenshot(os.path.join(scratch, "example.png"))

    # At 420 px: the tree above the records, nothing wider than the window.
    d.set_window_size(420, 800)
    try:
        browser.open(page, "D:\\PHOTOS\\")
        browser.settle()
        layout = d.execute_script("""
            const nav = document.getElementById('tree').getBoundingClientRect();
            const view = document.getElementById('view').getBoundingClientRect();
            const table = document.querySelector('#records').getBoundingClientRect();
            const field = document.getElementById('search').getBoundingClientRect();
            return {wide: document.documentElement.scrollWidth <= innerWidth,
                    treeAbove: nav.bottom <= view.top + 1, treeShown: nav.height > 50, viewShown: view.height > 100,
                    tableFits: table.right <= innerWidth + 1, fieldFits: field.right <= innerWidth + 1 && field.width > 200};""")
        check("420 px layout", layout, {"wide": True, "treeAbove": True, "treeShown": True, "viewShown": True,
                                        "tableFits": True, "fieldFits": True})
        d.save_screenshot(os.path.join(scratch, "narrow.png"))
    finally:
        d.set_window_size(1280, 900)


def folding_page(browser, devazu, source, scratch):
    # The page's folding against the table --find is held to: each text
    # folds to its folded form, and a search for it finds the records
    # whose title folds the same.
    cases = read_cases(source)
    texts = catalogued_texts(cases)
    root = os.path.join(scratch, "folding")
    os.makedirs(root)
    with open(os.path.join(root, "KORUTREE.DAT"), "wb") as out:
        out.write(b"\x00" * 16 + kit.tree_record(b"ROOT", 0))
    with open(os.path.join(root, "KORU.DIF"), "wb") as out:
        out.write(kit.dif_header(b"folding") +
                  b"".join(kit.dif_record(b"Z%03d" % k, b"", t.encode("cp932")) for k, t in enumerate(texts)))
    page = os.path.join(scratch, "folding.html")
    kit.drive_page(devazu, root, page, os.path.join(scratch, "folding-work"))
    browser.open(page)
    d = browser.driver
    for text, folded in cases:
        check("%r folds to %r" % (text, folded), d.execute_script("return window.devazuFold(arguments[0]);", text),
              folded)
    fold = {t: d.execute_script("return window.devazuFold(arguments[0]);", t) for t in texts}
    for text, folded in cases:
        if text not in fold:
            continue
        browser.search(text)
        titles = sorted(r[3] for r in browser.rows("#hits"))
        check("hits for %r" % text, titles, sorted(t for t in texts if fold[text] in fold[t]))


def long_text_page(browser, devazu, scratch):
    # 20,000-byte texts with no place to break: they wrap in their column,
    # and the page holds their start with a note that they are cut.
    root = os.path.join(scratch, "long")
    os.makedirs(root)
    with open(os.path.join(root, "KORUTREE.DAT"), "wb") as out:
        out.write(b"\x00" * 16 + kit.tree_record(b"ROOT", 0))
    with open(os.path.join(root, "KORU.DIF"), "wb") as out:
        out.write(kit.dif_header(b"long") + kit.dif_record(b"SHORT", b"TXT", b"W" * 20000) +
                  kit.dif_record(b"N" * 20000, b"", "漢".encode("cp932") * 10000) +
                  kit.dif_record(b"AFTER", b"", b"fine"))
    page = os.path.join(scratch, "long.html")
    kit.drive_page(devazu, root, page, os.path.join(scratch, "long-work"))
    check("long page opens", browser.open(page) >= 0, True)
    d = browser.driver
    widths = d.execute_script("""
        const view = document.getElementById('view');
        return [view.scrollWidth <= view.clientWidth, document.documentElement.scrollWidth <= innerWidth,
                document.getElementById('records').getBoundingClientRect().width <= view.clientWidth];""")
    check("long texts wrap in their column", widths, [True, True, True])
    rows = browser.rows("#records")
    note = " …（%sが長いので初めの部分だけを示します。全文は --export=jsonl に）"
    check("long ASCII title cut at 8 KiB", rows[0][3], "W" * 8192 + note % "タイトル")
    check("long name and Japanese title", [rows[1][0], rows[1][3]], ["N" * 8192, "漢" * 4096 + note % "名前・タイトル"])
    check("the record after them", rows[2][0], "AFTER")


def read_cases(source):
    """The folding table that --find is held to: (text, folded) pairs."""
    cases = []
    with open(os.path.join(source, "tests", "data", "folding_cases.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            text, folded = line.rstrip("\n").split("\t")
            cases.append((text, folded))
    return cases


def catalogued_texts(cases):
    """The texts of the table that a catalogue can hold (Shift-JIS)."""
    texts = set()
    for pair in cases:
        for t in pair:
            try:
                t.encode("cp932")
                texts.add(t)
            except UnicodeEncodeError:
                pass
    return sorted(texts)


def write_disk(root, folders, tree=True):
    """A disk's copy: `folders` is [(host path, tree name, level, title,
    [(name, ext, title, kind)])], the root first; with `tree` its tree file."""
    records = []
    for host, name, level, title, rows in folders:
        path = os.path.join(root, host)
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(path, "KORU.DIF"), "wb") as out:
            out.write(kit.dif_header(title.encode("cp932")) +
                      b"".join(kit.dif_record(n.encode("cp932"), e.encode("cp932"), t.encode("cp932"), 0x01, k)
                               for n, e, t, k in rows))
        records.append(name)
    if tree:
        with open(os.path.join(root, "KORUTREE.DAT"), "wb") as out:
            out.write(b"\x00" * 16 + b"".join(kit.tree_record(n.encode("cp932"), lv) for _, n, lv, _, _ in folders))


def archive_pages(browser, devazu, source, scratch):
    # Three disks, one without its tree file, one labelled with markup, and
    # one of the folding table's texts; the page against --find.
    work = os.path.join(scratch, "archive")
    database = os.path.join(work, "db", "archive.sqlite3")
    write_disk(os.path.join(work, "mo01"), [
        ("", "ROOT", 0, "写真のディスク", [("README", "TXT", "はじめに", 3)]),
        ("PHOTOS", "PHOTOS", 1, "写真", [("KYOTO", "JPG", "京都　清水寺", 3), ("ALBUM", "", "アルバム", 1)]),
        ("PHOTOS/OLD", "OLD", 2, "古い写真", [("FAMILY", "JPG", "家族ｶﾀｶﾅ写真", 3)])])
    write_disk(os.path.join(work, "mo02"), [
        ("A", "A", 1, "Ａの棚", [("NOTE", "TXT", "カタカナのメモ", 3), ("X", "", "<b>bold</b></script>", 4)]),
        ("B", "B", 1, "", [("KYOTO", "TXT", "京都の地図", 3)])], tree=False)
    cases = read_cases(source)
    texts = catalogued_texts(cases)
    write_disk(os.path.join(work, "fold"), [
        ("", "ROOT", 0, "folding", [("Z%03d" % k, "", t, 3) for k, t in enumerate(texts)])])
    for folder, label in (("mo01", "MO-01"), ("mo02", "MO-02 <&>"), ("fold", "FOLD")):
        kit.archive_add(devazu, database, os.path.join(work, folder), label, work)
    page = os.path.join(work, "archive.html")
    kit.archive_page(devazu, database, page, work)
    with open(page, "rb") as f:
        html = f.read()
    for outside in (b"http:", b"https:", b"<link", b"src="):
        check("archive page holds %r" % outside, outside in html, False)

    check("archive page opens", browser.open(page) >= 0, True)
    d = browser.driver
    check("archive tab title", d.title, "DEVAZU アーカイブ")
    disks = d.execute_script("""
        return Array.from(document.querySelectorAll('#tree .label[data-disk]'), b => b.textContent);""")
    real = os.path.realpath(work)
    check("disks in the tree", disks, [
        "FOLD%d レコード%s" % (len(texts), os.path.join(real, "fold")),
        "MO-014 レコード" + os.path.join(real, "mo01"),
        "MO-02 <&>3 レコード" + os.path.join(real, "mo02")])
    check("no element from the data", d.execute_script("return document.querySelectorAll('#view b, #tree b').length;"), 0)
    # A disk opens into its folder tree.
    d.execute_script("document.querySelector('#tree .label[data-disk=\"1\"]').click();")
    browser.settle()
    check("address of a disk", browser.fragment(), "#MO-01:")
    tree = d.execute_script("""
        return Array.from(document.querySelector('#tree .label[data-disk="1"]').closest('li').querySelectorAll(':scope > ul .label'),
                          b => b.textContent);""")
    check("MO-01's folders", tree, ["\\写真のディスク", "PHOTOS写真"])

    # The search across disks: disk and folder of every hit, as --find has them.
    env = kit.archive_env(database, work)
    env["DEVAZU_CONSOLE_CHARSET"] = "utf-8"

    def found(query):
        result = kit.run_devazu(devazu, ["--find=" + query], work, env)
        return sorted(line.split("\t")[0] for line in result.stdout.decode().splitlines())

    def page_hits():
        return sorted(r[0] + ":" + r[1] + r[2] + ("." + r[3] if r[3] else "") for r in browser.rows("#hits"))

    browser.search("ｶﾀｶﾅ")
    check("hits for ｶﾀｶﾅ", [r for r in browser.rows("#hits") if r[0] != "FOLD"], [
        ["MO-01", "\\PHOTOS\\OLD\\", "FAMILY", "JPG", "家族ｶﾀｶﾅ写真"],
        ["MO-02 <&>", "\\A\\", "NOTE", "TXT", "カタカナのメモ"]])
    check("page and --find agree on ｶﾀｶﾅ", page_hits(), found("ｶﾀｶﾅ"))
    browser.search("kyoto")
    check("page and --find agree on kyoto", page_hits(), found("kyoto"))
    check("kyoto on two disks", len(browser.rows("#hits")), 2)
    for text in texts:
        browser.search(text)
        check("page and --find agree on %r" % text, page_hits(), found(text))

    # A hit opens its disk and folder, the record picked out; Back, reload.
    browser.search("カタカナのメモ")
    d.execute_script("document.querySelector('#hits .where').click();")
    browser.settle()
    picked = "return Array.from(document.querySelector('#view tr.picked').cells, c => c.textContent);"
    check("hit opened", d.execute_script(picked)[:4], ["NOTE", "TXT", " D   ", "カタカナのメモ"])
    check("address of the hit", browser.fragment(), "#find=カタカナのメモ&at=MO-02 <&>:\\A\\NOTE.TXT")
    check("the disk's folder named", d.find_element("css selector", "#view h2").text, "MO-02 <&>:\\A\\　Ａの棚")
    check("its disk open in the tree", d.execute_script(
        "return document.querySelector('#tree .label.open').textContent;"), "AＡの棚")
    d.back()
    browser.settle()
    check("hits after Back", browser.rows("#hits")[0][2], "NOTE")
    d.forward()
    browser.settle()
    d.refresh()
    browser.settle()
    check("hit after a reload", d.execute_script(picked)[0], "NOTE")
    check("markup shown as text", d.execute_script(
        "return document.querySelectorAll('#view tbody tr')[1].cells[3].textContent;"), "<b>bold</b></script>")
    browser.open(page, "MO-01:\\PHOTOS\\KYOTO.JPG")
    browser.settle()
    check("record link in the archive", d.execute_script(picked)[0], "KYOTO")
    d.save_screenshot(os.path.join(scratch, "archive.png"))
    browser.search("写真")
    d.save_screenshot(os.path.join(scratch, "archive-search.png"))


def markup_page(browser, devazu, scratch):
    root = os.path.join(scratch, "markup")
    os.makedirs(root)
    nasty = [
        b"</script><script>window.ran = 1</script>",
        b"<img src=x onerror=\"window.ran = 2\">",
        b"<b>bold</b> & \"quotes\" 'apos' &amp; \\u003c",
        b"</SCRIPT ><!--",
    ]
    with open(os.path.join(root, "KORUTREE.DAT"), "wb") as out:
        out.write(b"\x00" * 16 + kit.tree_record(b"ROOT", 0))
    with open(os.path.join(root, "KORU.DIF"), "wb") as out:
        out.write(kit.dif_header(b"<i>folder</i> </script>") +
                  b"".join(kit.dif_record(b"N%d<" % i, b"&", t) for i, t in enumerate(nasty)))
    page = os.path.join(scratch, "markup.html")
    kit.drive_page(devazu, root, page, os.path.join(scratch, "markup-work"))
    check("markup page opens", browser.open(page) >= 0, True)
    d = browser.driver
    check("no script of the data ran", d.execute_script("return window.ran === undefined;"), True)
    check("no element from the data", d.execute_script(
        "return document.querySelectorAll('img, b, i, #view script').length;"), 0)
    check("titles as text", [r[3] for r in browser.rows("#view table")], [t.decode() for t in nasty])
    check("names as text", [r[0] + r[1] for r in browser.rows("#view table")], ["N%d<&" % i for i in range(4)])
    check("folder title as text", d.find_element("css selector", "#view h2").text, "D:\\　<i>folder</i> </script>")
    browser.search("</script>")
    check("search for markup", len(browser.rows("#hits")), 1)
    check("still nothing ran", d.execute_script("return window.ran === undefined;"), True)


def big_page(browser, devazu, scratch):
    # A drive of 19,531 folders x 50 records; the bounds are twice those of
    # the benchmark, for a loaded machine and a sanitizer build.
    root = os.path.join(scratch, "big")
    folders = kit.write_big_drive(root)
    page = os.path.join(scratch, "big.html")
    kit.drive_page(devazu, root, page, os.path.join(scratch, "big-work"))
    opened = browser.open(page)
    check("big page open within 4 s", 0 <= opened < 4000, True)
    check("big summary", browser.driver.find_element("id", "summary").text,
          "{:,} フォルダ・{:,} レコード".format(folders, folders * 50))
    searched = browser.search("京都 と記録")
    check("big search within 1 s", searched < 1000, True)
    check("big search hits", browser.driver.find_element("css selector", "#view h2").text,
          "「京都 と記録」 {:,} 件（最初の 500 件を表示）".format(
              sum(1 for n in range(1, folders + 1) for r in range(50) if (n + r) % 10 == 1 and (n * 7 + r) % 10 == 3)))
    print("big page: %d folders, open %.0f ms, search %.0f ms" % (folders, opened, searched))


def main():
    devazu, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    try:
        kit.find_programs()
    except kit.Missing as e:
        print("skipped:", e)
        return kit.SKIP
    scratch = tempfile.mkdtemp(prefix="devazu-page-")
    try:
        with kit.Browser() as browser:
            for test in (lambda: example_page(browser, devazu, source, scratch),
                         lambda: folding_page(browser, devazu, source, scratch),
                         lambda: archive_pages(browser, devazu, source, scratch),
                         lambda: markup_page(browser, devazu, scratch),
                         lambda: long_text_page(browser, devazu, scratch),
                         lambda: big_page(browser, devazu, scratch)):
                try:
                    test()
                except Exception:
                    FAILURES.append(traceback.format_exc())
    finally:
        if os.environ.get("DEVAZU_KEEP_PAGES"):
            print("pages kept in", scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    for failure in FAILURES:
        print("FAILED", failure)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
