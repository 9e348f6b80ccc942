#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds; fails on any crash, leak, hang or undefined behaviour.
#
# Target fuzz_<name> (from fuzz/fuzz_<name>.cpp) starts from the seeds in
# fuzz/corpus/<name>/ (written by fuzz/make_seeds.py); the inputs in
# fuzz/regressions/<name>/ run first, each once, and must pass. A failing
# input is kept as build-fuzz/fuzz_<name>-crash-... (or leak-, timeout-).
set -euo pipefail
seconds=${1:-30}
cd "$(dirname "$0")/.."
root=$PWD
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDEVAZU_FUZZ=ON -DDEVAZU_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
# The targets change their working folder to a scratch folder, so every path
# handed to them is absolute; their scratch folders go under one folder of
# this run, removed at the end even when a target dies.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
ran=0
for source in fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  [ "$name" = fuzz_support ] && continue
  target="$root/build-fuzz/fuzz/$name"
  if [ ! -x "$target" ]; then
    echo "!! $name was not built"; status=1; continue
  fi
  ran=$((ran + 1))
  short=${name#fuzz_}
  work="$scratch/$short"
  mkdir -p "$work/corpus" "$work/tmp"
  [ -d "fuzz/corpus/$short" ] && cp -r "fuzz/corpus/$short"/. "$work/corpus"/
  log="$root/build-fuzz/$name.log"
  echo "== $name for ${seconds}s"
  regressions=()
  if [ -d "fuzz/regressions/$short" ]; then
    for input in "$root/fuzz/regressions/$short"/*; do
      [ -f "$input" ] && regressions+=("$input")
    done
  fi
  if [ ${#regressions[@]} -gt 0 ]; then
    if ! TMPDIR="$work/tmp" "$target" "${regressions[@]}" > "$log" 2>&1; then
      echo "!! $name: a regression input fails:"; tail -n 40 "$log"; status=1; continue
    fi
    echo "   ${#regressions[@]} regression input(s) pass"
  fi
  if ! TMPDIR="$work/tmp" "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$root/build-fuzz/$name-" "$work/corpus" > "$log" 2>&1; then
    echo "!! $name found a failure:"; tail -n 40 "$log"; status=1
  else
    tail -n 1 "$log"
  fi
done
if [ "$ran" -eq 0 ]; then
  echo "!! no fuzz target was run"; status=1
fi
exit $status
