#!/usr/bin/env python3
"""Reads an export of devazu with Python's own parsers and prints its records
in one canonical form, so that the JSON Lines and the CSV of the same
catalogue can be compared, and their fields looked at.

usage: export_parse.py jsonl|csv FILE

Each record is printed as one line of JSON (keys sorted, non-ASCII escaped).
From the CSV, empty hex columns and empty tail or mark columns are left out
and the number columns become numbers, as the JSON Lines has them.
"""

import csv
import io
import json
import sys

NUMBERS = ("flag", "kind", "tail", "mark")
OPTIONAL = ("folder_hex", "folder_title_hex", "name_hex", "ext_hex", "title_hex", "tail", "mark")


def from_jsonl(data):
    text = data.decode("utf-8")  # strict: the export is UTF-8
    assert text == "" or text.endswith("\n"), "last line without its line end"
    for line in text.split("\n")[:-1]:
        yield json.loads(line)


def from_csv(data):
    text = data.decode("utf-8")
    assert text.startswith("drive,"), "no header row"
    # RFC 4180: every record ends in CR LF.
    assert "\n" not in text.replace("\r\n", ""), "a line end other than CR LF outside a field"
    # A title may be longer than the reader's default limit of a field.
    csv.field_size_limit(sys.maxsize)
    rows = csv.DictReader(io.StringIO(text, newline=""), strict=True)
    for row in rows:
        record = {}
        for key, value in row.items():
            if key in OPTIONAL and value == "":
                continue
            record[key] = int(value) if key in NUMBERS else value
        yield record


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        data = f.read()
    records = from_jsonl(data) if kind == "jsonl" else from_csv(data)
    for record in records:
        print(json.dumps(record, sort_keys=True, ensure_ascii=True))


if __name__ == "__main__":
    main()
