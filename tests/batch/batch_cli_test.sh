#!/usr/bin/env bash
# Runs the built tovalix-batch: options, exit codes, messages, and the sample table end to end.
# Usage: batch_cli_test.sh TOVALIX_BATCH SAMPLE_CSV [LOCALE_DIR]
# LOCALE_DIR keeps the test locale built for the separator check between runs.
set -uo pipefail

exe=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
locales=${3:-$work/locales}
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run EXPECTED_EXIT ARGS...: runs the program with stdin from $work/stdin (empty unless written),
# leaving its output in $work/out and $work/err.
run() {
    local expected=$1
    shift
    [ -f "$work/stdin" ] || : > "$work/stdin"
    "$exe" "$@" < "$work/stdin" > "$work/out" 2> "$work/err"
    local code=$?
    [ "$code" -eq "$expected" ] || fail "tovalix-batch $* exited $code, expected $expected: $(cat "$work/err")"
}

expect_line() {  # expect_line FILE N TEXT
    local actual
    actual=$(sed -n "$2p" "$1")
    [ "$actual" = "$3" ] || fail "line $2 of $(basename "$1"): got '$actual', expected '$3'"
}

expect_in() {  # expect_in FILE TEXT
    grep -qF -- "$2" "$1" || fail "$(basename "$1") lacks '$2': $(cat "$1")"
}

male='80.2,2期,1.75,63.8,64.7,2期,67.2,68.1,2期,94.6,'
female='68.2,2期,1.75,47.3,48.0,3期,49.7,50.4,3期,87.4,'
header='eGFR1,Byouki1,BSA,eGFR2,eGFRNet2,Byouki2,eGFR3,eGFRNet3,Byouki3,eGFR4,error'

# --help and --version
run 0 --help
expect_in "$work/out" "使い方: tovalix-batch"
run 0 --version
expect_line "$work/out" 1 "tovalix-batch 1.0"

# The worked example, from a file and from standard input
printf 'age,sex,height,weight,cr,cysc\r\n60,男性,170,65,0.9,0.8\r\n60,F,170,65,0.9,0.8\r\n' > "$work/example.csv"
run 0 "$work/example.csv"
expect_line "$work/out" 1 "age,sex,height,weight,cr,cysc,$header"
expect_line "$work/out" 2 "60,男性,170,65,0.9,0.8,$male"
expect_line "$work/out" 3 "60,F,170,65,0.9,0.8,$female"
[ "$(wc -l < "$work/out")" -eq 3 ] || fail "example: $(wc -l < "$work/out") lines, expected 3"
grep -q $'\r' "$work/out" && fail "example: output has CR line ends"
cp "$work/out" "$work/from_file"
cp "$work/example.csv" "$work/stdin"
run 0 -
cmp -s "$work/out" "$work/from_file" || fail "'-' reads standard input differently from the file"
run 0
cmp -s "$work/out" "$work/from_file" || fail "no file argument reads standard input differently"
rm "$work/stdin"

# The shipped sample: the worked example, missing values, a fault row, a row error
run 0 "$sample"
expect_line "$work/out" 2 "1,60,男性,170,65,0.9,0.8,worked example (male),$male"
expect_line "$work/out" 3 "2,60,女性,170,65,0.9,0.8,worked example (female),$female"
expect_in "$work/out" ',,,,,,,,,,0 による浮動小数点数除算.'
expect_in "$work/out" ',,,,,,,,,,9行目: 性別「x」を読めません'
[ "$(wc -l < "$work/out")" -eq "$(wc -l < "$sample")" ] || fail "sample: row count differs"
[ -s "$work/err" ] && fail "sample: unexpected messages: $(cat "$work/err")"

# The decimal separator, in both spellings of the option; the locale (C.UTF-8) gives "."
printf 'age,sex,cr\n60,1,"0,9"\n60,1,0.9\n' > "$work/comma.csv"
for option in "--decimal-separator ," "--decimal-separator=,"; do
    # shellcheck disable=SC2086  # the option is two words on purpose in the first spelling
    run 0 $option "$work/comma.csv"
    expect_line "$work/out" 2 '60,1,"0,9",,,,"63,8",,2期,"67,2",,2期,,'
    expect_line "$work/out" 3 '60,1,0.9,,,,,,,,,,,'
done
run 0 "$work/comma.csv"
expect_line "$work/out" 2 '60,1,"0,9",,,,,,,,,,,'
expect_line "$work/out" 3 '60,1,0.9,,,,63.8,,2期,67.2,,2期,,'
run 0 --decimal-separator ・ "$work/comma.csv"  # any one character, multi-byte included
# A locale whose separator is "," gives "," unless the option says otherwise.
if [ -d "$locales/de_DE.UTF-8" ] ||
   { command -v localedef > /dev/null && mkdir -p "$locales" &&
     localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" 2> /dev/null; }; then
    LOCPATH="$locales" LC_ALL=de_DE.UTF-8 "$exe" "$work/comma.csv" > "$work/out"
    expect_line "$work/out" 2 '60,1,"0,9",,,,"63,8",,2期,"67,2",,2期,,'
    LOCPATH="$locales" LC_ALL=de_DE.UTF-8 "$exe" --decimal-separator . "$work/comma.csv" > "$work/out"
    expect_line "$work/out" 3 '60,1,0.9,,,,63.8,,2期,67.2,,2期,,'
else
    echo "note: no de_DE locale could be built; the locale's separator is not checked"
fi

# Usage errors: exit 2, a Japanese message and the hint to --help
for args in "--frobnicate" "--decimal-separator" "--decimal-separator ab" "--decimal-separator=" \
            "--decimal-separatorX" "a.csv b.csv" "- a.csv"; do
    # shellcheck disable=SC2086
    run 2 $args
    expect_in "$work/err" "tovalix-batch --help"
    [ -s "$work/out" ] && fail "usage error '$args' wrote to standard output"
done
run 2 --frobnicate
expect_in "$work/err" "不明なオプション「--frobnicate」です"
run 2 --decimal-separator ab
expect_in "$work/err" "「ab」は1文字ではありません"

# Unreadable or malformed input: exit 1, a message naming the file (and the line)
run 1 "$work/no-such.csv"
expect_in "$work/err" "$work/no-such.csv: 開けません（ファイルがありません）"
run 1 "$work"
expect_in "$work/err" "開けません（ディレクトリです）"
printf 'age,sex,cr\n60,1,0.9\n60,1,"0.9\n' > "$work/unterminated.csv"
run 1 "$work/unterminated.csv"
expect_line "$work/out" 2 '60,1,0.9,,,,63.8,,2期,67.2,,2期,,'
[ "$(wc -l < "$work/out")" -eq 2 ] || fail "unterminated: rows after the header: $(cat "$work/out")"
expect_in "$work/err" "$work/unterminated.csv: 3行目: 引用符で始まるセルが閉じられないまま"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all tovalix-batch command-line checks passed"
