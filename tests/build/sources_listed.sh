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
    fuzz/*|bench/*.cpp) name=$(basename "$name") ;;  # fuzz targets and benchmarks by name
  esac
  if ! grep -qE "(^|[ /(])${name}(\.cpp)?([ )]|\$)" CMakeLists.txt; then
    echo "not in CMakeLists.txt: $file"; status=1
  fi
done < <(find src tests testkit fuzz bench -name '*.cpp' | sort)
exit $status
