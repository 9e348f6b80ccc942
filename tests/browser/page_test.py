#!/usr/bin/python3
"""The HTML page of --export=html in a real browser (headless Chromium):
the example drive's tree, a folder's rows, the search by name and by a
Japanese title word, titles holding markup, and a drive of 19,531 folders.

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
    rows = browser.rows("#view table")
    check("PHOTOS rows", rows, [
        ["KYOTO", "JPG", " D   ", "京都　清水寺の夕暮れ", "3"],
        ["NARA", "JPG", " DH  ", "奈良公園の鹿\t（春）", "3"],
        ["ALBUM", "", "     ", "アルバム（フォルダ）", "1（レポート外）"],
        ["旅行記", "TXT", "W  OI", "旅の記録　　", "3"],
        ["OLDPHOTO", "LZH", "D    ", "古い写真をまとめた書庫", "4"],
        ["ABCDEFG字", "DAT", "     ", "Long name", "3"],
        ["MEMO", "DOC", "   OI", "北海道の旅行で撮った写真についての覚え書き、場所と日付の一覧つき", "3"],
        ["", "", "     ", "", "0（レポート外）"],
        ["README", "", "DDHOI", "Read me first", "3"]])
    check("kinds the reports leave out marked", d.execute_script(
        "return document.querySelectorAll('#view tr.unlisted').length;"), 2)

    # TOOLS has no catalogue.
    d.execute_script("document.querySelector('#tree .label[data-folder=\"6\"]').click();")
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
    # A hit leads to its folder, the row picked out.
    d.execute_script("document.querySelectorAll('#hits .where')[3].click();")
    check("picked row", d.execute_script(
        "return Array.from(document.querySelector('#view tr.picked').cells, c => c.textContent);"),
        ["FAMILY", "JPG", " D   ", "家族写真　正月", "3"])
    browser.search("表計算")
    check("hits for 表計算", browser.rows("#hits"), [["D:\\文書\\", "表計算", "", "表計算のデータ"]])
    browser.search("no such thing")
    check("no hits", browser.rows("#hits"), [])
    d.save_screenshot(os.path.join(scratch, "example.png"))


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
                         lambda: markup_page(browser, devazu, scratch),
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
