#!/usr/bin/env bash
# Runs the program on the bundled example, in a scratch copy made by the
# generator (never inside the repository), and shows what it writes.
# Usage: bash examples/demo.sh path/to/devazu
set -euo pipefail

bin=${1:-build/devazu}
[ -x "$bin" ] || { echo "demo: no program at $bin (run make first)" >&2; exit 1; }
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/devazu-demo-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
python3 "$here/make_example.py" "$scratch"

# The reports are Shift-JIS; a UTF-8 terminal gets them, and the program's
# console lines, converted.
unset DEVAZU_REPORT_CHARSET
if [ "$(locale charmap 2>/dev/null)" = "UTF-8" ]; then
  export DEVAZU_CONSOLE_CHARSET=utf-8
  show() { iconv -f CP932 -t UTF-8 "$1" | tr -d '\r'; }
else
  export DEVAZU_CONSOLE_CHARSET=cp932
  show() { tr -d '\r' < "$1"; }
fi

cd "$scratch/drive_d/PHOTOS"
for option in "" "/NF"; do
  echo "== devazu${option:+ $option}   (in drive_d/PHOTOS)"
  "$bin" $option
  echo "-- DEVAZU.txt"
  show DEVAZU.txt
  echo
done
