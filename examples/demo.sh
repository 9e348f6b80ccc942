#!/usr/bin/env bash
# Runs every mode of the program on the bundled example, in a scratch copy
# made by the generator (never inside the repository), and shows each
# command, what it prints and the reports it writes.
# Usage: bash examples/demo.sh path/to/devazu
set -euo pipefail

bin=${1:-build/devazu}
[ -x "$bin" ] || { echo "demo: no program at $bin (run make first)" >&2; exit 1; }
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null || { echo "demo: python3 is needed to write the example" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/devazu-demo-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
python3 "$here/make_example.py" "$scratch"
mkdir "$scratch/tmp"

# Drive D: is the example drive; drive T: a scratch folder for the tree list
# of the drive report. No other drive is mapped.
while IFS='=' read -r name _; do
  case $name in DEVAZU_DRIVE_*) unset "$name" ;; esac
done < <(env)
unset TEMP DEVAZU_REPORT_CHARSET
export DEVAZU_DRIVE_D="$scratch/drive_d" DEVAZU_DRIVE_T="$scratch/tmp" TMP='T:\'

# The program speaks and writes Shift-JIS. On a UTF-8 terminal its console
# lines and the reports are shown converted; elsewhere as they are.
if [ "$(locale charmap 2>/dev/null)" = "UTF-8" ]; then
  export DEVAZU_CONSOLE_CHARSET=utf-8
  say() { printf '%s\n' "$*"; }
  show() { iconv -c -f CP932 -t UTF-8 "$1" | tr -d '\r'; }
else
  export DEVAZU_CONSOLE_CHARSET=cp932
  say() { printf '%s\n' "$*" | iconv -f UTF-8 -t CP932 2>/dev/null || printf '%s\n' "$*"; }
  show() { tr -d '\r' < "$1"; }
fi

# run FOLDER ARGS...: runs the program in FOLDER (relative to the scratch
# copy, shown as demo/) and shows the command, its output and its exit status.
run() {
  local folder=$1 shown=demo
  shift
  [ "$folder" = . ] || shown=demo/$folder
  echo
  say "== $shown\$ devazu${*:+ $*}"
  local status=0
  (cd "$scratch/$folder" && "$bin" "$@") || status=$?
  echo "   [exit status $status]"
}

# report FILE: shows a report the program wrote (relative to the scratch copy).
report() {
  say "-- $1"
  show "$scratch/$1"
}

say "Example drive D: = $DEVAZU_DRIVE_D"
say "Temporary folder TMP=$TMP, drive T: = $DEVAZU_DRIVE_T"

# The folder listing, with and without the attribute column.
run drive_d/PHOTOS
report drive_d/PHOTOS/DEVAZU.txt
run drive_d/PHOTOS /NF
report drive_d/PHOTOS/DEVAZU.txt
run drive_d/TOOLS

# The whole-drive report over every folder of KORUTREE.DAT; TOOLS has no
# KORU.DIF and is passed by. The tree list in T: is gone again afterwards.
run . /T=D
report drive_d/DEVAZU_T.txt
run . /NT=D
say "-- drive_d/DEVAZU_T.txt (first section)"
show "$scratch/drive_d/DEVAZU_T.txt" | sed -n '1,/^$/p'
say "-- tree list left in T: $(ls -A "$scratch/tmp" | wc -l) file(s)"
run . /T=E

# The description merge in 文書: MEMO.IFF is newer than KORU.DIF, REPORT.IFF
# older. /IFF2 takes only the newer; run again, it finds none newer than the
# KORU.DIF it has just written; /IFF takes them all.
run drive_d/文書
report drive_d/文書/DEVAZU.txt
run drive_d/文書 /IFF2
run drive_d/文書 /IFF2
run drive_d/文書 /IFF
run drive_d/文書
report drive_d/文書/DEVAZU.txt

# The catalogue check, by option and by bare name; the missing files go to
# BACKUP.eck next to the list.
run drive_d /CHK=BACKUP.CPL
report drive_d/BACKUP.eck
run drive_d backup
run drive_d /CHK=BACKUP.TXT

# The usage screen and the version.
run . /?
run . --version
