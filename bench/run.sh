#!/usr/bin/env bash
# Runs every benchmark scenario against the program of the given build
# folder and prints one table.
set -euo pipefail
build=${1:-build-bench}
bin="$build/devazu"
first=1
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  if [ $first -eq 1 ]; then "$b" "$bin"; first=0; else DEVAZU_BENCH_NO_HEADER=1 "$b" "$bin"; fi
done
# The HTML export's page, measured in headless Chromium.
/usr/bin/python3 "$(dirname "$0")/browser_bench.py" "$bin"
