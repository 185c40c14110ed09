#!/usr/bin/env bash
# Builds the R package tovalix (r/) as a source tarball, build-r/tovalix_<version>.tar.gz, with
# the engine's and the table library's sources copied inside, so that `R CMD INSTALL` on the
# tarball needs nothing but R, cpp11 and a C++20 compiler.
#   scripts/build-r.sh [OUT_DIR]   (default build-r; the tarball's path is printed last)
# The version is the project's (CMakeLists.txt). Debian packages: r-base-dev r-cran-cpp11
# (scripts/setup.sh analysts).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-r}
mkdir -p "$out"
out=$(cd "$out" && pwd)

command -v R >/dev/null || { echo "build-r.sh: R is not installed (scripts/setup.sh analysts)" >&2; exit 1; }
version=$(sed -n 's/^project(Tovalix VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "build-r.sh: no version in CMakeLists.txt" >&2; exit 1; }

# The sources a CMake list names (set(NAME ...) up to its closing bracket), one a line.
cmake_list() {
    sed -n "/^set($2\$/,/^)/p" "$1" | tr -s ' \t' '\n' | grep -E '\.(cpp|h)$'
}

stage=$out/stage/tovalix
rm -rf "$out/stage"
mkdir -p "$stage"
cp -R r/. "$stage/"
rm "$stage/DESCRIPTION.in"
sed "s/@VERSION@/$version/" r/DESCRIPTION.in > "$stage/DESCRIPTION"

# The engine as engine/CMakeLists.txt builds it, and the table library as table/CMakeLists.txt
# builds tovalix_table; no CSV.
objects=()
for file in $(cmake_list engine/CMakeLists.txt tovalix_engine_sources); do
    mkdir -p "$(dirname "$stage/src/engine/$file")"
    cp "engine/$file" "$stage/src/engine/$file"
    [[ $file == *.cpp ]] && objects+=("engine/${file%.cpp}.o")
done
# Table.cpp is the library's table entry point, added to the list where the platform has it.
for file in $(cmake_list table/CMakeLists.txt tovalix_table_sources) Table.cpp Table.h; do
    mkdir -p "$stage/src/table"
    cp "table/$file" "$stage/src/table/$file"
    [[ $file == *.cpp ]] && objects+=("table/${file%.cpp}.o")
done
sed -i "s|@OBJECTS@|${objects[*]}|" "$stage/src/Makevars.in"

# The examples the tests read.
cp tests/data/examples.csv "$stage/tests/testthat/examples.csv"

rm -f "$out/tovalix_$version.tar.gz"
(cd "$out/stage" && R CMD build --no-build-vignettes --no-manual tovalix >&2 && mv "tovalix_$version.tar.gz" "$out/")
rm -rf "$out/stage"
echo "$out/tovalix_$version.tar.gz"
