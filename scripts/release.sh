#!/usr/bin/env bash
# Builds a release of the committed tree into dist/, each artefact named with the version of
# project() in CMakeLists.txt, then checks it (scripts/check-release.sh):
#   tovalix_<version>_amd64.deb             the Debian package (CPack, cmake/Packaging.cmake)
#   tovalix-<version>.tar.gz                the source (git archive of HEAD)
#   tovalix-<version>.html                  the web edition (scripts/build-web.sh)
#   Tovalix-<version>-windows-x64.zip       the Windows edition, page included (scripts/build-windows.sh)
#   tovalix-<version>-*.whl                 the Python package, when python/ exists
#   tovalix_<version>.tar.gz                the R package, when scripts/build-r.sh exists
#   SHA256SUMS
# Every build is made afresh in build-release/. The script refuses to run when CHANGELOG.md has no
# section for the version, or when the tree has uncommitted changes (the binaries would not be
# those of the source archive); TOVALIX_RELEASE_DIRTY=1 allows the latter for a trial run.
#
#   release.sh             everything (needs scripts/setup.sh test, which includes web and windows)
#   release.sh --deb-only  the Debian package, the source archive and the sums: what CI builds
set -euo pipefail
cd "$(dirname "$0")/.."

deb_only=0
case "${1:-}" in
  "") ;;
  --deb-only) deb_only=1 ;;
  *) echo "usage: release.sh [--deb-only]" >&2; exit 2 ;;
esac

version=$(sed -n 's/^project(Tovalix VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
if ! grep -q "^## $version " CHANGELOG.md 2>/dev/null; then
  echo "release.sh: CHANGELOG.md has no section \"## $version — <date>\"; write one first" >&2
  exit 1
fi
if [ -n "$(git status --porcelain)" ]; then
  if [ "${TOVALIX_RELEASE_DIRTY:-0}" != 1 ]; then
    echo "release.sh: the tree has uncommitted changes (git status); commit them first" >&2
    exit 1
  fi
  echo "release.sh: TOVALIX_RELEASE_DIRTY=1: building from an uncommitted tree, not for handing out" >&2
fi
for tool in cpack dpkg-shlibdeps dpkg-buildflags lintian git; do
  command -v "$tool" >/dev/null || { echo "release.sh: $tool is missing: run scripts/setup.sh test" >&2; exit 1; }
done

echo "release.sh: Tovalix $version, commit $(git rev-parse --short HEAD)"
builds=build-release
rm -rf dist "$builds"
mkdir -p dist "$builds"
export TOVALIX_JOBS=${TOVALIX_JOBS:-$(nproc)}

# The source, as committed.
git archive --format=tar.gz --prefix="tovalix-$version/" -o "dist/tovalix-$version.tar.gz" HEAD

# The Debian package: the window and the batch tool alone (preset run: no tests or benchmarks),
# installed under /usr, built with Debian's hardening flags (stack protector, fortified C library
# calls, read-only relocations) while the optimisation stays the preset's.
hardening() { dpkg-buildflags --get "$1" | sed -e 's/ -O2\b//' -e 's/^-g //' -e 's/ -g\b//' -e 's/-ffile-prefix-map=[^ ]*//'; }
cmake --preset run -B "$builds/deb" -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(hardening CPPFLAGS) $(hardening CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(hardening LDFLAGS)" >/dev/null
cmake --build "$builds/deb" -j"$TOVALIX_JOBS"
cpack --config "$builds/deb/CPackConfig.cmake" -B "$builds/deb/package" >/dev/null
cp "$builds/deb/package/tovalix_${version}_amd64.deb" dist/

if [ "$deb_only" -eq 0 ]; then
  # The page first: the Windows zip carries it.
  TOVALIX_WEB_BUILD_DIR=$builds/web ./scripts/build-web.sh
  cp "$builds/web/tovalix.html" "dist/tovalix-$version.html"
  TOVALIX_WINDOWS_BUILD_DIR=$builds/windows TOVALIX_WINDOWS_PAGE=$builds/web/tovalix.html \
    ./scripts/build-windows.sh
  cp "$builds/windows/Tovalix-$version-windows-x64.zip" dist/

  # The analysts' packages, where the tree has them.
  if [ -f python/pyproject.toml ] || [ -f python/setup.py ]; then
    # A wheel for Debian 12's Python, built with Debian's packages only (no package index).
    /usr/bin/python3 -m venv --system-site-packages "$builds/python-venv"
    "$builds/python-venv/bin/pip" wheel --no-deps --no-build-isolation --no-index -w dist ./python
  fi
  if [ -x scripts/build-r.sh ]; then
    rm -f "build-r/tovalix_$version.tar.gz"
    ./scripts/build-r.sh
    cp "build-r/tovalix_$version.tar.gz" dist/
  fi
fi

(cd dist && sha256sum -- * >SHA256SUMS)
./scripts/check-release.sh dist
ls -l dist
