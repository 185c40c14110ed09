#!/usr/bin/env bash
# Builds the SQL extensions (docs/sql.md) into build-sql/ (or $TOVALIX_BUILD_DIR), Release:
#   the PostgreSQL extension, installed into the server's folders (pg_config --pkglibdir and
#     --sharedir; through sudo when not run as root), after which CREATE EXTENSION tovalix;
#     loads it in every database;
#   the SQLite extension, left at build-sql/tovalix.so (load_extension('build-sql/tovalix')).
# Needs the packages of `scripts/setup.sh sql`. Further arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TOVALIX_BUILD_DIR:-build-sql}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVALIX_BUILD_SQL=ON \
  -DTOVALIX_BUILD_GUI=OFF -DTOVALIX_BUILD_TESTS=OFF -DTOVALIX_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$dir" --target tovalix_postgres tovalix_sqlite
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" cmake --install "$dir" --component tovalix-postgresql
echo "PostgreSQL: CREATE EXTENSION tovalix;   (a running server's new sessions load the new library)"
echo "SQLite:     SELECT load_extension('$(cd "$dir" && pwd)/tovalix');   or   .load $dir/tovalix"
