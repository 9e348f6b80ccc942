#!/usr/bin/env python3
"""Writes the bundled example catalogue into a folder given on the command line.

Every file is put together byte by byte here, the way the cataloguing tool
lays it out; nothing is made by devazu itself. Japanese texts inside the
files are Shift-JIS (code page 932); Japanese folder and file names on the
host are UTF-8, as a Linux copy of the disk would have them.

The example is one catalogued drive, drive_d/ (drive D: once mapped):

    drive_d/KORUTREE.DAT         the drive's folder tree: D:\\ and six folders
    drive_d/KORU.DIF             the root folder's catalogue
    drive_d/BACKUP.CPL           a catalogue list of six files, two of them
                                 missing from the drive
    drive_d/PHOTOS/KORU.DIF      Japanese titles, several kinds of entry and
                                 flag bytes, a tab, a long name and title
    drive_d/PHOTOS/Album/        "ALBUM" in the tree: another letter case
    drive_d/文書/KORU.DIF        a Japanese folder name, with two .IFF
                                 description files, one older and one newer
                                 than its KORU.DIF
    drive_d/文書/表計算/         a name whose first character ends in 0x5C
    drive_d/music/koru.dif       "MUSIC" in the tree, all in lower case here
    drive_d/TOOLS/               in the tree, but without a KORU.DIF

Some of the catalogued files are there as small placeholder files, so that
the catalogue check finds them. Each kind of file has its own writer below.
"""

import os
import sys
import time


def sj(text):
    """The Shift-JIS bytes of a text."""
    return text.encode("cp932")


def host(*parts):
    """A host path: every part a text, stored on the host in UTF-8."""
    return os.path.join(*[p if isinstance(p, bytes) else p.encode("utf-8") for p in parts])


def stamp(year, month, day, hour=12):
    """Local time as the file system keeps it, for file time stamps."""
    return time.mktime((year, month, day, hour, 0, 0, 0, 0, -1))


# --- KORU.DIF, the directory information file -------------------------------

# Flag bits of a record, as the attribute column shows them.
FLAG_D2 = 0x01      # "D" in the second place
FLAG_H = 0x02       # "H"
FLAG_W = 0x04       # "W" in the first place
FLAG_D1 = 0x08      # "D" in the first place
FLAG_O = 0x20       # "O"
FLAG_I = 0x40       # "I"

# Kinds of entry; only 3 and 4 are listed.
KIND_FOLDER = 1
KIND_FILE = 3
KIND_ARCHIVE = 4


def dif_header(title):
    """The 107-byte header: 25 block bytes, a 2-byte word, the title padded
    with NUL bytes to 80."""
    block = b"KORU DIF 2.0\x1a" + bytes(range(1, 13))
    word = b"\x03\x00"
    title = title[:80]
    return block + word + title + b"\x00" * (80 - len(title))


def dif_record(name, extension, title, flag, kind, tail=0x00, mark=0x00,
               info=b"\x00\x10\x27\x00\x5a\x1c\x21\x00"):
    """One record: three LF-terminated texts, 8 info bytes, flag, kind, tail
    and mark byte."""
    assert len(info) == 8
    for text in (name, extension, title):
        assert b"\n" not in text
    return (name + b"\n" + extension + b"\n" + title + b"\n" + info +
            bytes([flag, kind, tail, mark]))


def write_dif(path, title, records, mtime=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(dif_header(title))
        for record in records:
            out.write(dif_record(*record))
    if mtime is not None:
        os.utime(path, (mtime, mtime))


# --- KORUTREE.DAT, the drive's folder tree ----------------------------------

def tree_record(name, level):
    """16 bytes: the folder's own name padded with NUL bytes to 15, then the
    level (0 is the root) in the low four bits of the last byte."""
    assert len(name) <= 15 and 0 <= level <= 15
    return name + b"\x00" * (15 - len(name)) + bytes([level])


def write_tree(path, folders):
    """A first record nobody reads, then the folders in pre-order: each
    folder before the folders inside it."""
    with open(path, "wb") as out:
        out.write(b"KORUTREE\x1a" + b"\x00" * 6 + b"\x01")
        for name, level in folders:
            out.write(tree_record(name, level))


# --- .IFF, a description file ------------------------------------------------

def write_iff(path, lines, mtime):
    """Text lines ending in CR LF. Only the second line is ever used: it is
    the description of the file the .IFF file is named after."""
    with open(path, "wb") as out:
        for line in lines:
            out.write(line + b"\r\n")
    os.utime(path, (mtime, mtime))


# --- .CPL, a catalogue list --------------------------------------------------

def cpl_header(title):
    """87 bytes: 25 and 2 bytes the check does not use, then the list title
    padded with NUL bytes to 60."""
    assert len(title) <= 60
    return (b"KORU CPL 1.0\x1a" + b"\x00" * 12 + b"\x06\x00" +
            title + b"\x00" * (60 - len(title)))


def cpl_entry(drive, label, folder, name, date, note, tail=b"\x00" * 10):
    """Six LF-ended texts and a 10-byte tail. The file's path is texts 1, 3
    and 4 joined as they are (each carries its own separators); text 6 is
    the note shown for a missing file; texts 2 and 5 are not used."""
    assert len(tail) == 10
    texts = (drive, label, folder, name, date, note)
    for text in texts:
        assert b"\n" not in text
    return b"".join(text + b"\n" for text in texts) + tail


def write_cpl(path, title, entries):
    with open(path, "wb") as out:
        out.write(cpl_header(title))
        for entry in entries:
            out.write(cpl_entry(*entry))


# --- the catalogued files themselves ----------------------------------------

def write_file(path, text):
    """A small placeholder standing in for a catalogued file."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(text.encode("utf-8"))


# --- the example -------------------------------------------------------------

def tree(drive):
    write_tree(host(drive, "KORUTREE.DAT"), [
        (b"ROOT", 0),
        (b"PHOTOS", 1),
        (b"ALBUM", 2),
        (sj("文書"), 1),
        (sj("表計算"), 2),
        (b"MUSIC", 1),
        (b"TOOLS", 1),
    ])


def root_folder(drive):
    write_dif(host(drive, "KORU.DIF"), sj("データディスク Ｄ（例）"), [
        (b"PHOTOS", b"", sj("写真"), 0x10, KIND_FOLDER),
        (sj("文書"), b"", sj("仕事の文書"), 0x10, KIND_FOLDER),
        (b"MUSIC", b"", sj("音楽"), 0x10, KIND_FOLDER),
        (b"TOOLS", b"", sj("道具"), 0x10, KIND_FOLDER),
        (b"KORUTREE", b"DAT", sj("フォルダの木"), FLAG_H, KIND_FILE),
        (b"BACKUP", b"CPL", sj("バックアップの目録"), 0x00, KIND_FILE),
    ])


def photos_folder(drive):
    write_dif(host(drive, "PHOTOS", "KORU.DIF"), sj("写真の整理 1998年から2001年"), [
        (b"KYOTO", b"JPG", sj("京都　清水寺の夕暮れ"), FLAG_D2, KIND_FILE),
        (b"NARA", b"JPG", sj("奈良公園の鹿\t（春）"), FLAG_D2 | FLAG_H, KIND_FILE),
        (b"ALBUM", b"", sj("アルバム（フォルダ）"), 0x10, KIND_FOLDER),
        (sj("旅行記"), b"TXT", sj("旅の記録　　"), FLAG_W | FLAG_O | FLAG_I, KIND_FILE),
        (b"OLDPHOTO", b"LZH", sj("古い写真をまとめた書庫"), FLAG_D1, KIND_ARCHIVE),
        # A name of 9 bytes whose 8th byte begins a kanji: 7 bytes and a space.
        (b"ABCDEFG" + sj("字"), b"DAT", b"Long name", 0x00, KIND_FILE),
        (b"MEMO", b"DOC", sj("北海道の旅行で撮った写真についての覚え書き、"
                              "場所と日付の一覧つき"), FLAG_O | FLAG_I, KIND_FILE, 0x00, 0x05),
        (b"", b"", b"", 0x80, 0x00),
        (b"README", b"", b"Read me first", 0xFF, KIND_FILE),
    ])
    write_file(host(drive, "PHOTOS", "KYOTO.JPG"), "kyoto\n")
    write_file(host(drive, "PHOTOS", "NARA.JPG"), "nara\n")
    write_file(host(drive, "PHOTOS", "旅行記.TXT"), "旅の記録\n")
    write_file(host(drive, "PHOTOS", "README"), "read me\n")
    # OLDPHOTO.LZH is catalogued but no longer on the drive.


def album_folder(drive):
    write_dif(host(drive, "PHOTOS", "Album", "KORU.DIF"), sj("家族のアルバム"), [
        (b"FAMILY", b"JPG", sj("家族写真　正月"), FLAG_D2, KIND_FILE),
        (b"SCHOOL", b"JPG", sj("入学式"), FLAG_D2, KIND_FILE),
    ])
    write_file(host(drive, "PHOTOS", "Album", "FAMILY.JPG"), "family\n")
    write_file(host(drive, "PHOTOS", "Album", "SCHOOL.JPG"), "school\n")


def documents_folder(drive):
    # The catalogue was last written on 1 March 2001; REPORT.IFF is older,
    # MEMO.IFF newer, so /IFF2 takes MEMO.IFF alone.
    write_dif(host(drive, "文書", "KORU.DIF"), sj("仕事の文書"), [
        (b"REPORT", b"DOC", sj("（説明なし）"), FLAG_D2, KIND_FILE),
        (b"MEMO", b"TXT", b"", FLAG_D2, KIND_FILE),
        (b"KEIKAKU", b"TXT", sj("来年の計画"), FLAG_D2, KIND_FILE),
        (sj("表計算"), b"", sj("表計算のデータ"), 0x10, KIND_FOLDER),
    ], mtime=stamp(2001, 3, 1))
    write_iff(host(drive, "文書", "REPORT.IFF"),
              [b"REPORT.DOC", sj("平成十二年度の事業報告書"), sj("（三行目は読まれません）")],
              stamp(2000, 12, 1))
    write_iff(host(drive, "文書", "MEMO.IFF"),
              [b"MEMO.TXT", sj("打ち合わせの覚え書き　四月")],
              stamp(2001, 4, 2))
    write_file(host(drive, "文書", "REPORT.DOC"), "report\n")
    write_file(host(drive, "文書", "MEMO.TXT"), "memo\n")
    write_file(host(drive, "文書", "KEIKAKU.TXT"), "plan\n")


def spreadsheet_folder(drive):
    # 表 is 0x95 0x5C in Shift-JIS: its second byte is no path separator.
    write_dif(host(drive, "文書", "表計算", "KORU.DIF"), sj("表計算のデータ"), [
        (b"URIAGE", b"XLS", sj("売上の集計（月別）"), FLAG_D2, KIND_FILE),
        (b"KAKEIBO", b"XLS", sj("家計簿"), FLAG_D2, KIND_FILE),
    ])
    write_file(host(drive, "文書", "表計算", "URIAGE.XLS"), "sales\n")
    write_file(host(drive, "文書", "表計算", "KAKEIBO.XLS"), "household\n")


def music_folder(drive):
    write_dif(host(drive, "music", "koru.dif"), sj("音楽 MIDI ファイル"), [
        (b"SONG1", b"MID", sj("さくら（練習用）"), FLAG_D2, KIND_FILE),
        (b"SONG2", b"MID", sj("ふるさと"), FLAG_D2, KIND_FILE),
        (b"SONGS", b"LZH", sj("曲をまとめた書庫"), FLAG_D1, KIND_ARCHIVE),
    ])
    write_file(host(drive, "music", "SONG1.MID"), "song 1\n")
    write_file(host(drive, "music", "SONGS.LZH"), "songs\n")
    # SONG2.MID is catalogued but no longer on the drive.


def tools_folder(drive):
    # Named in the tree, never catalogued: the drive report passes it by.
    write_file(host(drive, "TOOLS", "UNPACK.EXE"), "tool\n")


def backup_list(drive):
    write_cpl(host(drive, "BACKUP.CPL"), sj("バックアップ 2001年4月"), [
        (b"D:", b"DATA-D", b"\\PHOTOS\\", b"KYOTO.JPG", b"2001/03/01",
         sj("京都　清水寺の夕暮れ")),
        (b"D:", b"DATA-D", b"\\PHOTOS\\", b"OLDPHOTO.LZH", b"1998/11/03",
         sj("古い写真をまとめた書庫")),
        (b"D:", b"DATA-D", b"\\PHOTOS\\", sj("旅行記.TXT"), b"2000/08/15",
         sj("旅の記録")),
        (b"D:", b"DATA-D", sj("\\文書\\"), b"REPORT.DOC", b"2001/02/20",
         sj("事業報告書")),
        (b"D:", b"DATA-D", sj("\\文書\\表計算\\"), b"URIAGE.XLS", b"2001/03/31",
         sj("売上の集計（月別）")),
        (b"D:", b"DATA-D", b"\\MUSIC\\", b"SONG2.MID", b"1999/05/05",
         sj("ふるさと")),
    ])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_example.py OUTPUT-FOLDER")
    drive = host(sys.argv[1], "drive_d")
    os.makedirs(drive, exist_ok=True)
    for write in (tree, root_folder, photos_folder, album_folder, documents_folder,
                  spreadsheet_folder, music_folder, tools_folder, backup_list):
        write(drive)


if __name__ == "__main__":
    main()
