// The texts of a table's row notes and of its header mapping.
#include "Messages.h"

#include <array>
#include <charconv>

namespace tovalix::table {

namespace {

std::string Number(std::uint64_t value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return std::string(digits.data(), end);
}

std::string Text(std::string_view text) { return std::string(text); }

}  // namespace

std::string LinePrefix(std::uint64_t line) { return Number(line) + "行目: "; }

std::string UnreadableSexMessage(std::uint64_t line, std::string_view quotedCell,
                                 std::string_view sexEmpty, std::string_view sexMale,
                                 std::string_view sexFemale) {
    return LinePrefix(line) + "性別「" + Text(quotedCell) + "」を読めません（" + Text(sexEmpty) +
           "、" + Text(sexMale) + "、" + Text(sexFemale) +
           " のどれか。英字の大文字小文字と全角半角は問いません）";
}

std::string GuidelineFaultMessage(std::string_view fault) { return "ガイドライン指標: " + Text(fault); }

std::string EmptyHeaderMessage(std::string_view lookedFor) {
    return "見出し行が空です（" + Text(lookedFor) + " の列名を並べた行が要ります）";
}

std::string DuplicateColumnMessage(std::string_view firstCell, std::size_t firstColumn,
                                   std::string_view secondCell, std::size_t secondColumn,
                                   std::string_view key, std::string_view label) {
    return "見出し行の「" + Text(firstCell) + "」(" + Number(firstColumn) + "列目) と「" +
           Text(secondCell) + "」(" + Number(secondColumn) + "列目) はどちらも列 " + Text(key) +
           "（" + Text(label) + "）です";
}

std::string NoInputColumnMessage(std::string_view lookedFor) {
    return "見出し行に入力の列が1つも見つかりません。探した列名: " + Text(lookedFor) +
           "（見出し行のないファイルなら、1行目に見出し行を加えてください。"
           "tovalix-batch --template で見本を書き出せます）";
}

std::string TableDuplicateColumnMessage(std::string_view firstName, std::string_view secondName,
                                        std::string_view key, std::string_view label) {
    return "列「" + Text(firstName) + "」と「" + Text(secondName) + "」はどちらも列 " + Text(key) +
           "（" + Text(label) + "）です。どちらか一方にしてください";
}

std::string TableNoInputColumnMessage(std::string_view names, std::string_view keys,
                                      std::string_view japaneseNames) {
    return "表に入力の列が1つもありません（表の列: " + Text(names) + "）。列名は tovalix-batch の見出しと同じです: " +
           Text(keys) + " または " + Text(japaneseNames) + " など";
}

std::string UnknownColumnListNameMessage(std::string_view quotedName, std::string_view lookedFor) {
    const std::string start = quotedName.empty() ? std::string("--columns に入力の列名がありません")
                                                 : "--columns の「" + Text(quotedName) + "」は入力の列名ではありません";
    return start + "。使える列名: " + Text(lookedFor);
}

std::string DuplicateColumnListNameMessage(std::string_view key, std::string_view label) {
    return "--columns で列 " + Text(key) + "（" + Text(label) + "）が2回指定されています";
}

std::string FoundColumnReport(std::string_view key, std::string_view quotedCell, std::size_t column) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on " " + std::string.
    std::string line;
    line += ' ';
    line += key;
    line += "←「";
    line += quotedCell;
    line += "」(";
    line += Number(column);
    line += "列目)";
    return line;
}

std::string MissingColumnsReport(std::string_view missing) {
    return "。見つからない列:" + Text(missing) + "（これを使う結果は空になります）";
}

std::string UnreadableNote(std::string_view named) { return Text(named) + "は数値として読めません"; }

std::string DecimalSeparatorHint(std::string_view separator) {
    return "（小数点は「" + Text(separator) + "」です）";
}

std::string NamedCell(std::string_view label, std::string_view quotedCell) {
    return Text(label) + "「" + Text(quotedCell) + "」";
}

std::string UnreadableValueNote(std::string_view named, std::string_view values) {
    return Text(named) + "を読めません（" + Text(values) +
           " のどれか。英字の大文字小文字と全角半角は問いません。空として扱いました）";
}

std::string OtherMeasureNote(std::string_view used, std::string_view cause, std::string_view own) {
    return "A 区分は" + Text(used) + "で判定しました（原疾患が" + Text(cause) + "なら" + Text(own) +
           "で判定しますが、ありません）";
}

std::string_view HaematuriaWord(bool present) { return present ? "あり" : "なし"; }

}  // namespace tovalix::table
