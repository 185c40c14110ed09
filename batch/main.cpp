// tovalix-batch: the command line: options, the input file, the locale's decimal separator.
#include "BatchRunner.h"

#include "NumberText.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitInput = 1;

constexpr std::string_view kHelp =
    "使い方: tovalix-batch [--decimal-separator 文字] [ファイル|-]\n"
    "\n"
    "患者ごとの入力値を並べた CSV を読み、1行ごとに計算・判定実行と同じ計算をして、\n"
    "入力の列の後に結果の列を付けた CSV を標準出力に書きます。\n"
    "ファイルを省くか - とすると標準入力から読みます。\n"
    "\n"
    "入力 (UTF-8、RFC 4180 の CSV、改行は LF か CRLF、BOM があってもかまいません):\n"
    "  1行目は見出し行で、age,sex,height,weight,cr,cysc の列名を並べます (英字の大文字\n"
    "  小文字と前後の空白は問いません)。順番は自由で、無い列はどの行でも空として扱います。\n"
    "  ほかの列はそのまま出力に写します。\n"
    "  各セルは画面の入力欄に打ち込む文字列と同じ決まりで読みます。\n"
    "  sex: 空か 0 は指定なし、1・男性・M・male は男性、2・女性・F・female は女性\n"
    "  (英字の大文字小文字は問いません)。\n"
    "\n"
    "出力: 入力の列に続けて\n"
    "  eGFR1,Byouki1,BSA,eGFR2,eGFRNet2,Byouki2,eGFR3,eGFRNet3,Byouki3,eGFR4,error\n"
    "  結果の欄は画面の結果欄に出る文字列です。演算エラーの行や使えない行は結果が空で、\n"
    "  error に理由が入ります。入力の1行につき必ず1行を出力します。\n"
    "\n"
    "オプション:\n"
    "  --decimal-separator 文字   数値の小数点 (1文字)。既定はロケールの小数点\n"
    "  --help                     この説明を表示して終わります\n"
    "  --version                  版を表示して終わります\n"
    "\n"
    "終了コード: 0 最後まで処理した (エラーの行を含む)、1 入力を読めない・壊れている、\n"
    "  2 コマンドラインの誤り\n";

int UsageError(const std::string& message) {
    std::cerr << "tovalix-batch: " << message << "\n"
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

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const std::lconv* numeric = std::localeconv();
    tovalix::batch::BatchSettings settings;
    settings.decimalSeparator = tovalix::DecimalSeparatorFromSetting(
        numeric != nullptr && numeric->decimal_point != nullptr ? numeric->decimal_point : "");

    std::optional<std::string> path;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            if (argument == "--help" || argument == "-h") {
                std::cout << kHelp;
                return 0;
            }
            if (argument == "--version") {
                std::cout << "tovalix-batch " TOVALIX_VERSION "\n";
                return 0;
            }
            constexpr std::string_view kSeparatorOption = "--decimal-separator";
            if (argument.starts_with(kSeparatorOption)) {
                std::string_view value;
                if (argument == kSeparatorOption) {
                    if (i + 1 == argc)
                        return UsageError("--decimal-separator の後に小数点の文字がありません");
                    value = argv[++i];
                } else if (argument[kSeparatorOption.size()] == '=') {
                    value = argument.substr(kSeparatorOption.size() + 1);
                } else {
                    return UsageError("不明なオプション「" + std::string(argument) + "」です");
                }
                const std::optional<char32_t> separator = DecimalSeparatorFromOption(value);
                if (!separator)
                    return UsageError("--decimal-separator の値「" + std::string(value) +
                                      "」は1文字ではありません");
                settings.decimalSeparator = *separator;
                continue;
            }
            return UsageError("不明なオプション「" + std::string(argument) + "」です");
        }
        if (path)
            return UsageError("入力ファイルは1つしか指定できません（「" + *path + "」と「" +
                              std::string(argument) + "」）");
        path = std::string(argument);
    }

    if (!path || *path == "-")
        return tovalix::batch::RunBatch(std::cin, std::cout, std::cerr, settings);

    // A directory opens for reading on some systems and only fails at the first read.
    std::error_code ignored;
    if (std::filesystem::is_directory(*path, ignored)) {
        std::cerr << "tovalix-batch: " << *path << ": 開けません（ディレクトリです）\n";
        return kExitInput;
    }
    errno = 0;
    std::ifstream file(*path, std::ios::binary);
    if (!file) {
        std::cerr << "tovalix-batch: " << *path << ": 開けません（" << OpenFailureReason(errno)
                  << "）\n";
        return kExitInput;
    }
    settings.inputName = *path;
    return tovalix::batch::RunBatch(file, std::cout, std::cerr, settings);
}
