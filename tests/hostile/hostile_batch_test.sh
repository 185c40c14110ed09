#!/usr/bin/env bash
# Feeds tovalix-batch one kind of hostile input and checks its outcome, its rows and its peak memory.
# Usage: hostile_batch_test.sh TOVALIX_BATCH CASE
set -euo pipefail
exe=$1 case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Peak RSS allowed for one run: a 10 MB record is held a few times over, plus the program.
rss_limit_kb=$((${HOSTILE_RSS_LIMIT_MB:-64} * 1024))
# The result cells of "60,1,0.9" (age, sex, Cr): sections 2 and 3 only, no error.
good=',,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,,'
header_results='eGFR1,Byouki1,BSA,eGFR2,eGFRNet2,Byouki2,eGFR3,eGFRNet3,Byouki3,eGFR4,GCategory2,GCategory3,GCategory4,eGFRNet4,eGFR5,eGFRNet5,GCategory5,ACategory,CGA,CGARisk,Referral,error,warning'

fail() {
    echo "FAIL ($case): $*" >&2
    exit 1
}

# run EXPECTED_EXIT: runs the program on $work/in, output in $work/out, messages in $work/err.
run() {
    local code=0
    /usr/bin/time -f %M -o "$work/rss" "$exe" "$work/in" >"$work/out" 2>"$work/err" || code=$?
    [ "$code" -eq "$1" ] || fail "exit code $code, expected $1; messages: $(head -c 500 "$work/err")"
    local rss
    rss=$(tail -n 1 "$work/rss")
    [ "$rss" -le "$rss_limit_kb" ] || fail "peak RSS $rss KB, over $rss_limit_kb KB"
    echo "$case: exit $code, peak RSS $rss KB"
}

line() { sed -n "$1p" "$work/out"; }
expect_line() {
    local actual
    actual=$(line "$1")
    [ "$actual" = "$2" ] || fail "output line $1 is '$(printf %q "$actual" | head -c 300)', expected '$2'"
}
expect_suffix() {
    case $(line "$1") in
    *"$2") ;;
    *) fail "output line $1 ends '$(line "$1" | tail -c 120)', expected it to end '$2'" ;;
    esac
}
expect_lines() {
    local count
    count=$(wc -l <"$work/out")
    [ "$count" -eq "$1" ] || fail "$count output lines, expected $1"
}
# Standard error holds the one line that maps the columns, and nothing else.
expect_no_messages() {
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '列: age←' "$work/err" ||
        fail "unexpected messages: $(head -c 500 "$work/err")"
}
# The error cell (the one before the warning, which is empty here) of output line N.
error_cell() { line "$1" | awk -F, '{ print $(NF - 1) }'; }

digits() { head -c "$1" /dev/zero | tr '\0' "$2"; }

case $case in
invalid_utf8)
    # Bytes that are neither UTF-8 nor code page 932 at the start: nothing is written, and the
    # message names the line.
    printf 'age,sex,cr\n\xff\xfe60,1,0.9\n60,1,\xed\xa0\x80\n60,1,0.9\n' >"$work/in"
    run 1
    [ ! -s "$work/out" ] || fail "output for an input of no known encoding: $(head -c 200 "$work/out")"
    grep -q '2行目: UTF-8 としても cp932 (Shift_JIS) としても読めないバイト 0xFF' "$work/err" ||
        fail "the message does not name line 2 and the byte: $(cat "$work/err")"
    # Past the bytes that decided the encoding (UTF-8), a surrogate's bytes stop the run there:
    # every row before that line is written.
    { echo 'age,sex,cr'; for ((i = 0; i < 40000; i++)); do echo '60,1,0.9'; done
      printf '60,1,\xed\xa0\x80\n60,1,0.9\n'; } >"$work/in"
    run 1
    expect_lines 40001
    expect_line 40001 "60,1,0.9,$good"
    grep -q '40002行目: utf-8 として読めないバイト 0xED があります' "$work/err" ||
        fail "the message does not name line 40002: $(cat "$work/err")"
    # The program's own words stay UTF-8.
    iconv -f UTF-8 -t UTF-8 "$work/err" >/dev/null 2>&1 || fail "the message is not UTF-8"
    ;;
nul_bytes)
    # A NUL inside a cell spoils it; at the end of a cell it is trimmed like any control character.
    printf 'age,sex,cr\n6\x000,1,0.9\n60,1,0.9\x00\n\x00,\x00,\x00\n60,1,0.9\n' >"$work/in"
    run 0
    expect_no_messages
    expect_lines 5
    # Shell strings cannot hold NUL bytes: compare the whole output with a file.
    printf 'age,sex,cr,%s\n6\x000,1,0.9,,,,,,,,,,,,,,,,,,,,,,,年齢「6\x000」は数値として読めません\n60,1,0.9\x00,%s\n\x00,\x00,\x00,,,,,,,,,,,,,,,,,,,,,,,\n60,1,0.9,%s\n' \
        "$header_results" "$good" "$good" >"$work/expected"
    cmp -s "$work/out" "$work/expected" || fail "output differs: $(od -c "$work/out" | head -20)"
    ;;
big_field)
    # Ten million digits in one cell: too large a creatinine, too large an age, so neither is
    # read; the rows around them are read as usual and memory stays near the size of one record.
    { echo 'age,sex,cr'; printf '60,1,'; digits 10000000 9; echo; echo '60,1,0.9'
      digits 10000000 1; echo ',1,0.9'; } >"$work/in"
    run 0
    expect_no_messages
    expect_lines 4
    # The warning quotes the unreadable cells, cut short.
    expect_suffix 2 "99999,,,,,,,,,,,,,,,,,,,,,,,Cr「99999999999999999999999999999999…」は数値として読めません"
    expect_line 3 "60,1,0.9,$good"
    expect_suffix 4 "11111,1,0.9,,,,,,,,,,,,,,,,,,,,,,,年齢「11111111111111111111111111111111…」は数値として読めません"
    ;;
long_rows)
    # Rows of 900,000 bytes each, many of them: the rows held at once are bounded by their bytes,
    # so memory stays near that of a few of them however many threads there are.
    { echo 'age,sex,cr,note'; for ((i = 0; i < 150; i++)); do printf '60,1,0.9,'; digits 900000 x; echo; done; } >"$work/in"
    run 0
    expect_no_messages
    expect_lines 151
    expect_suffix 2 "xxxx,$good"
    expect_suffix 151 "xxxx,$good"
    ;;
big_fraction)
    # Ten million decimals: read (Cr 1.777…), since only the value's size limits a measurement.
    { echo 'age,sex,cr'; printf '60,1,1.'; digits 10000000 7; echo; echo '60,1,0.9'; } >"$work/in"
    run 0
    expect_no_messages
    expect_lines 3
    expect_suffix 2 "77777,,,,29.1,,4期,31.9,,3期,,G4,G3b,,,,,,,,,,,"
    expect_line 3 "60,1,0.9,$good"
    ;;
big_sex_cell)
    # A row error quotes the cell it could not read; ten million bytes of it help nobody.
    { echo 'age,sex,cr'; printf '60,'; digits 10000000 9; echo ',0.9'; echo '60,1,0.9'; } >"$work/in"
    run 0
    expect_lines 3
    expect_line 3 "60,1,0.9,$good"
    case $(line 2 | awk -F, '{ print $(NF - 1) }' | head -c 20) in 2行目:*) ;; *) fail "no row error for the sex cell" ;; esac
    error=$(line 2 | awk -F, '{ print $(NF - 1) }' | wc -c)
    [ "$error" -le 1000 ] || fail "the row error is $error bytes long: it quotes the whole cell"
    ;;
wide_header)
    # A 100,000-column header: the three known columns are found at its end; a row of the right
    # width is calculated, a short one is read with its missing cells empty and says so, and
    # both come out.
    { seq -f 'c%.0f' 1 100000 | paste -sd, | tr -d '\n'; echo ',age,sex,cr'
      printf '%.0s,' $(seq 100000); echo '60,1,0.9'; echo '60,1,0.9'; } >"$work/in"
    run 0
    expect_no_messages
    expect_lines 3
    expect_suffix 1 ",c100000,age,sex,cr,$header_results"
    expect_suffix 2 ",,60,1,0.9,$good"
    [ "$(line 2 | tr -cd , | wc -c)" -eq $((100002 + 23)) ] || fail "the full-width row lost cells"
    case $(line 3) in "60,1,0.9,"*",見出し行より列が 100000 個少ない行です"*) ;; *) fail "short row: $(line 3 | tail -c 200)" ;; esac
    ;;
cr_only_line_ends)
    # Old Mac line ends: a lone CR ends a line like LF and CRLF, so every row is read, and row
    # errors count lines the same way. The output's lines end with CR as the input's did.
    printf 'age,sex,cr\r60,1,0.9\r61,2,1.1\r60,x,0.9\r60,1,0.9' >"$work/in"
    run 0
    [ "$(tr -cd '\n' <"$work/out" | wc -c)" -eq 0 ] || fail "LF in the output of a CR-only input"
    tr '\r' '\n' <"$work/out" >"$work/out.lf" && mv "$work/out.lf" "$work/out"
    expect_lines 5
    expect_line 1 "age,sex,cr,$header_results"
    expect_line 2 "60,1,0.9,$good"
    expect_line 3 "61,2,1.1,,,,37.4,,3期,39.7,,3期,,G3b,G3b,,,,,,,,,,,"
    case $(error_cell 4) in 4行目:*) ;; *) fail "the row error does not name line 4: $(line 4)" ;; esac
    expect_line 5 "60,1,0.9,$good"
    ;;
unterminated_quote)
    # An opening quote that never closes swallows the rest of the input: every row before it is
    # written, then the program stops with the line where the quote opened.
    printf 'age,sex,cr\n60,1,0.9\n61,"1,0.9\n62,1,0.9\n' >"$work/in"
    run 1
    expect_lines 2
    expect_line 2 "60,1,0.9,$good"
    grep -q '3行目' "$work/err" || fail "the message does not name line 3: $(cat "$work/err")"
    ;;
empty)
    : >"$work/in"
    run 0
    [ ! -s "$work/err" ] || fail "messages for an empty input: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "output for an empty input: $(head -c 200 "$work/out")"
    ;;
header_only)
    printf 'age,sex,cr\n' >"$work/in"
    run 0
    expect_no_messages
    expect_lines 1
    expect_line 1 "age,sex,cr,$header_results"
    ;;
*)
    fail "unknown case"
    ;;
esac
