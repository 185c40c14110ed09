// The command line's message texts.
#include "CliMessages.h"

#include "Columns.h"
#include "Course.h"
#include "Cp932.h"
#include "NumberText.h"
#include "Utf8.h"
#include "Equations.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace tovalix::batch {

using csv::Cp932ConverterFunction;

namespace {

// "id,visits,...,flags"
std::string CourseSummaryColumnsLine() {
    std::string line;
    for (const std::string_view name : kCourseSummaryColumns)
        line.append(line.empty() ? "" : ",").append(name);
    return line;
}

std::string Number(std::uint64_t value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return std::string(digits.data(), end);
}

std::string Text(std::string_view text) { return std::string(text); }

// How messages name an input column (Columns.h).
std::string Label(std::size_t input) { return Text(kInputColumns[input].label); }

// A threshold of the course (Course.h) as --help writes it: "30", "365.25", "-5.0".
std::string Whole(double value) { return Number(static_cast<std::uint64_t>(value)); }
std::string Decimals(double value, int decimals) {
    return std::string(FormatFixedText(value, decimals, Utf8Char(U'.')).View());
}

// The course's rules beyond the flags' names, every threshold from Course.h.
std::string CourseRulesText() {
    return Whole(kDecline30Percent) + "%・" + Whole(kDecline40Percent) +
           "%低下（確認済み）は、その低下に初めて達した検査から " + Number(kConfirmationDays) +
           " 日以上後の検査が、間の検査も含めて低下したままのときです。「" +
           CourseFlagsText(kFallWithin3Months) + "」の検査と、その患者のその後の検査の行は、Referral が " +
           Text(kCourseReferralText) + " になります (紹介基準の表によらず)。--course-summary の slope は eGFR3 の1年 (" +
           Decimals(kDaysPerYear, 2) + " 日) あたりの傾き (" + Number(kSlopeVisits) + " 回以上、" +
           Number(kSlopeSpanDays) + " 日以上にわたる検査から)、" + CourseFlagsText(kRapidDecline) +
           "はその傾きが " + Decimals(kRapidSlope, 1) + " より低く、検査が " + Number(kRapidSpanDays) +
           " 日以上にわたるときです。";
}

// Display columns of a UTF-8 text as a terminal shows it: two for the wide characters of the
// help (kana, kanji, full-width forms, which are all three bytes long), one for the others.
std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0xE0)
            width += 2;
        else if (byte < 0x80 || byte >= 0xC0)
            width += 1;
    }
    return width;
}

// `text` as lines of at most kHelpWidth columns, each starting with `indent`: lines break at a
// blank (which goes) and after "、" and "・".
constexpr std::size_t kHelpWidth = 86;
std::string Wrapped(std::string_view indent, std::string_view text) {
    std::string out, line(indent);
    bool lineEmpty = true;
    while (!text.empty()) {
        // The next piece: up to a blank, or up to and with the next "、" or "・".
        std::size_t end = text.size(), next = text.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') {
                end = i;
                next = i + 1;
                break;
            }
            if (text.substr(i).starts_with("、") || text.substr(i).starts_with("・")) {
                end = next = i + std::string_view("、").size();
                break;
            }
        }
        const std::string_view piece = text.substr(0, end);
        const bool blankBefore = !lineEmpty && line.back() == ' ';
        if (!lineEmpty && DisplayWidth(line) + DisplayWidth(piece) > kHelpWidth) {
            if (blankBefore)
                line.pop_back();
            out += line + "\n";
            // Cleared and appended, not assigned: GCC 12 for aarch64 warns of an impossible overlap.
            line.clear();
            line += indent;
        }
        line += piece;
        lineEmpty = false;
        if (next > end)
            line += ' ';
        text.remove_prefix(next);
    }
    if (!line.empty() && line.back() == ' ')
        line.pop_back();
    return out + line + "\n";
}

}  // namespace

std::string HexByte(unsigned char byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

std::string QuoteInUnquotedFieldMessage(std::uint64_t line) {
    return LinePrefix(line) + "引用符で囲まれていないセルの中に引用符があります";
}

std::string TextAfterClosingQuoteMessage(std::uint64_t line) {
    return LinePrefix(line) + "閉じる引用符の後に文字があります";
}

std::string ColumnCountMessage(std::uint64_t line, std::size_t headerColumns, std::size_t rowColumns) {
    return LinePrefix(line) + "列の数が見出し行と違います（見出し " + Number(headerColumns) +
           " 列、この行 " + Number(rowColumns) + " 列）";
}

std::string ShortRowNote(std::size_t missingCells) {
    return "見出し行より列が " + Number(missingCells) + " 個少ない行です（足りない列は空として読みました）";
}

std::string ReadErrorMessage(std::uint64_t line) {
    return LinePrefix(line) + "読み込みの途中でエラーが起きました";
}

std::string UnknownEncodingMessage(std::uint64_t line, unsigned char byte) {
    return LinePrefix(line) + "UTF-8 としても cp932 (Shift_JIS) としても読めないバイト " +
           HexByte(byte) + " があります（--encoding で文字コードを指定できます）";
}

std::string NoCp932Message(bool writing) {
    return "この環境の文字コード変換 (" + Text(Cp932ConverterFunction(writing)) + ") は cp932 " +
           (writing ? "で書き出せません" : "を読めません");
}

std::string UndecodableByteMessage(std::uint64_t line, std::string_view encodingName,
                                   unsigned char byte, bool detected) {
    std::string message = LinePrefix(line) + Text(encodingName) + " として読めないバイト " +
                          HexByte(byte) + " があります";
    if (detected)
        message += "（文字コードは最初の部分から " + Text(encodingName) +
                   " と判断しました。--encoding で指定できます）";
    return message;
}

std::string WriteFailureMessage(const csv::CsvWriter& writer) {
    return writer.NoConverter() ? NoCp932Message(true) : std::string(kOutputWriteFailed);
}

std::string UnterminatedQuoteMessage(std::uint64_t line) {
    return LinePrefix(line) + "引用符で始まるセルが閉じられないまま入力が終わりました";
}

std::string ReadReportStart(std::string_view inputName, std::string_view encodingName,
                            bool byteOrderMark, std::string_view lineEnd) {
    std::string line = Text(kProgramPrefix) + Text(inputName) + ": " + Text(encodingName);
    if (byteOrderMark)
        line += " (BOM 付き)";
    if (!lineEnd.empty())
        line += "、改行 " + Text(lineEnd);
    line += "。列:";
    return line;
}

std::string HelpText(std::string_view names, std::string_view limits, std::string_view addedColumns,
                     std::string_view sexEmpty, std::string_view sexMale, std::string_view sexFemale,
                     std::string_view causes, std::string_view dipsticks, std::string_view haematuria,
                     std::string_view equations) {
    return std::string(
               "使い方: tovalix-batch [オプション] [ファイル|-]\n"
               "        tovalix-batch --template [--output-encoding 文字コード] [--lf]\n"
               "\n"
               "患者ごとの入力値を並べた CSV を読み、1行ごとに計算・判定実行と同じ計算をして、\n"
               "入力の列の後に結果の列を付けた CSV を標準出力に書きます。\n"
               "ファイルを省くか - とすると標準入力から読みます。\n"
               "\n"
               "入力: RFC 4180 の CSV。文字コードは UTF-8 (BOM があってもなくても) か cp932\n"
               "  (Windows の Shift_JIS) で、初めの部分から判断します (UTF-8 として正しければ UTF-8、\n"
               "  そうでなく cp932 として正しければ cp932)。初めが ASCII だけなら UTF-8 とみなすので、\n"
               "  Excel で開く結果には --output-encoding cp932 か utf-8-bom を指定してください。\n"
               "  改行は CRLF、LF、CR のどれでもかまいません。\n"
               "  1行目は見出し行です。次の列名で列を探します (英字の大文字小文字、全角半角、空白、\n"
               "  - と _ は問わず、末尾の括弧書きの単位 「Cr(mg/dl)」「体重（kg）」 は無視します):\n") +
           Text(names) +
           "  順番は自由で、無い列はどの行でも空として扱います。ほかの列はそのまま出力に写します。\n"
           "  どの見出しをどの列に使ったかを標準エラー出力に1行で示します。\n"
           "  各セルは画面の入力欄に打ち込む文字列と同じ決まりで読みます。\n"
           "  性別: " + Text(sexEmpty) + " は指定なし、" + Text(sexMale) +
           " は男性、\n  " + Text(sexFemale) +
           " は女性 (英字の大文字小文字と全角半角は問いません)。\n" +
           Wrapped("  ", Label(kCauseColumn) + ": " + Text(causes) + "。") +
           Wrapped("  ", Label(kDipstickColumn) + ": " + Text(dipsticks) + "。") +
           Wrapped("  ", Label(kHematuriaColumn) + ": " + Text(haematuria) + "。") +
           "  (この3つも英字の大文字小文字と全角半角は問いません。読めない値は空として扱い、\n"
           "  warning にそう書きます)\n"
           "\n"
           "出力: 入力の列に続けて\n"
           "  " + Text(addedColumns) + "\n"
           "  結果の欄は画面の結果欄に出る文字列です。GCategory2〜4 は式 2〜4 の eGFR の\n"
           "  G 区分 (G1 90以上、G2 60〜89、G3a 45〜59、G3b 30〜44、G4 15〜29、G5 15未満)。\n"
           "  ガイドラインの指標 (画面にはありません): eGFRNet4 は eGFRcys の補正なし値 (ml/分)、\n"
           "  eGFR5 は eGFR3 と eGFR4 の平均、eGFRNet5 はその補正なし値、GCategory5 は eGFR5 の\n"
           "  G 区分。ACategory は A 区分で、原疾患で指標が決まります:\n"
           "    糖尿病        " + Label(kUacrColumn) + " (A1 30未満、A2 30〜299、A3 300以上 mg/gCr)\n"
           "    ほかの原疾患  " + Label(kUpcrColumn) + " (A1 0.15未満、A2 0.15〜0.49、A3 0.50以上 g/gCr)、\n"
           "                  無ければ" + Label(kDipstickColumn) + " (（−） A1、（±） A2、（1+）以上 A3)\n"
           "    原疾患なし    " + Label(kUacrColumn) + "、無ければ" + Label(kUpcrColumn) + "、無ければ" +
           Label(kDipstickColumn) + "\n"
           "  原疾患の指標が無いときは残りの指標の最初にあるもの (糖尿病は" + Label(kUpcrColumn) + "、" +
           Label(kDipstickColumn) + "の\n"
           "  順、ほかの原疾患は" + Label(kUacrColumn) + ") で判定し、warning にそう書きます。\n"
           "  CGA は原疾患 (あれば) と G 区分 (eGFR5、無ければ eGFR3、無ければ eGFR4) と A 区分\n"
           "  (例: 糖尿病G3aA2、原疾患なしは G3aA2)、CGARisk はその重症度 (低リスク（緑）、\n"
           "  中等度リスク（黄）、高リスク（オレンジ）、超高リスク（赤）。低リスクには「他に腎障害の\n"
           "  所見がなければCKDではない」と添えます)。\n"
           "  Referral は CGA の G 区分と A 区分による腎臓専門医への紹介基準 (日本腎臓学会):\n"
           "    G1・G2  A1 紹介基準に該当しない、A3 紹介、A2 は血尿ありなら紹介、なしなら\n"
           "            生活指導・診療継続、血尿の列が空なら 血尿があれば紹介\n"
           "    G3a     A1 は40歳未満なら紹介、40歳以上なら生活指導・診療継続、A2・A3 紹介\n"
           "    G3b〜G5 紹介\n"
           "  演算エラーの行や使えない行は結果が空で、error に理由が入ります (ガイドラインの\n"
           "  指標だけの演算エラーなら、その8列だけが空です)。warning には\n" +
           Wrapped("  ", "読めないセルや範囲外に見える値 (" + Text(limits) + ") の注意が入ります。") +
           "  経過: 患者IDの列と日付の列 (2024/5/1、2024-05-01、R6.5.1、令和6年5月1日 など) が\n"
           "  あれば、各行を患者の検査1回とみなし、行の順は問わずに error の前に3列を加えます:\n"
           "  CourseDays (その患者の最初の検査からの日数)、CourseChange (最初の eGFR3 からの\n"
           "  変化率 %、符号付き)、CourseFlags (" + CourseFlagsText(kFallWithin3Months | kChangeSincePrevious) + ";\n"
           "  " + CourseFlagsText(kCertainDrop | kDecline30Confirmed | kDecline40Confirmed) + ")。表全体を読んでから書きます。\n" +
           Wrapped("  ", CourseRulesText()) +
           "  ほかの推算式 (--equations): Referral の後、経過の列の前に、推算式の一覧の順で\n"
           "  列を加えます (名前の列は eGFR_名前、KFRE は KFRE2y と KFRE5y で、2年と5年の\n"
           "  腎不全リスク %)。対象年齢の外か入力が足りない式は空で、warning に理由が入ります。\n"
           "  KFRE は eGFR (CKDEPI2021) が 60 以上なら空です。尿蛋白/Cr比だけから KFRE を出すには\n"
           "  糖尿病と高血圧の列 (血尿と同じ書き方) が要ります。名前とグループ:\n" +
           Text(equations) +
           "  入力の1行につき必ず1行を出力します。見出し行より列の少ない行は、足りない列を\n"
           "  空として読み、warning にそう書きます (列の多い行はエラーです)。\n"
           "  文字コード、BOM と改行は入力と同じです。\n"
           "\n"
           "オプション:\n"
           "  --decimal-separator 文字   数値の小数点 (1文字)。既定はロケールの小数点\n"
           "  --encoding 文字コード      入力の文字コード: utf-8 か cp932 (判断させずに指定)\n"
           "  --output-encoding 文字コード\n"
           "                             出力の文字コード: utf-8、utf-8-bom、cp932\n"
           "                             (cp932 に無い文字は ? になります)\n"
           "  --crlf, --lf               出力の改行を CRLF か LF にします\n"
           "  --no-header                見出し行のない入力 (Spark の RDD.pipe、Hadoop Streaming\n"
           "                             など): 1行目から患者の行です。--columns が必要で、\n"
           "                             出力にも見出し行を書かず、列の報告もしません\n"
           "  --columns 列名,列名,...    --no-header の入力の各位置の列 (見出しと同じ列名。\n"
           "                             空の名前はその位置を飛ばします)。それより後ろの\n"
           "                             セルはそのまま出力に写します\n"
           "                             例: --columns " + InputColumnNames(kWindowAndRatioInputs, 0, ",") + "\n"
           "  --course-summary ファイル  経過の要約 (患者ごとに1行: " + CourseSummaryColumnsLine() + ")\n"
           "                             をファイルに書きます。患者IDと日付の列が必要です\n"
           "  --equations 名前,...       ほかの推算式の列を加えます (名前かグループ、大文字小文字は\n"
           "                             問いません。例: --equations adult,JSPNcr、--equations all)\n"
           "  --cr-unit 単位             Cr の単位: mg/dl (既定) か umol/l (88.4 で割ってから\n"
           "                             すべての式で計算します)\n"
           "  --template                 入力列の見出しだけの空の表を書きます\n"
           "                             (既定は BOM 付き UTF-8、改行 CRLF: Excel でそのまま開けます)\n"
           "  --help                     この説明を表示して終わります\n"
           "  --version                  版を表示して終わります\n"
           "\n"
           "終了コード: 0 最後まで処理した (エラーの行を含む)、1 入力を読めない・壊れている\n"
           "  (読めない文字、閉じない引用符、使えない見出し行; それまでの行は出力します)、\n"
           "  2 コマンドラインの誤り\n";
}

std::string UnknownOptionMessage(std::string_view argument) {
    return "不明なオプション「" + Text(argument) + "」です";
}

std::string MissingValueMessage(std::string_view option) { return Text(option) + " の後に値がありません"; }

std::string BadDecimalSeparatorMessage(std::string_view value) {
    return "--decimal-separator の値「" + Text(value) + "」は1文字ではありません";
}

std::string BadEncodingMessage(std::string_view value) {
    return "--encoding の値「" + Text(value) + "」は utf-8 でも cp932 でもありません";
}

std::string BadOutputEncodingMessage(std::string_view value) {
    return "--output-encoding の値「" + Text(value) + "」は utf-8、utf-8-bom、cp932 のどれでもありません";
}

std::string BadCreatinineUnitMessage(std::string_view value) {
    return "--cr-unit の値「" + Text(value) + "」は mg/dl でも umol/l でもありません";
}

std::string EquationsHelp() {
    std::string out;
    const equations::Group groups[] = {equations::Group::Adult, equations::Group::Child,
                                       equations::Group::Kfre};
    for (const equations::Group group : groups) {
        std::string line = std::string(equations::GroupName(group)) + ": ";
        for (const equations::Equation& equation : equations::kEquations)
            if (equation.group == group)
                line += Text(equation.name) + "、";
        line.resize(line.size() - std::string_view("、").size());
        out += Wrapped("    ", line);
    }
    out += "    all: すべて\n";
    return out;
}

std::string TwoInputFilesMessage(std::string_view first, std::string_view second) {
    return "入力ファイルは1つしか指定できません（「" + Text(first) + "」と「" + Text(second) + "」）";
}

std::string NoHeaderWithoutColumnsMessage() {
    return "--no-header には --columns で各位置の列を指定してください（例: --columns " +
           InputColumnNames(kWindowInputs, 0, ",") + "）";
}

std::string CourseSummaryWithoutHeaderMessage() {
    return "--course-summary は見出し行のある表 (患者IDと日付の列) に使います。--no-header とは一緒に使えません";
}

std::string CannotWriteMessage(std::string_view reason) { return "書き込めません（" + Text(reason) + "）"; }

std::string ColumnsWithoutNoHeaderMessage() {
    return "--columns は --no-header と一緒に使います（見出し行があれば列は見出しで探します）";
}

std::string TemplateWithFileMessage(std::string_view path) {
    return "--template は入力ファイルを読みません（「" + Text(path) + "」）";
}

std::string OpenFailureReason(int error) {
    switch (error) {
    case ENOENT: return "ファイルがありません";
    case EACCES: return "読み取りが許可されていません";
    case 0: return "理由は分かりません";
    default: return std::strerror(error);
    }
}

std::string CannotOpenMessage(std::string_view reason) { return "開けません（" + Text(reason) + "）"; }

}  // namespace tovalix::batch
