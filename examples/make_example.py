#!/usr/bin/env python3
"""Writes the bundled example catalogue into a folder given on the command line.

Every file is put together byte by byte here, the way the cataloguing tool
lays it out; nothing is made by devazu itself. Japanese texts are written in
Shift-JIS (code page 932).

The example is one catalogued drive, drive_d/, with its folders below it:

    drive_d/PHOTOS/KORU.DIF     a folder with Japanese titles, several kinds
                                of entry and flag bytes

Each kind of file has its own writer below, so that more files can join the
same drive.
"""

import os
import sys


def sj(text):
    """The Shift-JIS bytes of a text."""
    return text.encode("cp932")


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


def write_dif(path, title, records):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(dif_header(title))
        for record in records:
            out.write(dif_record(*record))


# --- the example -------------------------------------------------------------

def photos_folder(drive):
    write_dif(os.path.join(drive, "PHOTOS", "KORU.DIF"), sj("写真の整理 1998年から2001年"), [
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


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_example.py OUTPUT-FOLDER")
    drive = os.path.join(sys.argv[1], "drive_d")
    photos_folder(drive)


if __name__ == "__main__":
    main()
