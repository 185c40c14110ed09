// tovalix-batch: the command line: options, the input file, the locale's decimal separator.
// What differs between operating systems stays behind Platform.h.
#include "BatchRunner.h"
#include "Columns.h"
#include "Platform.h"
#include "RowNotes.h"

#include "NumberText.h"

#include <cerrno>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitInput = 1;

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
            line = indent;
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

// The help text; the column names, sex spellings and added columns come from Columns.h, the
// warning limits from RowNotes.h.
std::string HelpText() {
    using namespace tovalix::batch;
    using tovalix::kSexEmpty, tovalix::kSexMale, tovalix::kSexFemale;
    std::string names;
    for (const InputColumn& column : kInputColumns) {
        names += "    ";
        bool first = true;
        for (const std::string_view name : column.names) {
            if (name.empty())
                continue;
            names += first ? "" : ", ";
            names += name;
            first = false;
        }
        names += "\n";
    }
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
           names +
           "  順番は自由で、無い列はどの行でも空として扱います。ほかの列はそのまま出力に写します。\n"
           "  どの見出しをどの列に使ったかを標準エラー出力に1行で示します。\n"
           "  各セルは画面の入力欄に打ち込む文字列と同じ決まりで読みます。\n"
           "  性別: " + SexSpellingsOf(kSexEmpty) + " は指定なし、" + SexSpellingsOf(kSexMale) +
           " は男性、\n  " + SexSpellingsOf(kSexFemale) +
           " は女性 (英字の大文字小文字と全角半角は問いません)。\n"
           "\n"
           "出力: 入力の列に続けて\n"
           "  " + AddedColumnsLine() + "\n"
           "  結果の欄は画面の結果欄に出る文字列です。GCategory2〜4 は式 2〜4 の eGFR の\n"
           "  G 区分 (G1 90以上、G2 60〜89、G3a 45〜59、G3b 30〜44、G4 15〜29、G5 15未満)。\n"
           "  ガイドラインの指標 (画面にはありません): eGFRNet4 は eGFRcys の補正なし値 (ml/分)、\n"
           "  eGFR5 は eGFR3 と eGFR4 の平均、eGFRNet5 はその補正なし値、GCategory5 は eGFR5 の\n"
           "  G 区分。ACategory は尿アルブミン/Cr比 (A1 30未満、A2 30〜299、A3 300以上 mg/gCr)、\n"
           "  無ければ尿蛋白/Cr比 (A1 0.15未満、A2 0.15〜0.49、A3 0.50以上 g/gCr) の A 区分。\n"
           "  CGA は G 区分 (eGFR5、無ければ eGFR3、無ければ eGFR4) と A 区分、CGARisk はその\n"
           "  重症度 (低リスク（緑）、中等度リスク（黄）、高リスク（オレンジ）、超高リスク（赤）)。\n"
           "  演算エラーの行や使えない行は結果が空で、error に理由が入ります (ガイドラインの\n"
           "  指標だけの演算エラーなら、その7列だけが空です)。warning には\n" +
           Wrapped("  ", "読めないセルや範囲外に見える値 (" + LimitsText() + ") の注意が入ります。") +
           "  入力の1行につき必ず1行を出力します。文字コード、BOM と改行は入力と同じです。\n"
           "\n"
           "オプション:\n"
           "  --decimal-separator 文字   数値の小数点 (1文字)。既定はロケールの小数点\n"
           "  --encoding 文字コード      入力の文字コード: utf-8 か cp932 (判断させずに指定)\n"
           "  --output-encoding 文字コード\n"
           "                             出力の文字コード: utf-8、utf-8-bom、cp932\n"
           "                             (cp932 に無い文字は ? になります)\n"
           "  --crlf, --lf               出力の改行を CRLF か LF にします\n"
           "  --template                 入力列の見出しだけの空の表を書きます\n"
           "                             (既定は BOM 付き UTF-8、改行 CRLF: Excel でそのまま開けます)\n"
           "  --help                     この説明を表示して終わります\n"
           "  --version                  版を表示して終わります\n"
           "\n"
           "終了コード: 0 最後まで処理した (エラーの行を含む)、1 入力を読めない・壊れている\n"
           "  (読めない文字、閉じない引用符、使えない見出し行; それまでの行は出力します)、\n"
           "  2 コマンドラインの誤り\n";
}

int UsageError(const std::string& message) {
    tovalix::batch::MessageOutput() << "tovalix-batch: " << message << "\n"
              << "使い方は tovalix-batch --help で確かめられます。\n";
    return kExitUsage;
}

// The separator a --decimal-separator value names: exactly one UTF-8 character.
std::optional<char32_t> DecimalSeparatorFromOption(std::string_view value) {
    const char32_t separator = tovalix::DecimalSeparatorFromSetting(value);
    // The engine falls back to "." for anything but one character; here that is a mistake.
    if (separator == U'.' && value != ".")
        return std::nullopt;
    return separator;
}

std::string OpenFailureReason(int error) {
    switch (error) {
    case ENOENT: return "ファイルがありません";
    case EACCES: return "読み取りが許可されていません";
    case 0: return "理由は分かりません";
    default: return std::strerror(error);
    }
}

// Lower-case ASCII, for option values.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<tovalix::batch::InputEncodingChoice> InputEncodingFromOption(std::string_view value) {
    using tovalix::batch::InputEncodingChoice;
    const std::string v = Lower(value);
    if (v == "utf-8" || v == "utf8")
        return InputEncodingChoice::Utf8;
    if (v == "cp932" || v == "shift_jis" || v == "sjis" || v == "windows-31j")
        return InputEncodingChoice::Cp932;
    return std::nullopt;
}

std::optional<tovalix::batch::OutputEncodingChoice> OutputEncodingFromOption(std::string_view value) {
    using tovalix::batch::OutputEncodingChoice;
    const std::string v = Lower(value);
    if (v == "utf-8" || v == "utf8")
        return OutputEncodingChoice::Utf8;
    if (v == "utf-8-bom" || v == "utf8-bom")
        return OutputEncodingChoice::Utf8WithByteOrderMark;
    if (v == "cp932" || v == "shift_jis" || v == "sjis" || v == "windows-31j")
        return OutputEncodingChoice::Cp932;
    return std::nullopt;
}

}  // namespace

int tovalix::batch::BatchMain(const std::vector<std::string>& arguments) {
    using namespace tovalix::batch;
    BatchSettings settings;
    settings.decimalSeparator = LocaleDecimalSeparator();
    const int argc = static_cast<int>(arguments.size());

    std::optional<std::string> path;
    bool optionsEnded = false;
    bool writeTemplate = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = arguments[i];
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            if (argument == "--help" || argument == "-h") {
                TextOutput() << HelpText();
                return 0;
            }
            if (argument == "--version") {
                TextOutput() << "tovalix-batch " TOVALIX_VERSION "\n";
                return 0;
            }
            if (argument == "--crlf" || argument == "--lf") {
                settings.lineEnd = argument == "--crlf" ? LineEndChoice::CrLf : LineEndChoice::Lf;
                continue;
            }
            if (argument == "--template") {
                writeTemplate = true;
                continue;
            }
            // Options with a value: "--name value" or "--name=value".
            std::string_view name = argument;
            std::optional<std::string_view> value;
            if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
            }
            if (name != "--decimal-separator" && name != "--encoding" && name != "--output-encoding")
                return UsageError("不明なオプション「" + std::string(argument) + "」です");
            if (!value) {
                if (i + 1 == argc)
                    return UsageError(std::string(name) + " の後に値がありません");
                value = arguments[++i];
            }
            if (name == "--decimal-separator") {
                const std::optional<char32_t> separator = DecimalSeparatorFromOption(*value);
                if (!separator)
                    return UsageError("--decimal-separator の値「" + std::string(*value) +
                                      "」は1文字ではありません");
                settings.decimalSeparator = *separator;
            } else if (name == "--encoding") {
                const auto encoding = InputEncodingFromOption(*value);
                if (!encoding)
                    return UsageError("--encoding の値「" + std::string(*value) +
                                      "」は utf-8 でも cp932 でもありません");
                settings.inputEncoding = *encoding;
            } else {
                const auto encoding = OutputEncodingFromOption(*value);
                if (!encoding)
                    return UsageError("--output-encoding の値「" + std::string(*value) +
                                      "」は utf-8、utf-8-bom、cp932 のどれでもありません");
                settings.outputEncoding = *encoding;
            }
            continue;
        }
        if (path)
            return UsageError("入力ファイルは1つしか指定できません（「" + *path + "」と「" +
                              std::string(argument) + "」）");
        path = std::string(argument);
    }

    if (writeTemplate) {
        if (path)
            return UsageError("--template は入力ファイルを読みません（「" + *path + "」）");
        return WriteTemplate(TableOutput(), MessageOutput(), settings);
    }

    if (!path || *path == "-")
        return RunBatch(TableInput(), TableOutput(), MessageOutput(), settings);

    const OpenedInput file = OpenInputFile(*path);
    if (file.isDirectory) {
        MessageOutput() << "tovalix-batch: " << *path << ": 開けません（ディレクトリです）\n";
        return kExitInput;
    }
    if (!file.stream) {
        MessageOutput() << "tovalix-batch: " << *path << ": 開けません（" << OpenFailureReason(file.error)
                        << "）\n";
        return kExitInput;
    }
    settings.inputName = *path;
    return RunBatch(*file.stream, TableOutput(), MessageOutput(), settings);
}
