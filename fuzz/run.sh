#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds; fails on any crash, leak, hang or undefined behaviour.
set -euo pipefail
seconds=${1:-30}
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDEVAZU_FUZZ=ON -DDEVAZU_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"
status=0
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "== $name for ${seconds}s"
  # Regression inputs found earlier run first, each once.
  if [ -d "fuzz/regressions/${name#fuzz_}" ]; then
    "$target" fuzz/regressions/"${name#fuzz_}"/* >/dev/null 2>&1 || { echo "!! $name: regression input fails"; status=1; }
  fi
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
      "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/$name-" "$work" > "build-fuzz/$name.log" 2>&1; then
    echo "!! $name found a failure:"; tail -n 40 "build-fuzz/$name.log"; status=1
  else
    tail -n 1 "build-fuzz/$name.log"
  fi
  rm -rf "$work"
done
exit $status
