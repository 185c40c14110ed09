#!/usr/bin/env bash
# Builds the Python package as its users install it and runs its tests:
#   run_python_tests.sh REPOSITORY WORK_DIR TOVALIX_BATCH
# A copy of python/ beside links to the repository's engine/ and table/ stands for a checkout
# (the package finds the sources in the folder above it), so nothing is written into the source
# tree; CMake's build of the extension stays in WORK_DIR between runs.
set -euo pipefail
repo=$1 work=$2 batch=$3
python=/usr/bin/python3
venv=$work/venv
tree=$work/tree

if [ ! -x "$venv/bin/python" ]; then
  "$python" -m venv --system-site-packages "$venv"
fi
rm -rf "$tree"
mkdir -p "$tree"
cp -r "$repo/python" "$tree/python"
rm -rf "$tree/python/build" "$tree/python"/*.egg-info
ln -s "$repo/engine" "$tree/engine"
ln -s "$repo/table" "$tree/table"
ln -s "$repo/CMakeLists.txt" "$tree/CMakeLists.txt"

cd "$tree"
TOVALIX_PYTHON_BUILD_DIR=$work/extension-build \
  "$venv/bin/pip" install --quiet --no-build-isolation --no-index --force-reinstall --no-deps ./python
# The tests import the installed package, not the copy's folder.
cd "$work"
TOVALIX_BATCH=$batch TOVALIX_SOURCE_DIR=$repo \
  "$venv/bin/python" -m pytest -q -p no:cacheprovider "$tree/python/tests"
