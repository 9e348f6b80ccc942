#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Every seed is spelt out here as explicit bytes, so that the corpus can be
made again and read without the program. Each target's folder is emptied
and written anew; run from anywhere: python3 fuzz/make_seeds.py
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


# --- KORU.DIF ---------------------------------------------------------------

def dif_header(title: bytes) -> bytes:
    """25 + 2 bytes not interpreted, then the title NUL-padded to 80."""
    return b"\x11" * 25 + b"\x22\x33" + title[:80].ljust(80, b"\x00")


def dif_record(name: bytes, ext: bytes, title: bytes, flag: int, kind: int) -> bytes:
    return (name + b"\n" + ext + b"\n" + title + b"\n" + b"\x01\x02\x03\x04\x05\x06\x07\x08"
            + bytes([flag, kind]) + b"\x09\x0b")


DIF_FULL = (dif_header(b"\x8e\xca\x90\x5e 1998")             # 写真 1998
            + dif_record(b"ABC", b"XY", b"Notes", 0x01, 3)
            + dif_record(b"HIDDEN", b"", b"", 0x02, 1)
            + dif_record(b"\x97\xb7\x8d\x73\x8b\x4c", b"TXT", b"\x8b\x9e\x93\x73\t\x82\xcc\x97\xb7\x81\x40", 0x64, 4)
            + dif_record(b"LONGNAME9", b"EXTEN", b"T" * 59 + b"\x82\xa0" + b"rest", 0xff, 3))

DIF_LISTING = {
    "empty": b"",
    "header_only": dif_header(b"T"),
    "short_header": dif_header(b"T")[:40],
    "title_80_no_nul": b"\x11" * 25 + b"\x22\x33" + b"A" * 80,
    "records": DIF_FULL,
    "cut_in_title": DIF_FULL + b"Z\nEXT\ntitle without its end",
    "cut_before_kind": DIF_FULL + b"Z\n\nT\n\x01\x02\x03\x04\x05\x06\x07\x08\x01",
    "no_tail_mark": DIF_FULL[:-2],
    "trailing_bytes": DIF_FULL + b"no line feed here",
    "empty_name": dif_header(b"") + dif_record(b"", b"", b"", 0x40, 4),
}


# --- command line -----------------------------------------------------------

COMMAND_LINE = {
    "empty": b"",
    "spaces": b"   ",
    "nf": b"/nf",
    "nf_space": b"/NF ",
    "t": b"/T=c",
    "tc": b"/TC",
    "test": b"/TEST",
    "nt": b"/NT=D",
    "chk": b"/CHK=list.cpl",
    "chk_alone": b"/CHK",
    "iff": b"/IFF",
    "iff2": b"/iff2",
    "iff3": b"/IFF3",
    "usage": b"/?",
    "bare": b"  list",
    "cr_nul": b"/NF\rx\x00y",
    "sjis": b"\x95\x5ca\x81",
    "tab": b"\t/NF",
}


# --- text helpers -----------------------------------------------------------

TEXT_HELPERS = {
    "temp": b"c:\\temp",
    "drive": b"C:",
    "root": b"D:\\",
    "short": b"TMP",
    "folder_5c": b"C:\\\x95\x5c",
    "list_name": b"LIST.CPL",
    "list_name_spaces": b" li st .cpl",
    "list_name_dot_folder": b"C:\\V1.2\\LIST",
    "date": b"1998/12/31",
    "date_short": b"98/12/31",
    "date_zero": b"0000/00/00",
    "time": b"23:59:58",
    "time_short": b"9:05",
    "time_hm": b"12:00",
    "full_width": b"\x82\x81\x82\x60\x81\x40",
    "tabs": b"a\tb\t\x83\x09",
    "nul": b"AB\x00CD",
    "lone_lead": b"abc\x81",
}


# --- DOS paths --------------------------------------------------------------

DOS_PATH = {
    "name": b"koru.dif",
    "upper": b"KORU.DIF",
    "sub": b"C:\\SUB\\FILE.TXT",
    "slash": b"sub/File.Txt",
    "dotdot": b"C:sub\\..\\..\\..\\koru.dif",
    "dot": b".\\.\\SUB\\.\\file.txt",
    "double_sep": b"C:\\\\MEMO\\",
    "trailing_sep": b"C:\\SUB\\",
    "sjis_5c": b"\x95\x5c.TXT",
    "unmapped": b"Z:\\X",
    "drive_relative": b"C:koru.dif",
    "wildcard": b"*.IFF",
    "question": b"SUB\\F???.T?T",
    "nul": b"C:\\SU\x00B",
    "empty": b"",
}


# --- KORUTREE.DAT -------------------------------------------------------------

def tree_record(name: bytes, level_byte: int) -> bytes:
    """The name NUL-padded to 15 bytes, then the level byte."""
    return name[:15].ljust(15, b"\x00") + bytes([level_byte])


FIRST = b"FIRST RECORD \x01\x02\x03"      # even first byte: /T=C
FIRST_ODD = b"GIRST RECORD \x01\x02\x03"  # odd first byte: /NT=C
HYOJI = b"\x95\x5c\x8e\xa6"               # 表示, a name whose first character ends in 0x5C
DRIVE = [tree_record(b"ROOT", 0), tree_record(b"SUB", 1), tree_record(b"DEEP", 2),
         tree_record(HYOJI, 1), tree_record(b"ONE", 1), tree_record(b"EMPTY", 1),
         tree_record(b"CUT", 1), tree_record(b"FOLDER", 1)]

TREE_FILE = {
    "empty": b"",
    "first_only": FIRST,
    "one_short": FIRST + tree_record(b"ROOT", 0)[:15],
    "root": FIRST + tree_record(b"ROOT", 0),
    "drive": FIRST + b"".join(DRIVE),
    "drive_short_variant": FIRST_ODD + b"".join(DRIVE),
    "trailing_piece": FIRST + b"".join(DRIVE) + b"SUB\x00\x00",
    "high_bits": FIRST + tree_record(b"SUB", 0xf1) + tree_record(b"deep", 0x22),
    "skipped_level": FIRST + tree_record(b"DEEP", 2) + tree_record(b"MEMO", 15),
    "no_nul": FIRST + b"SUBSUBSUBSUBSUB\x01" + b"ABCDEFGHIJKLMNOP",
    "comma_quote": FIRST + tree_record(b"A,SUB", 1) + tree_record(b'"SUB"X', 1),
    "dotdot": FIRST + tree_record(b"..", 1) + tree_record(b"..", 2) + tree_record(b"SUB", 3),
}


# --- tree list ------------------------------------------------------------------

TREE_LIST = {
    "lines": b"C:\\\r\nC:\\SUB\\\r\nC:\\SUB\\DEEP\\\r\n",
    "comma": b"C:\\A,B\\\r\n",
    "quoted": b'"C:\\A,B\\" rest,next\r\n',
    "unterminated_quote": b'"C:\\SUB',
    "spaces": b"   C:\\SUB\\  \x81\x40 \r\n",
    "lead_0x81_at_end": b"C:\\\x81\r\n",
    "bare_lf": b"A\nB\n\nC",
    "cr_cr_lf": b"A\r\r\nB\r",
    "empty_lines": b"\r\n\r\n",
    "quote_inside": b'ab"c,d\r\n',
    "one_byte": b",",
}


# --- .CPL lists -----------------------------------------------------------------

def cpl_header(title: bytes) -> bytes:
    """25 + 2 unused bytes, then the title NUL-padded to 60."""
    return b"H" * 25 + b"\x01\x02" + title[:60].ljust(60, b"\x00")


TAIL = b"\n\x00\n\x81\nT\nT\n\n"  # 10 bytes that would upset a text reader


def cpl_entry(t1: bytes, t3: bytes, t4: bytes, t6: bytes, tail: bytes = TAIL) -> bytes:
    return t1 + b"\n" + b"C:\\TEXT2\\\n" + t3 + b"\n" + t4 + b"\n" + b"TEXT5.TXT\n" + t6 + b"\n" + tail


CPL_ENTRIES = (cpl_entry(b"C:", b"\\DATA\\", b"MEMO.TXT", b"present")
               + cpl_entry(b"C:", b"\\DATA\\", b"PLAN.TXT", b"missing")
               + cpl_entry(b"C:", b"\\" + HYOJI + b"\\", b"MEMO.TXT", b"\x95\x5c\x8e\xa6")
               + cpl_entry(b" \x81\x40 C:", b"\\NODIR\\", b"X.TXT", b"path not found")
               + cpl_entry(b"C:", b"\\", b"DATA", b"a folder")
               + cpl_entry(b"  ", b"\x81\x40", b"", b"empty path")
               + cpl_entry(b"data\\memo.txt", b"", b"", b"relative"))

CATALOGUE_CHECK = {
    "empty": b"",
    "header_short": cpl_header(b"T")[:50],
    "header_only": cpl_header(b"Backup 1"),
    "entries": cpl_header(b"\x93\xfa\x96\x7b") + CPL_ENTRIES,
    "tail_cut": cpl_header(b"T") + cpl_entry(b"C:", b"\\DATA\\", b"PLAN.TXT", b"m", b"\x01\x02"),
    "partial_entry": cpl_header(b"T") + b"C:\n\\DATA\\\n",
    "unmapped": cpl_header(b"T") + cpl_entry(b"B:", b"\\", b"ONE.TXT", b"1"),
    "cr_kept": cpl_header(b"T") + cpl_entry(b"C:", b"\\DATA\\", b"MEMO.TXT\r", b"CR"),
}


# --- .IFF description files --------------------------------------------------------

IFF_LINE = {
    "crlf": b"ONE\r\nTWO\r\n",
    "cr": b"ONE\rTWO\r",
    "no_end": b"ONE\r\nTWO",
    "lone_lf": b"A\nB\r\nC",
    "cr_after_lf": b"A\n\rB\r\n",
    "cr_cr_lf": b"A\r\r\n",
    "nul": b"A\x00B\x00\r\n\x00",
    "sjis": b"\x83\x65\x83\x4c\x83\x58\x83\x67\r\n\x90\xe0\x96\xbe",
    "empty_lines": b"\r\n\r\n",
    "empty": b"",
}

IFF_MERGE = {
    "two_lines": b"title\r\ndescription\r\n",
    "three_lines": b"\x88\xea\x8d\x73\x96\xda\r\n\x90\xe0\x96\xbe\r\n\x8e\x4f\r\n",
    "one_line": b"only one line\r\n",
    "empty": b"",
    "empty_second": b"first\r\n\r\nthird\r\n",
    "lf_inside": b"first\r\nA\nB\n\rC\r\n",
    "no_end": b"first\rsecond",
    "nul": b"\x00\r\n\x00",
}


# --- the run-time's file buffers -------------------------------------------------------

READ_BYTES, READ_BYTE, PEEK, AT_END, READ_UNTIL, BUFFERED_SKIP, WRITE, WRITE_LONG, WRITE_LINE, CHECK = range(10)


def buffer_ops(length: int, ops) -> bytes:
    """3 bytes of file length, then (code, 16-bit argument) per operation."""
    out = length.to_bytes(3, "little")
    for code, arg in ops:
        out += bytes([code]) + arg.to_bytes(2, "little")
    return out


FILE_BUFFERS = {
    "empty_file": buffer_ops(0, [(READ_BYTE, 0), (PEEK, 0), (AT_END, 0), (READ_UNTIL, 10), (BUFFERED_SKIP, 5)]),
    "across_the_end": buffer_ops(70000, [(READ_BYTES, 65530), (READ_UNTIL, 10), (READ_BYTES, 16), (PEEK, 0),
                                         (BUFFERED_SKIP, 100), (READ_BYTE, 0), (READ_UNTIL, 0x81), (AT_END, 0)]),
    "byte_by_byte": buffer_ops(300, [(READ_BYTE, 0)] * 20 + [(READ_UNTIL, 0x0a)] * 5 + [(READ_BYTES, 1000), (AT_END, 0)]),
    "three_buffers": buffer_ops(199999, [(READ_BYTES, 65535), (READ_BYTES, 65535), (BUFFERED_SKIP, 65535),
                                         (READ_UNTIL, 0xff), (READ_BYTES, 65535), (AT_END, 0)]),
    "writes": buffer_ops(10, [(WRITE, 1000), (WRITE_LONG, 65000), (WRITE_LINE, 511), (WRITE_LONG, 65535),
                              (WRITE_LONG, 65535), (WRITE, 0), (WRITE_LINE, 0), (CHECK, 0)]),
}


TARGETS = {
    "dif_listing": DIF_LISTING,
    "export": dict(DIF_LISTING, **{
        "japanese": dif_header("写真の整理".encode("cp932")) +
        dif_record("旅行記".encode("cp932"), b"TXT", "京都\t清水寺".encode("cp932"), 0x61, 3),
        "not_converting": dif_header(b"\x85\x40") + dif_record(b"\x82", b"\x87\x90", b"<\"&\x00", 0xFF, 9),
    }),
    "command_line": COMMAND_LINE,
    "text_helpers": TEXT_HELPERS,
    "dos_path": DOS_PATH,
    "tree_file": TREE_FILE,
    "tree_list": TREE_LIST,
    "catalogue_check": CATALOGUE_CHECK,
    "iff_line": IFF_LINE,
    "iff_merge": IFF_MERGE,
    "file_buffers": FILE_BUFFERS,
}


def main() -> None:
    for target, seeds in TARGETS.items():
        folder = os.path.join(CORPUS, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
    print(f"wrote {sum(len(s) for s in TARGETS.values())} seeds for {len(TARGETS)} targets in {CORPUS}")


if __name__ == "__main__":
    main()
