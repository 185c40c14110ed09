#!/usr/bin/env bash
# Installs what Tovalix needs from Debian's packages (and the npm registry for the browser tests).
# Idempotent: does nothing when everything is there.
#
#   setup.sh run        what building and starting the window needs
#   setup.sh test       everything the test command needs (the default)
#   setup.sh platforms  the aarch64 cross compiler, qemu and emscripten
#   setup.sh web        emscripten, the three browser engines and node for the web edition and its tests
#   setup.sh windows    the MinGW-w64 cross compiler, wine and what the window tests under it need
#   setup.sh analysts   Python (pybind11, numpy, pandas, Dask) and R (cpp11, testthat) for the packages
#   setup.sh bench      R with data.table, for bench/batch_vs_r.sh, and GNU time
#   setup.sh sql        PostgreSQL 15 with its server headers, and SQLite's, for the SQL extensions
# Several profiles may be given at once.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each profile adds. Keep one package per purpose and say why when it is not obvious.
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-ipafont-gothic
)
test_packages=(
  "${run_packages[@]}"
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool xclip x11-utils imagemagick
  time locales
  # The installed tree's validators, and the icon renderer of scripts/render_icons.sh.
  desktop-file-utils appstream librsvg2-bin
  # The Debian package of scripts/release.sh (CPack calls dpkg-shlibdeps; dpkg-buildflags gives the
  # hardening flags), the package's checker, and groff for checking the manual pages.
  dpkg-dev lintian groff-base
)
platform_packages=(
  build-essential cmake ninja-build googletest
  g++-aarch64-linux-gnu qemu-user
  libc6:arm64  # the ARM C library's code page converters (gconv), which the cross runtime lacks
  emscripten
)
windows_packages=(
  build-essential cmake ninja-build googletest
  g++-mingw-w64-x86-64-posix  # the POSIX thread model, for std::thread
  wine64
  binutils-mingw-w64-x86-64   # objdump -p, for the test of the programs' DLL imports
  python3                     # the window tables and the icon are generated from the designs at build time
  # The window tests: an X server, typing, the clipboard, and the face the design's one maps to.
  xvfb xauth xdotool xclip fonts-ipafont-gothic
)
# The Python and R packages and their tests; Debian's only, as no package index is reachable.
analyst_packages=(
  build-essential cmake
  python3-dev python3-venv pybind11-dev python3-pybind11 python3-numpy python3-pandas
  python3-pytest python3-dask python3-distributed
  r-base-dev r-cran-cpp11 r-cran-testthat r-cran-data.table
)
bench_packages=(
  r-base-core r-cran-data.table  # the program tovalix-batch is timed against
  time
)
# The SQL extensions (sql/, scripts/build-sql.sh): the server they load into and its headers, the
# SQLite extension header, and the sqlite3 shell their tests use.
sql_packages=(
  build-essential cmake ninja-build
  postgresql-15 postgresql-server-dev-15 libsqlite3-dev sqlite3
)
web_packages=(
  build-essential cmake ninja-build
  emscripten chromium
  # The browser tests' other engines: Firefox ESR, and WebKit (Safari's engine) through its
  # WebDriver and MiniBrowser, which needs an X display of its own.
  firefox-esr webkit2gtk-driver xvfb xauth
)

profiles=("$@")
[ ${#profiles[@]} -eq 0 ] && profiles=(test)

packages=()
want_node=0
for profile in "${profiles[@]}"; do
  case "$profile" in
    run) packages+=("${run_packages[@]}") ;;
    test) packages+=("${test_packages[@]}" "${platform_packages[@]}" "${web_packages[@]}" "${windows_packages[@]}" "${analyst_packages[@]}" "${sql_packages[@]}"); want_node=1 ;;
    analysts) packages+=("${analyst_packages[@]}") ;;
    platforms) packages+=("${platform_packages[@]}") ;;
    web) packages+=("${web_packages[@]}"); want_node=1 ;;
    windows) packages+=("${windows_packages[@]}") ;;
    bench) packages+=("${bench_packages[@]}") ;;
    sql) packages+=("${sql_packages[@]}") ;;
    *) echo "setup.sh: unknown profile '$profile' (run, test, platforms, web, windows, analysts, bench, sql)" >&2; exit 2 ;;
  esac
done
# Node.js and npm from Debian only when the machine has none (a newer one may be installed).
if [ "$want_node" -eq 1 ]; then
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Remove duplicates while keeping the order.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')

if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  if printf '%s\n' "${missing[@]}" | grep -q ':arm64$' && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo[@]}" dpkg --add-architecture arm64
  fi
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi

# The browser tests' packages, pinned by package-lock.json; no browser is downloaded.
if [ "$want_node" -eq 1 ] && [ -f package-lock.json ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
  fi
fi
