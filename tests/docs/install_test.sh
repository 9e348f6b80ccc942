#!/usr/bin/env bash
# A build as from a fresh clone on a machine without GoogleTest: `make` and
# `make install` work with only g++, cmake and make, the installed program is
# stripped and runs on the example drive, its manual pages are found by man,
# `make uninstall` leaves the prefix empty, and `make test` says what to
# install. Every build folder lies in a scratch folder, never in the source.
# Usage: install_test.sh SOURCE-FOLDER
set -euo pipefail
# Run from a make (make test): the nested makes start afresh.
unset MAKEFLAGS MFLAGS MAKELEVEL

source=$(cd "$1" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/devazu-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
fail() { echo "install_test: $*" >&2; exit 1; }

# What a fresh clone without GoogleTest does.
front() {
  make -C "$source" --no-print-directory BUILD="$scratch/build" RELEASE_BUILD="$scratch/release" \
    CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON JOBS="${JOBS:-4}" "$@"
}

front >"$scratch/make.log" 2>&1 || { cat "$scratch/make.log"; fail "make failed"; }
[ -x "$scratch/build/devazu" ] || fail "make built no build/devazu"
[ ! -e "$scratch/build/devazu_tests" ] || fail "make built the tests without GoogleTest"

front install PREFIX="$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "make install failed"; }
installed=$prefix/bin/devazu
for f in "$installed" "$prefix/share/man/man1/devazu.1" "$prefix/share/man/man5/devazu.5"; do
  [ -f "$f" ] || fail "make install did not install $f"
done
if readelf -S "$installed" | grep -q '\.symtab\|\.debug_'; then fail "the installed program is not stripped"; fi
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$scratch/release/CMakeCache.txt" || fail "the install is not a Release build"

# The installed program on the example drive.
python3 "$source/examples/make_example.py" "$scratch/example"
photos=$scratch/example/drive_d/PHOTOS
(cd "$photos" && env -u TMP -u TEMP DEVAZU_DRIVE_D="$scratch/example/drive_d" "$installed" >/dev/null)
[ "$(tail -1 "$photos/DEVAZU.txt")" = $'File number:     7\r' ] || fail "the installed program wrote no listing of PHOTOS"
[ "$("$installed" --version)" = "DEVAZU 1.21" ] || fail "the installed program has no --version"
if command -v man >/dev/null; then
  MANWIDTH=80 man -M "$prefix/share/man" 5 devazu | grep -q KORUTREE.DAT || fail "man 5 devazu does not find the page"
  MANWIDTH=80 man -M "$prefix/share/man" devazu | grep -q DIAGNOSTICS || fail "man devazu does not find the page"
fi

# Uninstalling leaves the prefix empty, and the prefix itself (created by
# the install) is gone too.
front uninstall PREFIX="$prefix" >"$scratch/uninstall.log" 2>&1 || { cat "$scratch/uninstall.log"; fail "make uninstall failed"; }
if [ -e "$prefix" ]; then
  find "$prefix" >&2
  fail "make uninstall left this behind"
fi

# A prefix that was there before keeps what else it holds.
mkdir -p "$prefix/bin"
echo other >"$prefix/bin/other"
front install PREFIX="$prefix" >/dev/null 2>&1 || fail "make install into a used prefix failed"
front uninstall PREFIX="$prefix" >/dev/null 2>&1 || fail "make uninstall from a used prefix failed"
[ "$(cd "$prefix" && find . | sort | tr '\n' ' ')" = ". ./bin ./bin/other " ] || fail "make uninstall took more than it installed"
rm -rf "$prefix"

# Installs under two prefixes, each uninstalled by its own: whichever came
# last, the other stays whole until its turn.
second=$scratch/second
for order in "$prefix $second" "$second $prefix"; do
  for p in $order; do front install PREFIX="$p" >/dev/null 2>&1 || fail "make install PREFIX=$p failed"; done
  front uninstall PREFIX="$prefix" >"$scratch/uninstall.log" 2>&1 || { cat "$scratch/uninstall.log"; fail "make uninstall PREFIX=$prefix failed"; }
  [ ! -e "$prefix" ] || fail "make uninstall PREFIX=$prefix left $(find "$prefix")"
  [ -x "$second/bin/devazu" ] && [ -f "$second/share/man/man5/devazu.5" ] || fail "uninstalling $prefix took from $second"
  front uninstall PREFIX="$second" >/dev/null 2>&1 || fail "make uninstall PREFIX=$second failed"
  [ ! -e "$second" ] || fail "make uninstall PREFIX=$second left $(find "$second")"
done
if front uninstall PREFIX="$second" >"$scratch/uninstall.log" 2>&1; then fail "a second uninstall found something to remove"; fi
grep -q "Nothing to uninstall under $second" "$scratch/uninstall.log" || { cat "$scratch/uninstall.log"; fail "the second uninstall did not say why"; }

# A missing package stops the configuration, naming the Debian package; the
# README's first line names every one the build needs.
if cmake -S "$source" -B "$scratch/nojson" -DCMAKE_DISABLE_FIND_PACKAGE_RapidJSON=ON >"$scratch/nojson.log" 2>&1; then
  fail "the build went on without RapidJSON"
fi
grep -q 'apt-get install rapidjson-dev' "$scratch/nojson.log" || { cat "$scratch/nojson.log"; fail "CMake did not name rapidjson-dev"; }
packages=$(sed -n '/./{p;q}' <(tail -n +2 "$source/README.md"))
for pkg in g++ cmake make $(grep -o 'apt-get install [a-z0-9.+-]*-dev' "$source/CMakeLists.txt" | sed 's/.* //' | grep -v libgtest-dev); do
  case " $(echo "$packages" | tr -c 'a-z0-9.+-' ' ') " in
    *" $pkg "*) ;;
    *) fail "the README's package line does not name $pkg: $packages" ;;
  esac
done

# Without GoogleTest, make test stops and says what to install.
if front test >"$scratch/test.log" 2>&1; then fail "make test passed without GoogleTest"; fi
grep -q 'apt-get install libgtest-dev' "$scratch/test.log" || { cat "$scratch/test.log"; fail "make test did not say what to install"; }

echo "install_test: make, make install, the installed program, make uninstall and make test without GoogleTest as expected"
