#!/usr/bin/env bash
# The manuals cannot fall behind the program: the options `tovalix-batch --help` prints must be
# exactly those docs/batch.md and the manual page describe. Nothing here names an option: each
# list is read from its own source, so an option added to the program fails this test until both
# manuals describe it, and one removed fails it until both forget it.
#   --help           every line that starts with two spaces and "--" (the options block); the
#                    options are the "--name" words before the description
#   docs/batch.md    the first cell of each row of the table under "## Options"
#   tovalix-batch.1  the tag line after each .TP of the OPTIONS section
# Usage: batch_options_test.sh <command that runs tovalix-batch> <source dir>
set -euo pipefail
program=${1:?usage: batch_options_test.sh <tovalix-batch> <source dir>}
source_dir=${2:?usage: batch_options_test.sh <tovalix-batch> <source dir>}
manual=$source_dir/docs/batch.md
manpage=$source_dir/batch/tovalix-batch.1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

option_words() { grep -o -- '--[a-z][a-z0-9-]*' | sort -u; }

# --help: the option part of a line ends where two spaces start the description.
"$program" --help >"$work/help.txt"
grep -E '^  --' "$work/help.txt" | sed -E 's/^  //; s/  .*$//' | option_words >"$work/help"

# docs/batch.md: from "## Options" to the next "## ", rows beginning "| `--"; the first cell ends
# at the first " | ".
awk '/^## / { on = ($0 == "## Options"); next }
     on && /^\| `--/ { sub(/^\| /, ""); print substr($0, 1, index($0, " | ") - 1) }' "$manual" |
  option_words >"$work/manual"

# The manual page: in roff "-" is written "\-".
awk '/^\.SH / { on = ($0 ~ /^\.SH "?OPTIONS"?$/); next }
     on && tag { print; tag = 0; next }
     on && /^\.TP/ { tag = 1 }' "$manpage" | sed 's/\\-/-/g' | option_words >"$work/manpage"

failures=0
if [ "$(wc -l <"$work/help")" -lt 2 ]; then
  echo "FAIL: found $(wc -l <"$work/help") options in --help; has its layout changed? It printed:"
  cat "$work/help.txt"
  exit 1
fi
for doc in manual manpage; do
  file=$manual
  [ "$doc" = manpage ] && file=$manpage
  missing=$(comm -23 "$work/help" "$work/$doc" | tr '\n' ' ')
  extra=$(comm -13 "$work/help" "$work/$doc" | tr '\n' ' ')
  if [ -n "$missing" ]; then
    echo "FAIL: ${file#"$source_dir"/} does not describe what --help prints: $missing"
    failures=$((failures + 1))
  fi
  if [ -n "$extra" ]; then
    echo "FAIL: ${file#"$source_dir"/} describes what --help does not print: $extra"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "--help, docs/batch.md and the manual page list the same $(wc -l <"$work/help") options: $(tr '\n' ' ' <"$work/help")"
