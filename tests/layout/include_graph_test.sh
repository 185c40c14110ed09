#!/usr/bin/env bash
# The layers' include graph: engine/ includes nothing of the folders above it; table/ includes the
# engine alone; csv/ includes the engine's UTF-8 helpers alone; the Python and R packages and the
# page's calculator include neither csv/ nor batch/. A header is named by its file name (every
# folder is on the include path), so a file's includes are checked against the folders' headers.
#   include_graph_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
headers_of() { for dir in "$@"; do (cd "$dir" && ls -- *.h); done | sort -u; }
fail=0
# check WHAT FORBIDDEN_HEADERS... : every file of WHAT (files or folders) against the list.
check() {
  local what=$1 forbidden=$2
  local file name
  while IFS= read -r file; do
    while IFS= read -r name; do
      if grep -qxF -- "$name" <<<"$forbidden"; then
        echo "$file includes \"$name\", which its layer may not use" >&2
        fail=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | xargs -rn1 basename)
  done < <(find $what -name '*.h' -o -name '*.cpp')
}
above_engine=$(headers_of csv table batch)
check engine "$above_engine"
check table "$(headers_of csv batch)"
# csv/: its own headers and the engine's Utf8.h only.
check csv "$(headers_of engine table batch | grep -vxF Utf8.h)"
check "python/src r/src web/WebEntry.cpp" "$(headers_of csv batch)"
[ "$fail" = 0 ] && echo "include graph: engine <- table, engine(Utf8.h) <- csv; packages and the page's calculator without csv/ and batch/"
exit "$fail"
