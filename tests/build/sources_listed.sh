#!/usr/bin/env bash
# The build names its sources one by one: every source file of the program,
# its tests, the test kit, the fuzzers and the benchmarks must stand in
# CMakeLists.txt, or it would silently be left out of the build.
set -euo pipefail
cd "$1"
status=0
while IFS= read -r file; do
  name=${file%.cpp}
  case $file in
    fuzz/fuzz_support.cpp | bench/support/*) ;;
    fuzz/* | bench/*) name=$(basename "$name") ;;  # fuzz targets and benchmarks by name
  esac
  # A line of a source list names one file (or one target) and nothing else.
  if ! grep -qE "^ *(add_(library|executable)\([A-Za-z_]+ (STATIC )?)?(\\\$\{CMAKE_SOURCE_DIR\}/)?${name}(\.cpp)?\)? *\$" CMakeLists.txt; then
    echo "not in CMakeLists.txt: $file"; status=1
  fi
done < <(find src tests testkit fuzz bench -name '*.cpp' | sort)
exit $status
