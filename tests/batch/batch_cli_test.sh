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

# The worked example's added cells (tests/data/examples.csv).
source "$(dirname "$0")/../data/examples.sh"
male=$(example_batch_results worked-male) || exit 1
female=$(example_batch_results worked-female) || exit 1
header='eGFR1,Byouki1,BSA,eGFR2,eGFRNet2,Byouki2,eGFR3,eGFRNet3,Byouki3,eGFR4,GCategory2,GCategory3,GCategory4,eGFRNet4,eGFR5,eGFRNet5,GCategory5,ACategory,CGA,CGARisk,Referral,error,warning'
good=',,,63.8,,2期,67.2,,2期,,G2,G2,,,,,,,,,,,'  # age 60, male, Cr 0.9 only

# --help and --version
run 0 --help
expect_in "$work/out" "使い方: tovalix-batch"
run 0 --version
expect_line "$work/out" 1 "tovalix-batch 1.0"

# The worked example, from a file and from standard input
printf 'age,sex,height,weight,cr,cysc\n60,男性,170,65,0.9,0.8\n60,F,170,65,0.9,0.8\n' > "$work/example.csv"
run 0 "$work/example.csv"
expect_line "$work/out" 1 "age,sex,height,weight,cr,cysc,$header"
expect_line "$work/out" 2 "60,男性,170,65,0.9,0.8,$male"
expect_line "$work/out" 3 "60,F,170,65,0.9,0.8,$female"
[ "$(wc -l < "$work/out")" -eq 3 ] || fail "example: $(wc -l < "$work/out") lines, expected 3"
grep -q $'\r' "$work/out" && fail "example: LF input gave CR line ends"
expect_in "$work/err" "example.csv: utf-8、改行 LF。列: age←「age」(1列目)"
cp "$work/out" "$work/from_file"

# Every example of tests/data, urine ratios included, row for row.
examples=(worked-male worked-female worked-male-uacr45 published-female-70)
{ echo age,sex,height,weight,cr,cysc,uacr,upcr
  for name in "${examples[@]}"; do example_input_row "$name"; done; } > "$work/examples.csv"
run 0 "$work/examples.csv"
for i in "${!examples[@]}"; do
    expect_line "$work/out" $((i + 2)) "$(example_input_row "${examples[i]}"),$(example_batch_results "${examples[i]}")"
done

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
expect_in "$work/out" ',,,,,,,,,,,,,0 による浮動小数点数除算.,Cr「0」が 0.1 mg/dl 以下です'
expect_in "$work/out" ',,,,,,,,,,,,,9行目: 性別「x」を読めません'
[ "$(wc -l < "$work/out")" -eq "$(wc -l < "$sample")" ] || fail "sample: row count differs"
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "sample: more than the mapping line: $(cat "$work/err")"

# The decimal separator, in both spellings of the option; the locale (C.UTF-8) gives "."
printf 'age,sex,cr\n60,1,"0,9"\n60,1,0.9\n' > "$work/comma.csv"
for option in "--decimal-separator ," "--decimal-separator=,"; do
    # shellcheck disable=SC2086  # the option is two words on purpose in the first spelling
    run 0 $option "$work/comma.csv"
    expect_line "$work/out" 2 '60,1,"0,9",,,,"63,8",,2期,"67,2",,2期,,G2,G2,,,,,,,,,,,'
    expect_line "$work/out" 3 '60,1,0.9,,,,,,,,,,,,,,,,,,,,,,,"Cr「0.9」は数値として読めません（小数点は「,」です）"'
done
run 0 "$work/comma.csv"
expect_line "$work/out" 2 '60,1,"0,9",,,,,,,,,,,,,,,,,,,,,,,"Cr「0,9」は数値として読めません（小数点は「.」です）"'
expect_line "$work/out" 3 "60,1,0.9,$good"
run 0 --decimal-separator ・ "$work/comma.csv"  # any one character, multi-byte included
# A locale whose separator is "," gives "," unless the option says otherwise. (A WebAssembly
# build sees no locale of the machine: its separator is "." unless the option gives one.)
if [ -n "${TOVALIX_NO_LOCALE:-}" ]; then
    echo "note: this build reads no locale; the locale's separator is not checked"
elif [ -d "$locales/de_DE.UTF-8" ] ||
   { command -v localedef > /dev/null && mkdir -p "$locales" &&
     localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" 2> /dev/null; }; then
    LOCPATH="$locales" LC_ALL=de_DE.UTF-8 "$exe" "$work/comma.csv" > "$work/out" 2> /dev/null
    expect_line "$work/out" 2 '60,1,"0,9",,,,"63,8",,2期,"67,2",,2期,,G2,G2,,,,,,,,,,,'
    LOCPATH="$locales" LC_ALL=de_DE.UTF-8 "$exe" --decimal-separator . "$work/comma.csv" > "$work/out" 2> /dev/null
    expect_line "$work/out" 3 "60,1,0.9,$good"
else
    echo "note: no de_DE locale could be built; the locale's separator is not checked"
fi

# Usage errors: exit 2, a Japanese message and the hint to --help
for args in "--frobnicate" "--decimal-separator" "--decimal-separator ab" "--decimal-separator=" \
            "--decimal-separatorX" "a.csv b.csv" "- a.csv" "--encoding latin1" "--encoding" \
            "--output-encoding utf-16" "--template a.csv"; do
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
expect_line "$work/out" 2 "60,1,0.9,$good"
[ "$(wc -l < "$work/out")" -eq 2 ] || fail "unterminated: rows after the header: $(cat "$work/out")"
expect_in "$work/err" "$work/unterminated.csv: 3行目: 引用符で始まるセルが閉じられないまま"

# ---- Files as Japanese Excel saves them ----
command -v iconv > /dev/null || { echo "FAIL: iconv is needed to make the cp932 fixtures" >&2; exit 1; }
crlf() { sed 's/$/\r/'; }
is_utf8() { iconv -f UTF-8 -t UTF-8 "$1" > /dev/null 2>&1; }

# "CSV UTF-8 (コンマ区切り)": byte order mark, CRLF, Japanese headers with units, 男性/女性.
{ printf '\xEF\xBB\xBF'; printf '%s\n' 'ID,年齢,性別,身長（cm）,体重(kg),Cr(mg/dl),Cys-C,備考' \
    '1,60,男性,170,65,0.9,0.8,"病棟 3, ベッド 7"' '2,60,女性,170,65,0.9,0.8,' | crlf; } > "$work/excel-utf8.csv"
run 0 "$work/excel-utf8.csv"
[ "$(head -c 3 "$work/out" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "excel-utf8: byte order mark lost"
[ "$(tr -cd '\r' < "$work/out" | wc -c)" -eq 3 ] || fail "excel-utf8: not every line ends CRLF: $(od -c "$work/out" | head)"
expect_line "$work/out" 2 $'1,60,男性,170,65,0.9,0.8,"病棟 3, ベッド 7",'"$male"$'\r'
expect_line "$work/out" 3 $'2,60,女性,170,65,0.9,0.8,,'"$female"$'\r'
# The round trip: the input's bytes come back unchanged before the added columns.
[ "$(head -c 3 "$work/out" | od -An -tx1 | tr -d ' ')" = efbbbf ] &&
  [ "$(sed -n 1p "$work/out" | cut -d, -f1-8)" = "$(sed -n 1p "$work/excel-utf8.csv" | tr -d '\r')" ] ||
  fail "excel-utf8: the header does not come back as it was"
expect_in "$work/err" "utf-8 (BOM 付き)、改行 CRLF。列: age←「年齢」(2列目) sex←「性別」(3列目) height←「身長（cm）」(4列目) weight←「体重(kg)」(5列目) cr←「Cr(mg/dl)」(6列目) cysc←「Cys-C」(7列目)"

# "CSV (コンマ区切り)": code page 932, CRLF, 男/女, a header named as people write it.
printf '%s\n' '年齢,性別,身長,体重,血清クレアチニン,シスタチンC' '60,男,170,65,0.9,0.8' '60,女,170,65,0.9,0.8' \
    '７５,Ｍ,170,65,88,0.8' | crlf | iconv -f UTF-8 -t CP932 > "$work/excel-sjis.csv"
is_utf8 "$work/excel-sjis.csv" && fail "excel-sjis: the fixture is valid UTF-8, so it tests nothing"
run 0 "$work/excel-sjis.csv"
is_utf8 "$work/out" && fail "excel-sjis: output is UTF-8, expected cp932"
iconv -f CP932 -t UTF-8 "$work/out" > "$work/out-utf8" || fail "excel-sjis: output is not valid cp932"
[ "$(tr -cd '\r' < "$work/out" | wc -c)" -eq 4 ] || fail "excel-sjis: CRLF lost"
expect_line "$work/out-utf8" 1 $'年齢,性別,身長,体重,血清クレアチニン,シスタチンC,'"$header"$'\r'
expect_line "$work/out-utf8" 2 $'60,男,170,65,0.9,0.8,'"$male"$'\r'
expect_line "$work/out-utf8" 3 $'60,女,170,65,0.9,0.8,'"$female"$'\r'
expect_line "$work/out-utf8" 4 $'７５,Ｍ,170,65,88,0.8,,,1.75,,,,,,,,,,,,,,,,,,,,年齢「７５」は数値として読めません（全角の数字です。半角で入力してください）; Cr「88」が 20 mg/dl を超えています（μmol/L で入力していませんか。mg/dl は μmol/L ÷ 88.4）\r'
[ "$(head -n 1 "$work/out" | cut -d, -f1-6)" = "$(head -n 1 "$work/excel-sjis.csv" | tr -d '\r')" ] ||
    fail "excel-sjis: the header cells do not come back byte for byte"
expect_in "$work/err" "cp932、改行 CRLF。列: age←「年齢」(1列目)"
# Standard input is treated the same way.
cp "$work/excel-sjis.csv" "$work/stdin"
cp "$work/out" "$work/from_file"
run 0
cmp -s "$work/out" "$work/from_file" || fail "excel-sjis: standard input gives another output"
rm "$work/stdin"

# Overrides: UTF-8 out with LF from the cp932 file; the encoding forced either way.
run 0 --output-encoding utf-8 --lf "$work/excel-sjis.csv"
is_utf8 "$work/out" || fail "--output-encoding utf-8 gave no UTF-8"
grep -q $'\r' "$work/out" && fail "--lf left CR in the output"
expect_line "$work/out" 2 "60,男,170,65,0.9,0.8,$male"
run 0 --encoding=cp932 --output-encoding=utf-8-bom --crlf "$work/excel-sjis.csv"
[ "$(head -c 3 "$work/out" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "utf-8-bom: no byte order mark"
run 1 --encoding utf-8 "$work/excel-sjis.csv"
expect_in "$work/err" "1行目: utf-8 として読めないバイト 0x94 があります"
run 0 --output-encoding cp932 "$work/excel-utf8.csv"
iconv -f CP932 -t UTF-8 "$work/out" | grep -qF "1,60,男性,170,65,0.9,0.8,\"病棟 3, ベッド 7\",$male" ||
    fail "--output-encoding cp932 on the UTF-8 file"
[ "$(head -c 3 "$work/out" | od -An -tx1 | tr -d ' ')" = efbbbf ] && fail "cp932 output with a byte order mark"

# Bytes of neither encoding: exit 1, the line named, nothing half-converted written.
printf 'age,sex,cr\r\n60,1,0.9\r\n60,\xFF,0.9\r\n' > "$work/broken.csv"
run 1 "$work/broken.csv"
expect_in "$work/err" "broken.csv: 3行目: UTF-8 としても cp932 (Shift_JIS) としても読めないバイト 0xFF があります"

# A file without a header row: exit 1, saying what was looked for.
printf '%s\n' '60,男,170,65,0.9,0.8' '60,女,170,65,0.9,0.8' | crlf | iconv -f UTF-8 -t CP932 > "$work/no-header.csv"
run 1 "$work/no-header.csv"
[ -s "$work/out" ] && fail "no-header: wrote output"
expect_in "$work/err" "1行目: 見出し行に入力の列が1つも見つかりません。探した列名: age/年齢、sex/性別"
expect_in "$work/err" "tovalix-batch --template"
# A column named twice.
printf 'age,年齢,sex\n60,60,1\n' > "$work/twice.csv"
run 1 "$work/twice.csv"
expect_in "$work/err" "見出し行の「age」(1列目) と「年齢」(2列目) はどちらも列 age（年齢）です"
# Missing columns are named on standard error.
printf 'age,sex,cr\n60,1,0.9\n' > "$work/partial.csv"
run 0 "$work/partial.csv"
expect_in "$work/err" "見つからない列: height, weight, cysc"

# --template: the input headers, UTF-8 with a byte order mark and CRLF unless told otherwise.
run 0 --template
cmp -s "$work/out" <(printf '\xEF\xBB\xBF年齢,性別,身長(cm),体重(kg),Cr(mg/dl),Cys-C(mg/l),尿アルブミン/Cr比(mg/gCr),尿蛋白/Cr比(g/gCr),原疾患,尿蛋白定性,血尿,糖尿病,高血圧\r\n') ||
    fail "--template: $(od -c "$work/out" | head -3)"
run 0 --template --output-encoding cp932 --lf
[ "$(iconv -f CP932 -t UTF-8 "$work/out")" = '年齢,性別,身長(cm),体重(kg),Cr(mg/dl),Cys-C(mg/l),尿アルブミン/Cr比(mg/gCr),尿蛋白/Cr比(g/gCr),原疾患,尿蛋白定性,血尿,糖尿病,高血圧' ] ||
    fail "--template in cp932"
# The template, filled in and read back, finds every column.
{ cat "$work/out"; printf '60,\x92\x6A,170,65,0.9,0.8,45,,,,\n'; } > "$work/filled.csv"
run 0 "$work/filled.csv"
iconv -f CP932 -t UTF-8 "$work/out" | grep -qF "$(example_batch_results worked-male-uacr45)" || fail "filled template: $(iconv -f CP932 -t UTF-8 "$work/out")"

# --equations: the catalogue's columns after Referral and before error, in the catalogue's order
# whatever the list's; CKD-EPI 2021 for a woman of 50 with Cr 1.0 is 68.6 (Inker 2021).
printf 'age,sex,cr\n50,2,1.0\n50,2,88.4\n' > "$work/eq.csv"
run 0 "$work/eq.csv" --equations kfre,ckdepi2021
expect_in "$work/out" "Referral,eGFR_CKDEPI2021,KFRE2y,KFRE5y,error,warning"
expect_in "$work/out" "50,2,1.0,"
[ "$(sed -n 2p "$work/out" | cut -d, -f25)" = 68.6 ] || fail "--equations: $(sed -n 2p "$work/out")"
for list in nosuch "adult,," ""; do
    run 2 "$work/eq.csv" --equations "$list"
    expect_in "$work/err" "CKDEPI2021"
done
# --cr-unit umol/l: 88.4 µmol/L is 1.0 mg/dl for the window's equations and the catalogue's alike,
# and no note says the value looks like µmol/L.
run 0 "$work/eq.csv" --cr-unit umol/l --equations CKDEPI2021
[ "$(sed -n 3p "$work/out" | cut -d, -f4-)" = "$(run 0 "$work/eq.csv" --equations CKDEPI2021; sed -n 2p "$work/out" | cut -d, -f4-)" ] ||
    fail "--cr-unit umol/l: $(cat "$work/out")"
run 0 "$work/eq.csv" --cr-unit umol/l
grep -q 'μmol/L で入力していませんか' "$work/out" && fail "--cr-unit umol/l still notes µmol/L: $(cat "$work/out")"
run 2 "$work/eq.csv" --cr-unit mmol/l
# Every kind of the equations' notes (outside the ages, an input or diabetes missing, a fault, a
# height beyond the reference data) is text code page 932 writes and reads back as itself with
# every converter: no wave dash (glibc and musl alone write it, glibc one way), no full-width tilde
# (musl has none), nothing this program's converter writes as "?".
printf '%s\n' age,sex,height,cr,cysc,upcr,diabetes 60,1,170,1.9,1.2,, 8,2,128,0.4,,, 8,,128,0.4,0.9,, \
    70,2,160,2.5,1.5,1.2, 5,1,250,0.3,0.9,, 60,1,170,0,0.8,, 0,1,60,0.2,,, > "$work/notes.csv"
run 0 "$work/notes.csv" --equations all
for note in "小児の推算式は" "成人の推算式は" "この推算式は" "性別の入力" "シスタチンCの入力" "糖尿病の有無" "計算できません" "身長が"; do
    expect_in "$work/out" "$note"
done
iconv -f UTF-8 -t CP932 "$work/out" | iconv -f CP932 -t UTF-8 | cmp -s - "$work/out" ||
    fail "the equations' notes are not code page 932 both ways: $(iconv -f UTF-8 -t CP932 "$work/out" | iconv -f CP932 -t UTF-8 | diff - "$work/out" | head -3)"
run 0 "$work/notes.csv" --equations all --output-encoding cp932
grep -q '?' "$work/out" && fail "a note this program cannot write in code page 932: $(iconv -f CP932 -t UTF-8 "$work/out" | grep -F '?')"

# The cause, the dipstick and haematuria: the A category by cause, the CGA with the cause's name,
# the referral criteria, and the notes where the cause's own measure is missing or a cell cannot
# be read. Age 60, male, Cr 0.9: G2.
printf '%s\n' '年齢,性別,Cr,尿アルブミン/Cr比,尿蛋白/Cr比,原疾患,尿蛋白定性,血尿' \
    '60,1,0.9,45,0.6,ＤＭ,,あり' '60,1,0.9,45,0.6,高血圧,,なし' '60,1,0.9,,0.6,糖尿病,,' \
    '60,1,0.9,,,腎炎,（±）,-' '60,1,0.9,,,痛風,２＋,?' '60,1,0.9,10,,,,' > "$work/cause.csv"
run 0 "$work/cause.csv"
g2=',,,63.8,,2期,67.2,,2期,,G2,G2,,,,,'  # the results up to the A category
expect_line "$work/out" 2 "60,1,0.9,45,0.6,ＤＭ,,あり,${g2},A2,糖尿病G2A2,中等度リスク（黄）,紹介,,"
expect_line "$work/out" 3 "60,1,0.9,45,0.6,高血圧,,なし,${g2},A3,高血圧G2A3,高リスク（オレンジ）,紹介,,"
expect_line "$work/out" 4 "60,1,0.9,,0.6,糖尿病,,,${g2},A3,糖尿病G2A3,高リスク（オレンジ）,紹介,,A 区分は尿蛋白/Cr比で判定しました（原疾患が糖尿病なら尿アルブミン/Cr比で判定しますが、ありません）"
expect_line "$work/out" 5 "60,1,0.9,,,腎炎,（±）,-,${g2},A2,腎炎G2A2,中等度リスク（黄）,生活指導・診療継続,,"
expect_line "$work/out" 6 "60,1,0.9,,,痛風,２＋,?,${g2},A3,G2A3,高リスク（オレンジ）,紹介,,原疾患「痛風」を読めません（糖尿病、高血圧、腎炎、多発性嚢胞腎、移植腎、不明、その他 のどれか。英字の大文字小文字と全角半角は問いません。空として扱いました）; 血尿「?」を読めません（あり、なし のどれか。英字の大文字小文字と全角半角は問いません。空として扱いました）"
expect_line "$work/out" 7 "60,1,0.9,10,,,,,${g2},A1,G2A1,低リスク（緑）（他に腎障害の所見がなければCKDではない）,紹介基準に該当しない,,"
expect_in "$work/err" 'cause←「原疾患」(6列目) dipstick←「尿蛋白定性」(7列目) hematuria←「血尿」(8列目)'

# --help names the options, the inputs and the added columns (docs.batch_options holds the
# manuals' option lists to it).
run 0 --help
for option in --decimal-separator --encoding --output-encoding --crlf --lf --template --help --version \
              utf-8-bom cp932 GCategory2 warning 性別 シスタチンC Cys-C 血清クレアチニン 男 女 \
              uacr upcr 尿アルブミン/Cr比 尿蛋白/Cr比 eGFRNet4 eGFRNet5 GCategory5 ACategory CGARisk \
              Referral 原疾患 糖尿病 diabetes 糸球体腎炎 多発性嚢胞腎 移植腎 尿蛋白定性 '(±)' '4+' 血尿 あり なし \
              紹介基準に該当しない 生活指導・診療継続 血尿があれば紹介; do
    expect_in "$work/out" "$option"
done
# The manual page and docs/batch.md describe the guideline indicators' columns.
manpage=$(dirname "$0")/../../batch/tovalix-batch.1
manual=$(dirname "$0")/../../docs/batch.md
sed 's/\\//g' "$manpage" > "$work/man.txt"  # roff writes "-" as "\-"
# The manual page also names the inputs and the result of the referral criteria.
for column in cause dipstick hematuria 原疾患 尿蛋白定性 血尿 Referral 紹介基準に該当しない 生活指導・診療継続 血尿があれば紹介; do
    grep -q -- "$column" "$work/man.txt" || fail "the manual page lacks $column"
done
for column in uacr upcr eGFRNet4 eGFR5 eGFRNet5 GCategory5 ACategory CGA CGARisk; do
    grep -q -- "$column" "$work/man.txt" || fail "the manual page lacks $column"
    grep -q -- "$column" "$manual" || fail "docs/batch.md lacks $column"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all tovalix-batch command-line checks passed"
